/*
 * Exposes the agent to its host through Application, a thin front over one ApplicationImpl shared
 * by the whole process. The first Application built creates that implementation, and destroying
 * any Application deletes it. Every method loads the pointer and does nothing, or returns 0, 1,
 * false or null, when none exists. run either starts the loop on the worker thread or runs it on
 * the caller's thread. exit stops it from outside by raising ExitRequested, waking the loop's
 * wait, aborting a running client session, waiting for the loop's end and joining the worker.
 */
#include "lx/orvane/Application.h"

#include <openssl/provider.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "exchange/SessionHolder.h"
#include "lx/orvane/AgentFiles.h"
#include "lx/orvane/ConnectabilityChecker.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "runtime/ApplicationImpl.h"
#include "base/LogLine.h"

namespace lx::orvane {

namespace {

std::mutex implLock;
// Atomic so the methods can read it without the mutex, which only serialises creation against
// deletion.
std::atomic<ApplicationImpl*> implPointer{nullptr};

constexpr auto kPollStep = std::chrono::milliseconds(100);

ApplicationImpl* Impl() { return implPointer.load(); }


}  // namespace

ApplicationImpl* GetApplicationImpl() { return Impl(); }

Application::Application() {
    std::lock_guard<std::mutex> guard(implLock);
    // A later Application built while one exists shares the same implementation.
    if (!implPointer.load()) implPointer.store(new ApplicationImpl);
}

Application::~Application() {
    std::lock_guard<std::mutex> guard(implLock);
    // Cleared before the delete, so a call racing with it sees null rather than a freed object.
    delete implPointer.exchange(nullptr);
}

void Application::init() {
    if (ApplicationImpl* impl = Impl()) impl->init();
}

void Application::initWithArgs(int argc, char** argv) {
    ApplicationImpl* impl = Impl();
    if (!impl) return;
    impl->arguments.clear();
    // Replaces any earlier arguments, skipping a null argv and null entries.
    for (int i = 0; argv && i < argc; ++i) {
        if (argv[i]) impl->arguments.emplace_back(argv[i]);
    }
    impl->init();
}

void Application::setOption(const char* key, const char* value) {
    ApplicationImpl* impl = Impl();
    if (!impl || !key || !value) return;
    impl->setOption(key, value);
}

void Application::applyConfig() {
    if (!Impl()) return;
    AgentSettings& settings = GetAgentSettings();
    ApplyDefaultPaths(settings);
    SetupLogger(settings.LogFile.value, false, true);
    ApplyLogLevel(settings.LogLevel.value, "<Application> ");
}

void Application::addObserver(ApplicationObserver* observer) {
    ApplicationImpl* impl = Impl();
    if (!impl || !observer) return;
    AddApplicationObserver(impl->observers, observer);
}

void Application::removeObserver(ApplicationObserver* observer) {
    ApplicationImpl* impl = Impl();
    if (!impl || !observer) return;
    RemoveApplicationObserver(impl->observers, observer);
}

int Application::setOpenSSLLegacySearchPath(const char* path) {
    ApplicationImpl* impl = Impl();
    if (!impl) return 0;
    // Only a result of 1 records the path as set; until then runLoop refuses to start and returns
    // 2.
    const int result = OSSL_PROVIDER_set_default_search_path(nullptr, path);
    if (result == 1) impl->openSSLSearchPathSet.store(true);
    return result;
}

int Application::run(bool inThread) {
    ApplicationImpl* impl = Impl();
    if (!impl) return 1;
    // In a thread, the result is 0 when the worker started and 1 when it still runs a loop.
    // Otherwise the loop runs here and its result is returned, but not while the worker runs one.
    if (inThread) return impl->startWorker() ? 0 : 1;
    if (impl->workerRunning()) return 1;
    return impl->runLoop();
}

void Application::exit() {
    ApplicationImpl* impl = Impl();
    if (!impl) return;
    GetLogStream().information() << "<Application> Run exit process." << std::endl;
    if (impl->onLoopThread()) {
        // Called from within a tick: waiting here would wait for ourselves.
        ExitRequested.store(true);
        return;
    }
    // Read before the request is raised: when no loop was running, there is no end to wait for.
    const bool wasStopped = impl->stopped.load();
    // Raised before the abort, so that an exchange starting in between sends nothing.
    ExitRequested.store(true);
    impl->wake();
    AbortRunningClientSession();
    if (!wasStopped) impl->waitUntilStopped();
    impl->joinWorker();
}

void Application::pause() {
    ApplicationImpl* impl = Impl();
    if (!impl) return;
    LoopTask& task = *impl->pollingTask;
    task.deactivate();
    // On the loop thread the caller is the tick itself, so it neither aborts the session nor waits
    // for the task to go idle.
    if (!impl->onLoopThread()) {
        AbortRunningClientSession();
        while (task.busy()) std::this_thread::sleep_for(kPollStep);
    }
    GetLogStream().information() << "<Application> Pause." << std::endl;
}

void Application::resume() {
    ApplicationImpl* impl = Impl();
    if (!impl) return;
    impl->pollingTask->activate();
    GetLogStream().information() << "<Application> Resume." << std::endl;
}

void Application::lockMonitorControl() {
    ApplicationImpl* impl = Impl();
    if (!impl) return;
    impl->pollingTask->monitorControlLock().enter();
    GetLogStream().debug() << "<Application> Lock monitor control." << std::endl;
}

bool Application::tryLockMonitorControl(unsigned int milliseconds) {
    ApplicationImpl* impl = Impl();
    if (!impl) return false;
    CriticalSectionImpl& lock = impl->pollingTask->monitorControlLock();
    bool locked = false;
    if (milliseconds < 100) {
        // Shorter than one step: a single attempt, without waiting.
        locked = lock.tryEnter();
    } else {
        // Example: 250 ms gives two attempts with a 100 ms pause after each failure, so about 200
        // ms in all; any remainder under 100 ms is dropped.
        const unsigned attempts = milliseconds / 100;
        for (unsigned attempt = 0; attempt < attempts && !locked; ++attempt) {
            locked = lock.tryEnter();
            if (!locked) std::this_thread::sleep_for(kPollStep);
        }
    }
    GetLogStream().debug() << "<Application> Try lock monitor control (" << (locked ? 1 : 0) << ")." << std::endl;
    return locked;
}

void Application::unlockMonitorControl() {
    ApplicationImpl* impl = Impl();
    if (!impl) return;
    impl->pollingTask->monitorControlLock().leave();
    GetLogStream().debug() << "<Application> Unlock monitor control." << std::endl;
}

ConnectabilityChecker* Application::newConnectabilityChecker(const char* url, const char* proxyHost,
                                                             unsigned int proxyPort, const char* proxyUser,
                                                             const char* proxyPassword, const char* connectionCode) {
    if (!Impl()) return nullptr;
    // The caller owns the checker and gives it back through deleteConnectabilityChecker.
    return new ConnectabilityChecker(url, proxyHost, proxyPort, proxyUser, proxyPassword, connectionCode);
}

void Application::deleteConnectabilityChecker(ConnectabilityChecker* checker) {
    if (!Impl()) return;
    delete checker;
}

const char* Application::Version() { return kOrvaneVersion; }

}  // namespace lx::orvane
