// Folder listing, the executable's folder and the desktop folder on real files.
#include "zup.h"

#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lxtest::ScopedEnv;
using lxtest::TempDir;

namespace {

// Outcome of one listing call: the count or -1, and copies of the returned paths.
struct Listing {
    int result = 0;
    std::vector<std::string> paths;
};

// Each returned path is copied, then freed with zup_free; the array itself is freed only for a
// positive result, since on 0 or -1 the library leaves out unset, as the tests below check.
Listing List(const std::string& folder, int recursive) {
    char** out = nullptr;
    Listing listing;
    listing.result = zup_fs_list_paths(folder.c_str(), recursive, &out);
    for (int i = 0; i < listing.result; ++i) {
        listing.paths.emplace_back(out[i]);
        zup_free(out[i]);
    }
    if (listing.result > 0) zup_free(out);
    return listing;
}

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    // ASSERT in a void helper only returns from the helper; the calling test still goes on.
    ASSERT_TRUE(out.good());
}

// Position of a path in a listing, or -1.
long IndexOf(const std::vector<std::string>& paths, const std::string& p) {
    auto it = std::find(paths.begin(), paths.end(), p);
    return it == paths.end() ? -1 : it - paths.begin();
}

// Removes a variable for the life of the object.
class ScopedUnset {
public:
    // The old value is kept before removal so the destructor puts back exactly what was there; a
    // variable that was absent stays absent.
    explicit ScopedUnset(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        unsetenv(name);
    }
    ~ScopedUnset() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

}  // namespace

// a, b, c/d, c/e/f: every folder's contents follow the folder at once.
class ListPaths : public ::testing::TestWithParam<std::pair<int, size_t>> {};

// The tree holds three top-level entries a, b, c and six paths in all, counting c/d, c/e and
// c/e/f.
TEST_P(ListPaths, DescendsOnlyForRecursiveOneAndDepthFirst) {
    TempDir dir("zup-list");
    const std::string root = dir.str();
    Touch(dir / "a");
    Touch(dir / "b");
    fs::create_directories(dir / "c" / "e");
    Touch(dir / "c" / "d");
    Touch(dir / "c" / "e" / "f");

    // recursive is the flag handed to the library; expected is the path count it must yield.
    const auto [recursive, expected] = GetParam();
    const Listing l = List(root, recursive);
    ASSERT_EQ(l.result, static_cast<int>(expected));
    ASSERT_EQ(l.paths.size(), expected);
    for (const char* name : {"a", "b", "c"}) EXPECT_GE(IndexOf(l.paths, root + "/" + name), 0) << name;
    // A top-level listing has no subtree whose order could be checked.
    if (expected == 3) return;

    const long c = IndexOf(l.paths, root + "/c");
    const long d = IndexOf(l.paths, root + "/c/d");
    const long e = IndexOf(l.paths, root + "/c/e");
    const long f = IndexOf(l.paths, root + "/c/e/f");
    ASSERT_TRUE(d >= 0 && e >= 0 && f >= 0);
    // c's subtree is the three entries right after c; f right after e.
    EXPECT_EQ(std::min(d, e), c + 1);
    // Example: c at 2 gives d, e, f at 3, 4, 5 or e, f, d at 3, 4, 5; both pass, so only grouping
    // is required, not order among siblings.
    EXPECT_EQ(std::max({d, e, f}), c + 3);
    EXPECT_EQ(f, e + 1);
}

// Only 1 descends; 0, 2 and -1 show that every other value shown lists just the top level.
INSTANTIATE_TEST_SUITE_P(Flags, ListPaths,
                         ::testing::Values(std::make_pair(1, size_t{6}), std::make_pair(0, size_t{3}),
                                           std::make_pair(2, size_t{3}), std::make_pair(-1, size_t{3})),
                         [](const auto& info) {
                             const int r = info.param.first;
                             // Test names allow only letters, digits and underscores, so -1
                             // becomes Minus1.
                             return "recursive" + std::string(r < 0 ? "Minus" : "") + std::to_string(r < 0 ? -r : r);
                         });

TEST(ZupFs, EmptyFolderGivesZeroAndLeavesOutAlone) {
    TempDir dir("zup-empty");
    // out points at a local array so the test can see whether the call wrote to it; an empty
    // folder must give 0 and leave it as it was.
    char* sentinel[1] = {nullptr};
    char** out = sentinel;
    EXPECT_EQ(zup_fs_list_paths(dir.str().c_str(), 1, &out), 0);
    EXPECT_EQ(out, sentinel);
}

