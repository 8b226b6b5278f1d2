// The connectability checker against the real local server on 127.0.0.1: the request it sends,
// the status of each kind of reply and failure, TLS, the proxy and the log lines.
#include <string>

#include <tinyxml2.h>

#include <Poco/Net/ServerSocket.h>

#include "CheckerFixture.h"
#include "base/LogLine.h"
#include "lxtest/server/ForwardProxy.h"
#include "lxtest/server/FullBacklogListener.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {
namespace {

using lx::orvane::ConnectionStatus;
using lxtest::server::ConnectabilityReply;
using lxtest::server::LocalServer;
using lxtest::server::LocalServerOptions;
using lxtest::server::Reply;
using lxtest::server::ReplyDocument;

using CheckerStatus = CheckerTest;

int ChildCount(const tinyxml2::XMLElement* element) {
    int n = 0;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) ++n;
    return n;
}

TEST_F(CheckerStatus, SendsTheConnectionCodeAloneAsACheckConnectabilityReport) {
    LocalServer server;
    // The query string of the URL is kept in the request target.
    EXPECT_EQ(Check(server.url("/agent?x=1")), lx::orvane::Connectable);
    ASSERT_EQ(server.recorder().size(), 1u);
    const auto request = server.recorder().requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/agent?x=1");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_TRUE(request.formClean);
    EXPECT_EQ(request.command, "CheckConnectability");
    ASSERT_NE(request.root(), nullptr);
    EXPECT_STREQ(request.root()->Name(), "Report");
    EXPECT_EQ(request.attribute("", "Version"), "1");
    // The Report root carries a Version of 1 and no Type attribute.
    EXPECT_FALSE(request.root()->Attribute("Type"));
    EXPECT_EQ(request.text("PCInfo/ConnectionCode"), kCode);
    // PCInfo holds the connection code and nothing else, and "Updated" comes last.
    const tinyxml2::XMLElement* pcInfo = request.root()->FirstChildElement("PCInfo");
    ASSERT_NE(pcInfo, nullptr);
    EXPECT_EQ(ChildCount(pcInfo), 1);
    ASSERT_NE(request.root()->LastChildElement(), nullptr);
    EXPECT_STREQ(request.root()->LastChildElement()->Name(), "Updated");
    EXPECT_NE(request.attribute("Updated", "TimezoneOffset"), "");
    // Exactly two children: PCInfo, holding only the connection code, and Updated, with a timezone
    // offset.
    EXPECT_EQ(ChildCount(request.root()), 2);
}

TEST_F(CheckerStatus, JudgesEachKindOfReply) {
    // One scripted reply, the status the check must give and an optional log line.
    struct Case {
        const char* name;
        Reply reply;
        ConnectionStatus expected;
        const char* line;  // a line the check must write, or null
    } cases[] = {
        {"connectable", Reply::Xml(ConnectabilityReply("1")), lx::orvane::Connectable, nullptr},
        {"not connectable", Reply::Xml(ConnectabilityReply("0")), lx::orvane::NotConnectable, nullptr},
        {"empty connectability", Reply::Xml(ConnectabilityReply("")), lx::orvane::NotConnectable, nullptr},
        {"html page", Reply::Xml("<html><body>Welcome<br></body></html>"), lx::orvane::NotSupported,
         "[Error]\t<ConnectabilityChecker> Not found CheckConnectability function in server."},
        {"reply of another command",
         Reply::Xml(ReplyDocument("ClientReport").value("<Connectability>1</Connectability>")),
         lx::orvane::NotSupported, nullptr},
        {"503 with an XML body", Reply::Xml(ConnectabilityReply("1"), 503), lx::orvane::InvalidResponse, nullptr},
        {"404 without a body", Reply::Xml("", 404), lx::orvane::InvalidResponse, nullptr},
        {"well-formed without the header", Reply::Xml("<Response><Value><Connectability>1</Connectability></Value></Response>"),
         lx::orvane::InvalidResponse, nullptr},
        {"200 with an empty body", Reply::Xml(""), lx::orvane::EmptyResponse, nullptr},
        {"gzip-encoded", Reply::Compressed(ConnectabilityReply("1"), Reply::Encoding::Gzip, true),
         lx::orvane::Connectable, nullptr},
        {"closed mid-body", Reply::ClosedMidBody(ConnectabilityReply("1"), 20), lx::orvane::NetworkError, nullptr},
    };
    // An HTTP error status gives InvalidResponse even with a valid body. A 200 with an empty body
    // gives EmptyResponse, and a document without the reply header gives InvalidResponse. An HTML
    // page or another command's reply gives NotSupported, and an empty Connectability reads as not
    // connectable. A gzip body is decoded, and a connection closed after 20 bytes of body gives
    // NetworkError. A fresh server per case keeps the recorder count at one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        server.script("CheckConnectability", c.reply);
        EXPECT_EQ(Check(server.url()), c.expected);
        EXPECT_EQ(server.recorder().size(), 1u);
        if (c.line) {
            EXPECT_TRUE(Logged(c.line));
        }
    }
}

