// The colour-profile library's default profile folder and its buffer convention.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "lx/profile/Profile.h"

using lxtest::ScopedEnv;

// A two-call convention. A null buffer asks for the length, which counts the terminating zero; a
// buffer of that length then receives the path. A return of 1 means success.
TEST(ProfileFolder, SizeQueryThenCopyGivesTheColourDirectory) {
    const std::string folder = "/tmp/lx colour/icc";
    ScopedEnv env("LX_COLOR_DIRECTORY", folder);

    unsigned long length = 0;
    ASSERT_EQ(lx::profile::GetDefaultProfileFolderPath(nullptr, &length), 1);
    EXPECT_EQ(length, folder.size() + 1);

    // The 'x' fill would show in the c_str comparison if no terminator were written.
    std::string buffer(length, 'x');
    EXPECT_EQ(lx::profile::GetDefaultProfileFolderPath(buffer.data(), &length), 1);
    EXPECT_EQ(std::string(buffer.c_str()), folder);
    EXPECT_EQ(length, folder.size() + 1);

    // A buffer without a length gets the text; no arguments at all only report success.
    std::string second(folder.size() + 1, 'x');
    EXPECT_EQ(lx::profile::GetDefaultProfileFolderPath(second.data(), nullptr), 1);
    EXPECT_EQ(std::string(second.c_str()), folder);
    EXPECT_EQ(lx::profile::GetDefaultProfileFolderPath(nullptr, nullptr), 1);
}

TEST(ProfileFolder, ShortBufferIsNeverOverrun) {
    ScopedEnv env("LX_COLOR_DIRECTORY", "/a/long/enough/folder");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    unsigned long length = 4;
    // A length of 4 is too short for the 22 bytes needed. The call returns 0, reports 22 in length
    // and writes no byte of the buffer.
    EXPECT_EQ(lx::profile::GetDefaultProfileFolderPath(buffer, &length), 0);
    EXPECT_EQ(length, std::strlen("/a/long/enough/folder") + 1);
    for (char c : buffer) EXPECT_EQ(c, 'x');
}

TEST(ProfileFolder, DefaultFolderWhenUnset) {
    // An empty variable counts as unset, so the fixed default folder is returned.
    ScopedEnv env("LX_COLOR_DIRECTORY", "");
    unsigned long length = 0;
    ASSERT_EQ(lx::profile::GetDefaultProfileFolderPath(nullptr, &length), 1);
    std::string buffer(length, '\0');
    ASSERT_EQ(lx::profile::GetDefaultProfileFolderPath(buffer.data(), &length), 1);
    EXPECT_STREQ(buffer.c_str(), "/usr/local/share/color/icc");
}