TEST(ZupFs, UnlistableArgumentsGiveMinusOne) {
    TempDir dir("zup-bad");
    Touch(dir / "file");
    char** out = nullptr;
    // A missing folder, a plain file, a null folder and a null out each give -1, and out stays
    // null through all four.
    EXPECT_EQ(zup_fs_list_paths((dir / "missing").c_str(), 1, &out), -1);
    EXPECT_EQ(zup_fs_list_paths((dir / "file").c_str(), 1, &out), -1);
    EXPECT_EQ(zup_fs_list_paths(nullptr, 1, &out), -1);
    EXPECT_EQ(zup_fs_list_paths(dir.str().c_str(), 1, nullptr), -1);
    EXPECT_EQ(out, nullptr);
}

TEST(ZupFs, LinksAreListedButNeverFollowed) {
    TempDir dir("zup-links");
    const std::string root = dir.str();
    Touch(dir / "x");
    fs::create_directories(dir / "sub");
    // Following either link would loop forever; each one counts once as a path and is not entered.
    fs::create_directory_symlink("..", dir / "sub" / "up");      // a cycle back to the root
    fs::create_directory_symlink(root, dir / "self");            // a cycle by absolute path
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    const Listing l = List(root, 1);
    // x, sub, sub/up, self and dangling: five paths, with nothing listed from inside the two
    // cycles.
    ASSERT_EQ(l.result, 5);
    std::vector<std::string> sorted = l.paths;
    // Sorted because the order among siblings is not fixed.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{root + "/dangling", root + "/self", root + "/sub",
                                                root + "/sub/up", root + "/x"}));
}

// Listed by an unprivileged user (permissions do not bind the superuser) in a folder it may read:
// only the sub-folder's own mode refuses it. The child answers the number of paths, or 100 when
// the two paths of the folder are not both among them.
TEST(ZupFs, UnreadableSubFolderAddsNothing) {
    TempDir dir("zup-locked");
    fs::create_directories(dir / "locked");
    Touch(dir / "locked" / "hidden");
    Touch(dir / "open");
    // With mode 0 the entry locked is still listed from the root, but its contents cannot be read.
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
    const int listed = lxtest::RunUnprivileged(
        [&] {
            const Listing l = List(dir.str(), 1);
            const bool both = IndexOf(l.paths, dir.str() + "/locked") >= 0 && IndexOf(l.paths, dir.str() + "/open") >= 0;
            return both ? l.result : 100;
        },
        dir.path());
    // Write and search rights come back to the owner so locked and its file can be removed again.
    chmod((dir / "locked").c_str(), 0700);
    // locked and open, without locked/hidden.
    EXPECT_EQ(listed, 2);
}

// Both folder functions answer the folder of this test program.
class ExecutableDir : public ::testing::TestWithParam<int (*)(char*, uint32_t*)> {};

TEST_P(ExecutableDir, SizeRulesAndFolder) {
    auto get = GetParam();
    // /proc/self/exe names the running program's file; its parent folder is the expected answer.
    const std::string expected = fs::read_symlink("/proc/self/exe").parent_path().string();

    EXPECT_EQ(get(nullptr, nullptr), ZUP_E_NULL_POINTER);
    uint32_t size = 0;
    // A null buffer asks only for the size, which counts the terminating NUL: the path length plus
    // one.
    ASSERT_EQ(get(nullptr, &size), ZUP_OK);
    ASSERT_EQ(size, expected.size() + 1);

    // Eight spare # bytes past the reported size reveal any write beyond it.
    std::string buffer(size + 8, '#');
    uint32_t exact = size;
    ASSERT_EQ(get(buffer.data(), &exact), ZUP_OK);
    EXPECT_EQ(exact, size);
    EXPECT_EQ(std::string(buffer.c_str()), expected);
    // The byte after the NUL is still #, so no more than size bytes were written.
    EXPECT_EQ(buffer[size], '#');

    std::string untouched(size, '#');
    // size-1, 1 and 0 are each too small: the call must fail, keep the size as passed in and write
    // nothing into the buffer.
    for (uint32_t small : {size - 1, 1u, 0u}) {
        uint32_t s = small;
        EXPECT_EQ(get(untouched.data(), &s), ZUP_E_BUFFER_SMALL) << small;
        EXPECT_EQ(s, small);
        EXPECT_EQ(untouched, std::string(size, '#'));
    }
}

// Both functions are expected to give the same folder, so one test body serves them.
INSTANTIATE_TEST_SUITE_P(Functions, ExecutableDir,
                         ::testing::Values(&zup_fs_get_executable_dir, &zup_fs_get_app_bundle_dir),
                         [](const auto& info) { return info.index == 0 ? "executable" : "app_bundle"; });

