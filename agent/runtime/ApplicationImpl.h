#pragma once
// The one implementation behind every Application of the process, and its worker.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
};

// The process's implementation; null while no Application exists.
ApplicationImpl* GetApplicationImpl();

}  // namespace lx::orvane
