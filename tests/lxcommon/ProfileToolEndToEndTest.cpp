// The real liblxcommon.so driven through lx_profile_tool over a simulated world read from
// LX_SIM_CONFIG: profile data and profiles of every standard mode of a mode-interface and a
// fine-contrast monitor, an HLG calibration profile, application to screens, a copy under the
// current-mode name and the resolution. Every profile is read back by Little CMS and iccdump.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProfileReaders.h"
#include "ProfileTexts.h"
#include "TempDir.h"
#include "lx/ColorModeSettings.h"
#include "lx/ProfileData.h"
#include "lx/ProfilePolicy.h"
#include "lx/TargetSetting.h"

namespace fs = std::filesystem;

namespace {

// The simulated world the tool reads through LX_SIM_CONFIG. It has two PX3304 screens side by side
// at x 0 and x 1920, and one 3840x2160 PX3301 screen at pixel ratio 1.5. For that screen the test
// later expects the resolution 2560x1440, which is 3840 / 1.5 by 2160 / 1.5.
const char* kWorld = R"(<LxSim>
  <Monitor preset="SelfCalibrationV5" serial="40000001" product="PX3304"/>
  <Monitor preset="SelfCalibrationG5" serial="12345678" product="PX3301">
    <NativeColours d65CrtX="0.3130" d65CrtY="0.3300">
      <System red="0.690 0.300" green="0.200 0.720" blue="0.150 0.050" white="0.3127 0.3290" black="0.27 0.28"/>
    </NativeColours>
  </Monitor>
  <Screen monitorSerial="40000001" monitorProduct="PX3304" x="0" y="0" width="1920" height="1080"/>
  <Screen monitorSerial="40000001" monitorProduct="PX3304" x="1920" y="0" width="1920" height="1080"/>
  <Screen monitorSerial="12345678" monitorProduct="PX3301" x="3840" y="0" width="3840" height="2160" pixelRatio="1.5"/>
</LxSim>
)";

// One standard mode: the index the tool's std-data command picks it by, the name that ends its
// profile's file name, and the white, gamma and gamut names that Parameters writes as fixed
// choices.
struct Mode {
    unsigned index;
    std::string name, white, gamma, gamut;
};

// The standard modes of the two presets: by name on the PX3304, by fine-contrast code (the
// names are only labels there) on the PX3301.
const std::vector<Mode> kModeInterfaceModes = {
    {0, "Adobe RGB", "D65", "Adobe RGB", "Adobe RGB"}, {1, "sRGB", "D65", "sRGB", "sRGB"},
    {2, "EBU", "D65", "EBU", "EBU"},                   {3, "REC709", "D65", "REC709", "REC709"},
    {4, "DCI", "DCI", "DCI", "DCI"},                   {5, "REC2020", "D65", "REC2020", "REC2020"},
    {6, "Paper", "D50", "Paper", "Native"},
};
const std::vector<Mode> kFineContrastModes = {
    {0, "Adobe RGB", "", "", ""}, {1, "sRGB", "", "", ""},    {2, "EBU", "", "", ""}, {3, "REC709", "", "", ""},
    {4, "SMPTE-C", "", "", ""},   {5, "DCI", "", "", ""}, {6, "Paper", "", "", ""},
};

// Each brace list fills its member field by field. Brightness is held at 160 cd/m2 for every mode,
// so modes differ only in their white, gamma and gamut names.
lx::ParameterSetting Parameters(const Mode& m) {
    lx::ParameterSetting p;
    p.Brightness = {"Candela", 160, true};
    p.WhitePoint = {"Fixed", 0, m.white, true};
    p.Gamma = {"Fixed", 0, m.gamma, "", 0, true};
    p.Gamut = {"Fixed", m.gamut, 0, true};
    return p;
}

// Each mode becomes one available Standard item carrying its own index, and ItemsSet is raised
// once after the loop. The index written here is the one std-data later receives, so the two stay
// in step for each mode.
std::string Settings(const std::vector<Mode>& modes) {
    lx::ColorModeSettings s;
    for (const Mode& m : modes) {
        lx::ColorModeSettingsObject o;
        o.Type = std::string("Standard");
        o.Index = m.index;
        o.Name = m.name;
        o.Availability = 1u;
        o.ParameterSetting = Parameters(m);
        s.Items.push_back(o);
    }
    s.ItemsSet = true;
    return s.ToXMLString(true);
}

// Both monitors and the calibration share this policy: black levels reflected and the luminance
// tag on, with PolicyText keeping the 3D LUT off.
std::string Policy(const std::string& version, const std::string& tone) {
    return lxtest::PolicyText(version, tone, true, true);
}

