#include "exchange/LoopTask.h"

#include <Poco/NotificationCenter.h>

#include "exchange/SessionHolder.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "exchange/Notifications.h"
#include "base/ProxyFile.h"

namespace lx::orvane {

namespace {

std::mutex tickLock;
std::function<bool()> testTick;

std::function<std::unique_ptr<LoopTask>()>& Factory() {
    static std::function<std::unique_ptr<LoopTask>()> factory;
    return factory;
}

class TickTask : public LoopTask {
public:
    explicit TickTask(std::function<bool()> tick) : LoopTask("MainPollingTask"), tick_(std::move(tick)) {}
    bool run() override { return tick_(); }

private:
    std::function<bool()> tick_;
};

}  // namespace

LoopTask::LoopTask(const std::string& taskName) : TaskBase(taskName), monitorControlLock(new CriticalSectionImplWin) {
    ExitRequested.store(false);
}

LoopTask::~LoopTask() { delete monitorControlLock; }

ProvisionalPollingTask::ProvisionalPollingTask() : LoopTask("MainPollingTask") {}

bool ProvisionalPollingTask::run() {
    AgentSettings& settings = GetAgentSettings();
    if (firstTickPending_) {
        LoadProxyFile(GetProxyRecord(), settings.ProxyFile.value);
        if (!LoadConnectionFile(GetConnectionRecord(), settings.ConnectionFile.value)) {
            if (!settings.RunWithoutConnectionFile.value) return false;
            GetLogStream().information() << "<Application> Run without Connection file." << std::endl;
        } else {
            LoadConfigFile(GetConfigRecord(), settings.ConfigFile.value);
            GetLogStream().information() << "----------" << std::endl;
        }
        firstTickPending_ = false;
    }
    if (!initialProcessPosted_) {
        initialProcessPosted_ = true;
        Poco::NotificationCenter::defaultCenter().postNotification(new InitialProcessNotification);
    }
    return true;
}

std::unique_ptr<LoopTask> MakeLoopTask() {
    std::lock_guard<std::mutex> guard(tickLock);
    if (testTick) return std::make_unique<TickTask>(testTick);
    if (Factory()) return Factory()();
    return std::make_unique<ProvisionalPollingTask>();
}

void SetLoopTaskFactory(std::function<std::unique_ptr<LoopTask>()> factory) {
    std::lock_guard<std::mutex> guard(tickLock);
    Factory() = std::move(factory);
}

void SetLoopTickForTesting(std::function<bool()> tick) {
    std::lock_guard<std::mutex> guard(tickLock);
    testTick = std::move(tick);
}

}  // namespace lx::orvane
