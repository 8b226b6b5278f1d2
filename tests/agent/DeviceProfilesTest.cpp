// The per-monitor profiles over the simulated monitors and screens: which files a run makes,
// applies, copies and prunes, the sync-signal modes' data from the monitor's state, and the
// path rules. Every profile written is opened by Little CMS.
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>

#include "DeviceProfilesFixture.h"
#include "FileSizeLimit.h"
#include "colour.h"
#include "device/CalibrationTargets.h"
#include "device/MonitorControl.h"
#include "device/MonitorProfiles.h"
#include "device/SyncSignalColors.h"
#include "device/VoErrorException.h"

namespace fs = std::filesystem;
using namespace lx::orvane::device;
using lx::orvane::VoErrorException;
using lxtest::ModeRow;

namespace {

class MonitorProfiles : public lxtest::ProfilesTest {};

// File name of the current-mode copy for the fixture's monitor.
const std::string kCurrentFile = "PX3301(12345678)_LX_CurrentColorMode.icc";

// lstat reads a link's own inode, not its target's, and 0 stands for "no entry". Tests compare
// inodes to see that a file was not replaced by a new one.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// Reads the English description of the profile through Little CMS. It gives "<unreadable>" when
// the file will not open. The buffer starts zeroed and is passed with its size.
std::string Description(const std::string& path) {
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!p) return "<unreadable>";
    char text[256] = {};
    cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(p);
    return text;
}

}  // namespace

TEST_F(MonitorProfiles, OneFilePerHandledModeAndTheCurrentCopy) {
    struct Case {
        const char* name;
        std::vector<ModeRow> modes;
        // files lists the mode files that are expected to remain. The copy is added only for a run
        // that does not end with an exception.
        std::vector<std::string> files;  // the current-mode copy, when the run ends, besides
        bool ends = false;               // with VoErrorException
    };
    const std::vector<Case> cases = {
        {"a gap in the indexes drops the later modes",
         {{"Standard", 0, "Adobe RGB"}, {"Calibration", 1, "CAL1"}, {"Standard", 3, "EBU"}},
         {"PX3301(12345678)_LX_Adobe RGB.icc", "PX3301(12345678)_LX_CAL1.icc"}},
        {"unavailable, policy-less and data-less modes make no file",
         {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB", 0}, {"Standard", 2, "EBU", 1, false},
          {"Standard", 3, "REC709", 1, true, false}},
         {"PX3301(12345678)_LX_Adobe RGB.icc"}},
        {"a sync-signal mode on a fine-contrast monitor ends the run there",
         {{"Standard", 0, "Adobe RGB"}, {"SyncSignal", 1, "sRGB"}, {"Standard", 2, "EBU"}},
         {"PX3301(12345678)_LX_Adobe RGB.icc"}, true},
    };
    // Each case starts from a reset world and an empty folder, with mode 0 current on a
    // SelfCalibrationG5 monitor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lxsim::World::reset();
        fs::remove_all(folder_);
        AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
        bool ended = false;
        try {
            CreateMonitorProfiles(kSerial, kProduct, Settings(c.modes), Results(kProduct, kSerial, c.modes));
        } catch (const VoErrorException&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.ends);
        std::vector<std::string> expected = c.files;
        if (!c.ends) expected.push_back(kCurrentFile);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(), expected);
        // Every file that is left must also open in Little CMS with no problems reported.
        for (const std::string& f : Files()) EXPECT_EQ(lxtest::LcmsProblems(PathOf(f)), "") << f;
    }
}

TEST_F(MonitorProfiles, CurrentModeAppliedAndCopiedUnderTheCurrentName) {
    const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    const std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}};
    CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));

    // Mode 0 is current, so its file is put on the screen. The copy's description is that file's
    // base name with "_Current" appended.
    EXPECT_EQ(ScreenProfile(screen), ModeFile("Adobe RGB"));
    EXPECT_EQ(Description(PathOf(kCurrentFile)), "PX3301(12345678)_LX_Adobe RGB_Current");
    EXPECT_EQ(lxtest::LcmsProblems(PathOf(kCurrentFile)), "");
    EXPECT_TRUE(Logged("[Information]\t<Profile> PX3301(12345678) Apply: " + ModeFile("Adobe RGB")));
    // Exactly one wait of 1000 ms is recorded during the whole run.
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
    // No sync-signal capability on this monitor: the key-lock time-out is left alone.
    EXPECT_TRUE(Calls("VoCtrlSetTimeoutKeyLock").empty());
}

