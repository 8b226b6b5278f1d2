// The synchronous exchange against the real local server on 127.0.0.1: wire form, TLS, proxy,
// time-outs and the retry, abort and exit, and replies the agent must refuse or decode.
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/URI.h>

#include "ExchangeFixture.h"
#include "exchange/ClientSession.h"
#include "exchange/HttpSessionFactory.h"
#include "lxtest/server/ForwardProxy.h"
#include "lxtest/server/FullBacklogListener.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {
namespace {

using lx::orvane::SendRequest;
using lxtest::server::LocalServer;
using lxtest::server::LocalServerOptions;
using lxtest::server::Reply;
using Clock = std::chrono::steady_clock;

// Wraps the document in a DocumentRequest under the default command "ClientReport" and runs one
// synchronous exchange to the URL. It returns the reply body, and a failed exchange surfaces as a
// Poco exception, which SendFailure below turns into text.
std::string Send(const std::string& url, const std::string& xml = SampleDocument()) {
    DocumentRequest request(xml);
    return SendRequest(Poco::URI(url), request);
}

// The failure text of an exchange that must fail; "" when it did not.
std::string SendFailure(const std::string& url, const std::string& xml = SampleDocument()) {
    // Only Poco::Exception is caught here, so any other exception type escapes and fails the test
    // outright.
    try {
        Send(url, xml);
    } catch (const Poco::Exception& e) {
        // A thrown exception with a blank message becomes "(empty)", so callers comparing against
        // "" still count it as a failure.
        return e.message().empty() ? "(empty)" : e.message();
    }
    // Reached whenever Send returns normally, even with an empty body, as happens while an exit is
    // requested.
    return "";
}

// Builds the value expected after "Basic " in Proxy-Authorization. close() flushes the encoder's
// final partial group and padding into the stream, so it must run before str() is read.
std::string Base64(const std::string& text) {
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder << text;
    encoder.close();
    return out.str();
}

using ExchangeSession = ExchangeTest;

// One exchange, then the request exactly as the local server recorded it. The Content-Length must
// match the body the server received, and the empty proxy record fixed in SetUp means no proxy
// header is sent.
TEST_F(ExchangeSession, PostsTheFormBodyWithTheHeadersTheServerExpects) {
    LocalServer server;
    const std::string reply = Send(server.url("/agent?x=1"));
    ASSERT_EQ(server.recorder().size(), 1u);
    const auto request = server.recorder().requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/agent?x=1");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(request.header("Accept"), lx::orvane::kAcceptField);
    EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_FALSE(request.hasHeader("Proxy-Authorization"));
    // formClean, command and param come from the server's own parse of the form body, not from the
    // agent.
    EXPECT_TRUE(request.formClean);
    EXPECT_EQ(request.command, "ClientReport");
    // The document comes back byte for byte through a standard form decoder.
    EXPECT_EQ(request.param, SampleDocument());
    EXPECT_EQ(request.text("PCInfo/ConnectionCode"), "C & 1 + ; = / \xC3\xA9");
    EXPECT_NE(reply.find("<Command>ClientReport</Command>"), std::string::npos);
    // The running-session flag is clear again once the synchronous exchange has returned.
    EXPECT_FALSE(lx::orvane::GetRunningClientSession());
}

// Space, markup, the form separators & ; +, percent, quote and newline are percent-encoded, and a
// two-byte UTF-8 character becomes two escapes. = / : ? @ and the unreserved letters, digits and
// -_.~ pass through unchanged.
TEST_F(ExchangeSession, EncodesTheDocumentWithOnlyTheSafeCharactersLeftAsTheyAre) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {" ", "%20"}, {"<", "%3C"}, {">", "%3E"}, {"&", "%26"}, {"+", "%2B"}, {";", "%3B"}, {"%", "%25"},
        {"\"", "%22"}, {"\n", "%0A"}, {"\xC3\xA9", "%C3%A9"}, {"=", "="}, {"/", "/"}, {":", ":"}, {"?", "?"},
        {"@", "@"}, {"aZ09-_.~", "aZ09-_.~"},
    };
    // The input is streamed into the failure message so that a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(lx::orvane::EncodeFormValue(c.in), c.out) << c.in;
}

