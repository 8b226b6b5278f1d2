#pragma once
// The one implementation behind every Application of the process, and its worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include "exchange/LoopTask.h"
#include "runtime/MonitorObserver.h"

namespace lx::orvane {

class ApplicationImpl;

class ApplicationWorker : public Poco::Runnable {
public:
    explicit ApplicationWorker(ApplicationImpl* owner) : impl(owner) {}
    ~ApplicationWorker() override { impl = nullptr; }
    void run() override;

    ApplicationImpl* impl;
};

class ApplicationImpl {
public:
    ApplicationImpl();
    virtual ~ApplicationImpl();
    ApplicationImpl(const ApplicationImpl&) = delete;
    ApplicationImpl& operator=(const ApplicationImpl&) = delete;

    void init();
    // 0 after a normal end; 1 not initialised or already running; 2 the legacy search path
    // not set.
    int runLoop();
    void setOption(const std::string& key, const std::string& value);
    // True on the thread that runs the loop now.
    bool onLoopThread() const;

    // The loop's wait before a tick: `period`, or less when an exit is requested meanwhile.
    void waitBeforeTick(std::chrono::milliseconds period);
    // Wakes the waits below and the loop's wait; called once an exit is requested.
    void wake();
    // Waits until the loop has ended (woken by its end, no polling).
    void waitUntilStopped();
    // Marks the loop ended (not running, no loop thread, stopped) and wakes whoever waits for it.
    void markLoopEnded();

    // The worker thread. Every start is followed by exactly one join, so no ended thread is left
    // unjoined and none is joined twice.
    // Starts the loop on it (after joining the thread of an earlier loop); false while it still
    // runs a loop.
    bool startWorker();
    // True from the start of the worker thread until its run has returned.
    bool workerRunning() const { return workerRunning_.load(); }
    // Joins the worker thread when it was started and not yet joined; waits for its run to
    // return. Not from the worker thread itself.
    void joinWorker();
    // The worker's run: the loop, then the mark that the run has returned.
    void runWorker();

    std::vector<std::string> arguments;
    std::unique_ptr<LoopTask> pollingTask;
    MonitorObserverList observers;
    std::atomic<bool> initialized{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopped{true};
    std::atomic<bool> openSSLSearchPathSet{false};
    ApplicationWorker worker{this};
    Poco::Thread thread{"ApplicationWorker"};

private:
    void tick();

    std::atomic<std::thread::id> loopThread_{};
    std::mutex workerLock_;          // around the start and the join of the worker thread
    bool workerStarted_ = false;     // started and not yet joined
    std::atomic<bool> workerRunning_{false};
    // Posted by wake(): ends the loop's wait before a tick (one system call a wait, no mutex).
    sem_t tickWake_;
    // Wakes exit's wait for the loop's end.
    std::mutex wakeMutex_;
    std::condition_variable wakeUp_;
};

// The process's implementation; null while no Application exists.
ApplicationImpl* GetApplicationImpl();

}  // namespace lx::orvane