TEST_F(MonitorProfiles, PruneKeepsTheModesTheCopyAndWhatIsInUse) {
    // The monitor is in REC709, whose mode has no policy: the file on its screen is in use and stays.
    const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 3);
    lxsim::World::editScreen(screen, [&](lxsim::Screen& s) { s.profilePath = ModeFile("In use"); });
    Touch(ModeFile("In use"));
    Touch(ModeFile("Old mode"));
    Touch(ModeFile("ADOBE RGB"));   // differs from a kept path only in letter case: another file here
    // The prefix "X" makes this another product's name, which the prune leaves alone. The next
    // file has another serial and stays too.
    Touch(PathOf("XPX3301(12345678)_LX_x.icc"));  // another product's file
    Touch(PathOf("PX3301(87654321)_LX_x.icc"));   // another monitor's file
    Touch(ModeFile("sRGB") + ".Ab12Cd");          // what a kill during a save leaves behind
    const std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"},
                                         {"Standard", 2, "EBU"}, {"Standard", 3, "REC709", 1, false}};
    CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));

    // "ADOBE RGB" and "Adobe RGB" are one file on a case-folding folder only; here the stale one goes.
    const std::vector<std::string> expected = {
        "PX3301(12345678)_LX_Adobe RGB.icc", "PX3301(12345678)_LX_EBU.icc",
        "PX3301(12345678)_LX_In use.icc", "PX3301(12345678)_LX_sRGB.icc", "PX3301(87654321)_LX_x.icc", "XPX3301(12345678)_LX_x.icc"};
    // No current-mode copy is among the files, because the current mode made no profile; the debug
    // line below says so.
    EXPECT_EQ(Files(), expected);
    EXPECT_TRUE(Logged("[Debug]\t<Profile> PX3301(12345678) No profile"));
    EXPECT_TRUE(Logged("[Trace]\t<Profile> Remove file : " + ModeFile("Old mode")));
    EXPECT_TRUE(Logged("[Trace]\t<Profile> Remove file : " + ModeFile("ADOBE RGB")));
    EXPECT_TRUE(Logged("[Trace]\t<Profile> Remove file : " + ModeFile("sRGB") + ".Ab12Cd"));
}

// A folder entry stays when it is a kept path as written or the same file as one: a hard link
// stands in for the one file a case-folding folder gives under two spellings.
TEST_F(MonitorProfiles, KeepListComparesNamesAsTheFileSystemDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> linkedToRec709;  // hard links to the REC709 file, by mode name
        std::string kept;                         // the keep list's one path
        std::vector<std::string> left;            // the mode names left
    };
    // These two markers choose the kept path: either the file's path as ModeFile gives it, or the
    // same file reached through "/./".
    const std::string inFolder = "<REC709 by its path in the folder>";
    const std::string throughDot = "<REC709 through another spelling of the folder>";
    const std::vector<Case> cases = {
        {"a stale case variant goes", {}, inFolder, {"REC709"}},
        {"the same file under another spelling stays", {"Rec709"}, inFolder, {"REC709", "Rec709"}},
        {"a kept path spelt otherwise keeps its file", {}, throughDot, {"REC709"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        Touch(ModeFile("REC709"));
        // Hard links make "Rec709" the same inode as "REC709". Without links, "Rec709" is a
        // separate stale file. "sRGB" is never kept, so it goes in every case.
        for (const std::string& link : c.linkedToRec709) fs::create_hard_link(ModeFile("REC709"), ModeFile(link));
        if (c.linkedToRec709.empty()) Touch(ModeFile("Rec709"));
        Touch(ModeFile("sRGB"));
        const std::string kept = c.kept == inFolder
                                     ? ModeFile("REC709")
                                     : (folder_ / "." / "PX3301(12345678)_LX_REC709.icc").string();
        // In case one the separate "Rec709" is removed. In case two it is the kept file under
        // another name and stays. In case three the "/./" spelling still keeps "REC709".
        RemoveStaleProfiles(kSerial, kProduct, {kept});
        std::vector<std::string> expected;
        for (const std::string& left : c.left) expected.push_back(fs::path(ModeFile(left)).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(), expected);
    }
}

// The library's name stops at a NUL: its prefix would be another monitor's.
TEST_F(MonitorProfiles, AnIdentityHoldingANulPrunesNothing) {
    // These two names are what an identity cut at its NUL would match: "PX" with the serial, and
    // the product with "1234".
    Touch(ModeFile("sRGB"));
    Touch(PathOf("PX(12345678)_LX_x.icc"));
    Touch(PathOf("PX3301(1234)_LX_x.icc"));
    // The product is 7 bytes with the NUL third, and the serial below is 9 bytes with the NUL
    // fifth. With a NUL in either one, nothing at all is removed, not even the monitor's own
    // "sRGB" file.
    RemoveStaleProfiles(kSerial, std::string("PX\0" "3301", 7), {});
    RemoveStaleProfiles(std::string("1234\0" "5678", 9), kProduct, {});
    EXPECT_EQ(Files(), (std::vector<std::string>{"PX(12345678)_LX_x.icc", "PX3301(1234)_LX_x.icc",
                                                 "PX3301(12345678)_LX_sRGB.icc"}));
}

TEST_F(MonitorProfiles, AFolderWhosePathHoldsThePrefixKeepsItsFiles) {
    // The folder's own name begins with the monitor's prefix. Its files are not named with that
    // prefix, so none of them are removed.
    folder_ = root_ / "PX3301(12345678)_LX_profiles";
    lx::orvane::GetAgentSettings().ProfileDirectory = folder_.string();
    Touch(PathOf("other.icc"));
    Touch(PathOf("notes.txt"));
    RemoveStaleProfiles(kSerial, kProduct, {});
    EXPECT_EQ(Files(), (std::vector<std::string>{"notes.txt", "other.icc"}));
}

// A profile that cannot be made leaves the earlier file of its name as it is.
TEST_F(MonitorProfiles, AProfileThatCannotBeMadeIsWarnedAndItsEarlierFileKept) {
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    Touch(ModeFile("sRGB"));
    const std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}};
    lx::CalibrationModeResult results = Results(kProduct, kSerial, modes);
    // Only the sRGB result loses its data. The warning names the path, the old file keeps "old",
    // and the other mode's file is still made.
    results.Items[1].ProfileData.value = lx::ProfileData();  // nothing to make a profile from
    CreateMonitorProfiles(kSerial, kProduct, Settings(modes), results);
    EXPECT_TRUE(Logged("[Warning]\t<Profile> Failed to create profile. <" + ModeFile("sRGB") + ">"));
    EXPECT_EQ(Read(ModeFile("sRGB")), "old");
    EXPECT_TRUE(fs::exists(ModeFile("Adobe RGB")));
}

