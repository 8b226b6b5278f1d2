#pragma once
// A monitor on one screen, a temporary profile folder, a recorder in place of the monitor waits,
// and the colour-mode settings and calibration results that the profile code reads.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "../lxcommon/ProfileReaders.h"
#include "DeviceFixture.h"
#include "device/MonitorWait.h"
#include "karto2.h"
#include "lx/CalibrationModeResult.h"
#include "lx/ColorModeSettings.h"

namespace lxtest {

// One colour mode: its settings entry and, when withData, its calibration result.
struct ModeSpec {
    std::string type;  // "Standard", "Calibration", "SyncSignal"
    unsigned index = 0;
    std::string name;
    unsigned availability = 1;
    bool policy = true;
    bool withData = true;
};

inline colour XYZColour(double X, double Y, double Z) {
    colour c{};
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    return c;
}

// Profile data of a wide-gamut display with a D65 white of 200 cd/m2 and gamma 2.2 curves.
inline lx::ProfileData DisplayProfileData(const std::string& description) {
    lx::ProfileData d;
    d.Description = description;
    d.SetMeasuredXYZ(XYZColour(115.4, 59.4, 5.4), XYZColour(37.2, 125.4, 14.2), XYZColour(37.6, 15.0, 198.2),
                     XYZColour(190.094, 200.0, 217.766), XYZColour(0.19, 0.2, 0.218));
    lx::TargetCurve c;
    c.Type = "Formula";
    c.Value = 2200000;
    c.Present = true;
    d.RedTargetCurve = d.GreenTargetCurve = d.BlueTargetCurve = c;
    return d;
}

inline lx::ColorModeSettingsObject ModeEntry(const ModeSpec& spec) {
    lx::ColorModeSettingsObject m;
    m.Type = spec.type;
    m.Index = spec.index;
    m.Name = spec.name;
    m.Availability = spec.availability;
    lx::ParameterSetting p;
    p.Brightness = {"Candela", 200, true};
    p.WhitePoint = {"Fixed", 0, "D65", true};
    p.Gamma.isSet = true;
    p.Gamma.Type = "Value";
    p.Gamma.Value = 220;
    p.Gamut = {"Fixed", "sRGB", 0, true};
    m.ParameterSetting = p;
    lx::TargetSetting t;
    t.Gamma.isSet = true;
    t.Gamma.Red.Type = t.Gamma.Green.Type = t.Gamma.Blue.Type = "Formula";
    t.Gamma.Red.Formula = t.Gamma.Green.Formula = t.Gamma.Blue.Formula = 2200000;
    m.TargetSetting = t;
    if (spec.policy) {
        lx::ProfilePolicy policy;
        policy.ProfileVersion = "2.2";
        // The monitor's front LUT is a table, so sync-signal profiles take table curves.
        policy.ToneCurve = spec.type == "SyncSignal" ? "LUT" : "Gamma value";
        policy.ReflectBlackLevels = false;
        policy.Create3DLut = false;
        policy.CreateLuminanceTag = false;
        m.ProfilePolicy = policy;
    }
    return m;
}

class ProfilesTest : public DeviceTest {
protected:
    static constexpr const char* kSerial = "12345678";
    static constexpr const char* kProduct = "PX3301";

    void SetUp() override {
        DeviceTest::SetUp();
        folder_ = root_ / "profiles";
        lx::orvane::GetAgentSettings().ProfileDirectory = folder_.string();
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
        screen.x = static_cast<int32_t>(2000 * screens_++);
        const int id = lxsim::World::addScreen(screen);
        MiFindScreens();
        return id;
    }

    static lx::ColorModeSettings Settings(const std::vector<ModeSpec>& modes) {
        lx::ColorModeSettings s;
        for (const ModeSpec& m : modes) s.Items.push_back(ModeEntry(m));
        s.ItemsSet = true;
        return s;
    }
    static lx::CalibrationModeResult Results(const std::string& product, const std::string& serial,
                                             const std::vector<ModeSpec>& modes) {
        lx::CalibrationModeResult r;
        for (const ModeSpec& m : modes) {
            if (!m.withData) continue;
            lx::CalibrationModeResultObject o;
            o.Type = m.type;
            o.Index = m.index;
            o.Name = m.name;
            o.ProfileData = DisplayProfileData(product + "(" + serial + ")_LX_" + m.name);
            r.Items.push_back(o);
        }
        r.ItemsSet = true;
        return r;
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    std::string ModeFile(const std::string& name) const {
        return PathOf(std::string(kProduct) + "(" + kSerial + ")_LX_" + name + ".icc");
    }
    void Touch(const std::string& path) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << "old";
    }
    // The file names in the profile folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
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

    std::filesystem::path folder_;
    std::vector<std::chrono::milliseconds> waits_;
    std::function<void()> onWait_;
    lx::orvane::device::MonitorWaitFunction previousWait_;
    int screens_ = 0;
};

}  // namespace lxtest
