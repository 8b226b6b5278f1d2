#pragma once
// The agent's data folder and the sharing of the files it writes for other programs.
#include <string>

namespace lx::orvane {

// <common application-data folder>/DORV/Lumivex Orvane, without a trailing separator. With
// create, both folders are made when missing (failures are ignored).
std::string GetProgramDataFolder(bool create);

// Makes a regular file readable and writable for every local user. A missing file or a
// symbolic link gives false and stays as it was.
bool GrantEveryoneAccess(const std::string& path);

// The text without any carriage return or line feed.
std::string RemoveLineBreaks(const std::string& text);

}  // namespace lx::orvane
