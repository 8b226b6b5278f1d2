// Facts and snapshots read from fixture trees laid out like /proc, /sys, /etc and /var/lib/dpkg.
#include <gtest/gtest.h>

#include "PobraTestUtil.h"
#include "pobra.h"

using pobratest::FixtureRoot;
using pobratest::Link;
using pobratest::Shell;
namespace fs = std::filesystem;

namespace {
// Two processor blocks: the CPU name expected is the last block's model name, with each run of
// spaces folded to one, which leaves one leading space.
const char kCpuInfo[] =
    "processor\t: 0\nmodel name\t: Old  CPU\n\n"
    "processor\t: 1\nmodel name\t:   Intel(R) Core(TM)   i7-8650U CPU @ 1.90GHz\nflags\t\t: fpu\n\n";
}

// FixtureRoot points the library's reads at a temporary tree. Without DMI files the first call
// already yields PRETTY_NAME; the short name is NAME plus VERSION_ID, the edition is VARIANT, the
// release id is VERSION_ID, and the PC model stays empty.
TEST(Gathering, WithoutDmiTheOsNameComesOnTheFirstCall) {
    FixtureRoot root;
    root.Write("etc/os-release", "NAME=\"Fedora Linux\"\nVERSION_ID=39\nVARIANT=\"Workstation Edition\"\n"
                                 "PRETTY_NAME=\"Fedora Linux 39 (Workstation Edition)\"\n");
    root.Write("proc/cpuinfo", kCpuInfo);
    EXPECT_STREQ(PobraGetOSName(), "Fedora Linux 39 (Workstation Edition)");
    EXPECT_STREQ(PobraGetOSNameShort(), "Fedora Linux 39");
    EXPECT_STREQ(PobraGetOSEdition(), "Workstation Edition");
    EXPECT_STREQ(PobraGetOSReleaseID(), "39");
    EXPECT_STREQ(PobraGetCPUName(), " Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
    EXPECT_STREQ(PobraGetPCModelName(), "");
    // The kernel version is compared with uname -r of the host, so it comes from the running
    // system and not from the fixture tree.
    EXPECT_EQ(PobraGetKernelVersion(), pobratest::Trimmed(Shell("uname -r").out));

    // Kept once found: a changed file is not read again.
    root.Write("etc/os-release", "PRETTY_NAME=Other\n");
    EXPECT_STREQ(PobraGetOSName(), "Fedora Linux 39 (Workstation Edition)");
}

TEST(Gathering, FallbacksAndFailures) {
    {
        // Without PRETTY_NAME the name is NAME plus VERSION, the short name is NAME alone and the
        // release id is empty without VERSION_ID; DMI values lose their trailing newline, and a
        // serial with no file gives an empty string.
        FixtureRoot root;  // os-release only below /usr/lib, without PRETTY_NAME; DMI present
        root.Write("usr/lib/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION=\"13 (trixie)\"\n");
        root.Write("proc/cpuinfo", kCpuInfo);
        root.Write("sys/class/dmi/id/product_name", "ThinkPad X1\n");
        root.Write("sys/class/dmi/id/sys_vendor", "LENOVO\n");
        EXPECT_STREQ(PobraGetOSName(), "Debian GNU/Linux 13 (trixie)");
        EXPECT_STREQ(PobraGetOSNameShort(), "Debian GNU/Linux");
        EXPECT_STREQ(PobraGetOSReleaseID(), "");
        EXPECT_STREQ(PobraGetPCModelName(), "ThinkPad X1");
        EXPECT_STREQ(PobraGetPCVendorName(), "LENOVO");
        EXPECT_STREQ(PobraGetPCSerialNumber(), "");
    }
    {
        FixtureRoot root;  // no cpuinfo: the gathering fails, so the asking call gives "" even when filled
        root.Write("etc/os-release", "PRETTY_NAME=\"Some OS\"\n");
        EXPECT_STREQ(PobraGetOSName(), "");
        EXPECT_STREQ(PobraGetOSName(), "Some OS");  // filled by the failed gathering, kept
        // The CPU name stays empty while cpuinfo is missing; once it is written, the next call
        // gathers again and succeeds, so a failed gathering is tried anew on later calls.
        EXPECT_STREQ(PobraGetCPUName(), "");
        root.Write("proc/cpuinfo", kCpuInfo);
        EXPECT_STREQ(PobraGetCPUName(), " Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
    }
    {
        FixtureRoot root;
        // 0 marks the failed call; once cpuinfo exists the bits equal what ArchitectureBits gives
        // for the host's uname -m.
        EXPECT_EQ(PobraGetOSArchitecture(), 0);  // gathering fails: 0 on that call
        root.Write("proc/cpuinfo", kCpuInfo);
        EXPECT_EQ(PobraGetOSArchitecture(), pobra::detail::ArchitectureBits(pobratest::Trimmed(Shell("uname -m").out)));
    }
    {
        FixtureRoot root;  // os-release without any name and a broken line
        root.Write("etc/os-release", "ID=thing\nNAME=\"unterminated\n");
        root.Write("proc/cpuinfo", "processor : 0\n");
        // The unterminated quote drops the NAME line and ID alone gives no name, so both names
        // fall back to Linux; a cpuinfo without a model name gives an empty CPU name.
        EXPECT_STREQ(PobraGetOSName(), "Linux");
        EXPECT_STREQ(PobraGetOSNameShort(), "Linux");
        EXPECT_STREQ(PobraGetCPUName(), "");
    }
    {
        FixtureRoot root;  // nothing at all
        EXPECT_STREQ(PobraGetOSNameShort(), "");
        EXPECT_EQ(PobraGetMemorySize(), 0u);
        // The record is filled beforehand so the checks below can show that a failed call leaves
        // it untouched.
        PobraMemoryInformation info{1, 2, 3.0};
        EXPECT_EQ(PobraGetMemoryInformation(&info), 0);
        EXPECT_EQ(info.totalKB, 1u);
        EXPECT_EQ(info.usedRatio, 3.0);
        // Each of these creators gives null when its source tree is absent, not an empty snapshot.
        EXPECT_EQ(PobraCreateInstalledApplicationSnapshot(), nullptr);
        EXPECT_EQ(PobraCreateRunningProcessSnapshot(), nullptr);
        EXPECT_EQ(PobraCreateRunningProcessSnapshotSimplified(), nullptr);
        EXPECT_EQ(PobraIsProcessRunning("init", 0), 0);
        EXPECT_EQ(PobraCreateUSBDeviceSnapshot(), nullptr);
        EXPECT_EQ(PobraEnumVGA(0), nullptr);
        // The system locale name is empty, while the decimal separator still falls back to a dot.
        EXPECT_STREQ(PobraGetSystemLocaleName(), "");
        EXPECT_STREQ(PobraGetSystemLocaleDecimalSeparator(), ".");
    }
}

TEST(Memory, KilobytesSaturateAndTheRatioUsesFullCounts) {
    // ok is the expected return of PobraGetMemoryInformation, total and available the 32-bit KB
    // fields, and size the expected PobraGetMemorySize, which carries MemTotal in 64 bits.
    struct Case {
        const char* meminfo;
        int ok;
        uint32_t total, available;
        double ratio;
        uint64_t size;
    } cases[] = {
        {"MemTotal:       16000000 kB\nMemFree: 1 kB\nMemAvailable:    4000000 kB\n", 1, 16000000, 4000000, 0.75, 16000000},
        // 8 TiB total, 6 TiB available: above 32 bits of KB
        {"MemTotal: 8589934592 kB\nMemAvailable: 6442450944 kB\n", 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.25, 8589934592ull},
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", 1, 0, 0, 0.0, 0},
        {"MemTotal: 1000 kB\n", 0, 0, 0, 0.0, 1000},
        {"MemTotal: lots\nMemAvailable: 1 kB\n", 0, 0, 0, 0.0, 0},
    };
    // The KB fields saturate: 8589934592 KB does not fit in 32 bits, so both read 0xFFFFFFFF, yet
    // the ratio uses the full counts, 1 - 6442450944 / 8589934592 = 0.25. A total of 0 gives a
    // ratio of 0.0, and a missing MemAvailable or a non-numeric total fails the call.
    for (const auto& c : cases) {
        FixtureRoot root;
        root.Write("proc/meminfo", c.meminfo);
        PobraMemoryInformation info{};
        EXPECT_EQ(PobraGetMemoryInformation(&info), c.ok) << c.meminfo;
        if (c.ok) {
            EXPECT_EQ(info.totalKB, c.total);
            EXPECT_EQ(info.availableKB, c.available);
            EXPECT_DOUBLE_EQ(info.usedRatio, c.ratio);
        }
        // The memory size is compared only for the cases where the information call succeeds.
        if (c.ok) {
            EXPECT_EQ(PobraGetMemorySize(), c.size) << c.meminfo;
        }
    }
}

// Only records whose status ends in installed are listed, so hold with installed counts while
// config-files, half-installed and triggers-pending do not; the order is the file's, and the two
// architectures of gamma give two rows.
TEST(Applications, InstalledPackagesInFileOrderAsDpkgQuerySees) {
    FixtureRoot root;
    auto record = [](const char* pkg, const char* status, const char* arch, const char* version,
                     const char* extra = "") {
        std::string r = std::string("Package: ") + pkg + "\nStatus: " + status + "\nPriority: optional\n" +
                        "Maintainer: Test <test@example.org>\nArchitecture: " + arch + "\n" + extra;
        if (version) r += std::string("Version: ") + version + "\n";
        // Each description has continuation lines, one starting with Package:, so lines beginning
        // with a space must stay part of the previous field and not open a record.
        r += "Description: a test package\n multi-line text\n Package: not-a-package\n .\n more\n\n";
        return r;
    };
    std::string status = record("alpha", "install ok installed", "amd64", "1.0-1") +
                         record("beta", "hold ok installed", "all", "2:3.4") +
                         record("delta", "deinstall ok config-files", "amd64", "0.9") +
                         record("epsilon", "install reinstreq half-installed", "amd64", "1") +
                         record("gamma", "install ok installed", "amd64", "5", "Multi-Arch: same\n") +
                         record("gamma", "install ok installed", "i386", "5", "Multi-Arch: same\n") +
                         record("zeta", "install ok triggers-pending", "amd64", "7", "Triggers-Pending: ldconfig\n");
    root.Write("var/lib/dpkg/status", status);
    // The empty available file and the info and updates directories make the tree a complete admin
    // directory for dpkg-query.
    root.Write("var/lib/dpkg/available", "");
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");

    void* snap = PobraCreateInstalledApplicationSnapshot();
    ASSERT_NE(snap, nullptr);
    std::vector<std::string> got;
    for (unsigned i = 0; void* e = PobraEnumInstalledApplication(snap, i); ++i)
        got.push_back(std::string(PobraGetApplicationName(e)) + " " + PobraGetApplicationVersion(e));
    PobraReleaseSnapshot(snap);
    EXPECT_EQ(got, (std::vector<std::string>{"alpha 1.0-1", "beta 2:3.4", "gamma 5", "gamma 5"}));

    // dpkg-query on the same directory is the reference: the format prints the status word, a tab,
    // then name and version; lines starting with installed and a tab keep what follows that
    // 10-character prefix, and both lists are sorted since the two orders can differ.
    if (pobratest::HaveTool("dpkg-query")) {
        auto ref = Shell("dpkg-query --admindir=" + (root / "var/lib/dpkg").string() +
                       " -W -f='${db:Status-Status}\\t${Package} ${Version}\\n' 2>/dev/null");
        std::vector<std::string> expected;
        for (const auto& line : pobratest::Lines(ref.out))
            if (line.rfind("installed\t", 0) == 0) expected.push_back(line.substr(10));
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    } else {
        std::cout << "dpkg-query not present: comparison skipped\n";
    }

    // An empty status file still yields a snapshot, only an empty one, unlike a missing tree,
    // which gives null.
    root.Write("var/lib/dpkg/status", "");
    snap = PobraCreateInstalledApplicationSnapshot();
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(PobraEnumInstalledApplication(snap, 0), nullptr);
    PobraReleaseSnapshot(snap);
}

namespace {
// A sysfs-like USB tree: /sys/devices holds the real directories, /sys/bus/usb/devices links.
struct UsbTree {
    // Device directories nest under their parent as in sysfs, and each gets a link of the same
    // name under sys/bus/usb/devices; Add returns the real directory so children can be placed
    // beneath it.
    const FixtureRoot& root;
    fs::path devices() const { return root / "sys/bus/usb/devices"; }
    fs::path Add(const fs::path& dir, const std::string& name, const char* vendor, const char* product,
                 const char* bcd, const char* productName) const {
        fs::path d = dir / name;
        pobratest::WriteFile(d / "idVendor", std::string(vendor) + "\n");
        pobratest::WriteFile(d / "idProduct", std::string(product) + "\n");
        pobratest::WriteFile(d / "bcdDevice", std::string(bcd) + "\n");
        // A null product name leaves the product file out, so the name has to come from another
        // source.
        if (productName) pobratest::WriteFile(d / "product", std::string(productName) + "\n");
        Link(d, devices() / name);
        return d;
    }
};
}  // namespace

// Rows are expected depth first per controller: the PCI controller, named from pci.ids with -1 as
// bcd, then usb1 with its hub and ports, then usb2. Ports sort by number, so 1-1.2 precedes
// 1-1.10, and the interface link 1-1:1.0 gives no row.
TEST(Usb, ControllersRootHubsAndPortsDepthFirst) {
    FixtureRoot root;
    UsbTree t{root};
    fs::path xhci = root / "sys/devices/pci0000:00/0000:00:14.0";
    pobratest::WriteFile(xhci / "vendor", "0x8086\n");
    pobratest::WriteFile(xhci / "device", "0xa36d\n");
    fs::path usb1 = t.Add(xhci, "usb1", "1d6b", "0002", "0601", "xHCI Host Controller");
    t.Add(xhci, "usb2", "1d6b", "0003", "0601", "xHCI Host Controller");
    fs::path hub = t.Add(usb1, "1-1", "05e3", "0610", "9226", "USB2.1 Hub");
    t.Add(hub, "1-1.10", "046d", "c52b", "1211", "USB Receiver");
    t.Add(hub, "1-1.2", "0bda", "8153", "3000", nullptr);  // no product string
    t.Add(usb1, "1-3", "8087", "0026", "0002", "Bluetooth");
    Link(hub / "1-1:1.0", t.devices() / "1-1:1.0");  // an interface
    fs::path platform = root / "sys/devices/platform/soc/fe980000.usb";  // not on PCI
    t.Add(platform, "usb3", "1d6b", "0002", "0510", "DWC OTG Controller");
    // pci.ids names the PCI controller; usb.ids supplies the name only for the port that has no
    // product file.
    root.Write("usr/share/hwdata/pci.ids", "8086  Intel Corporation\n\ta36d  Cannon Lake PCH USB 3.1 xHCI Host Controller\n");
    root.Write("usr/share/hwdata/usb.ids", "0bda  Realtek Semiconductor Corp.\n\t8153  RTL8153 Gigabit Ethernet Adapter\n");

    void* snap = PobraCreateUSBDeviceSnapshot();
    ASSERT_NE(snap, nullptr);
    struct Row {
        std::string name;
        int vendor, product, release;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> got;
    for (unsigned i = 0; void* e = PobraEnumUSBDevice(snap, i); ++i)
        got.push_back({PobraGetUSBDeviceName(e), PobraGetUSBDeviceVendorID(e), PobraGetUSBDeviceProductID(e),
                       PobraGetUSBDeviceBcdDevice(e)});
    PobraReleaseSnapshot(snap);
    // The platform controller has no vendor or device file, so its row is empty with -1 ids,
    // followed by its root hub usb3.
    std::vector<Row> expected = {
        {"Cannon Lake PCH USB 3.1 xHCI Host Controller", 0x8086, 0xa36d, -1},
        {"xHCI Host Controller", 0x1d6b, 2, 0x601},
        {"USB2.1 Hub", 0x05e3, 0x0610, 0x9226},
        {"RTL8153 Gigabit Ethernet Adapter", 0x0bda, 0x8153, 0x3000},
        {"USB Receiver", 0x046d, 0xc52b, 0x1211},
        {"Bluetooth", 0x8087, 0x26, 2},
        {"xHCI Host Controller", 0x1d6b, 3, 0x601},
        {"", -1, -1, -1},
        {"DWC OTG Controller", 0x1d6b, 2, 0x510},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == expected[i]) << i << ": " << got[i].name << " " << got[i].vendor << " " << got[i].product
                                           << " " << got[i].release;
}

// Null both when the bus directory is missing and when it exists but holds no root hub.
TEST(Usb, NoRootHubGivesNull) {
    FixtureRoot root;
    EXPECT_EQ(PobraCreateUSBDeviceSnapshot(), nullptr);
    fs::create_directories(root / "sys/bus/usb/devices");
    EXPECT_EQ(PobraCreateUSBDeviceSnapshot(), nullptr);
}

namespace {
// Builds one DRM card under a PCI device: ids, an optional VRAM byte count, a driver directory
// whose module link leads to sys/module, the cardN directory linked back to the device, a status
// file per connector and a render node, each mirrored under sys/class/drm.
void AddCard(const FixtureRoot& root, int n, const std::string& pci, const char* vendor, const char* device,
             const char* driver, const std::vector<std::pair<std::string, std::string>>& connectors,
             const char* vram = nullptr) {
    fs::path dev = root / ("sys/devices/pci0000:00/" + pci);
    pobratest::WriteFile(dev / "vendor", std::string(vendor) + "\n");
    pobratest::WriteFile(dev / "device", std::string(device) + "\n");
    if (vram) pobratest::WriteFile(dev / "mem_info_vram_total", std::string(vram) + "\n");
    fs::path drv = root / ("sys/bus/pci/drivers/" + std::string(driver));
    fs::create_directories(drv);
    Link(drv, dev / "driver");
    fs::path mod = root / ("sys/module/" + std::string(driver));
    fs::create_directories(mod);
    Link(mod, drv / "module");
    std::string card = "card" + std::to_string(n);
    fs::path cardDir = dev / "drm" / card;
    fs::create_directories(cardDir);
    Link(dev, cardDir / "device");
    Link(cardDir, root / ("sys/class/drm/" + card));
    for (const auto& [name, status] : connectors) {
        fs::path c = cardDir / (card + "-" + name);
        pobratest::WriteFile(c / "status", status + "\n");
        Link(c, root / ("sys/class/drm/" + card + "-" + name));
    }
    // Render nodes are numbered 128 + n, so card0 pairs with renderD128 and card1 with renderD129.
    fs::path render = dev / "drm/renderD" / std::to_string(128 + n);
    fs::create_directories(render);
    Link(render, root / ("sys/class/drm/renderD" + std::to_string(128 + n)));
}
}  // namespace

// Cards come in card order; names and vendors from pci.ids, the driver from the driver link, the
// version from sys/module/<driver>/version or empty, and VRAM in KB, 8589934592 / 1024 = 8388608.
// The first card has no VRAM file and gives 0.
TEST(Vga, CardsConnectorsAndScreens) {
    FixtureRoot root;
    AddCard(root, 0, "0000:00:02.0", "0x8086", "0x9a49", "i915", {{"eDP-1", "connected"}, {"DP-1", "disconnected"}});
    AddCard(root, 1, "0000:01:00.0", "0x1002", "0x73bf", "amdgpu",
            {{"HDMI-A-1", "connected"}, {"DP-2", "connected"}, {"DP-3", "unknown"}}, "8589934592");
    root.Write("sys/module/amdgpu/version", "6.1.5\n");
    root.Write("usr/share/misc/pci.ids",
               "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t73bf  Navi 21\n8086  Intel Corporation\n\t9a49  Iris Xe\n");

    PobraVGAEntry* first = PobraEnumVGA(0);
    PobraVGAEntry* second = PobraEnumVGA(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PobraEnumVGA(2), nullptr);
    EXPECT_STREQ(PobraGetVGAName(first), "Iris Xe");
    EXPECT_STREQ(PobraGetVGAVendor(first), "Intel Corporation");
    EXPECT_STREQ(PobraGetVGADriverName(first), "i915");
    EXPECT_STREQ(PobraGetVGADriverVersion(first), "");
    EXPECT_EQ(PobraGetVGAVRAMSize(first), 0u);
    EXPECT_STREQ(PobraGetVGADeviceLocationID(first), "0000:00:02.0");
    EXPECT_STREQ(PobraGetVGAName(second), "Navi 21");
    EXPECT_STREQ(PobraGetVGADriverName(second), "amdgpu");
    EXPECT_STREQ(PobraGetVGADriverVersion(second), "6.1.5");
    EXPECT_EQ(PobraGetVGAVRAMSize(second), 8388608u);
    EXPECT_STREQ(PobraGetVGADeviceLocationID(second), "0000:01:00.0");

    // A screen matches by connector name with or without the sys/class/drm path, and only a
    // connected connector maps to its card; disconnected, unknown, unmatched and null names all
    // give null.
    EXPECT_EQ(PobraGetVGAOfScreen("/sys/class/drm/card1-HDMI-A-1"), second);
    EXPECT_EQ(PobraGetVGAOfScreen("card1-DP-2"), second);
    EXPECT_EQ(PobraGetVGAOfScreen("card0-eDP-1"), first);
    EXPECT_EQ(PobraGetVGAOfScreen("card0-DP-1"), nullptr);  // disconnected
    EXPECT_EQ(PobraGetVGAOfScreen("card1-DP-3"), nullptr);
    EXPECT_EQ(PobraGetVGAOfScreen("nothing"), nullptr);
    EXPECT_EQ(PobraGetVGAOfScreen(nullptr), nullptr);

    // Polling does not grow the records kept, and records handed out stay readable after a change.
    size_t pool = pobra::detail::VgaPoolSizeForTest();
    for (int i = 0; i < 20; ++i) PobraGetVGAOfScreen("card1-HDMI-A-1");
    EXPECT_EQ(pobra::detail::VgaPoolSizeForTest(), pool);
    // After the status turns to disconnected the lookup follows it, while the earlier pointer
    // still reads its driver and index 0 returns the same record.
    root.Write("sys/devices/pci0000:00/0000:01:00.0/drm/card1/card1-HDMI-A-1/status", "disconnected\n");
    EXPECT_EQ(PobraGetVGAOfScreen("card1-HDMI-A-1"), nullptr);
    EXPECT_STREQ(PobraGetVGADriverName(second), "amdgpu");
    EXPECT_EQ(PobraEnumVGA(0), first);  // not rebuilt while the list is filled
}

// pid 1 has an exe link, pid 2 is a kernel thread, pid 10 has a cut comm, pid 11 has no files, pid
// 12 has an oversized command line, and self is not numeric and must be skipped.
TEST(Processes, FixtureProcTree) {
    FixtureRoot root;
    root.Write("proc/1/comm", "systemd\n");
    // cmdline holds NUL-separated arguments with a trailing NUL; the explicit length of 18 keeps
    // the embedded NULs, and the command joins the arguments with spaces.
    root.Write("proc/1/cmdline", std::string("/sbin/init\0splash\0", 18));
    Link(root / "usr/lib/systemd/systemd", root / "proc/1/exe");
    root.Write("usr/lib/systemd/systemd", "");
    root.Write("proc/2/comm", "kthreadd\n");  // kernel thread: no command line, no exe
    root.Write("proc/2/cmdline", "");
    root.Write("proc/10/comm", "pobra-test-long\n");  // exe unreadable: argv[0] decides
    root.Write("proc/10/cmdline", std::string("/opt/x/pobra-test-long-sleeper\0" "100\0", 35));
    fs::create_directories(root / "proc/11");  // exited between listing and reading
    // A command line of 2 MiB is cut at 1 MiB, not dropped.
    root.Write("proc/12/comm", "huge\n");
    root.Write("proc/12/cmdline", std::string("/bin/huge\0", 10) + std::string(2u << 20, 'a') + std::string(1, '\0'));
    // The kept command is 1 MiB of cmdline bytes: the 10 bytes of /bin/huge and its NUL, then (1
    // MiB - 10) letters, with the NUL shown as a space.
    const std::string hugeCommand = "/bin/huge " + std::string((1u << 20) - 10, 'a');
    root.Write("proc/self/comm", "not a pid\n");
    root.Write("proc/cpuinfo", "");

    void* snap = PobraCreateRunningProcessSnapshot();
    ASSERT_NE(snap, nullptr);
    std::vector<std::tuple<int, std::string, std::string>> got;
    for (unsigned i = 0; void* e = PobraEnumRunningProcess(snap, i); ++i)
        got.emplace_back(PobraGetProcessPID(e), PobraGetProcessName(e), PobraGetProcessCommand(e));
    PobraReleaseSnapshot(snap);
    using T = std::tuple<int, std::string, std::string>;
    // pid 11 has no row because its files are gone, self is left out, and pid 10 takes its name
    // from argv[0] because its exe cannot be read.
    EXPECT_EQ(got, (std::vector<T>{T{1, "systemd", "/sbin/init splash"}, T{2, "kthreadd", ""},
                                   T{10, "pobra-test-long-sleeper", "/opt/x/pobra-test-long-sleeper 100"},
                                   T{12, "huge", hugeCommand}}));
    // Mode 0 matches the full process name exactly, letter case included; mode 1 matches the
    // simplified name, which is empty for kthreadd.
    EXPECT_EQ(PobraIsProcessRunning("pobra-test-long-sleeper", 0), 1);
    EXPECT_EQ(PobraIsProcessRunning("SYSTEMD", 0), 0);
    EXPECT_EQ(PobraIsProcessRunning("", 0), 0);
    EXPECT_EQ(PobraIsProcessRunning(nullptr, 0), 0);
    EXPECT_EQ(PobraIsProcessRunning("systemd", 1), 1);
    EXPECT_EQ(PobraIsProcessRunning("kthreadd", 1), 0);  // no executable: an empty simplified name

    snap = PobraCreateRunningProcessSnapshotSimplified();
    ASSERT_NE(snap, nullptr);
    std::vector<T> simplified;
    for (unsigned i = 0; void* e = PobraEnumRunningProcess(snap, i); ++i)
        simplified.emplace_back(PobraGetProcessPID(e), PobraGetProcessName(e), PobraGetProcessCommand(e));
    PobraReleaseSnapshot(snap);
    // The simplified snapshot keeps each pid directory, 11 included, with commands empty; only pid
    // 1, which has an executable, gets a name.
    EXPECT_EQ(simplified, (std::vector<T>{T{1, "systemd", ""}, T{2, "", ""}, T{10, "", ""}, T{11, "", ""}, T{12, "", ""}}));
}