// A run that can write nothing keeps every earlier profile whole and in place and applies none
// of them as its own; a name refused before any write still loses the file an older run left.
TEST_F(MonitorProfiles, AFullProfileFolderKeepsEveryEarlierProfileAndAppliesNothingUnwritten) {
    struct Case {
        const char* name;
        std::string refused;  // a third mode's name, refused in the full run; its file was left earlier
        std::string shown;    // the refused file name as the line shows it
    };
    const std::vector<Case> cases = {
        {"every mode's earlier profile stays", "", ""},
        {"a name that shows otherwise than it reads", "abc\xE2\x80\xAEgpj.exe", "PX3301(12345678)_LX_abc?gpj.exe.icc"},
        {"the copy's name in other letter case", "currentcolormode", "PX3301(12345678)_LX_currentcolormode.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lxsim::World::reset();
        fs::remove_all(folder_);
        const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
        std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}};
        // A normal first run leaves three files, the two mode files and the copy. Their contents
        // and inodes are recorded before the full run.
        CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));
        ASSERT_EQ(ScreenProfile(screen), ModeFile("Adobe RGB"));
        std::map<std::string, std::pair<std::string, ino_t>> earlier;
        for (const std::string& f : Files()) earlier[f] = {Read(PathOf(f)), InodeOf(PathOf(f))};
        ASSERT_EQ(earlier.size(), 3u);
        // The refused name gets a file as if an older run had left it, plus a third mode row at
        // index 2.
        if (!c.refused.empty()) {
            Touch(ModeFile(c.refused));
            modes.push_back({"Standard", 2, c.refused});
        }

        // No profile fits under the limit: every write of the run fails.
        lxsim::World::clearJournal();
        const std::vector<std::string> lines = LinesInMemory([&] {
            // The 256-byte limit lasts only while the lambda runs, and the log is kept in memory
            // so the limit does not hit it.
            lxtest::FileSizeLimit limit(256);
            CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));
        });

        for (const char* name : {"Adobe RGB", "sRGB"})
            EXPECT_EQ(CountLines(lines, "[Warning]\t<Profile> Failed to create profile. <" + ModeFile(name) + ">"), 1u)
                << name;
        if (!c.refused.empty()) {
            // The warning shows the refused name with "?" for U+202E. The old file under that name
            // is removed, unlike the earlier files of the two modes that were kept.
            EXPECT_EQ(CountLines(lines, "[Warning]\t<Profile> Failed to create profile. <" + c.shown + ">"), 1u);
            EXPECT_EQ(CountLines(lines, "[Trace]\t<Profile> Remove file : " + PathOf(c.shown)), 1u);
            EXPECT_FALSE(fs::exists(ModeFile(c.refused)));
        }
        // The current mode's profile was not written: it is not applied, and the screen keeps
        // the profile it shows.
        EXPECT_TRUE(Calls("MiSetScreenProfile").empty());
        EXPECT_EQ(ScreenProfile(screen), ModeFile("Adobe RGB"));
        // The apply of the current mode fails once with err:1, naming the mode file that was not
        // rewritten.
        EXPECT_EQ(CountLines(lines, "[Error]\t<Profile> PX3301(12345678) Failed to apply profile (err:1) " +
                                        ModeFile("Adobe RGB")),
                  1u);
        // What is left is each name's earlier file, byte for byte and never rewritten; no
        // temporary file stays.
        std::vector<std::string> expected;
        // std::map walks its keys in order, so expected comes out sorted like Files().
        for (const auto& [f, kept] : earlier) expected.push_back(f);
        EXPECT_EQ(Files(), expected);
        for (const std::string& f : Files()) {
            EXPECT_EQ(Read(PathOf(f)), earlier[f].first) << f;
            EXPECT_EQ(InodeOf(PathOf(f)), earlier[f].second) << f;
            EXPECT_EQ(lxtest::LcmsProblems(PathOf(f)), "") << f;
        }
    }
}

