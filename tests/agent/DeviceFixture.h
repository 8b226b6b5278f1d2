#pragma once
// A simulated world of monitors, a temporary data root with its adjustment-data folder, and the
// agent's log in it.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "lxsim/Control.h"
#include "base/AgentSettings.h"
#include "voctl.h"

namespace lxtest {

class DeviceTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        lxsim::World::reset();
        lx::orvane::ResetAgentSettings(lx::orvane::GetAgentSettings());
        backupFolder_ = root_ / "Adjustmentdata";
        std::filesystem::create_directories(backupFolder_);
        lx::orvane::GetAgentSettings().AdjustmentDataPath = backupFolder_.string();
    }
    void TearDown() override {
        lxsim::World::reset();
        lx::orvane::ResetAgentSettings(lx::orvane::GetAgentSettings());
        RuntimeTest::TearDown();
    }

    // Adds the monitor and lists the world's monitors again.
    static void Add(lxsim::Preset preset, const std::string& serial, const std::string& product) {
        lxsim::World::addMonitor(preset, serial, product);
        VoCtrlFind(0, 0);
    }
    static lxsim::Monitor Get(const std::string& serial, const std::string& product) {
        lxsim::Monitor m;
        EXPECT_TRUE(lxsim::World::monitor(serial, product, &m));
        return m;
    }
    static void Edit(const std::string& serial, const std::string& product,
                     const std::function<void(lxsim::Monitor&)>& fn) {
        ASSERT_TRUE(lxsim::World::edit(serial, product, fn));
    }
    // The journal's calls of one function, as their argument texts.
    static std::vector<std::string> Calls(const std::string& function) {
        std::vector<std::string> args;
        for (const lxsim::Call& call : lxsim::World::journal())
            if (call.function == function) args.push_back(call.args);
        return args;
    }

    std::filesystem::path backupFolder_;
};

}  // namespace lxtest
