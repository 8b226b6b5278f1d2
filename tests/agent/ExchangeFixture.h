#pragma once
// The exchange suites' fixture: a temporary data root and log (RuntimeTest), the process-wide
// records reset, short time-outs, and a request whose document the test chooses.
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "RuntimeFixture.h"
#include "device/EnumerateMonitors.h"
#include "lxsim/Control.h"
#include "torve/Torve.h"
#include "exchange/RequestBase.h"
#include "exchange/SessionHolder.h"
#include "lx/orvane/AgentFiles.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "base/ProxyFile.h"
#include "lxsim/Control.h"
#include "torve/Torve.h"

namespace lxtest {

// A request with a fixed document.
class DocumentRequest : public lx::orvane::RequestBase {
public:
    explicit DocumentRequest(std::string xml, std::string command = "ClientReport")
        : RequestBase(std::move(command)), xml_(std::move(xml)) {}
    std::string buildXML() override { return xml_; }

private:
    std::string xml_;
};

class ExchangeTest : public RuntimeTest {
protected:
    ExchangeTest() : lockDir_("LX_LOCK_DIR", (root_ / "lock").string()) {
        std::filesystem::create_directories(root_ / "lock");
    }

    void SetUp() override {
        RuntimeTest::SetUp();
        lx::orvane::AgentSettings& settings = lx::orvane::GetAgentSettings();
        lx::orvane::ResetAgentSettings(settings);
        settings.ConnectTimeout.Set(2);
        settings.ConnectTimeoutRetry.Set(2);
        settings.SendTimeout.Set(5);
        settings.ReceiveTimeout.Set(5);
        lx::orvane::GetProxyRecord() = lx::orvane::ProxyRecord();
        lx::orvane::GetConnectionRecord() = lx::orvane::ConnectionRecord();
        lx::orvane::GetConfigRecord() = lx::orvane::ConfigRecord();
        lx::orvane::ExitRequested.store(false);
        lx::orvane::SetRunningClientSession(false);
    }
    void TearDown() override {
        lx::orvane::ReleaseClientSession();
        lx::orvane::ExitRequested.store(false);
        lx::orvane::SetRunningClientSession(false);
        RuntimeTest::TearDown();
    }

    // Lines of the log that contain the text.
    int CountLogged(const std::string& text) const {
        int n = 0;
        for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos;
        return n;
    }

    // Runs f on another thread after a delay; joined by the returned object's destructor.
    struct Later {
        std::thread thread;
        ~Later() {
            if (thread.joinable()) thread.join();
        }
    };
    static std::unique_ptr<Later> After(std::chrono::milliseconds delay, std::function<void()> f) {
        auto later = std::make_unique<Later>();
        later->thread = std::thread([delay, f] {
            std::this_thread::sleep_for(delay);
            f();
        });
        return later;
    }

    ScopedEnv lockDir_;
};

// The three simulated monitors of exchange/three-monitors.xml: a G5 (PX3301), a V5 (PX3306) and
// a self-correction monitor (PX2701).
inline constexpr const char* kG5 = "10000001";
inline constexpr const char* kV5 = "20000002";
inline constexpr const char* kPlain = "30000003";

// ExchangeTest over those monitors, listed and with the monitor-lock library set up; the agent's
// files in the data root and no sub-polling. A failed test prints the log.
class ExchangeMonitorsTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        lxsim::World::reset();
        std::string error;
        ASSERT_TRUE(lxsim::World::loadConfig(DataFile("exchange/three-monitors.xml").string(), &error)) << error;
        TRVInit();
        lx::orvane::EnumerateMonitors(true);
        auto& settings = lx::orvane::GetAgentSettings();
        settings.ConfigFile.Set((root_ / "config.xml").string());
        settings.ConnectionFile.Set((root_ / "Connection.xml").string());
        settings.ProxyFile.Set((root_ / "Proxy.xml").string());
        settings.EnableSubMonitoring.Set(false);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << LogText();
        TRVRelease();
        ExchangeTest::TearDown();
    }
};

// A small report document.
inline std::string SampleDocument(const std::string& type = "PCInfo") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<Report Version=\"1\" Type=\"" + type +
           "\">\n    <PCInfo>\n        <ConnectionCode>C &amp; 1 + ; = / \xC3\xA9</ConnectionCode>\n    </PCInfo>\n"
           "    <Updated TimezoneOffset=\"0\">2025-06-01 12:00:00</Updated>\n</Report>\n";
}

}  // namespace lxtest
