// The text rules of the folder functions: the folder of a path and the user-dirs lines.
#include "PathText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using zup::detail::DesktopFromUserDirs;
using zup::detail::FolderOfPath;

// Each pair is a path and its expected folder, which is the text before the last slash. "/tool"
// keeps "/", "/a/b/" only loses its trailing slash, and a path with no slash or an empty one comes
// back unchanged.
TEST(ZupPathText, FolderOfPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/tool", "/usr/local/bin"},
        {"/tool", "/"},  // an executable in the root keeps the root
        {"/a/b/", "/a/b"},
        {"tool", "tool"},
        {"", ""},
        {"/opt/with space/x y", "/opt/with space"},
    };
    // Streaming the path names the failing row in the test output.
    for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOfPath(path), folder) << path;
}

TEST(ZupPathText, DesktopLines) {
    const std::string home = "/home/u";
    struct Case {
        const char* text;
        std::optional<std::string> desktop;
    };
    // A value must be quoted, closed and start with "/" or with "$HOME" followed by "/" or the
    // closing quote, so "$HOMEWORK" is rejected. A trailing slash is dropped, escaped quotes are
    // unescaped, and the last usable line wins while an unusable later line leaves an earlier one
    // in force. Commented lines and other keys are ignored.
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u/Desktop"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/shared desk\"", "/srv/shared desk"},
        {"  XDG_DESKTOP_DIR = \"$HOME/spaced/\"  ", "/home/u/spaced"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "/home/u/My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"$HOME/first\"\nXDG_DESKTOP_DIR=\"$HOME/second\"\n", "/home/u/second"},
        {"XDG_DESKTOP_DIR=\"$HOME/good\"\nXDG_DESKTOP_DIR=\"relative\"\n", "/home/u/good"},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK/desk\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=$HOME/unquoted\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", std::nullopt},
        {"#XDG_DESKTOP_DIR=\"$HOME/commented\"\n", std::nullopt},
        {"XDG_DESKTOP_DIRS=\"$HOME/other\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$(rm -rf ~)\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopFromUserDirs(c.text, home), c.desktop) << c.text;
}
