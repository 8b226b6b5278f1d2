// The flat interface: exports, failure values, snapshot lifecycle and shared storage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "PobraTestUtil.h"
#include "pobra.h"

using pobratest::Shell;

// Checks the version constant, the OS kind code and, at compile time, that the memory record stays
// 16 bytes, then counts the library's exported function symbols.
TEST(Contract, VersionKindAndExportCount) {
    EXPECT_EQ(PobraVersion(), 0x01080103u);
    EXPECT_EQ(PobraGetOSKind(), 1);
    static_assert(sizeof(PobraMemoryInformation) == 16);

    std::string lib = pobratest::LibDir() + "/libpobra.so";
    // nm -D --defined-only lists the defined dynamic symbols; awk keeps those typed T, t, W or i
    // (text, weak and indirect function) and prints the name, so exported data is not counted.
    auto all = Shell("nm -D --defined-only " + lib + " | awk '$2 ~ /^[TtWi]$/ {print $3}'");
    ASSERT_EQ(all.status, 0);
    auto names = pobratest::Lines(all.out);
    size_t pobra = 0;
    for (const auto& n : names) {
        // rfind with position 0 is a prefix test, so any export not starting with Pobra is
        // reported and left out of the count.
        EXPECT_EQ(n.rfind("Pobra", 0), 0u) << "unexpected export " << n;
        if (n.rfind("Pobra", 0) == 0) ++pobra;
    }
    // The count must match exactly, so adding or removing an export needs this number changed as
    // well.
    EXPECT_EQ(pobra, 76u);
}

TEST(Contract, NullEntriesGiveFailureValues) {
    using TextGetter = const char* (*)(const void*);
    // Each text getter, given a null entry, must give a non-null empty string rather than null.
    TextGetter texts[] = {
        PobraGetApplicationName,       PobraGetApplicationVersion,   PobraGetApplicationWindowTitle,
        PobraGetApplicationWindowProcessName, PobraGetApplicationWindowLocalizedName,
        PobraGetApplicationWindowClassName, PobraGetPrinterName,     PobraGetPrinterDriverName,
        PobraGetPrinterDriverVersion,  PobraGetProcessName,          PobraGetProcessCommand,
        PobraGetUSBDeviceName,         PobraGetVGAName,              PobraGetVGAVendor,
        PobraGetVGADriverName,         PobraGetVGADriverVersion,     PobraGetVGADeviceLocationID,
        PobraGetKEXTName,              PobraGetKEXTVersion,
    };
    for (TextGetter g : texts) {
        const char* v = g(nullptr);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v, "");
    }
    using IntGetter = int (*)(const void*);
    // Integer getters differ in their failure value: identifiers give -1 and the flag-like getters
    // give 0, so each getter is paired with its own expected value.
    struct {
        IntGetter g;
        int expected;
    } ints[] = {{PobraGetProcessPID, -1},        {PobraGetUSBDeviceVendorID, -1}, {PobraGetUSBDeviceProductID, -1},
                {PobraGetUSBDeviceBcdDevice, -1}, {PobraGetPrinterDefault, 0},     {PobraIsActiveApplicationWindow, 0}};
    for (const auto& c : ints) EXPECT_EQ(c.g(nullptr), c.expected);
    EXPECT_EQ(PobraGetVGAVRAMSize(nullptr), 0u);
    EXPECT_EQ(PobraGetMemoryInformation(nullptr), 0);
    EXPECT_STREQ(PobraGetOSSPVersion(), "");
}