TEST_F(CheckerStatus, TurnsEachFailureOfTheExchangeIntoItsStatus) {
    auto& settings = lx::orvane::GetAgentSettings();
    // Binding port 0 takes a free port; closing the socket at the brace leaves nothing listening
    // there, so the connect is refused and gives NetworkError.
    int closedPort = 0;
    {
        Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
        closedPort = closed.address().port();
    }
    EXPECT_EQ(Check("http://127.0.0.1:" + std::to_string(closedPort) + "/agent"), lx::orvane::NetworkError);

    // The resolver may answer a name that does not exist with a temporary failure.
    const ConnectionStatus unknownHost = Check("http://nonexistent.invalid/");
    EXPECT_TRUE(unknownHost == lx::orvane::HostNotFound || unknownHost == lx::orvane::NetworkError) << unknownHost;

    {
        LocalServer server;
        server.script("CheckConnectability", Reply::Stall());
        // With a receive time-out of 1, the stalled reply gives Timeout, and the receive time-out
        // is not retried.
        settings.ReceiveTimeout.Set(1);
        EXPECT_EQ(Check(server.url()), lx::orvane::Timeout);
        EXPECT_EQ(CountLogged("Retry send request."), 0);
        server.stop();
    }

    // A connect time-out is retried once with ConnectTimeoutRetry, then given up.
    server::FullBacklogListener listener;
    settings.ConnectTimeout.Set(1);
    settings.ConnectTimeoutRetry.Set(1);
    // Connect time-out 1, then retry time-out 1: two attempts, one Retry line, then Timeout.
    EXPECT_EQ(Check(listener.url()), lx::orvane::Timeout);
    EXPECT_EQ(CountLogged("<ClientSession> Retry send request."), 1);
}