// Every byte from 0 to 255 is checked twice: once alone, and once inside one long document built
// across the loop, so an encoder that depends on neighbouring bytes would also show up.
TEST_F(ExchangeSession, EncodesEveryByteAsTheUriEncoderWithTheFormSeparatorsReserved) {
    // The body's bytes stay those of Poco's URI encoder with "&;+" reserved, one byte at a time
    // and over a document that holds every byte.
    std::string all;
    for (int c = 0; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        std::string expected;
        // Poco::URI::encode appends to its output, which is why expected is a fresh string on each
        // pass.
        Poco::URI::encode(one, "&;+", expected);
        EXPECT_EQ(lx::orvane::EncodeFormValue(one), expected) << c;
        // Each byte appears on both sides of a 9-byte markup fragment, so after the loop `all`
        // holds 256 × 11 = 2816 bytes, NUL included.
        all += one + "<a b=\"c\">" + one;
    }
    std::string expected;
    Poco::URI::encode(all, "&;+", expected);
    EXPECT_EQ(lx::orvane::EncodeFormValue(all), expected);
}

// A URL with only host and port must still produce an origin-form request target, here "/".
TEST_F(ExchangeSession, PostsToTheRootWhenTheUrlHasNoPath) {
    LocalServer server;
    Send("http://127.0.0.1:" + std::to_string(server.port()));
    ASSERT_EQ(server.recorder().size(), 1u);
    EXPECT_EQ(server.recorder().requests()[0].target, "/");
}

// With ExitRequested set, Send returns "" and never connects. The running flag was set true
// beforehand and is still true afterwards, which shows the early return happens before the flag is
// touched.
TEST_F(ExchangeSession, SendsNothingWhileAnExitIsRequested) {
    LocalServer server;
    lx::orvane::ExitRequested.store(true);
    lx::orvane::SetRunningClientSession(true);
    EXPECT_EQ(Send(server.url()), "");
    EXPECT_TRUE(lx::orvane::GetRunningClientSession());  // untouched
    EXPECT_EQ(server.recorder().size(), 0u);
}

// A non-200 status is not thrown. The body still comes back as the result, and only an error line
// naming the status marks it.
TEST_F(ExchangeSession, ReturnsTheBodyOfANon200ReplyAndLogsTheStatus) {
    LocalServer server;
    server.script(LocalServer::AnyCommand, Reply::Xml("<Response><Command>ClientReport</Command></Response>", 500));
    EXPECT_EQ(Send(server.url()), "<Response><Command>ClientReport</Command></Response>");
    EXPECT_TRUE(Logged("[Error]\t<ClientSession> HTTP response status is 500."));
}