// The current-colour-mode name belongs to the copy: a mode whose name gives it makes no file of
// its own, so the copy and the profile on the screen stay as they are.
TEST_F(MonitorProfiles, AModeNamedAsTheCurrentCopyMakesNoFileOfItsOwn) {
    for (const std::string name : {"CurrentColorMode", "CURRENTCOLORMODE"}) {
        SCOPED_TRACE(name);
        lxsim::World::reset();
        fs::remove_all(folder_);
        const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
        const std::vector<ModeRow> before = {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}};
        CreateMonitorProfiles(kSerial, kProduct, Settings(before), Results(kProduct, kSerial, before));
        ASSERT_EQ(ScreenProfile(screen), ModeFile("Adobe RGB"));
        const std::string copy = Read(PathOf(kCurrentFile));
        // sRGB's file is removed, so that the second run's new file for it can be checked.
        fs::remove(ModeFile("sRGB"));

        // The monitor's current mode takes the name.
        ASSERT_EQ(VoCtrlSetFineContrastName(kSerial, kProduct, 32, name.c_str()), VOCTL_OK);
        const std::vector<ModeRow> modes = {{"Standard", 0, name}, {"Standard", 1, "sRGB"}};
        const std::vector<std::string> lines = LinesInMemory(
            [&] { CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes)); });

        // The mode named like the copy gets one warning and no file. The current mode then has no
        // profile, which is logged as "No profile" exactly once.
        EXPECT_EQ(CountLines(lines, "[Warning]\t<Profile> Failed to create profile. <PX3301(12345678)_LX_" + name +
                                        ".icc>"),
                  1u);
        EXPECT_EQ(CountLines(lines, "[Debug]\t<Profile> PX3301(12345678) No profile"), 1u);
        EXPECT_EQ(ScreenProfile(screen), ModeFile("Adobe RGB"));
        EXPECT_EQ(Files(), (std::vector<std::string>{"PX3301(12345678)_LX_Adobe RGB.icc", kCurrentFile,
                                                     "PX3301(12345678)_LX_sRGB.icc"}));
        EXPECT_EQ(Read(PathOf(kCurrentFile)), copy);
        EXPECT_EQ(lxtest::LcmsProblems(ModeFile("sRGB")), "");
        // The screen and the copy stay as they were, and a later apply returns 2, as in the other
        // cases without a profile.
        EXPECT_EQ(ApplyMonitorProfile(kSerial, kProduct), 2);
    }
}

TEST_F(MonitorProfiles, ALinkOrAFifoAtAProfileNameIsRefusedAndNothingWaits) {
    // The monitor is in sRGB; a link stands at Adobe RGB's name, FIFOs at EBU's and at the
    // current-mode copy's.
    const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 1);
    fs::create_directories(folder_);
    const std::string outside = (root_ / "outside.icc").string();
    Touch(outside);
    // The link points at a file outside the folder. Opening a FIFO for writing blocks until a
    // reader comes, so a run that opened one to write would hang.
    ASSERT_EQ(symlink(outside.c_str(), ModeFile("Adobe RGB").c_str()), 0);
    ASSERT_EQ(mkfifo(ModeFile("EBU").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(PathOf(kCurrentFile).c_str(), 0644), 0);
    const std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}, {"Standard", 2, "EBU"}};
    CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));

    for (const std::string& path : {ModeFile("Adobe RGB"), ModeFile("EBU"), PathOf(kCurrentFile)})
        EXPECT_TRUE(Logged("[Warning]\t<Profile> Failed to create profile. <" + path + ">")) << path << LogText();
    // The outside file still reads "old", so nothing was written through the link.
    EXPECT_EQ(Read(outside), "old");
    // sRGB is written and applied; the link, written by no one, goes with the prune; the FIFOs
    // are left as they are.
    EXPECT_EQ(ScreenProfile(screen), ModeFile("sRGB"));
    EXPECT_EQ(lxtest::LcmsProblems(ModeFile("sRGB")), "");
    // The link is gone after the prune, the FIFOs stay, and sRGB's file is added.
    EXPECT_EQ(Files(), (std::vector<std::string>{"PX3301(12345678)_LX_CurrentColorMode.icc",
                                                 "PX3301(12345678)_LX_EBU.icc", "PX3301(12345678)_LX_sRGB.icc"}));
    struct stat st {};
    ASSERT_EQ(lstat(ModeFile("EBU").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(PathOf(kCurrentFile).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A link at the current mode's name is no profile of the agent's: nothing is applied.
    fs::remove(ModeFile("sRGB"));
    ASSERT_EQ(symlink(outside.c_str(), ModeFile("sRGB").c_str()), 0);
    lxsim::World::clearJournal();
    // With a link at the current mode's name, the apply returns 2 and no screen call is made.
    EXPECT_EQ(ApplyMonitorProfile(kSerial, kProduct), 2);
    EXPECT_TRUE(Calls("MiSetScreenProfile").empty());
}

// Mode names come from the server: one that could break a line or show as another name makes
// no file and one line, which shows each such character as "?" (line breaks left out).
TEST_F(MonitorProfiles, AModeNameThatCouldMisleadMakesNoFileAndOneLine) {
    struct Case {
        const char* name;
        std::string mode;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"line breaks", "p\r\nFORGED q", "pFORGED q"},
        {"an escape sequence", "esc\x1b[2J", "esc?[2J"},
        {"DEL", "del\x7f", "del?"},
        {"bytes that are not UTF-8", "bad\xFF\xC3" "x", "bad??x"},
        {"U+FFFE", "nc\xEF\xBF\xBE", "nc?"},
        {"U+FFFF", "nc\xEF\xBF\xBF" "2", "nc?2"},
        {"U+202E", "abc\xE2\x80\xAEgpj.exe", "abc?gpj.exe"},
        {"U+2066 and U+2069", "iso\xE2\x81\xA6" "x\xE2\x81\xA9", "iso?x?"},
    };
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}};
    // Each case's name becomes a mode at the next index, so the indexes have no gap, since a gap
    // would drop the later modes. The last mode is a well-formed UTF-8 name.
    for (const Case& c : cases) modes.push_back({"Standard", static_cast<unsigned>(modes.size()), c.mode});
    modes.push_back({"Standard", static_cast<unsigned>(modes.size()), "Caf\xC3\xA9"});
    CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));
    // The other modes go on; a well-formed name beyond ASCII is a name like any other.
    EXPECT_EQ(Files(), (std::vector<std::string>{"PX3301(12345678)_LX_Adobe RGB.icc", "PX3301(12345678)_LX_Caf\xC3\xA9.icc",
                                                 kCurrentFile}));
    const std::vector<std::string> lines = LogLines();
    for (const Case& c : cases)
        EXPECT_EQ(CountLines(lines, "[Warning]\t<Profile> Failed to create profile. <PX3301(12345678)_LX_" + c.shown +
                                        ".icc>"),
                  1u)
            << c.name << LogText();
    // No line begins with "FORGED", so the line break in the name did not split a log line.
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("FORGED")) << line;
}

