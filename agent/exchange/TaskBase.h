#pragma once
// The common base of the agent's periodic tasks.
#include <atomic>
#include <string>

#include "lx/Optional.h"

namespace lx::orvane {

// A bool with an is-set flag that two threads may read and write: the worker ticks the task
// while the host's thread pauses it or reads its flags. Value and flag are written together
// (value first, so a reader that sees the flag also sees the value it came with).
class SharedOptionalBool {
public:
    SharedOptionalBool(bool value, bool isSet) : value_(value), isSet_(isSet) {}
    SharedOptionalBool(const SharedOptionalBool&) = delete;
    SharedOptionalBool& operator=(const SharedOptionalBool&) = delete;

    void Set(bool value) {
        value_.store(value);
        isSet_.store(true);
    }
    void Clear() { isSet_.store(false); }
    bool value() const { return value_.load(); }
    bool isSet() const { return isSet_.load(); }
    // True only when set and true.
    bool isTrue() const { return isSet_.load() && value_.load(); }

private:
    std::atomic<bool> value_;
    std::atomic<bool> isSet_;
};

class TaskBase {
public:
    explicit TaskBase(const std::string& taskName) : name_(taskName, true) {}
    virtual ~TaskBase() = default;
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    // One run of the task; false when its caller must stop.
    virtual bool run() = 0;

    // The task's class name ("MainPollingTask", "ClientReportTask", ...).
    const std::string& name() const { return name_.value; }
    // Whether the task's work failed; for the top polling task, the loop's stop flag, which the
    // host's thread raises (and lowers before a start) while the worker ticks the task.
    bool failed() const { return failed_.value(); }
    void setFailed(bool value) { failed_.Set(value); }
    // A task-specific outcome (0 unless the task says otherwise).
    int status() const { return status_.value; }

    // The agent's exit ended the task's work before it went through: the failed flag is raised
    // (the work is not done), and the status says that nothing failed, so no error is written
    // for it. A report task or a command set whose set the exit ended is stopped, not failed.
    static constexpr int kStatusStopped = 2;
    void setStopped() {
        setFailed(true);
        setStatus(kStatusStopped);
    }
    bool stopped() const { return failed() && status() == kStatusStopped; }

protected:
    void setStatus(int value) { status_.Set(value); }

private:
    lx::OptionalString name_;
    SharedOptionalBool failed_{false, true};
    lx::OptionalInt status_{0, true};
};

}  // namespace lx::orvane
