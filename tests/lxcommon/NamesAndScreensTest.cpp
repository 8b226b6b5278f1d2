// Profile file names, the screens of a monitor and their profiles, copies of profile files,
// the A2B0/B2A0 test, the resolution and the library's dynamic symbols.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "IccProf.h"
#include "ProfileReaders.h"
#include "ProfileTexts.h"
#include "TempDir.h"
#include "karto2.h"
#include "lx/profile/MonitorResolution.h"
#include "lx/profile/Profile.h"
#include "lxsim/Control.h"

namespace fs = std::filesystem;
using namespace lx::profile;
using lxsim::World;

namespace {

// The first call, with a null buffer, reports the needed length and the second fills a buffer of
// that length; c_str() drops the terminator counted in it.
std::string Name(const char* product, const char* serial, const char* name) {
    unsigned long length = 0;
    EXPECT_EQ(GetProfileNameString(product, serial, name, nullptr, &length), 1);
    std::string buffer(length, '\0');
    EXPECT_EQ(GetProfileNameString(product, serial, name, buffer.data(), &length), 1);
    return buffer.c_str();
}

}  // namespace

TEST(ProfileNames, FileNamesOfAMonitorsModes) {
    unsigned long length = 0;
    ASSERT_EQ(GetProfileNameString("PX3301", "12345678", "Adobe RGB", nullptr, &length), 1);
    // The 34 is the 33 characters of "PX3301(12345678)_LX_Adobe RGB.icc" plus the terminator.
    EXPECT_EQ(length, 34u);
    EXPECT_EQ(Name("PX3301", "12345678", "Adobe RGB"), "PX3301(12345678)_LX_Adobe RGB.icc");
    EXPECT_EQ(Name("12345678", "PX3301", "Adobe RGB"), "12345678(PX3301)_LX_Adobe RGB.icc");  // nothing checked
    // An empty mode name leaves "_LX_" directly before ".icc".
    EXPECT_EQ(Name("PX3301", "12345678", ""), "PX3301(12345678)_LX_.icc");

    char current[64];
    std::memset(current, 'x', sizeof current);
    EXPECT_EQ(GetCurrentColorModeProfileNameString("PX3301", "12345678", current, nullptr), 1);  // text only
    EXPECT_STREQ(current, "PX3301(12345678)_LX_CurrentColorMode.icc");
    // With both pointers null the call still reports success.
    EXPECT_EQ(GetCurrentColorModeProfileNameString("PX3301", "12345678", nullptr, nullptr), 1);

    // A capacity below the need: the need comes back, nothing is copied.
    char shortBuffer[10];
    std::memset(shortBuffer, 'x', sizeof shortBuffer);
    length = sizeof shortBuffer;
    EXPECT_EQ(GetProfileNameString("PX3301", "12345678", "Adobe RGB", shortBuffer, &length), 0);
    EXPECT_EQ(length, 34u);
    for (char c : shortBuffer) EXPECT_EQ(c, 'x');
}

// The fixture creates two monitors, of which only PX3304 gets screens. The second screen starts at
// x = 1920 with a 3840 × 2160 area and a pixel ratio of 1.5.
class ScreenProfiles : public ::testing::Test {
protected:
    lxtest::TempDir dir{"lxcommon-screens"};

    void SetUp() override {
        World::reset();
        World::addMonitor(lxsim::Preset::SelfCalibrationV5, "40000001", "PX3304");
        World::addMonitor(lxsim::Preset::SelfCalibrationG5, "12345678", "PX3301");
        lxsim::Screen left;
        left.monitorSerial = "40000001";
        left.monitorProduct = "PX3304";
        first = World::addScreen(left);
        lxsim::Screen right = left;
        right.x = 1920;
        right.width = 3840;
        right.height = 2160;
        right.pixelRatioH = right.pixelRatioV = 1.5;
        second = World::addScreen(right);
        // MiFindScreens makes the library take up the simulated screens; the tests call it again
        // after each screen edit.
        MiFindScreens();
    }
    void TearDown() override { World::reset(); }