// Each row gives one way of framing or encoding a reply. fails means an exception is expected, and
// sameBody is checked only when the exchange succeeded. "gzip unlabelled" sends compressed bytes
// without the label, so the call succeeds but returns bytes other than the document.
TEST_F(ExchangeSession, DecodesOrRefusesRepliesByTheirFraming) {
    const std::string doc = "<Response><Command>ClientReport</Command><Result>0</Result></Response>";
    struct Case {
        const char* name;
        Reply reply;
        bool fails;
        bool sameBody;
    } cases[] = {
        {"content length", Reply::Xml(doc), false, true},
        {"chunked", [&] { Reply r = Reply::Xml(doc); r.framing = Reply::Framing::Chunked; return r; }(), false, true},
        {"close delimited", [&] { Reply r = Reply::Xml(doc); r.framing = Reply::Framing::CloseDelimited; return r; }(),
         false, true},
        {"gzip labelled", Reply::Compressed(doc, Reply::Encoding::Gzip, true), false, true},
        {"deflate labelled", Reply::Compressed(doc, Reply::Encoding::Deflate, true), false, true},
        {"gzip unlabelled", Reply::Compressed(doc, Reply::Encoding::Gzip, false), false, false},
        {"closed mid-body", Reply::ClosedMidBody(doc, 10), true, false},
        {"closed without reply", Reply::CloseWithoutReply(), true, false},
        {"garbage status line", Reply::Raw("HELLO\r\n\r\n"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and its own script, so no connection outlives its row.
        LocalServer server;
        server.script(LocalServer::AnyCommand, c.reply);
        std::string body;
        std::string failure;
        try {
            body = Send(server.url());
        } catch (const Poco::Exception& e) {
            failure = e.message();
        }
        // Here an exception counts as a failure only if its message is non-empty, so a row's
        // outcome is judged by the text alone.
        EXPECT_EQ(!failure.empty(), c.fails) << failure;
        if (!c.fails) {
            EXPECT_EQ(body == doc, c.sameBody);
        }
        // Whether the exchange succeeded or threw, the running flag must be clear afterwards.
        EXPECT_FALSE(lx::orvane::GetRunningClientSession());
    }
    // Three error lines, one for each failing row (mid-body close, close without reply, garbage
    // status line). The six rows that succeed log none.
    EXPECT_EQ(CountLogged("[Error]\t<ClientSession> "), 3);
}

// Binding to port 0 lets the OS pick a free port, and the socket closes at the end of the block.
// The port is then known and has no listener, so the connect is refused at once rather than timing
// out.
TEST_F(ExchangeSession, RefusesAConnectionAtOnce) {
    int port = 0;
    {
        Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
        port = closed.address().port();
    }
    const auto start = Clock::now();
    const std::string failure = SendFailure("http://127.0.0.1:" + std::to_string(port) + "/agent");
    EXPECT_NE(failure.find("Connection refused"), std::string::npos) << failure;
    // Two seconds is the fixture's ConnectTimeout. Finishing sooner shows the refusal was reported
    // directly and was not retried, which the log check below confirms.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(CountLogged("Retry send request."), 0);
}

// ---- TLS ------------------------------------------------------------------------------------

TEST_F(ExchangeSession, VerifiesTheServerCertificateAsTheSettingsSay) {
    // The HTTPS server's certificate is self-signed. Trust therefore comes only from
    // CertificateFile, given either as the file itself or as its folder, or from switching
    // verification off.
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options);
    auto& settings = lx::orvane::GetAgentSettings();

    // Self-signed and not trusted: refused.
    EXPECT_NE(SendFailure(server.url()), "");
    // A refused handshake never reaches the recorder, so its size counts only the accepted
    // exchanges.
    EXPECT_EQ(server.recorder().size(), 0u);
    EXPECT_GE(CountLogged("[Error]\t<ClientSession> "), 1);

    settings.CertificateFile.Set(server.certificateFile());
    EXPECT_EQ(SendFailure(server.url()), "");
    settings.CertificateFile.Set(server.certificateFolder());
    EXPECT_EQ(SendFailure(server.url()), "");

    // A CA location that does not exist fails every HTTPS exchange...
    settings.CertificateFile.Set((root_ / "missing.pem").string());
    EXPECT_NE(SendFailure(server.url()), "");
    // ...unless verification is off,
    settings.HttpsVerification.Set(false);
    settings.CertificateFile.Set("");
    EXPECT_EQ(SendFailure(server.url()), "");
    // Three requests were recorded: the CA file, the CA folder, and verification off. The two
    // refused attempts left no record.
    EXPECT_EQ(server.recorder().size(), 3u);
    // secure marks a request that arrived over TLS. With verification off, the exchange is still
    // encrypted.
    for (const auto& r : server.recorder().requests()) EXPECT_TRUE(r.secure);
}

// The TLS context is kept between exchanges, never past a change: a new CertificateFile, a new
// CA in the same file, and verification switched off and on again each count at the next one.
TEST_F(ExchangeSession, ChangedCertificateSettingsTakeEffectAtTheNextExchange) {
    // Two servers, each with its own certificate, let a step trust the wrong CA. ca.pem is a fixed
    // path that copy rewrites in place, so some steps change only the file's contents while the
    // path stays the same.
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options), other(options);  // each with a certificate of its own
    auto& settings = lx::orvane::GetAgentSettings();
    const std::string file = (root_ / "ca.pem").string();
    auto copy = [&](const std::string& from) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        // An ASSERT inside this lambda returns only from the lambda; the failure is still recorded
        // for the test.
        ASSERT_TRUE(out.good());
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool accepted;
    } steps[] = {
        {"the other server's CA", [&] { settings.CertificateFile.Set(other.certificateFile()); }, false},
        {"the server's CA", [&] { settings.CertificateFile.Set(server.certificateFile()); }, true},
        {"the other server's CA again", [&] { settings.CertificateFile.Set(other.certificateFile()); }, false},
        {"a file holding the other CA", [&] { copy(other.certificateFile()); settings.CertificateFile.Set(file); }, false},
        {"the same file now holding the server's CA", [&] { copy(server.certificateFile()); }, true},
        {"the same file holding the other CA again", [&] { copy(other.certificateFile()); }, false},
        {"verification off", [&] { settings.HttpsVerification.Set(false); }, true},
        {"verification on again", [&] { settings.HttpsVerification.Set(true); }, false},
        {"no CA file", [&] { settings.CertificateFile.Set(""); }, false},
        {"the server's CA folder", [&] { settings.CertificateFile.Set(server.certificateFolder()); }, true},
    };
    // received counts the accepted steps. After each step the recorder must hold exactly that many
    // requests, so a refused step must not reach the server at all.
    size_t received = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Trace of "verification on again": CertificateFile still names ca.pem, which now holds
        // the other CA, so turning verification back on must refuse again.
        EXPECT_EQ(SendFailure(server.url()) == "", step.accepted);
        if (step.accepted) ++received;
        EXPECT_EQ(server.recorder().size(), received);
    }
}