// The calibration's measured red, green, blue, white and black XYZ, with one Formula curve of
// value 2400000 copied to all three channels. The Description matches the file name of the
// calibration profile the test builds.
std::string MeasuredData() {
    using lxtest::XYZ;
    lx::ProfileData d;
    d.Description = "PX3304(40000001)_LX_Calibration1";
    d.SetMeasuredXYZ(XYZ(92.1, 44.8, 2.9), XYZ(58.3, 182.9, 24.5), XYZ(34.2, 14.1, 182.2), XYZ(182.1, 240.0, 260.4),
                     XYZ(0.11, 0.12, 0.13));
    lx::TargetCurve c;
    c.Type = "Formula";
    c.Value = 2400000;
    c.Present = true;
    d.RedTargetCurve = d.GreenTargetCurve = d.BlueTargetCurve = c;
    return d.ToXMLString(true);
}

// Target for make-cal: all three curves HLG, system gamma 120, HLG clipping.
std::string HLGTarget() { return lxtest::TargetText("HLG", 120, "HLG"); }

// A failing ASSERT_TRUE here leaves only this helper, so the calling test carries on after a
// failed write. Binary mode writes the text bytes unchanged.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// Single-quotes an argument for the shell and turns each quote inside it into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s', so paths with spaces or quotes stay one
// argument.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Status stays -1 when popen fails or the tool does not exit normally; out collects stdout and
// stderr together.
struct ToolRun {
    int status = -1;
    std::string out;
};

}  // namespace

// Every test gets its own temporary directory. Profiles go to color, which the tool receives as
// LX_COLOR_DIRECTORY, and input texts go to work.
class ProfileToolEndToEnd : public ::testing::Test {
protected:
    lxtest::TempDir dir{"lxcommon-tool"};
    fs::path colours = dir / "color";
    fs::path work = dir / "work";

    // The world file must exist before any Tool call, because every command line points
    // LX_SIM_CONFIG at it.
    void SetUp() override {
        fs::create_directories(colours);
        fs::create_directories(work);
        Write(dir / "world.xml", kWorld);
    }