    // A version 2.x or 4.2 profile written through the ICC library.
    std::string Profile(const std::string& name, double version) {
        // Only 2.2 and 4.2 can be asked of the library; other versions start as 2.2 and are
        // patched below.
        int h = IccProfExtCreateDisplayProfile(version >= 4 ? ICCPROF_EXT_VERSION_4_2 : ICCPROF_EXT_VERSION_2_2, "Old",
                                               nullptr, Display(), IccProfExtBlackLevelReflectionOff,
                                               IccProfExtBlackLevelReflectionOff);
        EXPECT_GT(h, 0);
        const std::string path = (dir / name).string();
        EXPECT_EQ(IccProfSave(h, path.c_str()), IccProfNoError);
        IccProfClose(h);
        if (version != 2.2 && version != 4.2) {
            // 2.4 is no version the library sets: the header's minor digit is written directly.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(9);
            // Byte 9 holds the minor and bug-fix digits as two nibbles; for 2.4, 24.5 truncates to
            // 24, 24 % 10 = 4, and 4 << 4 = 0x40.
            f.put(static_cast<char>((static_cast<int>(version * 10 + 0.5) % 10) << 4));
        }
        return path;
    }

    // The display data has a D65 white at Y 100, sRGB primaries and a gamma field of 2.2 on each
    // channel, at a luminance of 120.
    static IccProfExtDisplayData Display() {
        IccProfExtDisplayData d{};
        d.luminance = 120;
        const auto xyz = lxtest::XYZ;
        d.white = xyz(95.047, 100, 108.883);
        d.red = xyz(41.24, 21.26, 1.93);
        d.green = xyz(35.76, 71.52, 11.92);
        d.blue = xyz(18.05, 7.22, 95.05);
        for (IccProfExtTRC* t : {&d.redTRC, &d.greenTRC, &d.blueTRC}) {
            t->kind = 1;
            t->gamma = 2.2;
        }
        return d;
    }

    int first = 0, second = 0;
};

TEST_F(ScreenProfiles, ApplyReachesEveryScreenOneSecondApart) {
    // The journal records each call to the simulated screens with its time.
    World::clearJournal();
    EXPECT_EQ(ApplyICCProfileByMonitor("40000001", "PX3304", "/p/a.icc"), 1);
    std::vector<std::chrono::steady_clock::time_point> sets;
    for (const lxsim::Call& c : World::journal())
        if (c.function == "MiSetScreenProfile") sets.push_back(c.when);
    ASSERT_EQ(sets.size(), 2u);
    // The two screens are set at least one second apart.
    EXPECT_GE(sets[1] - sets[0], std::chrono::milliseconds(1000));

    lxsim::Screen s;
    ASSERT_TRUE(World::screen(second, &s));
    EXPECT_EQ(s.profilePath, "/p/a.icc");
    unsigned length = 0;
    ASSERT_NE(GetCurrentICCProfileByMonitor("40000001", "PX3304", nullptr, &length), 0);
    std::string buffer(length, '\0');
    ASSERT_NE(GetCurrentICCProfileByMonitor("40000001", "PX3304", buffer.data(), &length), 0);
    EXPECT_STREQ(buffer.c_str(), "/p/a.icc");

    // Only one screen takes it: still 1. None: 0. A monitor without screens: 0.
    World::editScreen(first, [](lxsim::Screen& s) { s.refuseProfile = true; });
    MiFindScreens();
    EXPECT_EQ(ApplyICCProfileByMonitor("40000001", "PX3304", "/p/b.icc"), 1);
    World::editScreen(second, [](lxsim::Screen& s) { s.refuseProfile = true; });
    MiFindScreens();
    EXPECT_EQ(ApplyICCProfileByMonitor("40000001", "PX3304", "/p/c.icc"), 0);
    // PX3301 has no screen, so applying or reading its profile reports 0.
    EXPECT_EQ(ApplyICCProfileByMonitor("12345678", "PX3301", "/p/c.icc"), 0);
    EXPECT_EQ(GetCurrentICCProfileByMonitor("12345678", "PX3301", nullptr, &length), 0);
}