namespace {

// The buffer starts as capacity '#' bytes so a failed call shows whether anything was written; on
// success only the text up to the first NUL is returned.
std::string Desktop(uint32_t capacity, int* rc) {
    std::string buffer(capacity, '#');
    uint32_t size = capacity;
    *rc = zup_fs_get_desktop_dir(buffer.data(), &size);
    return *rc == ZUP_OK ? std::string(buffer.c_str()) : buffer;
}

}  // namespace

TEST(ZupDesktop, FindsTheUserDirsFileWhereTheConfigFolderSays) {
    TempDir dir("zup-desk");
    const std::string home = dir.str() + "/home";
    ScopedEnv homeEnv("HOME", home);
    // The default file names the desktop under $HOME, which the library must expand; the file
    // under cfg names an absolute path.
    WriteText(fs::path(home) / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    WriteText(dir / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    int rc = 0;
    {
        ScopedUnset unset("XDG_CONFIG_HOME");
        // With XDG_CONFIG_HOME unset, the file under $HOME/.config is read.
        EXPECT_EQ(Desktop(300, &rc), home + "/Schreibtisch");
        EXPECT_EQ(rc, ZUP_OK);
    }
    {
        ScopedEnv cfg("XDG_CONFIG_HOME", (dir / "cfg").string());
        EXPECT_EQ(Desktop(300, &rc), "/srv/desk");
    }
    {
        ScopedEnv cfg("XDG_CONFIG_HOME", "relative/cfg");  // not valid: the default folder is read
        EXPECT_EQ(Desktop(300, &rc), home + "/Schreibtisch");
    }
    {
        ScopedEnv cfg("XDG_CONFIG_HOME", (dir / "nothing").string());  // no file: the fallback
        EXPECT_EQ(Desktop(300, &rc), home + "/Desktop");
        EXPECT_EQ(rc, ZUP_OK);
        EXPECT_FALSE(fs::exists(home + "/Desktop"));  // never created
    }
}

TEST(ZupDesktop, HomeFromTheUserDatabaseWhenUnset) {
    // The expected home comes from the user database entry of the effective user; without one the
    // test is skipped.
    passwd* entry = getpwuid(geteuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "no user database entry";
    const std::string expected = std::string(entry->pw_dir) + "/Desktop";
    TempDir dir("zup-nohome");
    // Points the config folder at a missing path so no user-dirs.dirs is found and the
    // HOME/Desktop fallback applies.
    ScopedEnv cfg("XDG_CONFIG_HOME", (dir / "none").string());
    int rc = 0;
    {
        ScopedUnset unset("HOME");
        EXPECT_EQ(Desktop(4096, &rc), expected);
    }
    {
        // An empty HOME is handled like an unset one.
        ScopedEnv empty("HOME", "");
        EXPECT_EQ(Desktop(4096, &rc), expected);
    }
}

TEST(ZupDesktop, SizeRulesForShortAndLongPaths) {
    TempDir dir("zup-desksize");
    ScopedEnv cfg("XDG_CONFIG_HOME", (dir / "none").string());
    EXPECT_EQ(zup_fs_get_desktop_dir(nullptr, nullptr), ZUP_E_NULL_POINTER);

    {
        ScopedEnv home("HOME", dir.str());
        // With a null buffer the incoming 7 is ignored and the needed size is written back.
        uint32_t size = 7;
        ASSERT_EQ(zup_fs_get_desktop_dir(nullptr, &size), ZUP_OK);
        // Here the reported size is 260 rather than the path length plus one, so a capacity of 259
        // is refused without any write while 260 succeeds.
        EXPECT_EQ(size, 260u);
        int rc = 0;
        const std::string cut = Desktop(259, &rc);
        EXPECT_EQ(rc, ZUP_E_BUFFER_SMALL);
        EXPECT_EQ(cut, std::string(259, '#'));
        EXPECT_EQ(Desktop(260, &rc), dir.str() + "/Desktop");
        EXPECT_EQ(rc, ZUP_OK);
    }
    {
        // A home folder name longer than the classic limit; it need not exist.
        const std::string longHome = dir.str() + "/" + std::string(300, 'h');
        const std::string expected = longHome + "/Desktop";
        ScopedEnv home("HOME", longHome);
        uint32_t size = 0;
        ASSERT_EQ(zup_fs_get_desktop_dir(nullptr, &size), ZUP_OK);
        // Past 260 the size is the exact length plus one, so both 260 and the length without its
        // NUL fail untouched.
        EXPECT_EQ(size, expected.size() + 1);
        int rc = 0;
        for (uint32_t small : {260u, static_cast<uint32_t>(expected.size())}) {
            EXPECT_EQ(Desktop(small, &rc), std::string(small, '#'));
            EXPECT_EQ(rc, ZUP_E_BUFFER_SMALL);
        }
        EXPECT_EQ(Desktop(size, &rc), expected);
        EXPECT_EQ(rc, ZUP_OK);
    }
}