// A TLS session is resumed at the next exchange with the same server under the same context,
// never under another one: switching verification on, another CA location or another server
// each make a full handshake, as the server sees it. A connection that failed after offering a
// session leaves none to offer.
TEST_F(ExchangeSession, ResumesTheTlsSessionOnlyUnderTheContextThatMadeIt) {
    // The server records whether each TLS connection resumed a session. The guarded proxy requires
    // credentials that the proxy record never supplies, so tunnelling through it is refused.
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options), other(options);
    server::ForwardProxy proxy, guarded(server::ProxyCredentials{"u", "p"});
    auto& settings = lx::orvane::GetAgentSettings();
    auto& route = lx::orvane::GetProxyRecord();
    struct Step {
        const char* what;
        std::function<void()> change;
        LocalServer& to;
        bool resumed;
        // accepted defaults to true; only the step through the guarded proxy expects a failure.
        bool accepted = true;
    } steps[] = {
        {"verification off", [&] { settings.HttpsVerification.Set(false); }, server, false},
        {"verification off again", [] {}, server, true},
        {"verification on, the server's CA",
         [&] {
             settings.HttpsVerification.Set(true);
             settings.CertificateFile.Set(server.certificateFile());
         },
         server, false},
        {"the same settings again", [] {}, server, true},
        {"the server's CA folder", [&] { settings.CertificateFile.Set(server.certificateFolder()); }, server, false},
        {"the CA file again, its context kept", [&] { settings.CertificateFile.Set(server.certificateFile()); },
         server, true},
        {"another server", [&] { settings.CertificateFile.Set(other.certificateFile()); }, other, false},
        {"the first server again", [&] { settings.CertificateFile.Set(server.certificateFile()); }, server, true},
        {"through a proxy",
         [&] {
             // Tunnelling through the open proxy still expects a resumed session, because the
             // context and the server behind the tunnel are unchanged.
             route.Host.Set("127.0.0.1");
             route.Port.Set(proxy.port());
         },
         server, true},
        {"through a proxy that refuses", [&] { route.Port.Set(guarded.port()); }, server, false, false},
        {"straight to the server again", [&] { route.Host.Set(""); }, server, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The count is taken before each step because the target server changes between steps and
        // each recorder keeps counting across all of them.
        const size_t before = step.to.recorder().size();
        // ASSERT stops the walk at the first mismatch, because every later step's resumption
        // depends on the session left by the one before.
        ASSERT_EQ(SendFailure(step.to.url()) == "", step.accepted);
        ASSERT_EQ(step.to.recorder().size(), before + (step.accepted ? 1 : 0));
        if (step.accepted) {
            EXPECT_EQ(step.to.recorder().requests().back().resumed, step.resumed);
        }
    }
    // Only the one accepted tunnel reached the open proxy. The guarded proxy is a separate object
    // and is not counted here.
    EXPECT_EQ(proxy.requests().size(), 1u);
}

// The key exchange offers X25519 first and falls back to any of POCO's other groups the server
// allows, as the server's record of each connection shows.
TEST_F(ExchangeSession, OffersX25519FirstAndFallsBackToTheGroupTheServerAllows) {
    // Verification is off so that the self-signed server is accepted and only the key-exchange
    // group differs between cases.
    lx::orvane::GetAgentSettings().HttpsVerification.Set(false);
    struct Case {
        const char* serverGroups;
        const char* group;
    } cases[] = {
        {"", "X25519"},  // the server's default list starts with X448: the client's first share is taken
        {"X25519", "X25519"},
        {"X448", "X448"},
        {"P-256", "P-256"},
        {"P-384", "P-384"},
    };
    // Each case builds a new server, because the allowed groups are a server option.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("server allows \"") + c.serverGroups + "\"");
        LocalServerOptions options;
        options.https = true;
        options.groups = c.serverGroups;
        LocalServer server(options);
        EXPECT_EQ(SendFailure(server.url()), "");
        ASSERT_EQ(server.recorder().size(), 1u);
        EXPECT_EQ(server.recorder().requests()[0].group, c.group);
    }
}

