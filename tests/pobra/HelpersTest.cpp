// The pure helpers: text parsers, tables and orderings.
#include <gtest/gtest.h>

#include "Detail.h"
#include "PobraTestUtil.h"

using namespace pobra::detail;

// Only runs of the space character fold to one; tabs stay as they are, and leading or trailing
// runs become a single space rather than being trimmed.
TEST(CollapseSpaces, JoinsRunsOfBlanksOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Intel(R)   Core(TM)  ", " Intel(R) Core(TM) "},
        {"a b c", "a b c"},
        {"a\t\tb", "a\t\tb"},
        {"", ""},
        {"   ", " "},
    };
    for (const auto& c : cases) EXPECT_EQ(CollapseSpaces(c.in), c.out) << "[" << c.in << "]";
}

// Values fold into -720..720 by whole days: 765 - 1440 = -675, -780 + 1440 = 660, and 2161 - 2 ×
// 1440 = -719; both ends, -720 and 720, stay as given.
TEST(WrapOffset, FoldsIntoOneDayAroundUtc) {
    // minutes east of UTC (the negated bias) → folded value
    struct Case {
        long long in;
        int out;
    } cases[] = {{540, 540}, {765, -675}, {-780, 660}, {-720, -720}, {720, 720}, {2161, -719}, {0, 0}, {-2161, 719}};
    for (const auto& c : cases) EXPECT_EQ(WrapOffset(c.in), c.out) << c.in;
}

// Bits and word come from separate tables: several 64-bit machines give an empty word, and names
// outside the tables, i786 included, give 0 and an empty word.
TEST(Architecture, MachineNamesToBitsAndWords) {
    struct Case {
        const char* machine;
        int bits;
        const char* word;
    } cases[] = {
        {"x86_64", 64, "x64"}, {"i686", 32, "x86"},  {"i386", 32, "x86"},   {"s390x", 64, ""},
        {"aarch64", 64, ""},   {"armv7l", 32, "arm"}, {"ppc64le", 64, "ppc"}, {"mips", 32, "mips"},
        {"ia64", 64, "ia64"},  {"alpha", 64, "alpha64"}, {"riscv64", 64, ""}, {"unknown", 0, ""},
        {"i786", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArchitectureBits(c.machine), c.bits) << c.machine;
        EXPECT_EQ(ArchitectureName(c.machine), c.word) << c.machine;
    }
}

// LocaleNameOf drops the codeset after the dot but keeps an @ modifier, turns a hyphen into an
// underscore, and maps C, POSIX and their codeset forms to empty; CutLanguage stops at the first
// underscore, hyphen, dot or @.
TEST(LocaleNames, CodesetDroppedModifierKept) {
    struct Case {
        const char* raw;
        const char* name;
        const char* language;
    } cases[] = {
        {"en_US.UTF-8", "en_US", "en"},
        {"de_DE.ISO-8859-15@euro", "de_DE@euro", "de"},
        {"de_DE@euro", "de_DE@euro", "de"},
        {"en-GB", "en_GB", "en"},
        {"sr_RS@latin", "sr_RS@latin", "sr"},
        {"fr", "fr", "fr"},
        {"C", "", ""},
        {"POSIX", "", ""},
        {"C.UTF-8", "", ""},
        {"C.utf8", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocaleNameOf(c.raw), c.name) << c.raw;
        EXPECT_EQ(CutLanguage(LocaleNameOf(c.raw)), c.language) << c.raw;
    }
    EXPECT_EQ(CutLanguage("zh-Hant_TW"), "zh");
    EXPECT_EQ(CutLanguage("nb.UTF-8"), "nb");
    EXPECT_EQ(CutLanguage("x@y"), "x");
}

// The first non-empty of LC_ALL, LC_MESSAGES and LANG is taken; a non-empty LANGUAGE then replaces
// it with its colon list cut to languages, empty items dropped, unless the locale is C or unset,
// which gives an empty list.
TEST(LocaleNames, PreferredLanguagesFollowTheEnvironmentOrder) {
    using V = std::vector<std::string>;
    // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
    EXPECT_EQ(PreferredLanguages(nullptr, nullptr, "de_DE.UTF-8", nullptr), V{"de_DE.UTF-8"});
    EXPECT_EQ(PreferredLanguages("fr_FR.UTF-8", "it_IT", "de_DE", nullptr), V{"fr_FR.UTF-8"});
    EXPECT_EQ(PreferredLanguages("", "it_IT", "de_DE", nullptr), V{"it_IT"});
    EXPECT_EQ(PreferredLanguages(nullptr, nullptr, "pt_BR.UTF-8", "pt_BR:pt::en"), (V{"pt_BR", "pt", "en"}));
    // Under the C locale LANGUAGE is not consulted, as gettext does.
    EXPECT_EQ(PreferredLanguages(nullptr, nullptr, "C.UTF-8", "fr_FR:en"), V{});
    EXPECT_EQ(PreferredLanguages(nullptr, nullptr, nullptr, "fr_FR:en"), V{});
    EXPECT_EQ(PreferredLanguages(nullptr, nullptr, "en_US", ""), V{"en_US"});
}

// Quotes are removed and adjacent pieces join, backslash escapes work inside double quotes, #
// starts a comment after unquoted text, and export and a trailing carriage return are dropped.
// Lines with an unclosed quote, an empty key or no = are skipped, which leaves six keys.
TEST(KeyValue, ShellQuotingEscapesAndComments) {
    auto v = ParseKeyValue(
        "# comment\n"
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID='12'\n"
        "  ID=debian   # trailing comment\n"
        "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$x\"\n"
        "BROKEN=\"never closed\n"
        "=novalue\n"
        "not a pair\n"
        "MIXED=a'b c'\"d\"\n"
        "export LANG=de_DE.UTF-8\r\n");
    EXPECT_EQ(v["NAME"], "Debian GNU/Linux");
    EXPECT_EQ(v["VERSION_ID"], "12");
    EXPECT_EQ(v["ID"], "debian");
    EXPECT_EQ(v["PRETTY_NAME"], "Say \"hi\" \\ $x");
    EXPECT_EQ(v.count("BROKEN"), 0u);
    EXPECT_EQ(v["MIXED"], "ab cd");
    EXPECT_EQ(v["LANG"], "de_DE.UTF-8");
    EXPECT_EQ(v.size(), 6u);
}

