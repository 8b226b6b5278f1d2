// The one failure boundary of the exchange and the runtime: the exception in flight as one line.
#include <functional>
#include <stdexcept>

#include <Poco/Exception.h>

#include "RuntimeFixture.h"
#include "base/LogLine.h"

namespace lxtest {
namespace {

// The empty subclass gives these tests their own suite name and reuses the RuntimeTest fixture's
// Logged and LogText.
class RuntimeFailureLine : public RuntimeTest {};

// A base Poco::Exception logs its message alone, while a subclass adds its name, as in "I/O error:
// disk". An exception that is neither POCO nor standard logs the second text alone.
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
            // The call sits inside the catch block, where the exception is still in flight for it
            // to inspect.
            lx::orvane::LogCurrentFailure("<Tag> Tick failed: ", "<Tag> Tick failed.");
        }
        EXPECT_TRUE(Logged(c.line)) << LogText();
    }
}

// With one prefix and a priority, the level tag in the line follows the priority given.
TEST_F(RuntimeFailureLine, APriorityOtherThanErrorAndTheFormForStandardFailures) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        Poco::Message::Priority priority;
        const char* line;
    } cases[] = {
        {"own failure as debug", [] { throw Poco::Exception("Cannot parse xml string"); }, Poco::Message::PRIO_DEBUG,
         "[Debug]\t<Tag> Cannot parse xml string"},
        {"other POCO failure as warning", [] { throw Poco::InvalidArgumentException("level"); },
         Poco::Message::PRIO_WARNING, "[Warning]\t<Tag> Invalid argument: level"},
        {"standard failure as error", [] { throw std::runtime_error("bad"); }, Poco::Message::PRIO_ERROR,
         "[Error]\t<Tag> bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.failure();
        } catch (const std::exception&) {
            // Catching by reference leaves the exception in flight, so LogCurrentFailure can still
            // tell a POCO failure from a standard one.
            lx::orvane::LogCurrentFailure("<Tag> ", c.priority);
        }
        EXPECT_TRUE(Logged(c.line)) << LogText();
    }
    // Anything that is not a standard failure, where a caller catches everything.
    try {
        throw 42;
    } catch (...) {
        lx::orvane::LogCurrentFailure("<Tag> ", Poco::Message::PRIO_WARNING);
        // For an exception that is not standard, CurrentFailureMessage returns the fallback text
        // it was given.
        EXPECT_EQ(lx::orvane::CurrentFailureMessage("unknown"), "unknown");
    }
    EXPECT_TRUE(Logged("[Warning]\t<Tag> Unknown failure.")) << LogText();
}

}  // namespace
}  // namespace lxtest