TEST_F(CheckerStatus, ACheckerThatCouldNotBeMadeGivesNetworkErrorOnceThenInvalidResponse) {
    LocalServerOptions https;
    https.https = true;
    LocalServer server(https);
    auto& settings = lx::orvane::GetAgentSettings();
    struct Case {
        const char* name;
        std::string url;
        std::string certificateFile;
    } cases[] = {
        {"bad port in the URL", "http://127.0.0.1:notaport/agent", ""},
        {"missing CA file", server.url(), (root_ / "missing.pem").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.CertificateFile.Set(c.certificateFile);
        const int errors = CountLogged("[Error]\t<ConnectabilityChecker> ");
        ConnectabilityChecker checker(c.url.c_str(), "", 0, "", "", kCode);
        // The failure shows when the checker is made: its constructor writes exactly one Error
        // line.
        EXPECT_EQ(CountLogged("[Error]\t<ConnectabilityChecker> "), errors + 1);
        EXPECT_EQ(checker.check(), lx::orvane::NetworkError);
        // The first check reports the construction failure as NetworkError, the next gives
        // InvalidResponse, and neither reaches the server.
        EXPECT_EQ(checker.check(), lx::orvane::InvalidResponse);
    }
    EXPECT_EQ(server.recorder().size(), 0u);
}

TEST_F(CheckerStatus, ReadsNullTextsAsEmpty) {
    LocalServer server;
    const std::string url = server.url();
    // Null host, user, password and code are read as empty; with a null host the check still
    // connects despite the port 8080.
    ConnectabilityChecker checker(url.c_str(), nullptr, 8080, nullptr, nullptr, nullptr);
    EXPECT_EQ(checker.check(), lx::orvane::Connectable);
    ASSERT_EQ(server.recorder().size(), 1u);
    EXPECT_TRUE(server.recorder().requests()[0].has("PCInfo/ConnectionCode"));
    // The code element is present but empty.
    EXPECT_EQ(server.recorder().requests()[0].text("PCInfo/ConnectionCode"), "");
}

// ---- TLS and proxy --------------------------------------------------------------------------

TEST_F(CheckerStatus, VerifiesTheServerAsTheSettingsSayWhenTheCheckerIsMade) {
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options);
    auto& settings = lx::orvane::GetAgentSettings();

    // With no CA file, verification of the self-signed certificate fails before any request is
    // sent.
    EXPECT_EQ(Check(server.url()), lx::orvane::NetworkError);  // self-signed, not trusted

    settings.CertificateFile.Set(server.certificateFile());
    EXPECT_EQ(Check(server.url()), lx::orvane::Connectable);

    settings.CertificateFile.Set("");
    settings.HttpsVerification.Set(false);
    EXPECT_EQ(Check(server.url()), lx::orvane::Connectable);

    // The settings are taken when the checker is made, not when it checks.
    settings.HttpsVerification.Set(true);
    const std::string url = server.url();
    ConnectabilityChecker verifying(url.c_str(), "", 0, "", "", kCode);
    settings.HttpsVerification.Set(false);
    EXPECT_EQ(verifying.check(), lx::orvane::NetworkError);
    // Only the two checks that trusted the server sent a request; the first and last checks failed
    // before sending.
    EXPECT_EQ(server.recorder().size(), 2u);
}

// The checker's exchange resumes the TLS session of the exchange before it, as the server sees it.
TEST_F(CheckerStatus, ResumesTheTlsSessionOfTheCheckBefore) {
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options);
    lx::orvane::GetAgentSettings().CertificateFile.Set(server.certificateFile());
    // Each Check makes a new checker, yet the second connection resumes the first one's TLS
    // session, so the session outlives the checker.
    for (bool resumed : {false, true}) {
        EXPECT_EQ(Check(server.url()), lx::orvane::Connectable);
        ASSERT_FALSE(server.recorder().requests().empty());
        EXPECT_EQ(server.recorder().requests().back().resumed, resumed);
    }
}

TEST_F(CheckerStatus, GoesThroughTheProxyAndKeepsItsPasswordOutOfTheLog) {
    const std::string password = "pr0xy-S3cret";
    LocalServer server;
    server::ForwardProxy proxy(server::ProxyCredentials{"user", password});
    // Over plain HTTP the proxy forwards the POST and sees the credentials.
    EXPECT_EQ(Check(server.url("/p"), "127.0.0.1", proxy.port(), "user", password), lx::orvane::Connectable);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].method, "POST");
    EXPECT_TRUE(proxy.requests()[0].authorized);
    ASSERT_EQ(server.recorder().size(), 1u);
    EXPECT_EQ(server.recorder().requests()[0].command, "CheckConnectability");

    // Plain HTTP: the proxy's own 407 is a reply like any other.
    EXPECT_EQ(Check(server.url(), "127.0.0.1", proxy.port(), "user", ""), lx::orvane::InvalidResponse);
    // A port of 0 means no proxy.
    EXPECT_EQ(Check(server.url(), "127.0.0.1", 0, "user", password), lx::orvane::Connectable);
    // The proxy saw the first two checks; with port 0 the third went straight to the server.
    EXPECT_EQ(proxy.requests().size(), 2u);
    EXPECT_EQ(server.recorder().size(), 2u);
    // The password, though sent to the proxy, must not appear anywhere in the log text.
    EXPECT_EQ(LogText().find(password), std::string::npos);
}