TEST_F(ScreenProfiles, ScreenIdentifiersArePoints) {
    struct Case {
        const char* id;
        int screen;  // 0: none
    };
    // Identifiers are XxY points. "1920x0" falls on the second screen, which starts at x = 1920;
    // "x" lands on the first screen like "0x0". Text with no x or with two, the empty text and
    // "-5x0" match no screen.
    const Case cases[] = {{"1920x0", 2}, {"0x0", 1}, {"x", 1}, {" 100x+5", 1}, {"1920", 0},
                          {"1x2x3", 0},  {"", 0},    {"-5x0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = std::string("/p/") + c.id + ".icc";
        EXPECT_EQ(ApplyICCProfileByScreenID(c.id, path.c_str()), c.screen ? 1 : 0);
        unsigned long length = 77;
        const int result = GetCurrentICCProfileByScreenID(c.id, nullptr, &length);
        if (!c.screen) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(length, 77u);  // left alone
            continue;
        }
        ASSERT_NE(result, 0);
        // The length counts the terminator, path size + 1.
        EXPECT_EQ(length, path.size() + 1);
        std::string buffer(length, '\0');
        ASSERT_NE(GetCurrentICCProfileByScreenID(c.id, buffer.data(), &length), 0);
        EXPECT_EQ(buffer.c_str(), path);
    }
}

TEST_F(ScreenProfiles, ResolutionIsTheBoundsOverThePixelRatio) {
    // With the first screen removed, the monitor's screen is the 3840 × 2160 one: 3840 / 1.5 =
    // 2560 and 2160 / 1.5 = 1440.
    World::removeScreen(first);
    unsigned width = 0, height = 0;
    ASSERT_EQ(lx::GetMonitorResolution("40000001", "PX3304", &width, &height), 1);
    EXPECT_EQ(width, 2560u);
    EXPECT_EQ(height, 1440u);
    width = height = 7;
    // A monitor without screens gives 0 and leaves the outputs as they were.
    EXPECT_EQ(lx::GetMonitorResolution("12345678", "PX3301", &width, &height), 0);
    EXPECT_EQ(width, 7u);

    // A quotient past the unsigned range saturates.
    World::editScreen(second, [](lxsim::Screen& s) {
        // 2,000,000,000 / 0.001 = 2 × 10¹², beyond 4294967295, which is what comes back.
        s.width = 2000000000;
        s.pixelRatioH = 0.001;
    });
    ASSERT_EQ(lx::GetMonitorResolution("40000001", "PX3304", &width, &height), 1);
    EXPECT_EQ(width, 4294967295u);
}

TEST_F(ScreenProfiles, CopiesKeepTheTagsAndTakeTheReadersDescription) {
    struct Case {
        const char* name;
        double version;
        const char* description;
        bool multiLocalised;
    };
    const Case cases[] = {
        {"2.2", 2.2, "New name", false},
        {"2.4", 2.4, "New name", false},
        {"4.2", 4.2, "New name", true},
        {"null description", 4.2, nullptr, true},
    };
    // Each copy must draw no problems from LcmsProblems. IccdumpProblems is run only for version
    // 2.x and only when HaveIccdump finds the tool.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Profile(std::string(c.name) + "-src.icc", c.version);
        const std::string copy = (dir / (std::string(c.name) + "-copy.icc")).string();
        ASSERT_EQ(CopyICCProfile(source.c_str(), copy.c_str(), c.description), 1);
        EXPECT_EQ(lxtest::LcmsProblems(copy), "");
        if (c.version < 4 && lxtest::HaveIccdump()) {
            EXPECT_EQ(lxtest::IccdumpProblems(copy), "");
        }

        auto tags = [](const std::string& path) {
            int h = 0;
            IccProfOpen(path.c_str(), &h);
            std::set<uint32_t> sigs;
            int count = 0;
            IccProfGetNumTag(h, &count);
            for (int i = 0; i < count; ++i) {
                uint32_t sig = 0, type = 0, offset = 0, size = 0;
                IccProfGetTagInfo(h, i, &sig, &type, &offset, &size);
                sigs.insert(sig);
            }
            IccProfClose(h);
            return sigs;
        };
        // The copy carries the same set of tag signatures as its source.
        EXPECT_EQ(tags(copy), tags(source));

        int h = 0;
        ASSERT_EQ(IccProfOpen(copy.c_str(), &h), IccProfNoError);
        uint32_t type = 0;
        IccProfGetTagTypeByTagSig(h, IccProfStrToSig("desc"), &type);
        // Version 4.2 keeps a multi-localised description and 2.x a text description; with a null
        // description the source's "Old" is kept.
        EXPECT_EQ(type, IccProfStrToSig(c.multiLocalised ? "mluc" : "desc"));
        const std::string expected = c.description ? c.description : "Old";
        if (c.multiLocalised) {
            int records = 0;
            IccProfV4GetNumDESCtag(h, &records);
            EXPECT_EQ(records, 2);  // en-US and ja-JP, as written or as the source had them
            char text[64] = {};
            unsigned length = sizeof text;
            IccProfV4GetDESCtagByIndexUTF8(h, 0, nullptr, nullptr, text, &length);
            EXPECT_EQ(text, expected);
        } else {
            char text[256] = {};
            IccProfV2GetDESCtag(h, text);
            EXPECT_EQ(text, expected);
        }
        IccProfClose(h);
    }
    // A missing source gives 0 and creates no destination file; a null source gives 0 as well.
    EXPECT_EQ(CopyICCProfile((dir / "none.icc").c_str(), (dir / "out.icc").c_str(), "x"), 0);
    EXPECT_FALSE(fs::exists(dir / "out.icc"));
    EXPECT_EQ(CopyICCProfile(nullptr, "x", "x"), 0);
    EXPECT_EQ(HasA2B0TagOrB2A0Tag((dir / "none.icc").c_str()), 0);
    // A display profile from the library has neither LUT tag, so the answer is 0, as for a missing
    // file.
    EXPECT_EQ(HasA2B0TagOrB2A0Tag(Profile("plain.icc", 2.2).c_str()), 0);
}