    // One run of the tool with the commands joined by "--".
    ToolRun Tool(const std::vector<std::vector<std::string>>& commands) {
        // env sets both variables for the tool's process only; LX_PROFILE_TOOL is quoted like any
        // other argument.
        std::string cmd = "env LX_SIM_CONFIG=" + Quote((dir / "world.xml").string()) +
                          " LX_COLOR_DIRECTORY=" + Quote(colours.string()) + " " +
                          Quote(LX_PROFILE_TOOL);
        // The separator goes before every command but the first. For example, {{"a"}, {"b", "c"}}
        // gives 'a' -- 'b' 'c'.
        for (size_t i = 0; i < commands.size(); ++i) {
            if (i) cmd += " --";
            for (const std::string& a : commands[i]) cmd += " " + Quote(a);
        }
        ToolRun r;
        // Stderr is merged into the pipe so the tool's messages reach out, which each assertion
        // prints when it fails.
        FILE* p = popen((cmd + " 2>&1").c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int rc = pclose(p);
        // pclose returns a wait status; only a normal exit yields the tool's exit code, and a
        // signal gives -1.
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return r;
    }

    // The profile must exist and Little CMS must report no problems. iccdump is checked only where
    // HaveIccdump finds it.
    void ExpectReadable(const fs::path& profile) {
        SCOPED_TRACE(profile.string());
        ASSERT_TRUE(fs::exists(profile));
        EXPECT_EQ(lxtest::LcmsProblems(profile.string()), "");
        if (lxtest::HaveIccdump()) {
            EXPECT_EQ(lxtest::IccdumpProblems(profile.string()), "");
        }
    }
};

TEST_F(ProfileToolEndToEnd, ProfilesOfTwoMonitorsFromDataToScreens) {
    // tenBit is passed as make-std's last argument; curveSize is the LUT length expected in that
    // monitor's data files.
    struct Monitor {
        std::string serial, product;
        const std::vector<Mode>* modes;
        std::string tenBit, version;
        size_t curveSize;  // of the standard curves: the native LUT's size
    };
    const Monitor monitors[] = {
        {"40000001", "PX3304", &kModeInterfaceModes, "1", "2.2", 1024},
        {"12345678", "PX3301", &kFineContrastModes, "0", "2.2", 256},
    };
    // Every command goes into one tool run, in order, so each std-data writes its data file before
    // the make-std that reads it.
    std::vector<std::vector<std::string>> commands;
    std::vector<fs::path> profiles;
    for (const Monitor& m : monitors) {
        const fs::path settings = work / (m.product + "-settings.xml");
        const fs::path policy = work / (m.product + "-policy.xml");
        Write(settings, Settings(*m.modes));
        Write(policy, Policy(m.version, "LUT"));
        // Two commands per mode: std-data writes the mode's data file, and make-std turns it into
        // product(serial)_LX_name.icc in the colour directory.
        for (const Mode& mode : *m.modes) {
            const std::string id = m.product + "-" + std::to_string(mode.index);
            const fs::path data = work / (id + "-data.xml"), parameters = work / (id + "-parameters.xml");
            Write(parameters, Parameters(mode).ToXMLString(true));
            const fs::path profile = colours / (m.product + "(" + m.serial + ")_LX_" + mode.name + ".icc");
            commands.push_back({"std-data", m.serial, m.product, settings.string(), std::to_string(mode.index), data.string()});
            commands.push_back({"make-std", profile.string(), data.string(), policy.string(), parameters.string(), m.tenBit});
            profiles.push_back(profile);
        }
    }
    // The calibration profile is built with the flag "1", and has-lut then reports on it; the
    // run's output must contain has-lut: 1 yes.
    const fs::path calData = work / "cal-data.xml", calPolicy = work / "cal-policy.xml", calTarget = work / "cal-target.xml";
    Write(calData, MeasuredData());
    Write(calPolicy, Policy("2.2", "Gamma value"));
    Write(calTarget, HLGTarget());
    const fs::path cal = colours / "PX3304(40000001)_LX_Calibration1.icc";
    commands.push_back({"make-cal", cal.string(), calData.string(), calPolicy.string(), calTarget.string(), "1"});
    commands.push_back({"has-lut", cal.string()});
    profiles.push_back(cal);

    // A non-zero status means some command failed; the whole output is printed to show which one.
    const ToolRun made = Tool(commands);
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_NE(made.out.find("has-lut: 1 yes"), std::string::npos) << made.out;
    for (const fs::path& p : profiles) ExpectReadable(p);

    // The data files carry each monitor's curve size.
    for (const Monitor& m : monitors) {
        lx::ProfileData d;
        std::ifstream in(work / (m.product + "-1-data.xml"));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(d.FromXMLString(text));
        EXPECT_EQ(d.RedTargetCurve.Lut.size(), m.curveSize) << m.product;
        EXPECT_EQ(d.Description.value, m.product + "(" + m.serial + ")_LX_sRGB");
    }

    // Apply to both PX3304 screens, read it back, copy under the current-mode name.
    const std::string srgb = (colours / "PX3304(40000001)_LX_sRGB.icc").string();
    // One run that applies the sRGB profile and reads it back: as the monitor's current profile,
    // at a point on each PX3304 screen, then under the current-mode name, as a copy, and as both
    // monitors' resolutions.
    const ToolRun applied = Tool({{"apply", "40000001", "PX3304", srgb},
                              {"current", "40000001", "PX3304"},
                              {"current-point", "0x0"},
                              {"current-point", "1920x0"},
                              {"name", "PX3304", "40000001", "CurrentColorMode"},
                              {"copy", srgb, (colours / "PX3304(40000001)_LX_CurrentColorMode.icc").string(), "Current"},
                              {"resolution", "12345678", "PX3301"},
                              {"resolution", "40000001", "PX3304"}});
    ASSERT_EQ(applied.status, 0) << applied.out;
    EXPECT_NE(applied.out.find("apply: 1\n"), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("current: 1 " + srgb + "\n"), std::string::npos) << applied.out;
    // Each search starts one past the last hit, so both current-point lines are counted; two hits
    // mean both PX3304 screens report the applied profile.
    size_t pointHits = 0;
    for (size_t at = 0; (at = applied.out.find("current-point: 1 " + srgb + "\n", at)) != std::string::npos; ++at)
        ++pointHits;
    EXPECT_EQ(pointHits, 2u) << applied.out;
    EXPECT_NE(applied.out.find("name: 1 PX3304(40000001)_LX_CurrentColorMode.icc\n"), std::string::npos);
    EXPECT_NE(applied.out.find("resolution: 1 2560x1440\n"), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("resolution: 1 1920x1080\n"), std::string::npos) << applied.out;
    ExpectReadable(colours / "PX3304(40000001)_LX_CurrentColorMode.icc");

    // A failed export makes the run fail.
    const ToolRun failed = Tool({{"name", "A", "B", "C"}, {"current", "99999999", "PX3304"}});
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_EQ(Tool({{"bogus"}}).status, 2);
}
