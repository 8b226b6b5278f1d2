/*
 * The tick counter, the registered flag and the first-tick flag carry state from one tick to the
 * next; run shields the loop from exceptions, so only a false from tick stops the agent.
 */
#include "exchange/MainPollingTask.h"

#include <Poco/NotificationCenter.h>

#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "base/LogLine.h"
#include "exchange/Notifications.h"
#include "base/ProxyFile.h"

namespace lx::orvane {

// The counter starts at PollingInterval, so the first tick already reports: with an interval of 5
// it becomes 6, passes the check, resets to 0, and the next report comes five ticks later.
MainPollingTask::MainPollingTask(ScreenUpdates& screens)
    : LoopTask("MainPollingTask"),
      tickCounter(static_cast<unsigned>(GetAgentSettings().PollingInterval.value)),
      subPollingTask(screens) {}

// A tick that throws is logged and counts as success, so the loop keeps running.
bool MainPollingTask::run() {
    try {
        return tick();
    } catch (...) {
        LogCurrentFailure("<Application> Tick failed: ", "<Application> Tick failed.");
    }
    return true;
}

bool MainPollingTask::tick() {
    AgentSettings& settings = GetAgentSettings();
    if (firstTickPending.value) {
        LoadProxyFile(GetProxyRecord(), settings.ProxyFile.value);
        // Without a connection file the agent stops with firstTickPending still set, unless
        // running without one is allowed; on that path no config file is read and the counter is
        // not reloaded.
        if (!LoadConnectionFile(GetConnectionRecord(), settings.ConnectionFile.value)) {
            if (!settings.RunWithoutConnectionFile.value) return false;
            GetLogStream().information() << "<Application> Run without Connection file." << std::endl;
            firstTickPending.Set(false);
        } else {
            registered.Set(LoadConfigFile(GetConfigRecord(), settings.ConfigFile.value));
            tickCounter = static_cast<unsigned>(settings.PollingInterval.value);
            firstTickPending.Set(false);
            GetLogStream().information() << "----------" << std::endl;
        }
    }

    if (settings.EnableSubMonitoring.value) subPollingTask.run();

    if (++tickCounter < static_cast<unsigned>(settings.PollingInterval.value)) return true;
    tickCounter = 0;

    ConnectionRecord& connection = GetConnectionRecord();
    if (connection.valid.value) {
        if (!registered.value) {
            RegisterPCTask registration;
            const bool goOn = registration.run();
            registered.Set(!registration.failed());
            // A registration that says stop ends the agent unless running without a connection
            // file is allowed; then the connection is marked invalid, which skips registration and
            // reporting while it stays so.
            if (!goOn) {
                if (!settings.RunWithoutConnectionFile.value) return false;
                connection.valid.Set(false);
            }
        }
        if (registered.value && connection.valid.value) {
            CriticalSectionScope scope(monitorControlLock());
            clientReportTask.run();
            // A report status of 1 clears registered, so the next round registers the PC again
            // first.
            if (clientReportTask.status() == 1) registered.Set(false);
        }
    }

    // Posted once, on the first tick that gets past the counter check, whether or not a report
    // ran.
    if (!initialProcessPosted) {
        initialProcessPosted = true;
        Poco::NotificationCenter::defaultCenter().postNotification(new InitialProcessNotification);
    }
    return true;
}

}  // namespace lx::orvane
