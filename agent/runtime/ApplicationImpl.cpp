#include "runtime/ApplicationImpl.h"

#include <openssl/opensslv.h>

#include <chrono>
#include <exception>

#include <Poco/Exception.h>
#include <Poco/Version.h>

#include "device/EnumerateMonitors.h"
#include "exchange/SessionHolder.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/DataFolder.h"
#include "base/LogLine.h"
#include "torve/Torve.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

// Marks the loop ended on every way out of it, an exception included.
class LoopEnd {
public:
    LoopEnd(std::atomic<bool>& running, std::atomic<bool>& stopped, std::atomic<std::thread::id>& thread)
        : running_(running), stopped_(stopped), thread_(thread) {}
    ~LoopEnd() {
        running_.store(false);
        thread_.store(std::thread::id());
        stopped_.store(true);
    }
    LoopEnd(const LoopEnd&) = delete;
    LoopEnd& operator=(const LoopEnd&) = delete;

private:
    std::atomic<bool>& running_;
    std::atomic<bool>& stopped_;
    std::atomic<std::thread::id>& thread_;
};

}  // namespace

void ApplicationWorker::run() {
    if (impl) impl->runLoop();
}

ApplicationImpl::ApplicationImpl() : pollingTask(MakeLoopTask()) {}

ApplicationImpl::~ApplicationImpl() {
    if (thread.isRunning()) {
        ExitRequested.store(true);
        AbortRunningClientSession();
        thread.join();
    }
    RemoveAllApplicationObservers(observers);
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

bool ApplicationImpl::onLoopThread() const { return loopThread_.load() == std::this_thread::get_id(); }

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
    LoopEnd end(running, stopped, loopThread_);
    stopped.store(false);

    if (settings.EnableMonitorManagement.value) {
        EnumerateMonitors(true);
        const std::int32_t result = TRVInit();
        if (result < 0 && result != TRV_INFO) {
            GetLogStream().error() << "<Application> Initialization error : " << static_cast<std::uint32_t>(result)
                                   << std::endl;
        }
    }
    pollingTask->failed.Set(false);

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (running.load()) {
        tick();
        if (pollingTask->failed.isTrue()) {
            running.store(false);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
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
        task.failed.Set(true);
        ExitRequested.store(false);
        return;
    }
    {
        std::lock_guard<std::mutex> gate(task.gate);
        if (!task.active.isTrue()) return;
        task.busy.store(true);
    }
    try {
        if (!task.run()) task.failed.Set(true);
    } catch (...) {
        LogCurrentFailure("<Application> ", "<Application> Unknown exception in the tick.");
    }
    task.busy.store(false);
    if (ExitRequested.load()) {
        task.failed.Set(true);
        ExitRequested.store(false);
    }
}

}  // namespace lx::orvane