// Hex is read with or without 0x and a trailing newline, so 0110 is 272; empty text, non-hex
// letters, a bare 0x and 123456789 give -1.
TEST(Hex, SysfsStyleNumbers) {
    struct Case {
        const char* in;
        long out;
    } cases[] = {{"0110", 272}, {"0x8086", 0x8086}, {"1d6b\n", 0x1d6b}, {"", -1}, {"zz", -1}, {"0x", -1}, {"123456789", -1}};
    for (const auto& c : cases) EXPECT_EQ(ParseHex(c.in), c.out) << c.in;
}

// Missing files in the list are passed over. Device lines are the single-tab ones under their
// vendor, so 0x0e3a, found only as a subsystem line under 1002, is unknown under 8086, and an
// unlisted vendor gives an empty vendor name.
TEST(IdsDatabase, VendorAndDeviceNames) {
    lxtest::TempDir dir("pobra-ids");
    pobratest::WriteFile(dir / "pci.ids",
                         "# comment\n"
                         "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                         "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                         "\t\t1002 0e3a  Radeon RX 6900 XT\n"
                         "8086  Intel Corporation\n"
                         "\t1234  Something else\n"
                         "\t9a49  TigerLake-LP GT2 [Iris Xe Graphics]\n"
                         "C 03  Display controller\n"
                         "\t00  VGA compatible controller\n");
    std::vector<std::string> files = {(dir / "missing.ids").string(), (dir / "pci.ids").string()};
    auto amd = LookupIds(files, 0x1002, 0x73bf);
    EXPECT_EQ(amd.vendor, "Advanced Micro Devices, Inc. [AMD/ATI]");
    EXPECT_EQ(amd.device, "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
    auto intel = LookupIds(files, 0x8086, 0x9a49);
    EXPECT_EQ(intel.device, "TigerLake-LP GT2 [Iris Xe Graphics]");
    auto unknownDevice = LookupIds(files, 0x8086, 0x0e3a);
    EXPECT_EQ(unknownDevice.vendor, "Intel Corporation");
    EXPECT_EQ(unknownDevice.device, "");
    EXPECT_EQ(LookupIds(files, 0x10de, 0x0001).vendor, "");
}

// Sorts by interface index but keeps input order within one index, so each interface's IPv4
// address stays ahead of its IPv6 one.
TEST(Addresses, StableOrderByInterface) {
    // glibc lists every IPv4 address before every IPv6 address.
    std::vector<InterfaceAddress> a = {{3, "192.0.2.10"}, {4, "198.51.100.7"}, {3, "2001:db8::10"}, {4, "2001:db8:1::1"}};
    OrderByInterface(a);
    std::vector<std::string> texts;
    for (auto& x : a) texts.push_back(x.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"192.0.2.10", "2001:db8::10", "198.51.100.7", "2001:db8:1::1"}));
}

// comm holds at most 15 characters; a 15-character comm that prefixes the executable name counts
// as cut and the executable name is used, while a shorter comm, a different executable or an empty
// one leaves comm as it is.
TEST(ProcessNames, LongNamesRecoveredFromTheExecutable) {
    struct Case {
        const char* comm;
        const char* exe;
        const char* name;
    } cases[] = {
        {"pobra-test-long", "pobra-test-long-sleeper", "pobra-test-long-sleeper"},  // cut by the kernel
        {"pobra-test-long", "other-program", "pobra-test-long"},
        {"python3", "python3.11", "python3"},  // not cut: the started name stays
        {"pobra-test-long", "", "pobra-test-long"},
    };
    for (const auto& c : cases) EXPECT_EQ(FullRuleName(c.comm, c.exe), c.name) << c.comm;
}

// Instance entries are dropped, as is the queue whose printer-type has the 0x1000000 bit; the rest
// keep their order, take driverName from printer-make-and-model, and are marked default only on an
// exact name match, so office is not. No default marks none.
TEST(Printers, InstancesAndDiscoveredQueuesLeftOutDefaultByExactName) {
    std::vector<PrinterDest> dests = {
        {"Office", false, {{"printer-make-and-model", "Generic PostScript"}, {"printer-type", "0x800c"}}},
        {"Office", true, {{"printer-make-and-model", "Generic PostScript"}}},  // lpoptions instance
        {"Bonjour_Printer", false, {{"printer-type", std::to_string(0x1000000 | 4)}}},
        {"raw", false, {}},
        {"office", false, {}},
    };
    auto entries = BuildPrinterEntries(dests, std::string("Office"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Office");
    EXPECT_EQ(entries[0].driverName, "Generic PostScript");
    EXPECT_TRUE(entries[0].isDefault);
    EXPECT_EQ(entries[0].driverVersion, "");
    EXPECT_EQ(entries[1].name, "raw");
    EXPECT_EQ(entries[1].driverName, "");
    EXPECT_FALSE(entries[1].isDefault);
    EXPECT_EQ(entries[2].name, "office");
    EXPECT_FALSE(entries[2].isDefault);  // differs only in letter case

    auto none = BuildPrinterEntries(dests, std::nullopt);
    for (const auto& e : none) EXPECT_FALSE(e.isDefault);
}