// A CertificateFile that does not exist does not matter when the URL is plain HTTP.
TEST_F(ExchangeSession, PlainHttpIgnoresTheCertificateFile) {
    LocalServer server;
    lx::orvane::GetAgentSettings().CertificateFile.Set((root_ / "missing.pem").string());
    EXPECT_EQ(SendFailure(server.url()), "");
}

// ---- Proxy ----------------------------------------------------------------------------------

TEST_F(ExchangeSession, GoesThroughTheProxyWithItsCredentials) {
    // The password holds a non-ASCII character and a colon. The header must carry the raw bytes of
    // "user:password" in Base64, with nothing escaped or dropped.
    LocalServer server;
    server::ForwardProxy proxy(server::ProxyCredentials{"user", "p\xC3\xA4ss:w"});
    auto& record = lx::orvane::GetProxyRecord();
    record.Host.Set("127.0.0.1");
    record.Port.Set(proxy.port());
    record.Username.Set("user");
    record.Password.Set("p\xC3\xA4ss:w");
    EXPECT_EQ(SendFailure(server.url("/p")), "");
    ASSERT_EQ(proxy.requests().size(), 1u);
    const auto seen = proxy.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    // Plain HTTP through a proxy uses the absolute URI as the request target, not just the path.
    EXPECT_EQ(seen.target, "http://127.0.0.1:" + std::to_string(server.port()) + "/p");
    EXPECT_EQ(seen.header("Proxy-Authorization"), "Basic " + Base64("user:p\xC3\xA4ss:w"));
    EXPECT_TRUE(seen.authorized);
    ASSERT_EQ(server.recorder().size(), 1u);
    EXPECT_EQ(server.recorder().requests()[0].command, "ClientReport");
    // The password never reaches the log.
    EXPECT_EQ(LogText().find("p\xC3\xA4ss"), std::string::npos);
}

// A username without a password sends no credentials. A port of 0 then bypasses the proxy
// entirely: the proxy count stays at 1 while the server reaches 2.
TEST_F(ExchangeSession, SendsNoCredentialsWithoutAPasswordAndNoProxyWithoutAPort) {
    LocalServer server;
    server::ForwardProxy proxy;
    auto& record = lx::orvane::GetProxyRecord();
    record.Host.Set("127.0.0.1");
    record.Port.Set(proxy.port());
    record.Username.Set("user");
    EXPECT_EQ(SendFailure(server.url()), "");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_FALSE(proxy.requests()[0].hasHeader("Proxy-Authorization"));

    record.Port.Set(0);
    EXPECT_EQ(SendFailure(server.url()), "");
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(server.recorder().size(), 2u);
}

// The proxy port rule, on its own and in an exchange: 0 goes direct, a port in range goes through
// the proxy, anything above 65535 fails with a line naming it and reaches neither side.
TEST_F(ExchangeSession, ProxyPortCases) {
    // The 65536 row must fail rather than go direct, even though its low 16 bits are 0, so the
    // range check applies to the full value.
    enum class Route { Direct, Proxied, Fails };
    const struct {
        const char* name;
        unsigned port;
        Route route;
    } cases[] = {
        {"zero", 0, Route::Direct},
        {"usual", 8080, Route::Proxied},
        {"multiple of 65536", 65536, Route::Fails},
        {"above the range", 70000, Route::Fails},
    };
    LocalServer server;
    server::ForwardProxy proxy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ProxyConfigOf is checked on its own first. It throws for an out-of-range port, returns
        // no value for 0, and returns the port unchanged for a port in range.
        lx::orvane::HttpSessionOptions options;
        options.proxyHost = "127.0.0.1";
        options.proxyPort = c.port;
        const std::string line = "[Error]\t<ClientSession> The proxy port " + std::to_string(c.port) +
                                 " is outside 1 to 65535.";
        if (c.route == Route::Fails) {
            EXPECT_THROW(lx::orvane::ProxyConfigOf(options), Poco::Exception);
        } else {
            const auto config = lx::orvane::ProxyConfigOf(options);
            ASSERT_EQ(config.has_value(), c.route == Route::Proxied);
            if (config) {
                EXPECT_EQ(config->port, c.port);
            }
        }

        // The exchange itself; a proxied case goes to the test proxy's own port.
        const std::size_t serverBefore = server.recorder().size(), proxyBefore = proxy.requests().size();
        auto& record = lx::orvane::GetProxyRecord();
        record.Host.Set("127.0.0.1");
        // The proxied row uses the test proxy's real port instead of 8080 so that the exchange
        // reaches a listener. The other rows use their own port as written.
        record.Port.Set(c.route == Route::Proxied ? proxy.port() : c.port);
        const std::string failure = SendFailure(server.url());
        // A failing port gives the exact message, logs the same text as an error line, and reaches
        // neither the server nor the proxy.
        if (c.route == Route::Fails) {
            EXPECT_EQ(failure, "The proxy port " + std::to_string(c.port) + " is outside 1 to 65535.");
            EXPECT_TRUE(Logged(line));
            EXPECT_EQ(server.recorder().size(), serverBefore);
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(server.recorder().size(), serverBefore + 1);
        }
        // Only the proxied row adds a request at the proxy.
        EXPECT_EQ(proxy.requests().size(), proxyBefore + (c.route == Route::Proxied ? 1 : 0));
    }
}