// The path in the apply line is shown as any outside text is.
TEST_F(MonitorProfiles, TheApplyLineShowsItsPathOnOneLine) {
    // The folder's name holds U+202E and a stray 0xFF byte. Both show as "?" in the apply line,
    // while the screen gets the real path.
    folder_ = root_ / "pro\xE2\x80\xAE" "files\xFF";
    lx::orvane::GetAgentSettings().ProfileDirectory = folder_.string();
    const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    const std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}};
    CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));
    EXPECT_EQ(ScreenProfile(screen), ModeFile("Adobe RGB"));
    EXPECT_TRUE(Logged("[Information]\t<Profile> PX3301(12345678) Apply: " + (root_ / "pro?files?").string() +
                       "/PX3301(12345678)_LX_Adobe RGB.icc"))
        << LogText();
}

// The monitor's own name comes from the monitor: in the apply lines it cannot split the line.
TEST_F(MonitorProfiles, ASerialWithALineBreakNamesTheMonitorOnOneApplyLine) {
    const std::string serial = "1234\r\n[Error]\tFORGED";
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, serial, kProduct, 0);
    EXPECT_EQ(ApplyMonitorProfile(serial, kProduct), 2);
    const std::vector<std::string> lines = LogLines();
    // CR and LF are dropped from the serial and the tab becomes "?", giving "1234[Error]?FORGED".
    // No line starts with "[Error]".
    EXPECT_EQ(CountLines(lines, "[Debug]\t<Profile> PX3301(1234[Error]?FORGED) No profile"), 1u) << LogText();
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("[Error]")) << line;
}

