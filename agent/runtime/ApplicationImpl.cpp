#include "runtime/ApplicationImpl.h"

#include <openssl/opensslv.h>

#include <time.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Version.h>

#include "device/AdjustmentData.h"
#include "device/EnumerateMonitors.h"
#include "device/MonitorProfiles.h"
#include "exchange/SessionHolder.h"
#include "runtime/ScreenManager.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/DataFolder.h"
#include "base/LogLine.h"
#include "base/TextFile.h"
#include "torve/Torve.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

// Marks the loop ended on every way out of it, an exception included.
class LoopEnd {
public:
    explicit LoopEnd(ApplicationImpl& impl) : impl_(impl) {}
    ~LoopEnd() { impl_.markLoopEnded(); }
    LoopEnd(const LoopEnd&) = delete;
    LoopEnd& operator=(const LoopEnd&) = delete;

private:
    ApplicationImpl& impl_;
};

// What a kill during a replacement left in the agent's own folders: the temporary files
// "<name>.XXXXXX" of config.xml, of the adjustment-data backups and of the agent's profiles.
void RemoveKillLeftovers(const AgentSettings& settings) {
    std::vector<std::string> removed;
    const auto sweep = [&](const std::string& folder, const std::function<bool(std::string_view)>& owns) {
        for (std::string& path : RemoveTemporaryLeftovers(folder, owns)) removed.push_back(std::move(path));
    };
    const std::filesystem::path config(settings.ConfigFile.value);
    const std::string configName = config.filename().string();
    if (!configName.empty())
        sweep(config.has_parent_path() ? config.parent_path().string() : std::string("."),
              [&](std::string_view target) { return target == configName; });
    sweep(settings.AdjustmentDataPath.value, device::IsAdjustmentDataFileName);
    sweep(settings.ProfileDirectory.value, device::IsProfileFileName);
    for (const std::string& path : removed) GetLogStream().trace() << "<Application> Remove file : " << path << std::endl;
}

}  // namespace

void ApplicationWorker::run() {
    if (impl) impl->runWorker();
}

ApplicationImpl::ApplicationImpl() : pollingTask(MakeLoopTask(GetScreenManager())) { sem_init(&tickWake_, 0, 0); }

ApplicationImpl::~ApplicationImpl() {
    if (workerRunning()) {
        ExitRequested.store(true);
        wake();
        AbortRunningClientSession();
    }
    joinWorker();
    RemoveAllApplicationObservers(observers);
    sem_destroy(&tickWake_);
}

void ApplicationImpl::init() {
    AgentSettings& settings = GetAgentSettings();
    LoadDetailConfigFile(settings, GetProgramDataFolder(false) + "/detail_config.xml");
    ParseCommandLine(settings, arguments);
    initialized.store(true);
}

void ApplicationImpl::setOption(const std::string& key, const std::string& value) {
    SetAgentOption(GetAgentSettings(), key, value);
}

bool ApplicationImpl::startWorker() {
    std::lock_guard<std::mutex> guard(workerLock_);
    if (workerRunning_.load()) return false;
    if (workerStarted_) {
        thread.join();  // its run has returned: this only collects the thread
        workerStarted_ = false;
    }
    workerRunning_.store(true);
    try {
        thread.start(worker);
    } catch (...) {
        workerRunning_.store(false);
        throw;
    }
    workerStarted_ = true;
    return true;
}

void ApplicationImpl::joinWorker() {
    std::lock_guard<std::mutex> guard(workerLock_);
    if (!workerStarted_ || Poco::Thread::current() == &thread) return;
    thread.join();
    workerStarted_ = false;
}

void ApplicationImpl::runWorker() {
    // Also when the loop ends in an exception.
    struct Returned {
        std::atomic<bool>& running;
        ~Returned() { running.store(false); }
    } returned{workerRunning_};
    runLoop();
}

