/*
 * Test fixture on top of DeviceTest that points the agent's profile directory at a "profiles"
 * folder under the test root and swaps the monitor wait for a recorder. The recorder stores each
 * requested duration in waits_ and then runs onWait_, so a test can change the simulated world in
 * the middle of a wait. AddOnScreen adds a monitor, sets its current mode and gives it a screen of
 * its own, then lists the screens again. The other helpers build colour-mode settings and results
 * from mode rows, make paths in the folder, list its files, read a screen's profile path and
 * capture log lines in memory. TearDown puts the previous wait function back before the base class
 * tears the world down.
 */
#pragma once
// A monitor on one screen, a temporary profile folder and a recorder in place of the monitor
// waits.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../lxcommon/ProfileReaders.h"
#include "ColourModeRows.h"
#include "DeviceFixture.h"
#include "device/MonitorWait.h"
#include "karto2.h"

namespace lxtest {

class ProfilesTest : public DeviceTest {
protected:
    static constexpr const char* kSerial = "12345678";
    static constexpr const char* kProduct = "PX3301";

    void SetUp() override {
        DeviceTest::SetUp();
        folder_ = root_ / "profiles";
        lx::orvane::GetAgentSettings().ProfileDirectory = folder_.string();
        // The old wait function is kept so that TearDown can restore it. The recorder never
        // sleeps, so the waits cost no time in the tests.
        previousWait_ = lx::orvane::device::SetMonitorWait(
            [this](std::chrono::milliseconds d) {
                waits_.push_back(d);
                if (onWait_) onWait_();
            });
    }
    void TearDown() override {
        lx::orvane::device::SetMonitorWait(previousWait_);
        DeviceTest::TearDown();
    }

    // The monitor, on a screen of its own; currentMode is the monitor's mode position.
    int AddOnScreen(lxsim::Preset preset, const std::string& serial, const std::string& product, int currentMode) {
        Add(preset, serial, product);
        Edit(serial, product, [&](lxsim::Monitor& m) { m.currentMode = currentMode; });
        lxsim::Screen screen;
        screen.monitorSerial = serial;
        screen.monitorProduct = product;
        // screens_ counts the screens added so far, so successive screens get x positions 0, 2000,
        // 4000 and so on.
        screen.x = static_cast<int32_t>(2000 * screens_++);
        const int id = lxsim::World::addScreen(screen);
        // The screens are listed again so that the new screen and its monitor are known before the
        // test's first profile call.
        MiFindScreens();
        return id;
    }

    static lx::ColorModeSettings Settings(const std::vector<ModeRow>& modes) { return ModeSettings(modes); }
    static lx::CalibrationModeResult Results(const std::string& product, const std::string& serial,
                                             const std::vector<ModeRow>& modes) {
        return ModeResults(product, serial, modes);
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    std::string ModeFile(const std::string& name) const {
        // This is the agent's file name for the fixture's monitor, for example
        // "PX3301(12345678)_LX_sRGB.icc" for the mode "sRGB".
        return PathOf(std::string(kProduct) + "(" + kSerial + ")_LX_" + name + ".icc");
    }
    void Touch(const std::string& path) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The file holds the three bytes "old", which tests read back to see that a file was left
        // untouched.
        std::ofstream(path, std::ios::binary) << "old";
    }
    // The file names in the profile folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // A folder that was never made gives an empty list instead of an error from
        // directory_iterator.
        if (!std::filesystem::exists(folder_)) return names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string ScreenProfile(int id) {
        lxsim::Screen s;
        EXPECT_TRUE(lxsim::World::screen(id, &s));
        return s.profilePath;
    }

    // Runs `work` with the log in memory instead of the log file (so that a file-size limit on
    // the run spares the log); the lines it wrote, each as "[Priority]\ttext".
    std::vector<std::string> LinesInMemory(const std::function<void()>& work) const {
        std::ostringstream text;
        // Restore runs when the block is left, even when work throws. It sets up the file logger
        // again at trace level and gives std::clog its own buffer back. It holds file by
        // reference, so logFile_ must outlive it, which it does as a fixture member.
        struct Restore {
            const std::filesystem::path& file;
            std::streambuf* saved;
            ~Restore() {
                lx::orvane::SetupLogger(file.string(), false, false);
                lx::orvane::SetLogLevel("trace");
                std::clog.rdbuf(saved);
            }
        };
        {
            const Restore restore{logFile_, std::clog.rdbuf(text.rdbuf())};
            // The logger is set up with no file while std::clog writes into text, so every line
            // written during work ends up in text.
            lx::orvane::SetupLogger("", false, true);
            lx::orvane::SetLogLevel("trace");
            work();
        }
        std::vector<std::string> lines;
        std::istringstream in(text.str());
        for (std::string line; std::getline(in, line);) {
            // Each line is cut at the tab before its "[" priority, so "stamp\t[Warning]\tmsg"
            // becomes "[Warning]\tmsg". A line with no "\t[" is kept whole.
            const std::string::size_type bracket = line.find("\t[");
            lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
        }
        return lines;
    }

    std::filesystem::path folder_;
    std::vector<std::chrono::milliseconds> waits_;
    // It runs inside every recorded wait, after the duration has been stored. Tests that capture
    // locals in it must reset it before those locals go away.
    std::function<void()> onWait_;
    lx::orvane::device::MonitorWaitFunction previousWait_;
    int screens_ = 0;
};

}  // namespace lxtest