TEST(Contract, EnumeratorsCheckKindAndBounds) {
    // Releasing a null snapshot must return without effect, and the loaded-KEXT snapshot is
    // expected to be null on this platform.
    PobraReleaseSnapshot(nullptr);
    EXPECT_EQ(PobraCreateLoadedKEXTSnapshot(), nullptr);

    void* printers = PobraCreatePrinterSnapshot();  // no scheduler here: empty, never null
    ASSERT_NE(printers, nullptr);
    void* processes = PobraCreateRunningProcessSnapshot();
    ASSERT_NE(processes, nullptr);

    using Enum = void* (*)(void*, unsigned);
    Enum all[] = {PobraEnumInstalledApplication, PobraEnumApplicationWindow, PobraEnumPrinter,
                  PobraEnumRunningProcess,       PobraEnumUSBDevice,         PobraEnumLoadedKEXT};
    for (Enum e : all) EXPECT_EQ(e(nullptr, 0), nullptr);
    // Each enumerator other than the process one is handed the process snapshot and must give
    // null, so a snapshot of the wrong kind is refused.
    for (Enum e : all) {
        if (e != PobraEnumRunningProcess) {
            EXPECT_EQ(e(processes, 0), nullptr);
        }
    }
    EXPECT_NE(PobraEnumRunningProcess(processes, 0), nullptr);

    // Walks indices up to the first null to find the count, then checks that this index and the
    // largest unsigned value both give null instead of reading past the end.
    unsigned count = 0;
    while (PobraEnumRunningProcess(processes, count)) ++count;
    EXPECT_GT(count, 0u);
    EXPECT_EQ(PobraEnumRunningProcess(processes, count), nullptr);
    EXPECT_EQ(PobraEnumRunningProcess(processes, 0xFFFFFFFFu), nullptr);

    // The printer snapshot may be empty; the loop then stops at 0 and the check below still shows
    // that index 0 is out of range.
    unsigned printerCount = 0;
    while (PobraEnumPrinter(printers, printerCount)) ++printerCount;
    EXPECT_EQ(PobraEnumPrinter(printers, printerCount), nullptr);

    PobraReleaseSnapshot(processes);
    PobraReleaseSnapshot(printers);
}

TEST(Contract, LocaleFunctionsShareTheirStorage) {
    lxtest::TempDir dir("pobra-loc");
    pobratest::WriteFile(dir / "etc/default/locale", "LANG=fr_FR.UTF-8\n");
    pobra::detail::SetRootForTest(dir.str());
    lxtest::ScopedEnv lang("LANG", "en_US.UTF-8");
    lxtest::ScopedEnv all("LC_ALL", "");
    lxtest::ScopedEnv msg("LC_MESSAGES", "");
    lxtest::ScopedEnv language("LANGUAGE", "");

    // The user getter reads LANG and the system getter reads the fixture's etc/default/locale, but
    // both return the same buffer: p shows en_US first, then fr_FR once the system getter has
    // filled it.
    const char* p = PobraGetLocaleName();
    EXPECT_STREQ(p, "en_US");
    const char* s = PobraGetSystemLocaleName();
    EXPECT_EQ(p, s);
    EXPECT_STREQ(p, "fr_FR");

    // The language getters share one buffer as well, so l reads en and then fr after the system
    // call.
    const char* l = PobraGetLocaleLanguage();
    EXPECT_STREQ(l, "en");
    EXPECT_EQ(PobraGetSystemLocaleLanguage(), l);
    EXPECT_STREQ(l, "fr");

    // The separators share too (C gives "." and "" for the system locale's numeric part here).
    const char* d = PobraGetLocaleDecimalSeparator();
    EXPECT_EQ(PobraGetSystemLocaleDecimalSeparator(), d);
    const char* t = PobraGetLocaleThousandSeparator();
    EXPECT_EQ(PobraGetSystemLocaleThousandSeparator(), t);
    // Clears the test root so later tests in the process read the real filesystem again.
    pobra::detail::SetRootForTest("");
}

// LANGUAGE lists fr_FR then en, each cut to its language. Index 0 rebuilds the list from the
// environment; other indices read the list as last built, and an index past its end gives an empty
// string.
TEST(Contract, ListsRebuiltOnlyAtIndexZero) {
    lxtest::ScopedEnv all("LC_ALL", "");
    lxtest::ScopedEnv msg("LC_MESSAGES", "");
    {
        lxtest::ScopedEnv lang("LANG", "de_DE.UTF-8");
        lxtest::ScopedEnv language("LANGUAGE", "fr_FR:en");
        EXPECT_STREQ(PobraEnumLocaleLanguage(0), "fr");
        EXPECT_STREQ(PobraEnumLocaleLanguage(1), "en");
        EXPECT_STREQ(PobraEnumLocaleLanguage(2), "");
        EXPECT_STREQ(PobraEnumLocaleLanguage(5), "");
    }
    lxtest::ScopedEnv lang("LANG", "C.UTF-8");
    // The inner scope has restored LANGUAGE and LANG is now C.UTF-8, so the list rebuilt at index
    // 0 is empty, while index 1 before it still reads the old list.
    EXPECT_STREQ(PobraEnumLocaleLanguage(1), "en");  // old list until the next index 0
    EXPECT_STREQ(PobraEnumLocaleLanguage(0), "");
    // The C locale maps to an empty name and an empty language.
    EXPECT_STREQ(PobraGetLocaleName(), "");
    EXPECT_STREQ(PobraGetLocaleLanguage(), "");
}