TEST_F(CheckerStatus, TunnelsHttpsThroughTheProxyAndFailsWhenItRefuses) {
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options);
    lx::orvane::GetAgentSettings().CertificateFile.Set(server.certificateFile());
    server::ForwardProxy open;
    EXPECT_EQ(Check(server.url(), "127.0.0.1", open.port()), lx::orvane::Connectable);
    ASSERT_EQ(open.requests().size(), 1u);
    // HTTPS goes through the proxy as a CONNECT tunnel.
    EXPECT_EQ(open.requests()[0].method, "CONNECT");
    EXPECT_EQ(server.recorder().size(), 1u);

    server::ForwardProxy guarded(server::ProxyCredentials{"u", "p"});
    // A refused tunnel (407 on CONNECT) gives NetworkError, not the InvalidResponse a 407 gives
    // over plain HTTP, and the server sees no new request.
    EXPECT_EQ(Check(server.url(), "127.0.0.1", guarded.port()), lx::orvane::NetworkError);
    ASSERT_EQ(guarded.requests().size(), 1u);
    EXPECT_EQ(guarded.requests()[0].status, 407);
    EXPECT_EQ(server.recorder().size(), 1u);
}

// ---- Lines ----------------------------------------------------------------------------------

TEST_F(CheckerStatus, FramesEachCheckAndPrefixesTheExchangeThreadsLines) {
    LocalServer server;
    Check(server.url());
    server.script("CheckConnectability", Reply::Xml(""));
    Check(server.url());

    std::vector<std::string> lines = LogLines();
    int started = 0, ended = 0;
    // The test thread's own prefix, to tell its lines apart from the exchange thread's.
    const std::string ownPrefix = lx::orvane::AddThreadIdPrefix("");
    for (const std::string& line : lines) {
        if (line == "[Information]\t<ConnectabilityChecker> Start checking.") {
            // A Start line may only follow the End of the check before it, so checks never overlap
            // in the log.
            EXPECT_EQ(started, ended);
            ++started;
        }
        if (line == "[Information]\t<ConnectabilityChecker> End checking.") ++ended;
        const std::string::size_type tab = line.find('\t');
        const std::string text = line.substr(tab + 1);
        if (text.find("<ClientSession> ") != std::string::npos || text.find(" XML data] ") != std::string::npos) {
            // Exchange lines must start with a thread-id prefix other than the test thread's, so
            // they were written on the exchange thread.
            EXPECT_EQ(text.rfind("[Thread_ID: ", 0), 0u) << line;
            EXPECT_NE(text.rfind(ownPrefix, 0), 0u) << line;
        }
    }
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(CountLogged("] <ClientSession> Send request."), 2);
    EXPECT_EQ(CountLogged("] <ClientSession> Receive response."), 2);
    // Each document stays on one line.
    int requestLines = 0, receivedLines = 0;
    for (const std::string& line : lines) {
        if (line.find("] [Request XML data] <?xml") != std::string::npos) {
            ++requestLines;
            // The connection code is escaped in the request XML.
            EXPECT_NE(line.find("<ConnectionCode>CODE-1 &amp; &lt;2&gt;</ConnectionCode>"), std::string::npos) << line;
            EXPECT_NE(line.find("</Report>"), std::string::npos) << line;
        }
        if (line.find("] [Received XML data] ") != std::string::npos) ++receivedLines;
    }
    EXPECT_EQ(requestLines, 2);
    EXPECT_EQ(receivedLines, 2);
    // Only the first reply carried Connectability 1; the second was scripted empty.
    EXPECT_EQ(CountLogged("<Connectability>1</Connectability>"), 1);
}

}  // namespace
}  // namespace lxtest