TEST_F(ScreenProfiles, ACopyIsWholeOrTheDestinationStaysAsItWas) {
    const auto Slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string source = Profile("src.icc", 4.2);
    const std::string copy = Profile("copy.icc", 2.2);
    const std::string before = Slurp(copy);
    {
        // The 256-byte file size limit holds only inside this block, so the copy cannot be written
        // in full.
        lxtest::FileSizeLimit limit(256);
        EXPECT_EQ(CopyICCProfile(source.c_str(), copy.c_str(), "New name"), 0);
    }
    // The old copy is byte-identical afterwards, and no other file is left in the folder.
    EXPECT_EQ(Slurp(copy), before);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"copy.icc", "src.icc"}));

    // The copy has the mode a plain create gives.
    const mode_t saved = umask(027);
    EXPECT_EQ(CopyICCProfile(source.c_str(), copy.c_str(), "New name"), 1);
    umask(saved);
    EXPECT_EQ(lxtest::LcmsProblems(copy), "");
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0640));
}

TEST(LibrarySymbols, OnlyTheFourteenExports) {
    // nm lists the dynamic symbols the library defines, with C++ names demangled; each line is
    // value, type letter and name.
    FILE* p = popen("nm -D --defined-only -C '" LX_COMMON_LIB "'", "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> symbols;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        s.erase(s.find_last_not_of("\n") + 1);
        // The name starts after the second space and runs to the end of the line, so demangled
        // names keep their inner spaces.
        const size_t name = s.find(' ', s.find(' ') + 1);
        if (name != std::string::npos) symbols.insert(s.substr(name + 1));
    }
    pclose(p);
    const std::set<std::string> expected = {
        "lx::GetMonitorResolution(char const*, char const*, unsigned int*, unsigned int*)",
        "lx::profile::GetProfileNameString(char const*, char const*, char const*, char*, unsigned long*)",
        "lx::profile::GetCurrentColorModeProfileNameString(char const*, char const*, char*, unsigned long*)",
        "lx::profile::GetDefaultProfileFolderPath(char*, unsigned long*)",
        "lx::profile::CreateICCProfileForCAL(char const*, char const*, char const*, char const*, int)",
        "lx::profile::CreateICCProfileForSTD(char const*, char const*, char const*, char const*, int)",
        "lx::profile::CreateProfileDataForStandardMode(char const*, char const*, char const*, unsigned int, char*, unsigned long*)",
        "lx::profile::CreateProfileDataForSyncSignalMode(char const*, char const*, char const*, unsigned int, char*, unsigned long*)",
        "lx::profile::ApplyICCProfileByMonitor(char const*, char const*, char const*)",
        "lx::profile::GetCurrentICCProfileByMonitor(char const*, char const*, char*, unsigned int*)",
        "lx::profile::ApplyICCProfileByScreenID(char const*, char const*)",
        "lx::profile::GetCurrentICCProfileByScreenID(char const*, char*, unsigned long*)",
        "lx::profile::CopyICCProfile(char const*, char const*, char const*)",
        "lx::profile::HasA2B0TagOrB2A0Tag(char const*)",
    };
    // _init and _fini are removed before the comparison, leaving only the fourteen functions.
    symbols.erase("_init");
    symbols.erase("_fini");
    EXPECT_EQ(symbols, expected);
}
