// The local management server proven with a plain POCO client on 127.0.0.1.
#include "ClientHelpers.h"
#include "lxtest/server/FullBacklogListener.h"

#include <Poco/InflatingStream.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cctype>
#include <sstream>
#include <thread>

namespace lxtest::server {
namespace {

using namespace std::chrono_literals;
using client::FormBody;
using client::Outcome;
using client::Post;
using client::ReportDocument;

// Text of a child of the reply's root ("Value/PCCode"); nullopt when the element is absent.
std::optional<std::string> ReplyText(const std::string& body, const std::string& path) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(body.c_str(), body.size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
    const tinyxml2::XMLElement* e = doc.RootElement();
    std::istringstream parts(path);
    std::string part;
    while (e && std::getline(parts, part, '/')) e = e->FirstChildElement(part.c_str());
    if (!e) return std::nullopt;
    return e->GetText() ? e->GetText() : "";
}

std::string Inflate(const std::string& packed, Poco::InflatingStreamBuf::StreamType type) {
    std::istringstream in(packed);
    Poco::InflatingInputStream inflater(in, type);
    return std::string(std::istreambuf_iterator<char>(inflater), std::istreambuf_iterator<char>());
}

// "YYYY-MM-DD hh:mm:ss"
bool IsUtcText(const std::string& text) {
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    return true;
}

CommandRecord WithTiming(CommandRecord record, std::string timing) {
    record.reflectTiming = std::move(timing);
    return record;
}

LocalServerOptions Options(bool https, std::optional<std::string> pollingInterval = std::nullopt,
                           std::string pcCode = "PC-0001") {
    LocalServerOptions o;
    o.https = https;
    o.pollingInterval = std::move(pollingInterval);
    o.pcCode = std::move(pcCode);
    return o;
}

TEST(FormDecodeTest, ComponentsTable) {
    struct Case {
        const char* body;
        Fields fields;
        bool clean;
    } cases[] = {
        {"Command=RegisterPC&Param=%3CReport%2F%3E", {{"Command", "RegisterPC"}, {"Param", "<Report/>"}}, true},
        {"a=1=2&b=", {{"a", "1=2"}, {"b", ""}}, true},          // split at the first "="
        {"a=x+y%2By", {{"a", "x y+y"}}, true},                  // "+" is a space, %2B a plus
        {"a=%e9%C3%A9", {{"a", "\xe9\xc3\xa9"}}, true},          // either case of hex digits
        {"a=100%", {{"a", "100%"}}, false},                     // truncated escape kept, marked unclean
        {"a=%zz&&b", {{"a", "%zz"}, {"b", ""}}, false},          // empty pairs skipped
    };
    for (const Case& c : cases) {
        bool clean = !c.clean;
        EXPECT_EQ(DecodeForm(c.body, &clean), c.fields) << c.body;
        EXPECT_EQ(clean, c.clean) << c.body;
    }
}

TEST(LocalServerTest, RecordsTheAgentsFormBodyExactly) {
    LocalServer server;
    // Characters the encoding must carry: space, <, &, +, ;, =, /, a two-byte letter, a quote.
    const std::string xml = ReportDocument(
        "PCInfo", "<PCInfo><Name>a b&amp;c+d;e=f/g \xc3\xa9 \"q\"</Name><ConnectionCode>C1</ConnectionCode></PCInfo>\n");
    const std::string body = FormBody("ClientReport", xml);
    ASSERT_EQ(body.find_first_of(" <+;\""), std::string::npos);

    const Outcome out = Post(server.url("/agent?x=1"), body);
    ASSERT_FALSE(out.failed) << out.error;
    ASSERT_EQ(server.recorder().size(), 1u);
    const RecordedRequest r = server.recorder().requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/agent?x=1");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_FALSE(r.hasHeader("Proxy-Authorization"));
    EXPECT_EQ(r.body, body);
    EXPECT_TRUE(r.formClean);
    EXPECT_EQ(r.command, "ClientReport");
    EXPECT_EQ(r.param, xml);
    ASSERT_NE(r.root(), nullptr);
    EXPECT_EQ(r.reportType(), "PCInfo");
    EXPECT_EQ(r.text("PCInfo/Name"), "a b&c+d;e=f/g \xc3\xa9 \"q\"");
    EXPECT_EQ(r.text("PCInfo/ConnectionCode"), "C1");
    EXPECT_EQ(r.attribute("Updated", "TimezoneOffset"), "0");
    EXPECT_FALSE(r.has("Monitor"));
    EXPECT_FALSE(r.secure);
}

TEST(LocalServerTest, ParamThatIsNotXmlIsKeptWithoutDocument) {
    LocalServer server;
    ASSERT_FALSE(Post(server.url(), "Command=ClientReport&Param=%3CReport").failed);
    const RecordedRequest r = server.recorder().requests().at(0);
    EXPECT_EQ(r.param, "<Report");
    EXPECT_EQ(r.xml, nullptr);
    EXPECT_EQ(r.text("PCInfo"), "");
}

TEST(LocalServerTest, DefaultRepliesPerCommand) {
    LocalServer server(Options(false, "5", "PC-77"));
    const std::string monitor = "<Monitor><MonitorSerial>123</MonitorSerial><MonitorProduct>KV1101</MonitorProduct></Monitor>";
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* path;       // element checked in the reply
        const char* expected;   // its text; nullptr: must be absent
    } cases[] = {
        {"register", FormBody("RegisterPC", ReportDocument("")), 200, "Value/PCCode", "PC-77"},
        {"pc report", FormBody("ClientReport", ReportDocument("PCInfo")), 200, "Value/PCInfo/PollingInterval", "5"},
        {"monitor report", FormBody("ClientReport", ReportDocument("DetailMonitorInfo", monitor)), 200,
         "Value/RemoteCommand", nullptr},
        {"connectability", FormBody("CheckConnectability", ReportDocument("")), 200, "Value/Connectability", "1"},
        {"unknown command", FormBody("Other", ReportDocument("")), 400, "Command", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Post(server.url(), c.body);
        ASSERT_FALSE(out.failed) << out.error;
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(ReplyText(out.body, c.path), c.expected ? std::optional<std::string>(c.expected) : std::nullopt);
        if (c.status != 200) continue;
        EXPECT_EQ(ReplyText(out.body, "Result"), "0");
        EXPECT_TRUE(IsUtcText(ReplyText(out.body, "Updated").value_or("")));
    }
    // A monitor report's reply carries the command name of the request and no Type of a command set.
    const Outcome out = Post(server.url(), cases[2].body);
    EXPECT_EQ(ReplyText(out.body, "Command"), "ClientReport");
    EXPECT_EQ(out.body.find("CommandSet"), std::string::npos);

    server.setPollingInterval(std::nullopt);
    EXPECT_EQ(ReplyText(Post(server.url(), cases[1].body).body, "Value/PCInfo/PollingInterval"), std::nullopt);
}

TEST(ReplyDocumentTest, BuildersGiveTheParsedShapes) {
    const std::string set = CommandSetReply(
        "CommandSetB", "123", "KV1101",
        {CommandRecord("2", "R-17", AssetInfoXml({"Room <4>", ""})), WithTiming(CommandRecord("3"), "1")});
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(set.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = doc.RootElement();
    EXPECT_STREQ(root->Attribute("Type"), "CommandSetB");
    EXPECT_STREQ(root->Attribute("Version"), "1");
    const tinyxml2::XMLElement* rc = root->FirstChildElement("Value")->FirstChildElement("RemoteCommand");
    ASSERT_NE(rc, nullptr);
    EXPECT_STREQ(rc->FirstChildElement("MonitorSerial")->GetText(), "123");
    EXPECT_STREQ(rc->FirstChildElement("MonitorProduct")->GetText(), "KV1101");
    const tinyxml2::XMLElement* first = rc->FirstChildElement("Record");
    EXPECT_STREQ(first->FirstChildElement("Command")->GetText(), "2");
    EXPECT_STREQ(first->FirstChildElement("RemoteIDCode")->GetText(), "R-17");
    EXPECT_STREQ(first->FirstChildElement("AssetInfo")->FirstChildElement("Asset1")->GetText(), "Room <4>");
    const tinyxml2::XMLElement* second = first->NextSiblingElement("Record");
    EXPECT_STREQ(second->FirstChildElement("ReflectTiming")->GetText(), "1");
    EXPECT_EQ(second->FirstChildElement("RemoteIDCode"), nullptr);

    // Each part of the header can be dropped or given any text.
    const std::string bad = ReplyDocument("ClientReport").command(std::nullopt).result("abc").updated("").message(" ");
    EXPECT_EQ(ReplyText(bad, "Command"), std::nullopt);
    EXPECT_EQ(ReplyText(bad, "Result"), "abc");
    EXPECT_EQ(ReplyText(bad, "Updated"), "");
    EXPECT_NE(bad.find("<Message> </Message>"), std::string::npos);
    EXPECT_EQ(ReplyText(bad, "Value"), std::nullopt);
}

TEST(LocalServerTest, ScriptedReplyKinds) {
    LocalServer server;
    const std::string ok = PCInfoReply("30");
    const std::string body = FormBody("ClientReport", ReportDocument("PCInfo"));
    struct Case {
        const char* name;
        Reply reply;
        client::Options options;
        std::function<void(const Outcome&)> check;
    };
    client::Options shortTimeout;
    shortTimeout.timeout = Poco::Timespan(0, 150000);
    Reply chunked = Reply::Xml(ok);
    chunked.framing = Reply::Framing::Chunked;
    Reply closeDelimited = Reply::Xml(ok);
    closeDelimited.framing = Reply::Framing::CloseDelimited;

    std::vector<Case> cases = {
        {"refusal", Reply::Xml(PCInfoReply(std::nullopt, "2147483653")), {},
         [](const Outcome& o) { EXPECT_EQ(ReplyText(o.body, "Result"), "2147483653"); }},
        {"not XML", Reply::Xml("<html><body>Gateway</body>"), {},
         [](const Outcome& o) { EXPECT_EQ(o.body, "<html><body>Gateway</body>"); }},
        {"status 500 with XML", Reply::Xml(ok, 500), {},
         [&](const Outcome& o) { EXPECT_EQ(o.status, 500); EXPECT_EQ(o.body, ok); }},
        {"gzip labelled", Reply::Compressed(ok, Reply::Encoding::Gzip, true), {},
         [&](const Outcome& o) {
             EXPECT_EQ(o.response.get("Content-Encoding", ""), "gzip");
             EXPECT_EQ(Inflate(o.body, Poco::InflatingStreamBuf::STREAM_GZIP), ok);
         }},
        {"gzip unlabelled", Reply::Compressed(ok, Reply::Encoding::Gzip, false), {},
         [&](const Outcome& o) {
             EXPECT_FALSE(o.response.has("Content-Encoding"));
             ASSERT_GE(o.body.size(), 2u);
             EXPECT_EQ(o.body.substr(0, 2), "\x1f\x8b");
             EXPECT_EQ(Inflate(o.body, Poco::InflatingStreamBuf::STREAM_GZIP), ok);
         }},
        {"deflate labelled", Reply::Compressed(ok, Reply::Encoding::Deflate, true), {},
         [&](const Outcome& o) {
             EXPECT_EQ(o.response.get("Content-Encoding", ""), "deflate");
             EXPECT_EQ(Inflate(o.body, Poco::InflatingStreamBuf::STREAM_ZLIB), ok);
         }},
        {"chunked", chunked, {},
         [&](const Outcome& o) { EXPECT_TRUE(o.response.getChunkedTransferEncoding()); EXPECT_EQ(o.body, ok); }},
        {"close delimited", closeDelimited, {},
         [&](const Outcome& o) { EXPECT_FALSE(o.response.hasContentLength()); EXPECT_EQ(o.body, ok); }},
        {"closed mid-body", Reply::ClosedMidBody(ok, 20), {},
         [&](const Outcome& o) {
             EXPECT_EQ(o.response.getContentLength64(), static_cast<Poco::Int64>(ok.size()));
             EXPECT_EQ(o.body, ok.substr(0, 20));
         }},
        {"raw reply", Reply::Raw("HTTP/1.1 203 Odd\r\nContent-Length: 3\r\nX-A: b\r\n\r\nabc"), {},
         [](const Outcome& o) {
             EXPECT_EQ(o.status, 203);
             EXPECT_EQ(o.response.get("X-A", ""), "b");
             EXPECT_EQ(o.body, "abc");
         }},
        {"garbage status line", Reply::Raw("garbage\r\n\r\n"), {},
         [](const Outcome& o) { EXPECT_TRUE(o.failed); }},
        {"closed without reply", Reply::CloseWithoutReply(), {},
         [](const Outcome& o) {
             EXPECT_TRUE(o.failed);
             EXPECT_NE(o.error.find("No message received"), std::string::npos) << o.error;
         }},
        {"slow headers", Reply::SlowHeaders(ok, 300ms), {},
         [&](const Outcome& o) { EXPECT_GE(o.elapsed, 290ms); EXPECT_EQ(o.body, ok); }},
        {"slow headers past the receive time-out", Reply::SlowHeaders(ok, 1000ms), shortTimeout,
         [](const Outcome& o) {
             EXPECT_TRUE(o.failed);
             EXPECT_NE(o.error.find("Timeout"), std::string::npos) << o.error;
             EXPECT_LT(o.elapsed, 900ms);
         }},
        {"slow body", Reply::SlowBody(ok, 300ms), {},
         [&](const Outcome& o) { EXPECT_GE(o.elapsed, 290ms); EXPECT_EQ(o.body, ok); }},
        {"slow body past the receive time-out", Reply::SlowBody(ok, 1000ms), shortTimeout,
         [](const Outcome& o) { EXPECT_TRUE(o.failed) << o.body; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("ClientReport", c.reply);
        c.check(Post(server.url(), body, c.options));
    }
    EXPECT_EQ(server.pendingScripts("ClientReport"), 0u);
    EXPECT_EQ(server.recorder().size(), cases.size());
}

TEST(LocalServerTest, ReplyChoiceOrder) {
    LocalServer server;
    const std::string register_ = FormBody("RegisterPC", ReportDocument(""));
    const std::string monitorA = FormBody("ClientReport", ReportDocument("SimpleMonitorInfo",
        "<Monitor><MonitorSerial>A1</MonitorSerial><MonitorProduct>KV1101</MonitorProduct></Monitor>"));
    const std::string monitorB = FormBody("ClientReport", ReportDocument("SimpleMonitorInfo",
        "<Monitor><MonitorSerial>B2</MonitorSerial><MonitorProduct>KV1101</MonitorProduct></Monitor>"));

    server.script("RegisterPC", Reply::Xml(RegisterPCReply("", "1")));
    server.script("RegisterPC", Reply::Xml(RegisterPCReply("")));
    server.script(LocalServer::AnyCommand, Reply::Xml(RegisterPCReply("ANY")));
    server.setResponder([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.monitorSerial() == "A1") return Reply::Xml(CommandSetReply("CommandSetB", "A1", "KV1101", {CommandRecord("2")}));
        return std::nullopt;
    });
    EXPECT_EQ(server.pendingScripts("RegisterPC"), 2u);

    // Per-command queue in order, then the any-command queue, then the default.
    EXPECT_EQ(ReplyText(Post(server.url(), register_).body, "Result"), "1");
    EXPECT_EQ(ReplyText(Post(server.url(), register_).body, "Value/PCCode"), "");
    EXPECT_EQ(ReplyText(Post(server.url(), register_).body, "Value/PCCode"), "ANY");
    EXPECT_EQ(ReplyText(Post(server.url(), register_).body, "Value/PCCode"), "PC-0001");
    server.setPCCode("PC-2");
    EXPECT_EQ(ReplyText(Post(server.url(), register_).body, "Value/PCCode"), "PC-2");

    // The responder decides by what the request carries; otherwise the default answers.
    EXPECT_EQ(ReplyText(Post(server.url(), monitorA).body, "Value/RemoteCommand/Record/Command"), "2");
    EXPECT_EQ(ReplyText(Post(server.url(), monitorB).body, "Value/RemoteCommand"), std::nullopt);

    server.setDefault("ClientReport", Reply::Xml(ClientReportReply("9")));
    EXPECT_EQ(ReplyText(Post(server.url(), monitorB).body, "Result"), "9");
    EXPECT_EQ(server.recorder().byCommand("RegisterPC").size(), 5u);
    EXPECT_EQ(server.recorder().byCommand("ClientReport").size(), 3u);
}

TEST(LocalServerTest, RecorderUnderConcurrentClientsAndWaiting) {
    LocalServer server;
    EXPECT_FALSE(server.recorder().waitForRequests(1, 50ms));
    constexpr int clients = 8;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&server, i] {
            Post(server.url("/c" + std::to_string(i)), FormBody("ClientReport", ReportDocument("PCInfo")));
        });
    EXPECT_TRUE(server.recorder().waitForRequests(clients, 5s));
    for (std::thread& t : threads) t.join();
    std::vector<std::string> targets;
    const auto seen = server.recorder().requests();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].index, i);
        targets.push_back(seen[i].target);
    }
    std::sort(targets.begin(), targets.end());
    ASSERT_EQ(targets.size(), static_cast<std::size_t>(clients));
    for (int i = 0; i < clients; ++i) EXPECT_EQ(targets[static_cast<std::size_t>(i)], "/c" + std::to_string(i));
    EXPECT_TRUE(server.recorder().waitFor([](const auto& list) { return list.size() == clients; }, 10ms));
}