TEST_F(MonitorProfiles, NamesThatCannotBeFilesMakeNoneAnywhere) {
    for (const std::string name : {"../x", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        lxsim::World::reset();
        fs::remove_all(folder_);
        const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
        // The screen starts with a profile outside the folder, which must still be there after the
        // run.
        lxsim::World::editScreen(screen, [&](lxsim::Screen& s) { s.profilePath = "/elsewhere/p.icc"; });
        const std::vector<ModeRow> modes = {{"Standard", 0, name}};
        ASSERT_EQ(VoCtrlSetFineContrastName(kSerial, kProduct, 32, name.c_str()), VOCTL_OK);
        CreateMonitorProfiles(kSerial, kProduct, Settings(modes), Results(kProduct, kSerial, modes));
        // No file appears in the folder, none appears next to it, and no folder named with the
        // bare prefix is made.
        EXPECT_TRUE(Files().empty());
        EXPECT_FALSE(fs::exists(root_ / "x"));
        EXPECT_FALSE(fs::exists(root_ / "PX3301(12345678)_LX_"));
        EXPECT_EQ(ApplyMonitorProfile(kSerial, kProduct), 2);
        EXPECT_EQ(ScreenProfile(screen), "/elsewhere/p.icc");
    }
}

TEST_F(MonitorProfiles, AnEmptyModeNameLeavesTheCurrentCopyAlone) {
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    Touch(PathOf(kCurrentFile));
    // With an empty name the apply returns 2 and the copy keeps its "old" bytes.
    ASSERT_EQ(VoCtrlSetFineContrastName(kSerial, kProduct, 32, ""), VOCTL_OK);
    EXPECT_EQ(ApplyMonitorProfile(kSerial, kProduct), 2);
    EXPECT_EQ(Read(PathOf(kCurrentFile)), "old");
}

TEST_F(MonitorProfiles, AnotherProfileAfterTheWaitIsAppliedOnceMore) {
    struct Case {
        const char* name;
        bool refuseSecond;
        int result;
    };
    for (const Case c : {Case{"the second apply takes", false, 0}, Case{"the second apply is refused", true, 1}}) {
        SCOPED_TRACE(c.name);
        lxsim::World::reset();
        const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
        // During the wait the screen switches to another profile, and may then refuse new ones.
        // The check after the wait sees "/other.icc" and applies once more, so there are two
        // screen calls. A refusal gives 1 and leaves "/other.icc" on the screen.
        onWait_ = [&] {
            lxsim::World::editScreen(screen, [&](lxsim::Screen& s) {
                s.profilePath = "/other.icc";
                s.refuseProfile = c.refuseSecond;
            });
        };
        lxsim::World::clearJournal();
        EXPECT_EQ(ApplyAndVerifyProfile(kSerial, kProduct, "/p/mine.icc"), c.result);
        EXPECT_EQ(Calls("MiSetScreenProfile").size(), 2u);
        EXPECT_EQ(ScreenProfile(screen), c.refuseSecond ? "/other.icc" : "/p/mine.icc");
        EXPECT_TRUE(Logged("[Debug]\t<Profile> PX3301(12345678) Another profile is applied (apply:/p/mine.icc, "
                           "current:/other.icc)"));
    }
    // The lambda refers to the loop's locals, so it is cleared before any later wait could run it.
    onWait_ = nullptr;
}

// ---- Sync-signal modes (mode interface, flavour 5) ----

class SyncSignalProfiles : public lxtest::ProfilesTest {
protected:
    static constexpr const char* kV5 = "PX3306";
    static constexpr const char* kV5Serial = "55555555";

    // The V5 monitor is in mode 1. Mode 1 gets flavour 5, an 8-bit native LUT, temperature code
    // 5000, 150 candela, gamut code 1, and a linear front LUT on the first channel going from 0 to
    // 1 in 256 steps.
    void SetUp() override {
        ProfilesTest::SetUp();
        screen_ = AddOnScreen(lxsim::Preset::SelfCalibrationV5, kV5Serial, kV5, 1);
        Edit(kV5Serial, kV5, [](lxsim::Monitor& m) {
            m.modes[1].flavour = 5;
            m.nativeLutDepth = 8;
            lxsim::PictureState& p = m.picture[1];
            p.temperatureCode = 5000;
            p.candela = 150.0;
            p.gamutCode = 1;
            for (size_t i = 0; i < 256; ++i) p.frontLut[0][i] = i / 255.0;
        });
        control_ = MonitorControl::create(kV5Serial, kV5);
        ASSERT_TRUE(control_);
    }
    static void Picture(const std::function<void(lxsim::PictureState&)>& fn) {
        // Changes only mode 1's picture state.
        Edit(kV5Serial, kV5, [&](lxsim::Monitor& m) { fn(m.picture[1]); });
    }
    // Results for standard mode 0 and sync-signal mode 1.
    lx::CalibrationModeResult SyncResults() const {
        return Results(kV5, kV5Serial, {{"Standard", 0, "Adobe RGB"}, {"SyncSignal", 1, "sRGB"}});
    }
    std::string V5File(const std::string& name) const { return PathOf(std::string(kV5) + "(" + kV5Serial + ")_LX_" + name + ".icc"); }

    int screen_ = 0;
    Poco::SharedPtr<MonitorControl> control_;
};

TEST_F(SyncSignalProfiles, WhiteOfTheMonitorsColourTemperature) {
    colour d5000{};
    d5000.temperature = 5000;
    Colour_tmp2xy(&d5000);
    struct Case {
        const char* name;
        int code;
        double x, y;
    };
    // m is read once, so later edits do not change m.native.system.
    const lxsim::Monitor m = Get(kV5Serial, kV5);
    const std::vector<Case> cases = {
        {"5000 K", 5000, d5000.x, d5000.y},
        {"0x1000FFD8", static_cast<int>(0x1000FFD8u), 0.3457, 0.3585},
        {"0x1000FFD6", static_cast<int>(0x1000FFD6u), 0.314, 0.351},
        {"native white", 0x10000000, m.native.system.white.x, m.native.system.white.y},
        {"D65 CRT", static_cast<int>(0x1000FFDAu), m.native.d65CrtX, m.native.d65CrtY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture([&](lxsim::PictureState& p) { p.temperatureCode = c.code; });
        // Y is always the 150 candela. X is x times Y over y: for x 0.3457 and y 0.3585, X is
        // about 144.64. R, G and B add up to 3.
        const colour w = GetMonitorWhite(kV5Serial, kV5, m.native.system);
        EXPECT_NEAR(w.x, c.x, 1e-9);
        EXPECT_NEAR(w.y, c.y, 1e-9);
        EXPECT_NEAR(w.Y, 150.0, 1e-9);
        EXPECT_NEAR(w.X, c.x * 150.0 / c.y, 1e-6);
        EXPECT_EQ(w.R + w.G + w.B, 3.0);
    }
    // An unknown code throws VoErrorException with code 0 and the message below.
    Picture([&](lxsim::PictureState& p) { p.temperatureCode = 0x1000FFEE; });
    try {
        GetMonitorWhite(kV5Serial, kV5, m.native.system);
        ADD_FAILURE() << "an unknown code gave a white";
    } catch (const VoErrorException& e) {
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.message(), "Invalid color temperature index.");
    }
}

TEST_F(SyncSignalProfiles, WhiteFromTheGainsOnTheNativePrimaries) {
    Picture([](lxsim::PictureState& p) { p.temperatureCode = static_cast<int>(0x1000FFFDu); });
    const lxsim::Monitor m = Get(kV5Serial, kV5);
    // Identity matrices: equal gains give the native white.
    const colour w = GetMonitorWhite(kV5Serial, kV5, m.native.system);
    EXPECT_NEAR(w.x, m.native.system.white.x, 1e-6);
    EXPECT_NEAR(w.y, m.native.system.white.y, 1e-6);

    // Equal gain limits leave no white to work out, so kVoFailure is thrown.
    Edit(kV5Serial, kV5, [](lxsim::Monitor& mon) { mon.ranges.gainLow = mon.ranges.gainHigh = 255; });
    try {
        GetMonitorWhite(kV5Serial, kV5, m.native.system);
        ADD_FAILURE() << "equal gain limits gave a white";
    } catch (const VoErrorException& e) {
        EXPECT_EQ(e.code(), lx::orvane::kVoFailure);
    }
    // ... and the run passes that mode over.
    CreateMonitorProfiles(kV5Serial, kV5, Settings({{"Standard", 0, "Adobe RGB"}, {"SyncSignal", 1, "sRGB"}}), SyncResults());
    EXPECT_FALSE(fs::exists(V5File("sRGB")));
    EXPECT_TRUE(Logged("[Warning]\t<Profile> Skips crating ICC Profile at Sync Signal mode because failed to get the "
                       "parameters from monitor."));
}

TEST_F(SyncSignalProfiles, GamutCodeWithAndWithoutClipping) {
    const lxsim::Monitor m = Get(kV5Serial, kV5);
    colour white{};
    white.x = 0.3127;
    white.y = 0.329;
    white.Y = 1.0;
    Colour_Yxy2XYZ_UsingOneStruct(&white);
    // The primaries derived from the native system give the luminances that the clipped gamut
    // keeps.
    const VoSystemChromaticity derivedNative = DerivePrimaryXYZ(m.native.system);

    Picture([](lxsim::PictureState& p) { p.gamutCode = 1; });
    // Gamut code 1 keeps the native chromaticities with the derived luminances, and each primary
    // has unit R, G or B.
    VoSystemChromaticity g = GetMonitorGamut(kV5Serial, kV5, m.native.system, white);
    EXPECT_NEAR(g.red.x, m.native.system.red.x, 1e-12);
    EXPECT_NEAR(g.red.Y, derivedNative.red.Y, 1e-9);
    EXPECT_EQ(g.red.R, 1.0);
    EXPECT_EQ(g.green.G, 1.0);
    EXPECT_EQ(g.blue.B, 1.0);

    Picture([](lxsim::PictureState& p) {
        p.gamutCode = 9;
        p.clipping = 0;
    });
    // Code 9 without clipping gives red x 0.708 and blue y 0.046, with luminances that add up to
    // the white's Y of 1.
    g = GetMonitorGamut(kV5Serial, kV5, m.native.system, white);
    EXPECT_NEAR(g.red.x, 0.708, 1e-12);
    EXPECT_NEAR(g.blue.y, 0.046, 1e-12);
    EXPECT_NEAR(g.red.Y + g.green.Y + g.blue.Y, 1.0, 1e-9);  // primaries of that gamut at white Y 1

    Picture([](lxsim::PictureState& p) { p.clipping = 1; });
    // With clipping the red primary keeps the native luminance Y. X is 0.708·Y/0.292, about
    // 2.42·Y, and Z is (1−0.708−0.292)·Y/0.292, which is 0 because x and y add up to 1.
    g = GetMonitorGamut(kV5Serial, kV5, m.native.system, white);
    EXPECT_NEAR(g.red.x, 0.708, 1e-12);
    EXPECT_NEAR(g.red.Y, derivedNative.red.Y, 1e-12);  // the native primary's luminance
    EXPECT_NEAR(g.red.X, 0.708 * derivedNative.red.Y / 0.292, 1e-9);
    EXPECT_NEAR(g.red.Z, (1 - 0.708 - 0.292) * derivedNative.red.Y / 0.292, 1e-9);

    // An unknown gamut code throws.
    Picture([](lxsim::PictureState& p) { p.gamutCode = 42; });
    EXPECT_THROW(GetMonitorGamut(kV5Serial, kV5, m.native.system, white), VoErrorException);
}

TEST_F(SyncSignalProfiles, CurrentSyncSignalModeGetsAFileFromTheMonitorsState) {
    // Mode 1's data comes from the monitor's state: 256-entry LUT curves, a description without
    // ".icc", and a measured white of 150.
    const lx::ProfileData data = GetModeProfileData(*control_, 1, SyncResults());
    EXPECT_EQ(data.RedTargetCurve.Type, "Lut");
    ASSERT_EQ(data.RedTargetCurve.Lut.size(), 256u);
    EXPECT_EQ(data.BlueTargetCurve.Lut.back(), 1000000u);
    EXPECT_EQ(data.Description.value, "PX3306(55555555)_LX_sRGB");
    colour red, green, blue, white, black;
    data.GetMeasuredXYZ(red, green, blue, white, black);
    EXPECT_NEAR(white.Y, 150.0, 1e-5);

    const std::vector<ModeRow> modes = {{"Standard", 0, "Adobe RGB"}, {"SyncSignal", 1, "sRGB"}};
    CreateMonitorProfiles(kV5Serial, kV5, Settings(modes), SyncResults());
    EXPECT_EQ(lxtest::LcmsProblems(V5File("sRGB")), "");
    EXPECT_EQ(ScreenProfile(screen_), V5File("sRGB"));
    // The run sets the key-lock time-out to 120 before its work and back to 0 after it.
    EXPECT_EQ(Calls("VoCtrlSetTimeoutKeyLock"), (std::vector<std::string>{"120", "0"}));
}

TEST_F(SyncSignalProfiles, ASyncSignalModeNotInUseGetsNoFileAndLosesItsOldOne) {
    struct Case {
        const char* name;
        int currentMode;  // 0 has no profile policy, so nothing is applied there
        int flavour;
        bool inUse;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"another mode is current", 0, 5, false, false},
        // The mode is current: its file is applied and, as the screen's profile, stays.
        {"current, but another flavour", 1, 1, false, true},
        {"another mode is current and the file is on the screen", 0, 5, true, true},
    };
    // The sRGB file exists before each run. It is removed when the mode is not current and not on
    // the screen, and kept when it is current or shown. In no case is the front LUT read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit(kV5Serial, kV5, [&](lxsim::Monitor& m) {
            m.currentMode = c.currentMode;
            m.modes[1].flavour = c.flavour;
        });
        Touch(V5File("sRGB"));
        lxsim::World::editScreen(screen_, [&](lxsim::Screen& s) { s.profilePath = c.inUse ? V5File("sRGB") : ""; });
        lxsim::World::clearJournal();
        CreateMonitorProfiles(kV5Serial, kV5, Settings({{"Standard", 0, "Adobe RGB", 1, false}, {"SyncSignal", 1, "sRGB"}}),
                              SyncResults());
        EXPECT_EQ(fs::exists(V5File("sRGB")), c.kept);
        EXPECT_TRUE(Calls("VoCtrlGetFrontLUT").empty());  // its state was never read
    }
}