// HTTPS through a proxy opens a CONNECT tunnel whose target is host:port in authority form. The
// server inside still sees the request path, "/agent".
TEST_F(ExchangeSession, TunnelsHttpsThroughTheProxyAndFailsWhenItRefuses) {
    LocalServerOptions options;
    options.https = true;
    LocalServer server(options);
    lx::orvane::GetAgentSettings().CertificateFile.Set(server.certificateFile());
    server::ForwardProxy proxy;
    auto& record = lx::orvane::GetProxyRecord();
    record.Host.Set("127.0.0.1");
    record.Port.Set(proxy.port());
    EXPECT_EQ(SendFailure(server.url()), "");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
    EXPECT_EQ(proxy.requests()[0].target, "127.0.0.1:" + std::to_string(server.port()));
    ASSERT_EQ(server.recorder().size(), 1u);
    EXPECT_EQ(server.recorder().requests()[0].target, "/agent");

    server::ForwardProxy guarded(server::ProxyCredentials{"u", "p"});
    record.Port.Set(guarded.port());
    // Without credentials, the guarded proxy refuses the tunnel, the failure names the proxy
    // connection, and the server's count stays at 1.
    EXPECT_NE(SendFailure(server.url()).find("Cannot establish proxy connection"), std::string::npos);
    EXPECT_EQ(server.recorder().size(), 1u);
}

// ---- Time-outs, abort, exit -----------------------------------------------------------------

TEST_F(ExchangeSession, RetriesAConnectTimeOutOnceWithTheRetryTimeOut) {
    // The listener never completes a connection. One attempt of 1 s plus one retry of 1 s gives
    // about 2 s in total, hence the bounds of 1.9 s and 4 s.
    server::FullBacklogListener listener;
    auto& settings = lx::orvane::GetAgentSettings();
    settings.ConnectTimeout.Set(1);
    settings.ConnectTimeoutRetry.Set(1);
    const auto start = Clock::now();
    const std::string failure = SendFailure(listener.url());
    const auto elapsed = Clock::now() - start;
    EXPECT_NE(failure.find("connect timed out"), std::string::npos) << failure;
    EXPECT_EQ(CountLogged("[Information]\t<ClientSession> Retry send request."), 1);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_LT(elapsed, std::chrono::seconds(4));
}

