// The one failure boundary of the exchange and the runtime: the exception in flight as one line.
#include <functional>
#include <stdexcept>

#include <Poco/Exception.h>

#include "RuntimeFixture.h"
#include "base/LogLine.h"

namespace lxtest {
namespace {

class RuntimeFailureLine : public RuntimeTest {};

TEST_F(RuntimeFailureLine, TheExceptionInFlightIsOneErrorLineUnderTheTag) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        const char* line;
    } cases[] = {
        {"own failure", [] { throw Poco::Exception("Connection failed."); }, "[Error]\t<Tag> Tick failed: Connection failed."},
        {"other POCO failure", [] { throw Poco::IOException("disk"); }, "[Error]\t<Tag> Tick failed: I/O error: disk"},
        {"standard failure", [] { throw std::runtime_error("bad"); }, "[Error]\t<Tag> Tick failed: bad"},
        {"anything else", [] { throw 42; }, "[Error]\t<Tag> Tick failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.failure();
        } catch (...) {
            lx::orvane::LogCurrentFailure("<Tag> Tick failed: ", "<Tag> Tick failed.");
        }
        EXPECT_TRUE(Logged(c.line)) << LogText();
    }
}

}  // namespace
}  // namespace lxtest
