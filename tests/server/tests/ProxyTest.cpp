// The forward proxy: absolute-form requests passed on, CONNECT tunnels, Basic credentials.
#include "ClientHelpers.h"
#include "lxtest/server/ForwardProxy.h"

#include <Poco/Net/ServerSocket.h>

#include <gtest/gtest.h>

namespace lxtest::server {
namespace {

using namespace std::chrono_literals;
using client::FormBody;
using client::Outcome;
using client::Post;
using client::ReportDocument;

Poco::Net::HTTPClientSession::ProxyConfig Via(const ForwardProxy& proxy, const std::string& user = "",
                                              const std::string& password = "") {
    Poco::Net::HTTPClientSession::ProxyConfig config;
    config.host = "127.0.0.1";
    config.port = proxy.port();
    config.username = user;
    config.password = password;
    if (user.empty() || password.empty()) config.authMethod = Poco::Net::HTTPClientSession::PROXY_AUTH_NONE;
    return config;
}

TEST(ForwardProxyTest, PlainRequestsAndCredentials) {
    struct Case {
        const char* name;
        std::optional<ProxyCredentials> demanded;
        std::string user, password;
        int status;          // what the client gets
        bool forwarded;
    } cases[] = {
        {"open proxy, no credentials", std::nullopt, "", "", 200, true},
        {"credentials demanded and given", ProxyCredentials{"agent", "s3cret:x"}, "agent", "s3cret:x", 200, true},
        {"credentials demanded, wrong password", ProxyCredentials{"agent", "s3cret:x"}, "agent", "nope", 407, false},
        {"credentials demanded, none given", ProxyCredentials{"agent", "s3cret:x"}, "", "", 407, false},
    };
    const std::string body = FormBody("ClientReport", ReportDocument("PCInfo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        ForwardProxy proxy(c.demanded);
        client::Options options;
        options.proxy = Via(proxy, c.user, c.password);
        const Outcome out = Post(server.url("/agent?q=1"), body, options);
        ASSERT_FALSE(out.failed) << out.error;
        EXPECT_EQ(out.status, c.status);

        const auto seen = proxy.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].target, "http://127.0.0.1:" + std::to_string(server.port()) + "/agent?q=1");
        EXPECT_EQ(seen[0].status, c.status);
        EXPECT_EQ(seen[0].hasHeader("Proxy-Authorization"), !c.user.empty());
        if (c.user == "agent" && c.password == "s3cret:x") {
            EXPECT_EQ(seen[0].header("Proxy-Authorization"), "Basic YWdlbnQ6czNjcmV0Ong=");
        }

        ASSERT_EQ(server.recorder().size(), c.forwarded ? 1u : 0u);
        if (!c.forwarded) {
            EXPECT_EQ(out.response.get("Proxy-Authenticate", ""), "Basic realm=\"lx-test\"");
            continue;
        }
        const RecordedRequest r = server.recorder().requests()[0];
        EXPECT_EQ(r.target, "/agent?q=1");  // origin form towards the server
        EXPECT_FALSE(r.hasHeader("Proxy-Authorization"));
        EXPECT_FALSE(r.hasHeader("Proxy-Connection"));
        EXPECT_EQ(r.body, body);
        EXPECT_EQ(r.command, "ClientReport");
    }
}

TEST(ForwardProxyTest, ConnectTunnelCarriesHttps) {
    struct Case {
        const char* name;
        std::optional<ProxyCredentials> demanded;
        std::string user, password;
        bool accepted;
    } cases[] = {
        {"open proxy", std::nullopt, "", "", true},
        {"credentials given", ProxyCredentials{"u", "p"}, "u", "p", true},
        {"credentials missing", ProxyCredentials{"u", "p"}, "", "", false},
    };
    LocalServerOptions https;
    https.https = true;
    LocalServer server(https);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.recorder().clear();
        ForwardProxy proxy(c.demanded);
        client::Options options;
        options.caLocation = server.certificateFile();
        options.proxy = Via(proxy, c.user, c.password);
        const Outcome out = Post(server.url(), FormBody("RegisterPC", ReportDocument("")), options);
        EXPECT_EQ(!out.failed, c.accepted) << out.error;
        const auto seen = proxy.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "CONNECT");
        EXPECT_EQ(seen[0].target, "127.0.0.1:" + std::to_string(server.port()));
        if (!c.accepted) {
            EXPECT_NE(out.error.find("Cannot establish proxy connection"), std::string::npos) << out.error;
            EXPECT_EQ(server.recorder().size(), 0u);
            continue;
        }
        ASSERT_EQ(server.recorder().size(), 1u);
        const RecordedRequest r = server.recorder().requests()[0];
        EXPECT_TRUE(r.secure);
        EXPECT_EQ(r.target, "/agent");
        EXPECT_EQ(r.command, "RegisterPC");
    }
}

TEST(ForwardProxyTest, RefusesTargetsOffLoopbackAndBadRequests) {
    ForwardProxy proxy;
    client::Options options;
    options.proxy = Via(proxy);
    const Outcome off = Post("http://192.0.2.1:8080/agent", "Command=RegisterPC&Param=", options);
    ASSERT_FALSE(off.failed) << off.error;
    EXPECT_EQ(off.status, 403);

    // A port that was free a moment ago and has no listener now.
    Poco::UInt16 closedPort = 0;
    {
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        closedPort = probe.address().port();
    }
    const Outcome closed =
        Post("http://127.0.0.1:" + std::to_string(closedPort) + "/agent", "Command=RegisterPC&Param=", options);
    ASSERT_FALSE(closed.failed) << closed.error;
    EXPECT_EQ(closed.status, 502);

    const auto seen = proxy.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, 403);
    EXPECT_EQ(seen[1].status, 502);
}

}  // namespace
}  // namespace lxtest::server
