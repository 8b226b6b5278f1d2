#pragma once
// What a host derives from to hear about events on the monitors. Hand an instance to
// Application::addObserver, which takes ownership of it. The callbacks run on the agent's worker
// thread in the middle of a tick; the strings live only until the callback returns.
#include "lx/orvane/Export.h"

namespace lx::orvane {

class LX_ORVANE_API ApplicationObserver {
public:
    ApplicationObserver() = default;
    ApplicationObserver(const ApplicationObserver&) {}
    ApplicationObserver& operator=(const ApplicationObserver&) { return *this; }
    virtual ~ApplicationObserver() = default;

    virtual void onMonitorInfoXMLChange(const char* serial, const char* product) = 0;
    virtual void onAssetInfoChange(const char* serial, const char* product, const char* assetInfo) = 0;
    virtual void onWillPreProcessExecute(const char* serial, const char* product) = 0;
    virtual void onPreProcessExecute(const char* serial, const char* product, int result) = 0;
    virtual void onWillPostProcessExecute(const char* serial, const char* product) = 0;
    // resultXml carries the monitor's information XML as the job left it.
    virtual void onPostProcessExecute(const char* serial, const char* product, int result,
                                      const char* resultXml) = 0;
    virtual void onCancelExecute(const char* serial, const char* product, const char* monitorInfo) = 0;
    virtual void onMonitorColorModeChange(const char* serial, const char* product, int colorMode) = 0;
    virtual void onApplicationChangeProfile(const char* serial, const char* product, const char* profile,
                                            int applied) = 0;
    virtual void onProfileMatching(const char* serial, const char* product, bool matching) = 0;
    virtual void onSignalMatching(const char* serial, const char* product, bool rangeMatching,
                                  bool firstCodeMatching, bool transferMatching) = 0;
    virtual void onInitialProcess() = 0;
};

}  // namespace lx::orvane