TEST(LocalServerTest, StopCutsAStalledReplyShort) {
    LocalServer server;
    server.script(LocalServer::AnyCommand, Reply::Stall());
    Outcome out;
    std::thread client([&] { out = Post(server.url(), FormBody("ClientReport", ReportDocument("PCInfo"))); });
    ASSERT_TRUE(server.recorder().waitForRequests(1, 5s));  // recorded before it is answered
    const auto start = std::chrono::steady_clock::now();
    server.stop();
    client.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(out.failed);
    server.stop();  // a second stop is harmless
}

TEST(LocalServerTest, HttpsVerificationTable) {
    LocalServer server(Options(true));
    ASSERT_FALSE(server.certificateFile().empty());
    EXPECT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u);
    struct Case {
        const char* name;
        std::optional<std::string> ca;
        bool verify;
        bool accepted;
    } cases[] = {
        {"certificate file given", server.certificateFile(), true, true},
        {"hashed CA folder given", server.certificateFolder(), true, true},
        {"no certificate given", std::nullopt, true, false},
        {"verification off", std::nullopt, false, true},
    };
    const std::string body = FormBody("RegisterPC", ReportDocument(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client::Options options;
        options.caLocation = c.ca;
        options.verify = c.verify;
        const Outcome out = Post(server.url(), body, options);
        EXPECT_EQ(!out.failed, c.accepted) << out.error;
        if (c.accepted) {
            EXPECT_EQ(ReplyText(out.body, "Value/PCCode"), "PC-0001");
        }
    }
    const auto seen = server.recorder().requests();
    ASSERT_EQ(seen.size(), 3u);  // the refused handshake never reaches a request
    for (const RecordedRequest& r : seen) {
        EXPECT_TRUE(r.secure);
        EXPECT_EQ(r.command, "RegisterPC");
    }
}