// The abort lands about 300 ms into the first 1 s connect. A retry would add a further 5 s, so
// finishing under 3 s with no retry line shows that an abort ends the exchange with no second
// attempt.
TEST_F(ExchangeSession, DoesNotRetryAfterAnAbort) {
    server::FullBacklogListener listener;
    auto& settings = lx::orvane::GetAgentSettings();
    settings.ConnectTimeout.Set(1);
    settings.ConnectTimeoutRetry.Set(5);
    const auto start = Clock::now();
    std::string failure;
    {
        // The Later's destructor joins the abort thread when the block ends, before any checks
        // run.
        auto abort = After(std::chrono::milliseconds(300), [] { lx::orvane::AbortClientSession(); });
        failure = SendFailure(listener.url());
    }
    EXPECT_NE(failure, "");
    EXPECT_EQ(CountLogged("Retry send request."), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

// Stall keeps the request without replying. The 1 s receive time-out must end the exchange well
// under 3 s, and a receive time-out is not retried.
TEST_F(ExchangeSession, GivesUpOnASilentServerAfterTheReceiveTimeOut) {
    LocalServer server;
    server.script(LocalServer::AnyCommand, Reply::Stall());
    lx::orvane::GetAgentSettings().ReceiveTimeout.Set(1);
    const auto start = Clock::now();
    EXPECT_NE(SendFailure(server.url()), "");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(CountLogged("Retry send request."), 0);
    server.stop();
}

// With no session held, an abort neither clears the running flag nor logs anything.
TEST_F(ExchangeSession, AbortBeforeAnyExchangeDoesNothing) {
    lx::orvane::ReleaseClientSession();
    lx::orvane::SetRunningClientSession(true);
    lx::orvane::AbortClientSession();
    EXPECT_TRUE(lx::orvane::GetRunningClientSession());
    EXPECT_EQ(CountLogged("Aborted client session."), 0);
}

TEST_F(ExchangeSession, AnAbortEndsAStalledOrHalfReadReplyAsAFailure) {
    // The 900 spaces give SlowBody a long body to trickle out over 4 s, so the mid-body abort hits
    // while the reply is only partly read.
    const std::string doc = "<Response><Command>ClientReport</Command><Result>0</Result>" + std::string(900, ' ') +
                            "</Response>";
    // Four runs: HTTP and HTTPS, each with a stalled reply and a half-sent reply. Each run logs
    // one information line and one error line, giving the counts of 4 at the end.
    for (bool https : {false, true}) {
        for (bool midBody : {false, true}) {
            SCOPED_TRACE(std::string(https ? "https" : "http") + (midBody ? " mid-body" : " stalled"));
            LocalServerOptions options;
            options.https = https;
            LocalServer server(options);
            // The certificate is set for the HTTP runs as well; plain HTTP ignores it.
            lx::orvane::GetAgentSettings().CertificateFile.Set(server.certificateFile());
            server.script(LocalServer::AnyCommand, midBody ? Reply::SlowBody(doc, std::chrono::milliseconds(4000))
                                                           : Reply::Stall());
            std::string failure;
            // abortedAt is written on the abort thread and read only after the Later has been
            // joined at the end of the block.
            Clock::time_point abortedAt;
            {
                // Abort once the server holds the request (and, mid-body, has sent half the reply).
                auto abort = After(std::chrono::milliseconds(0), [&] {
                    // The abort waits until the server holds the request, up to 10 s, then 300 ms
                    // more, so that it interrupts a live read and not the connect.
                    server.recorder().waitForRequests(1, std::chrono::seconds(10));
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    abortedAt = Clock::now();
                    lx::orvane::AbortClientSession();
                });
                failure = SendFailure(server.url());
            }
            // Both the stall and the half-read body end with the same aborted message, within 1 s
            // of the abort.
            EXPECT_EQ(failure, lx::orvane::kClientSessionAborted);
            EXPECT_LT(Clock::now() - abortedAt, std::chrono::milliseconds(1000));
            EXPECT_FALSE(lx::orvane::GetRunningClientSession());
            server.stop();
        }
    }
    EXPECT_EQ(CountLogged("[Information]\t<ClientSession> Aborted client session."), 4);
    EXPECT_EQ(CountLogged("[Error]\t<ClientSession> ClientSession is aborted."), 4);
}

// An exit request plus an abort of the running session ends the stalled exchange as aborted. The
// next Send returns "" without connecting, so the server still holds one request.
TEST_F(ExchangeSession, AnExitDuringAnExchangeAbortsItAndLaterExchangesSendNothing) {
    LocalServer server;
    server.script(LocalServer::AnyCommand, Reply::Stall());
    std::string failure;
    {
        // ExitRequested stays set after this thread finishes; the fixture's TearDown clears it for
        // the next test.
        auto exit = After(std::chrono::milliseconds(300), [] {
            lx::orvane::ExitRequested.store(true);
            lx::orvane::AbortRunningClientSession();
        });
        failure = SendFailure(server.url());
    }
    EXPECT_EQ(failure, lx::orvane::kClientSessionAborted);
    EXPECT_EQ(Send(server.url()), "");
    EXPECT_EQ(server.recorder().size(), 1u);
    server.stop();
}

}  // namespace
}  // namespace lxtest
