#pragma once
// The agent library's facade for its host. Every Application of a process shares one
// implementation; destroying any of them destroys it, after which every method does nothing.
// All methods are meant for the host's thread; exit and pause may also be called from an
// observer callback, where they only ask and do not wait.
#include "lx/orvane/ApplicationObserver.h"
#include "lx/orvane/Export.h"

namespace lx::orvane {

class ConnectabilityChecker;

class LX_ORVANE_API Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Reads detail_config.xml of the data folder and the stored arguments into the settings.
    void init();
    // Stores argv (null entries skipped), then init.
    void initWithArgs(int argc, char** argv);
    // One setting, as "-key value" on the command line would set it.
    void setOption(const char* key, const char* value);
    // Default paths, the log file and the log level.
    void applyConfig();
    // The application takes ownership of the observer (an observer it holds already is refused).
    void addObserver(ApplicationObserver* observer);
    // Unregisters and destroys the observer.
    void removeObserver(ApplicationObserver* observer);
    // The folder of the TLS library's legacy provider; 1 on success. The loop refuses to start
    // until this succeeded.
    int setOpenSSLLegacySearchPath(const char* path);
    // Starts the agent loop: on the agent's worker thread (0 at once) or on the caller's thread
    // (the loop's result when it ends: 0 normal end, 1 not initialised or already running,
    // 2 the legacy search path not set). 1 when the worker is running already.
    int run(bool inThread);
    // Stops the loop, cutting a running exchange short, and waits for it.
    void exit();
    // Lets the loop tick without work; returns after the tick in progress has ended.
    void pause();
    void resume();
    void lockMonitorControl();
    // Under 100 ms: one attempt, without waiting; otherwise ms / 100 attempts, each failed one
    // followed by a 100 ms wait.
    bool tryLockMonitorControl(unsigned int milliseconds);
    void unlockMonitorControl();
    ConnectabilityChecker* newConnectabilityChecker(const char* url, const char* proxyHost, unsigned int proxyPort,
                                                    const char* proxyUser, const char* proxyPassword,
                                                    const char* connectionCode);
    void deleteConnectabilityChecker(ConnectabilityChecker* checker);

    // "1.1.12.0".
    static const char* Version();
};

}  // namespace lx::orvane