// The groups the server allows decide the key exchange: a client whose first choice is refused
// falls back to one the server allows (a HelloRetryRequest), one offering none of them is
// refused; each request records the group its connection used.
TEST(LocalServerTest, HttpsGroupTable) {
    struct Case {
        const char* name;
        std::string serverGroups, clientGroups;
        std::string group;  // "" when the handshake is refused
    } cases[] = {
        {"both default", "", "", "X448"},
        {"the client's first choice allowed", "", "X25519:X448", "X25519"},
        {"only X448 allowed, X25519 offered first", "X448", "X25519:P-256:X448", "X448"},
        {"only X448 allowed, not offered", "X448", "X25519:P-256", ""},
        {"only P-256 allowed", "P-256", "X25519:P-256", "P-256"},
    };
    const std::string body = FormBody("RegisterPC", ReportDocument(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServerOptions serverOptions = Options(true);
        serverOptions.groups = c.serverGroups;
        LocalServer server(serverOptions);
        client::Options options;
        options.caLocation = server.certificateFile();
        options.groups = c.clientGroups;
        const Outcome out = Post(server.url(), body, options);
        EXPECT_EQ(out.failed, c.group.empty()) << out.error;
        const auto seen = server.recorder().requests();
        ASSERT_EQ(seen.size(), c.group.empty() ? 0u : 1u);
        if (!seen.empty()) {
            EXPECT_EQ(seen[0].group, c.group);
        }
    }
    LocalServerOptions plain = Options(false);
    LocalServer server(plain);
    EXPECT_FALSE(Post(server.url(), body).failed);
    EXPECT_EQ(server.recorder().requests().at(0).group, "");
}

TEST(LocalServerTest, CutAndSlowRepliesOverHttps) {
    LocalServer server(Options(true));
    const std::string ok = PCInfoReply("30");
    client::Options options;
    options.caLocation = server.certificateFile();
    const std::string body = FormBody("ClientReport", ReportDocument("PCInfo"));

    server.script("ClientReport", Reply::ClosedMidBody(ok, 20));
    Outcome out = Post(server.url(), body, options);
    EXPECT_EQ(out.response.getContentLength64(), static_cast<Poco::Int64>(ok.size()));
    EXPECT_EQ(out.body, ok.substr(0, 20));

    server.script("ClientReport", Reply::SlowBody(ok, 200ms));
    out = Post(server.url(), body, options);
    EXPECT_FALSE(out.failed) << out.error;
    EXPECT_GE(out.elapsed, 190ms);
    EXPECT_EQ(out.body, ok);

    server.script("ClientReport", Reply::CloseWithoutReply());
    EXPECT_TRUE(Post(server.url(), body, options).failed);
}

TEST(FullBacklogListenerTest, ConnectWaitsForItsTimeOut) {
    FullBacklogListener listener;
    client::Options options;
    options.timeout = Poco::Timespan(0, 300000);
    const Outcome out = Post(listener.url(), FormBody("ClientReport", ReportDocument("PCInfo")), options);
    EXPECT_TRUE(out.failed);
    EXPECT_NE(out.error.find("connect timed out"), std::string::npos) << out.error;
    EXPECT_GE(out.elapsed, 280ms);
    EXPECT_LT(out.elapsed, 3s);
}

}  // namespace
}  // namespace lxtest::server