bool ApplicationImpl::onLoopThread() const { return loopThread_.load() == std::this_thread::get_id(); }

// An exit request is raised before wake() posts: a wait that begins after the post returns at
// once, one under way is ended by it. A post left from an earlier request only makes the wait
// look at the request again.
void ApplicationImpl::waitBeforeTick(std::chrono::milliseconds period) {
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(period).count() + deadline.tv_nsec;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    while (!ExitRequested.load()) {
        if (sem_clockwait(&tickWake_, CLOCK_MONOTONIC, &deadline) == 0 || errno == EINTR) continue;
        return;  // the period is over
    }
}

// waitUntilStopped checks its condition under wakeMutex_ and the wake takes it before
// notifying, so the end of the loop cannot slip between the check and the wait.
void ApplicationImpl::wake() {
    sem_post(&tickWake_);
    { std::lock_guard<std::mutex> lock(wakeMutex_); }
    wakeUp_.notify_all();
}

void ApplicationImpl::waitUntilStopped() {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wakeUp_.wait(lock, [this] { return stopped.load(); });
}

void ApplicationImpl::markLoopEnded() {
    running.store(false);
    loopThread_.store(std::thread::id());
    stopped.store(true);
    wake();
}

int ApplicationImpl::runLoop() {
    AgentSettings& settings = GetAgentSettings();
    GetLogStream().information() << "----------" << std::endl;
    GrantEveryoneAccess(settings.LogFile.value);
    GetLogStream().information() << "<Application> Run LXOrvane v" << kOrvaneVersion << " (Linux)" << std::endl;
    GetLogStream().debug() << "<Application> Poco version: " << static_cast<unsigned long>(POCO_VERSION) << std::endl;
    GetLogStream().debug() << "<Application> OpenSSL version: " << OPENSSL_VERSION_TEXT << std::endl;
    if (!openSSLSearchPathSet.load()) {
        GetLogStream().error() << "<Application> Did not set the required OpenSSL settings." << std::endl;
        return 2;
    }
    if (!initialized.load()) {
        GetLogStream().warning() << "<Application> Not initialized yet." << std::endl;
        return 1;
    }
    if (running.exchange(true)) {
        GetLogStream().warning() << "<Application> Already launched." << std::endl;
        return 1;
    }
    loopThread_.store(std::this_thread::get_id());
    LoopEnd end(*this);
    stopped.store(false);
    RemoveKillLeftovers(settings);

    if (settings.EnableMonitorManagement.value) {
        EnumerateMonitors(true);
        const std::int32_t result = TRVInit();
        if (result < 0 && result != TRV_INFO) {
            GetLogStream().error() << "<Application> Initialization error : " << static_cast<std::uint32_t>(result)
                                   << std::endl;
        }
    }
    pollingTask->setFailed(false);

    // A requested exit cuts the waits short; the next tick sees it and ends the loop.
    waitBeforeTick(std::chrono::milliseconds(100));
    while (running.load()) {
        tick();
        if (pollingTask->failed()) {
            running.store(false);
            break;
        }
        waitBeforeTick(std::chrono::milliseconds(1000));
    }

    if (settings.EnableMonitorManagement.value) {
        VoCtrlRelease();
        TRVRelease();
    }
    GetLogStream().information() << "<Application> Exit." << std::endl;
    ReleaseLogger();
    return 0;
}

void ApplicationImpl::tick() {
    LoopTask& task = *pollingTask;
    if (ExitRequested.load()) {
        task.setFailed(true);
        ExitRequested.store(false);
        return;
    }
    if (!task.startTick()) return;
    try {
        if (!task.run()) task.setFailed(true);
    } catch (...) {
        LogCurrentFailure("<Application> ", "<Application> Unknown exception in the tick.");
    }
    task.endTick();
    if (ExitRequested.load()) {
        task.setFailed(true);
        ExitRequested.store(false);
    }
}

}  // namespace lx::orvane
