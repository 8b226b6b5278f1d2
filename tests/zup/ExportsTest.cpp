// The library's exported names, read from the built file by the binutils symbol lister.
#include "zup.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

// Defined in HeaderCheck.c, which is built as C, so it is declared here with C linkage for this
// C++ test to call.
extern "C" size_t zup_header_check_c(void);

namespace {

const std::set<std::string> kExports = {
    "zup_free",
    "zup_get_version",
    "zup_fs_list_paths",
    "zup_fs_get_executable_dir",
    "zup_fs_get_app_bundle_dir",
    "zup_fs_get_desktop_dir",
    "zup_mutex_create",
    "zup_mutex_release",
    "zup_mutex_lock",
    "zup_mutex_try_lock",
    "zup_mutex_try_lock_for",
    "zup_mutex_unlock",
    "zup_thread_create",
    "zup_thread_detach",
    "zup_thread_join",
    "zup_thread_join_with_timeout",
    "zup_thread_get_id",
    "zup_thread_get_current_thread_id",
    "zup_sleep",
    "zup_get_msec",
    "zup_get_usage_time",
    "zup_time_get_local_time",
    "zup_time_get_local_time_iso_string",
    "zup_time_set_local_time_iso_string_stub",
    "zup_time_get_td_min",
    "zup_time_get_tz_iso_string",
    "zup_time_get_tz_iso_ext_string",
};

}  // namespace

TEST(ZupExports, LibraryExportsExactlyTheToolKitFunctions) {
    // The file this program actually loaded the library from.
    Dl_info info{};
    // dladdr maps the address of one exported function to the shared object holding it, so the
    // symbol lister reads the file this process really loaded rather than one found by name.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zup_free), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    const std::string file = info.dli_fname;
    ASSERT_NE(file.find("libzup.so"), std::string::npos) << file;
    // The path goes into single quotes for the shell below, so a quote inside it would break the
    // command; such a path is refused.
    ASSERT_EQ(file.find('\''), std::string::npos);
    const std::string command = "nm -D --defined-only '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> defined;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // With --defined-only each nm line is address, kind and name; a line with fewer than three
        // fields is skipped.
        if (fields >> address >> kind >> name) defined.insert(name);
    }
    // A nonzero status means nm failed or could not run, in which case the collected set would
    // mean nothing.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(defined, kExports);
    EXPECT_EQ(kExports.size(), 27u);
}

TEST(ZupExports, HeaderServesCAndVersionIsZeroFive) {
    EXPECT_EQ(zup_header_check_c(), kExports.size());
    EXPECT_EQ(zup_get_version(), 0x00050000u);
    zup_free(nullptr);
}
