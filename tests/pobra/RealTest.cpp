// Facts of this machine against the reference tools, run in the same test.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "PobraTestUtil.h"
#include "pobra.h"

using pobratest::HaveTool;
using pobratest::Lines;
using pobratest::Shell;
using pobratest::Trimmed;
namespace fs = std::filesystem;

// Declared here because the Sleeper children below are spawned with the test's own environment.
extern char** environ;

// glibc 2.36's newlocale keeps the split LOCPATH list of every call that finds LOCPATH set; only the
// locale test sets it. Not a leak of the library (each newlocale is paired with freelocale).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

// Each test reads the real machine, not a fixture tree.
class RealMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty root undoes what a FixtureRoot set, the same call its destructor makes; the
        // root is cleared before the cache is reset, so no value read under an earlier root
        // survives.
        pobra::detail::SetRootForTest("");
        pobra::detail::ResetCacheForTest();
    }
};

TEST_F(RealMachine, SystemFactsMatchTheTools) {
    // Trimmed drops the newline each tool prints, so the library's strings must carry no trailing
    // newline or space.
    EXPECT_EQ(PobraGetKernelVersion(), Trimmed(Shell("uname -r").out));
    EXPECT_EQ(PobraGetBuildNumber(), Trimmed(Shell("uname -v").out));
    std::string machine = Trimmed(Shell("uname -m").out);
    // Both sides go through detail::ArchitectureName, since the library reports its own names
    // rather than the uname spelling, as the x86_64 to "x64" case below pins down.
    EXPECT_EQ(PobraGetCPUArchitectureName(), pobra::detail::ArchitectureName(machine));
    if (machine == "x86_64") {
        EXPECT_STREQ(PobraGetCPUArchitectureName(), "x64");
    }
    // getconf prints 32 or 64; std::stoi throws on empty output, which fails the test rather than
    // skipping it.
    EXPECT_EQ(PobraGetOSArchitecture(), std::stoi(Trimmed(Shell("getconf LONG_BIT").out)));

    // The shell sources os-release and prints PRETTY_NAME on one line, then NAME and VERSION_ID
    // joined by a space with no final newline; a missing file gives a nonzero status and the check
    // is skipped.
    auto osr = Shell(". /etc/os-release 2>/dev/null && printf '%s\\n%s %s' \"$PRETTY_NAME\" \"$NAME\" \"$VERSION_ID\"");
    if (osr.status == 0) {
        auto lines = Lines(osr.out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(PobraGetOSName(), lines[0]);
        // Trimmed drops the trailing space left when VERSION_ID is empty, so NAME "Arch Linux"
        // with no version expects "Arch Linux", not "Arch Linux ".
        EXPECT_EQ(PobraGetOSNameShort(), Trimmed(lines[1]));
    }
    if (HaveTool("lscpu")) {
        // sed prints only the text after "Model name:" and its spaces; an empty result skips the
        // comparison.
        auto model = Shell("lscpu | sed -n 's/^Model name: *//p'");
        std::string expected = Trimmed(model.out);
        if (!expected.empty()) {
            std::string ours = Trimmed(PobraGetCPUName());
            // Both strings are trimmed and passed through detail::CollapseSpaces before comparing.
            EXPECT_EQ(pobra::detail::CollapseSpaces(ours), pobra::detail::CollapseSpaces(expected));
        }
    }
    EXPECT_EQ(PobraGetUserName(), Trimmed(Shell("id -un").out));
    EXPECT_EQ(PobraGetPCName(), Trimmed(Shell("hostname -s").out));
    auto domain = Shell("dnsdomainname 2>/dev/null");
    // Hosts where dnsdomainname exits nonzero have no reference value, so the comparison is
    // skipped instead of expecting an empty string.
    if (domain.status == 0) {
        EXPECT_EQ(PobraGetDomainName(), Trimmed(domain.out));
    } else {
        std::cout << "dnsdomainname failed here: domain comparison skipped\n";
    }
    // A serial is expected only when running as root or when the DMI file is readable; otherwise
    // the library must return an empty string, and an unreadable file also maps to an empty string
    // through value_or.
    EXPECT_STREQ(PobraGetPCSerialNumber(), geteuid() == 0 || access("/sys/class/dmi/id/product_serial", R_OK) == 0
                                               ? Trimmed(pobra::detail::ReadSmallFile("/sys/class/dmi/id/product_serial")
                                                             .value_or(""))
                                                     .c_str()
                                               : "");
}

TEST_F(RealMachine, MemoryMatchesFree) {
    // The Mem line of free -k holds total in field 2 and available in field 7, both in kB.
    auto free = Shell("free -k | awk '/^Mem:/ {print $2, $7}'");
    ASSERT_EQ(free.status, 0);
    unsigned long long total = 0, available = 0;
    ASSERT_EQ(std::sscanf(free.out.c_str(), "%llu %llu", &total, &available), 2);
    EXPECT_EQ(PobraGetMemorySize(), total);
    PobraMemoryInformation info{};
    ASSERT_EQ(PobraGetMemoryInformation(&info), 1);
    EXPECT_EQ(info.totalKB, total);
    // Available memory moves between the two readings, so it may differ by 5% of total; with
    // 16,000,000 kB total the tolerance is 800,000 kB.
    EXPECT_NEAR(static_cast<double>(info.availableKB), static_cast<double>(available), total * 0.05);
    EXPECT_GE(info.usedRatio, 0.0);
    EXPECT_LE(info.usedRatio, 1.0);
}

TEST_F(RealMachine, TimeZoneFromTheEnvironment) {
    // Each case covers one TZ form: a plain zone name, a leading colon, an absolute file path, and
    // an empty value that must read as UTC with offset 0.
    struct Case {
        const char* tz;
        const char* name;
        int offset;
    } cases[] = {{"Asia/Kolkata", "Asia/Kolkata", 330},
                 {":America/New_York", "America/New_York", -300},
                 {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo", 540},
                 {"Pacific/Tongatapu", "Pacific/Tongatapu", -660},  // +13 folded into the day
                 {"", "UTC", 0}};
    for (const auto& c : cases) {
        // The empty-TZ case needs no zone file; any other case is skipped when its file is not
        // under /usr/share/zoneinfo.
        if (*c.tz && !fs::exists(fs::path("/usr/share/zoneinfo") / (c.name))) {
            std::cout << "zone " << c.name << " not installed: skipped\n";
            continue;
        }
        lxtest::ScopedEnv tz("TZ", c.tz);
        EXPECT_STREQ(PobraGetTimezoneName(), c.name) << c.tz;
        EXPECT_EQ(PobraGetTimezoneOffset(), c.offset) << c.tz;
    }
    ::unsetenv("TZ");
    ::tzset();
    // With TZ unset, the name must come from the /etc/localtime link target: everything after
    // "zoneinfo/", whose length is 9, so "/usr/share/zoneinfo/Europe/Berlin" gives
    // "Europe/Berlin".
    auto link = pobra::detail::ReadLink("/etc/localtime");
    if (link && link->find("zoneinfo/") != std::string::npos) {
        lxtest::ScopedEnv keep("POBRA_UNUSED", "");
        ::unsetenv("TZ");
        EXPECT_EQ(PobraGetTimezoneName(), link->substr(link->find("zoneinfo/") + 9));
    }
}

TEST_F(RealMachine, InstalledLocaleMatchesTheLocaleTool) {
    // The locale is compiled into a temporary folder with localedef, so the test runs only where
    // the de_DE sources exist and the build produces the folder.
    if (!HaveTool("localedef") || !fs::exists("/usr/share/i18n/locales/de_DE")) GTEST_SKIP() << "no locale sources here";
    lxtest::TempDir dir("pobra-locale");
    auto built = Shell("localedef -i de_DE -f UTF-8 " + dir.str() + "/de_DE.UTF-8 2>&1");
    if (!fs::exists(dir / "de_DE.UTF-8")) GTEST_SKIP() << "localedef failed: " << built.out;
    lxtest::ScopedEnv locpath("LOCPATH", dir.str());
    // These variables are set empty, which POSIX setlocale treats as unset, so LANG alone decides
    // every category.
    lxtest::ScopedEnv all("LC_ALL", "");
    lxtest::ScopedEnv msg("LC_MESSAGES", "");
    lxtest::ScopedEnv numeric("LC_NUMERIC", "");
    lxtest::ScopedEnv address("LC_ADDRESS", "");
    lxtest::ScopedEnv language("LANGUAGE", "");
    {
        lxtest::ScopedEnv lang("LANG", "de_DE.UTF-8");
        // locale prints one line per keyword, in the order asked: decimal point, thousands
        // separator, two-letter country code.
        auto ref = Shell("locale decimal_point thousands_sep country_ab2");
        auto lines = Lines(ref.out);
        ASSERT_EQ(lines.size(), 3u) << ref.out;
        EXPECT_EQ(PobraGetLocaleDecimalSeparator(), lines[0]);
        EXPECT_EQ(PobraGetLocaleThousandSeparator(), lines[1]);
        EXPECT_EQ(PobraGetLocaleCountry(), lines[2]);
        EXPECT_STREQ(PobraGetLocaleDecimalSeparator(), ",");
        EXPECT_STREQ(PobraGetLocaleCountry(), "DE");
        EXPECT_STREQ(PobraGetLocaleName(), "de_DE");
        EXPECT_STREQ(PobraGetLocaleLanguage(), "de");
        EXPECT_STREQ(PobraEnumLocaleLanguage(0), "de");
        // Enumeration past the last language returns an empty string, not null.
        EXPECT_STREQ(PobraEnumLocaleLanguage(1), "");
    }
    {
        // Without the locale installed, the separators and country are empty, but the name is
        // still taken from LANG with the codeset dropped: "xx_YY.UTF-8" gives "xx_YY".
        lxtest::ScopedEnv lang("LANG", "xx_YY.UTF-8");  // not installed
        EXPECT_STREQ(PobraGetLocaleDecimalSeparator(), "");
        EXPECT_STREQ(PobraGetLocaleCountry(), "");
        EXPECT_STREQ(PobraGetLocaleName(), "xx_YY");
    }
}

namespace {
// A child process started from a copy of /bin/sleep under a chosen file name.
class Sleeper {
public:
    // argv[0] is passed apart from the program path, so the name a process was started under can
    // differ from its executable; "30" keeps it alive for 30 seconds, longer than the test needs.
    Sleeper(const fs::path& program, const char* argv0) {
        std::string a0 = argv0, a1 = "30";
        char* argv[] = {a0.data(), a1.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        // Wait until the new program image is in place.
        for (int i = 0; i < 200 && pid_ > 0; ++i) {
            // Up to 200 polls of 5 ms, about one second; right after posix_spawn the child's exe
            // link may still name the parent's image.
            auto exe = pobra::detail::ReadLink("/proc/" + std::to_string(pid_) + "/exe");
            if (exe && fs::path(*exe) == program) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Killing and then reaping leaves neither a running sleeper nor a zombie once the test ends.
    ~Sleeper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    // Stays −1 when posix_spawn fails, which the test's ASSERT_GT checks catch.
    pid_t pid_ = -1;
};
}  // namespace

TEST_F(RealMachine, ProcessesMatchPs) {
    lxtest::TempDir dir("pobra-proc");
    fs::path longName = dir / "pobra-test-long-sleeper";
    // The copy's 23-character name is longer than the 15 characters the kernel's comm field keeps,
    // so the full name expected below cannot come from comm alone.
    fs::copy_file("/bin/sleep", longName);
    fs::create_symlink(longName, dir / "short-link");
    Sleeper direct(longName, longName.c_str());
    Sleeper viaLink(dir / "short-link", "short-link");
    ASSERT_GT(direct.pid(), 0);
    ASSERT_GT(viaLink.pid(), 0);

    using Table = std::map<int, std::pair<std::string, std::string>>;  // pid -> name, command line
    // Names and command lines are copied into std::string before the snapshot is released;
    // enumeration stops at the first null entry.
    const auto snapshot = [] {
        Table table;
        void* snap = PobraCreateRunningProcessSnapshot();
        EXPECT_NE(snap, nullptr);
        if (!snap) return table;
        for (unsigned i = 0; void* e = PobraEnumRunningProcess(snap, i); ++i)
            table[PobraGetProcessPID(e)] = {PobraGetProcessName(e), PobraGetProcessCommand(e)};
        PobraReleaseSnapshot(snap);
        return table;
    };
    Table ours = snapshot();

    ASSERT_TRUE(ours.count(direct.pid()));
    EXPECT_EQ(ours[direct.pid()].first, "pobra-test-long-sleeper");
    // The expected command line is argv joined by single spaces: the full path, then " 30".
    EXPECT_EQ(ours[direct.pid()].second, longName.string() + " 30");
    ASSERT_TRUE(ours.count(viaLink.pid()));
    EXPECT_EQ(ours[viaLink.pid()].first, "short-link");  // the name it was started under
    if (ours.count(2)) {
        EXPECT_EQ(ours[2].second, "");  // kthreadd has no command line
    }

    // ps sees the same long-lived processes with the same command lines. A process may start, end
    // or exec between two readings, so only those whose command line is the same in a snapshot
    // taken before ps and in one taken after it are compared.
    auto ps = Shell("ps -e -o pid=,args=");
    ASSERT_EQ(ps.status, 0);
    const Table after = snapshot();
    size_t compared = 0;
    for (const auto& line : Lines(ps.out)) {
        int pid = 0, used = 0;
        // " %d %n" reads the pid, skips the following spaces and stores in used the offset where
        // args begin; %n is not counted, so a return of 1 means a pid was read.
        if (std::sscanf(line.c_str(), " %d %n", &pid, &used) != 1) continue;
        std::string args = line.substr(static_cast<size_t>(used));
        auto it = ours.find(pid);
        auto later = after.find(pid);
        // Only processes whose entry is identical in both snapshots are compared, so one that
        // started, ended or exec'd around the ps call is not counted as a mismatch.
        if (it == ours.end() || later == after.end() || later->second != it->second) continue;  // changed
        // ps shows a process with no command line as its name in brackets, such as "[kthreadd]",
        // which has no counterpart in the library's empty command.
        if (args.empty() || args.front() == '[') continue;  // a kernel thread
        EXPECT_EQ(Trimmed(it->second.second), Trimmed(args)) << pid;
        ++compared;
    }
    // More than two comparisons are required, so an almost empty match cannot pass.
    EXPECT_GT(compared, 2u);

    EXPECT_EQ(PobraIsProcessRunning("pobra-test-long-sleeper", 0), 1);
    // Name matching is case-sensitive.
    EXPECT_EQ(PobraIsProcessRunning("POBRA-TEST-LONG-SLEEPER", 0), 0);
    EXPECT_EQ(PobraIsProcessRunning("short-link", 0), 1);
    // With bit 0 set, the symlink's name no longer matches, while the executable's own name does,
    // as the next line checks.
    EXPECT_EQ(PobraIsProcessRunning("short-link", 1), 0);  // bit 0 compares executables
    EXPECT_EQ(PobraIsProcessRunning("pobra-test-long-sleeper", 1), 1);

    // The simplified snapshot carries no command lines, and kthreadd (pid 2) has an empty name
    // there too.
    void* simple = PobraCreateRunningProcessSnapshotSimplified();
    ASSERT_NE(simple, nullptr);
    for (unsigned i = 0; void* e = PobraEnumRunningProcess(simple, i); ++i) {
        EXPECT_STREQ(PobraGetProcessCommand(e), "");
        if (PobraGetProcessPID(e) == 2) {
            EXPECT_STREQ(PobraGetProcessName(e), "");
        }
    }
    PobraReleaseSnapshot(simple);
}

TEST_F(RealMachine, InstalledApplicationsMatchDpkgQuery) {
    if (!fs::exists("/var/lib/dpkg/status") || !HaveTool("dpkg-query")) GTEST_SKIP() << "no dpkg database here";
    // Each line is status, package and version, separated by tabs; stripping the 10 characters of
    // "installed\t" leaves "package\tversion", the same shape built from the library below.
    auto ref = Shell("dpkg-query -W -f='${db:Status-Status}\\t${Package}\\t${Version}\\n'");
    // Multisets keep duplicates, such as one package installed for two architectures.
    std::multiset<std::string> expected, got;
    for (const auto& line : Lines(ref.out))
        if (line.rfind("installed\t", 0) == 0) expected.insert(line.substr(10));
    void* snap = PobraCreateInstalledApplicationSnapshot();
    ASSERT_NE(snap, nullptr);
    for (unsigned i = 0; void* e = PobraEnumInstalledApplication(snap, i); ++i)
        got.insert(std::string(PobraGetApplicationName(e)) + "\t" + PobraGetApplicationVersion(e));
    PobraReleaseSnapshot(snap);
    EXPECT_EQ(got, expected);
}

TEST_F(RealMachine, AddressesInANetworkNamespace) {
    // Creating a network namespace with unshare -n needs root.
    if (geteuid() != 0 || !HaveTool("unshare") || !HaveTool("ip")) GTEST_SKIP() << "needs root, unshare and ip";
    std::string dump = pobratest::BinDir() + "/pobra-dump";
    // Documentation addresses only; a veth pair where the dummy driver is missing.
    std::string script =
        "set -e; ip link set lo up; "
        "ip link add d0 type dummy 2>/dev/null && ip link add d1 type dummy || ip link add d0 type veth peer name d1; "
        "ip link set d0 up; ip link set d1 up; "
        "ip addr add 192.0.2.10/24 dev d0; ip addr add 2001:db8::10/64 dev d0 nodad; ip addr add fe80::1/64 dev d0 nodad; "
        "ip addr add 198.51.100.7/24 dev d1; "
        "echo '#dump'; " + dump + " ip; echo '#ip'; ip -o addr show scope global | awk '{split($4, a, \"/\"); print a[1]}'";
    lxtest::TempDir dir("pobra-net");
    pobratest::WriteFile(dir / "probe.sh", script + "\n");
    // The script runs in a fresh, empty network namespace, so only the addresses it adds exist;
    // stderr is merged so a skip message shows why it failed.
    auto r = Shell("unshare -n sh " + (dir / "probe.sh").string() + " 2>&1");
    if (r.status != 0) GTEST_SKIP() << "no network namespace here: " << r.out;
    std::map<std::string, std::vector<std::string>> lists;
    std::vector<std::string> reference;
    bool inIp = false;
    for (const auto& line : Lines(r.out)) {
        if (line == "#ip") inIp = true;
        else if (inIp) reference.push_back(line);
        else if (line.rfind("IPAddress.", 0) == 0) lists[line.substr(10, 1)].push_back(line.substr(12));
    }
    // List 3 must equal ip's global-scope addresses, which excludes both loopback and fe80::1.
    EXPECT_EQ(lists["3"], reference);
    // Whichever of d0 / d1 got the lower index comes first; IPv4 and IPv6 of d0 stay together.
    std::vector<std::string> v4 = lists["1"];
    // Sorted because the order of d0 and d1 depends on which got the lower interface index.
    std::sort(v4.begin(), v4.end());
    EXPECT_EQ(v4, (std::vector<std::string>{"192.0.2.10", "198.51.100.7"}));
    EXPECT_EQ(lists["2"], std::vector<std::string>{"2001:db8::10"});
    EXPECT_EQ(lists["3"].size(), 3u);

    // Index 1 without a new index 0 reads the old list.
    PobraEnumIPAddress(1, 0);
    std::string second = PobraEnumIPAddress(1, 1);
    EXPECT_EQ(std::string(PobraEnumIPAddress(2, 1)), second);
}

TEST_F(RealMachine, AgentCallsThroughTheSharedLibrary) {
    auto r = Shell(pobratest::BinDir() + "/pobra-dump facts locale");
    ASSERT_EQ(r.status, 0);
    std::map<std::string, std::string> facts;
    for (const auto& line : Lines(r.out)) {
        size_t eq = line.find('=');
        // Only the first value of each key is kept, so a later line with the same key does not
        // overwrite it.
        if (eq != std::string::npos && !facts.count(line.substr(0, eq))) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(facts["Version"], "0x01080103");
    EXPECT_FALSE(facts["OSName"].empty());
    EXPECT_EQ(facts["KernelVersion"], Trimmed(Shell("uname -r").out));
    EXPECT_EQ(facts["CPUArchitectureName"], PobraGetCPUArchitectureName());
}
