// Text rules behind the folder functions, apart from the system calls that feed them.
#pragma once

#include <optional>
#include <string>

namespace zup::detail {

// The folder part of an absolute or relative path: everything before the last '/',
// "/" for a path directly under the root, the whole text when it holds no '/'.
std::string FolderOfPath(const std::string& path);

// The desktop folder named by a user-dirs configuration text (lines of the form
// XDG_DESKTOP_DIR="$HOME/Desktop" or XDG_DESKTOP_DIR="/absolute/path"), the last
// valid line winning. Values that are neither under $HOME nor absolute are ignored.
// Nothing when no valid line names it.
std::optional<std::string> DesktopFromUserDirs(const std::string& text, const std::string& home);

}  // namespace zup::detail