TEST_F(SyncSignalProfiles, AFailedModeReadEndsTheRunAndResetsTheKeyLockTimeout) {
    // The first mode read fails and the run throws, yet the time-out is still set back to 0 on the
    // way out. No sync-signal file and no copy are left.
    lxsim::World::failNext("VoCtrlGetMode", VOCTL_E_FAIL);
    EXPECT_THROW(CreateMonitorProfiles(kV5Serial, kV5, Settings({{"Standard", 0, "Adobe RGB"}, {"SyncSignal", 1, "sRGB"}}),
                                       SyncResults()),
                 VoErrorException);
    EXPECT_EQ(Calls("VoCtrlSetTimeoutKeyLock"), (std::vector<std::string>{"120", "0"}));
    EXPECT_EQ(Get(kV5Serial, kV5).keyLockTimeout, 0);
    EXPECT_FALSE(fs::exists(V5File("sRGB")));
    EXPECT_FALSE(fs::exists(PathOf("PX3306(55555555)_LX_CurrentColorMode.icc")));  // the run ended before
}

TEST_F(SyncSignalProfiles, FrontLutSizeOutsideTwoTo1024IsRefused) {
    // A size of 0 on every read gives "Invalid lut size." with code 0. Mode 1's data then throws
    // as std::runtime_error, and mode 7, which is not among the two result rows, throws
    // std::out_of_range.
    lxsim::World::failAlways("VoCtrlGetFrontLUTSize", 0);
    try {
        GetMonitorFrontLut(kV5Serial, kV5);
        ADD_FAILURE() << "size 0 gave a table";
    } catch (const VoErrorException& e) {
        EXPECT_EQ(e.message(), "Invalid lut size.");
        EXPECT_EQ(e.code(), 0);
    }
    EXPECT_THROW(GetModeProfileData(*control_, 1, SyncResults()), std::runtime_error);
    EXPECT_THROW(GetModeProfileData(*control_, 7, SyncResults()), std::out_of_range);
}
