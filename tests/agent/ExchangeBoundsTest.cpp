// The exchange against a hostile server: replies past the size bounds, replies without end and
// peers that keep one exchange alive byte by byte. Each fails the exchange within its bound with
// one error line, and the next exchange runs normally.
#include <sys/resource.h>

#include <chrono>
#include <string>

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include "ExchangeFixture.h"
#include "exchange/ClientSession.h"
#include "exchange/ResponseBase.h"
#include "lxtest/server/HostileReplies.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {
namespace {

using lx::orvane::kMaxDecodedReplyBytes;
using lx::orvane::kMaxReplyBytes;
using lxtest::server::LocalServer;
using lxtest::server::Reply;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The failure text of an exchange; "" when it succeeded.
std::string Failure(const std::string& url) {
    DocumentRequest request(SampleDocument());
    try {
        lx::orvane::SendRequest(Poco::URI(url), request);
    } catch (const Poco::Exception& e) {
        return e.message();
    }
    return "";
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const std::string kReply = lxtest::server::ClientReportReply();

class ExchangeBounds : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // A bound of 6 s for the whole exchange; each read of the drips gets a byte in time.
        lx::orvane::AgentSettings& settings = lx::orvane::GetAgentSettings();
        settings.ConnectTimeout.Set(1);
        settings.ConnectTimeoutRetry.Set(1);
        settings.SendTimeout.Set(1);
        settings.ReceiveTimeout.Set(1);
    }

    std::string LastError() const {
        std::string last;
        for (const std::string& line : LogLines()) {
            if (line.find("[Error]") != std::string::npos) last = line;
        }
        return last;
    }
};

TEST_F(ExchangeBounds, TheBoundOfAnExchangeCoversTheResend) {
    EXPECT_EQ(lx::orvane::ExchangeTimeBound(10, 180, 180, 180), std::chrono::seconds(10 + 360 + 180 + 360));
    EXPECT_EQ(lx::orvane::ExchangeTimeBound(1, 1, 1, 1), std::chrono::seconds(6));
    EXPECT_EQ(lx::orvane::ExchangeTimeBound(-5, 0, 1, 1), std::chrono::seconds(4));
}

TEST_F(ExchangeBounds, AHostileReplyFailsItsExchangeAloneAndWithinItsBound) {
    const std::string tooLarge = Poco::format("The received reply is larger than %z bytes.", kMaxReplyBytes);
    const std::string tooMuchDecoded = Poco::format("The decoded reply is larger than %z bytes.", kMaxDecodedReplyBytes);
    // The floods end on a size bound, not on a timeout: their receive timeout is long enough that
    // a loaded machine's pause between two reads cannot end them first. The drips end on the
    // exchange's time bound, from the fixture's one-second timeouts.
    constexpr int kFlood = 30, kDrip = 1;
    const struct Case {
        const char* name;
        Reply reply;
        std::string failure;
        int receiveTimeout;
    } cases[] = {
        {"announced length past the bound", server::HugeAnnouncedBody(kMaxReplyBytes + 1ull), tooLarge, kFlood},
        {"close-delimited body without end", server::EndlessCloseDelimitedBody(), tooLarge, kFlood},
        {"chunked body without end", server::EndlessChunkedBody(), tooLarge, kFlood},
        {"gzip inflating without end", server::EndlessCompressedBody(Reply::Encoding::Gzip), tooMuchDecoded, kFlood},
        {"deflate inflating without end", server::EndlessCompressedBody(Reply::Encoding::Deflate), tooMuchDecoded,
         kFlood},
        {"body one byte at a time", server::BodyDrip(kReply, milliseconds(300)), "Timeout", kDrip},
        {"header one byte at a time", server::HeaderDrip(kReply, milliseconds(300)), "Timeout", kDrip},
        {"100 Continue without end", server::ContinueLoop(milliseconds(300)), "Timeout", kDrip},
    };
    const long peakBefore = PeakResidentKiB();
    LocalServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lx::orvane::GetAgentSettings().ReceiveTimeout.Set(c.receiveTimeout);
        const auto bound = lx::orvane::ExchangeTimeBound(lx::orvane::GetAgentSettings());
        server.script(LocalServer::AnyCommand, c.reply);
        const int errorsBefore = CountLogged("[Error]");
        const auto start = Clock::now();
        EXPECT_EQ(Failure(server.url()), c.failure);
        // Loose on purpose: a loaded machine may be slow, but never unbounded.
        EXPECT_LT(Clock::now() - start, bound + std::chrono::seconds(20));
        EXPECT_EQ(CountLogged("[Error]"), errorsBefore + 1) << LogText();
        EXPECT_TRUE(LastError().ends_with("[Error]\t<ClientSession> " + c.failure)) << LastError();
        EXPECT_EQ(Failure(server.url()), "");  // the next exchange runs normally
    }
    // Nothing near a copy per stage: the largest reply taken in is one bound plus its buffer.
    // (The address sanitizer keeps freed memory in quarantine, so its peak says nothing here.)
    const long grownKiB = PeakResidentKiB() - peakBefore;
    RecordProperty("peak_growth_kib", std::to_string(grownKiB));
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grownKiB, static_cast<long>(6 * (kMaxReplyBytes >> 10))) << grownKiB << " KiB";
#endif
    server.stop();
}

TEST_F(ExchangeBounds, AServerMessageIsOneLogLineAndImitatesNone) {
    const std::string forged = "first\r\n2026-01-01 00:00:00.000+0000\t[Error]\t<Config> forged\x1b[2J\rlast";
    lx::orvane::ClientReportResponse reply;
    reply.parse(lxtest::server::ReplyDocument("ClientReport").message(forged).str());
    // What is kept is the server's text as XML reads it (line ends as LF), breaks and all.
    EXPECT_EQ(reply.Message.value, "first\n2026-01-01 00:00:00.000+0000\t[Error]\t<Config> forged\x1b[2J\nlast");
    int lines = 0;
    for (const std::string& line : LogLines()) lines += line.find("forged") != std::string::npos;
    EXPECT_EQ(lines, 1) << LogText();
    EXPECT_TRUE(Logged("[Information]\t<Response> Message : first2026-01-01 00:00:00.000+0000?[Error]?<Config> "
                       "forged?[2Jlast"))
        << LogText();
}

}  // namespace
}  // namespace lxtest
