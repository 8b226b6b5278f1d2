#pragma once
// An Application over a temporary data root, its log read back, and a tick the test drives.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "lx/orvane/Application.h"
#include "lxsim/Control.h"
#include "base/AgentSettings.h"
#include "exchange/LoopTask.h"

namespace lxtest {

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest()
        : programData_("LX_PROGRAMDATA", root_.str()),
          lockDir_("LX_LOCK_DIR", root_.str()),
          colour_("LX_COLOR_DIRECTORY", (root_ / "icc").string()) {
        lxsim::World::reset();
        // The settings are the process's: a test that makes no init must not find the paths an
        // earlier test's init filled in (below that test's folder, gone by now).
        lx::orvane::GetAgentSettings() = lx::orvane::AgentSettings{};
    }

    // A new Application whose loop runs tick (the default counts and goes on).
    // With agentTask, the loop runs the agent's own polling task instead.
    void Make(std::function<bool()> tick = {}, bool agentTask = false) {
        if (!tick && !agentTask) tick = [this] {
            ++ticks;
            return true;
        };
        lx::orvane::SetLoopTickForTesting(std::move(tick));
        app_ = std::make_unique<lx::orvane::Application>();
    }
    // The host's usual set-up; the loop's own monitor search is left to the host.
    void Configure(bool init = true, bool searchPath = true) {
        if (init) app_->init();
        app_->setOption("EnableMonitorManagement", "false");
        app_->setOption("LogLevel", "debug");
        if (searchPath) {
            ASSERT_EQ(app_->setOpenSSLLegacySearchPath(root_.str().c_str()), 1);
        }
        app_->applyConfig();
    }
    lx::orvane::Application& App() { return *app_; }

    std::string LogText() const {
        std::ifstream in(root_ / "DORV" / "Lumivex Orvane" / "log" / "lx_orvane.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void TearDown() override {
        if (app_) app_->exit();
        app_.reset();
        lx::orvane::SetLoopTickForTesting({});
    }

    std::atomic<int> ticks{0};
    TempDir root_{"lxapp"};

private:
    ScopedEnv programData_, lockDir_, colour_;
    std::unique_ptr<lx::orvane::Application> app_;
};

}  // namespace lxtest
