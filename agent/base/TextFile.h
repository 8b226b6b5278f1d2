#pragma once
// Whole-file reading and checked writing for the agent's small XML files and data blocks.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::orvane {

// The most a file the agent reads may hold (16 MiB); its largest real files are a few
// hundred kilobytes.
constexpr std::size_t kMaxTextFileBytes = std::size_t{16} << 20;

// The whole content of a regular file of at most kMaxTextFileBytes. The open never blocks, so a
// FIFO or a device in the file's place is refused at once instead of hanging the reader. Throws
// Poco::FileNotFoundException when it does not exist, Poco::OpenFileException when it cannot be
// opened or is not a regular file, Poco::ReadFileException when it cannot be read or is larger.
std::string ReadTextFile(const std::string& path);

// The first `length` bytes of a regular file (fewer when it is shorter), by the same rules.
std::string ReadFileStart(const std::string& path, std::size_t length);

// Creates or rewrites the file in place (new files get the given mode, narrowed by the umask)
// and writes the whole text, for files that other programs may hold write access to while
// their folder is closed to them. The room for the text is reserved before the first byte
// changes, so a full disk or a file-size limit leaves the old text; the file is flushed to disk.
// Every write and the close are checked: any failure throws Poco::CreateFileException or
// Poco::WriteFileException.
void WriteTextFile(const std::string& path, const std::string& text, unsigned mode);

// Replaces the agent's own file: the text goes to a new file in the same folder, which is
// flushed to disk, given exactly `mode` and renamed over the old one, so that the file is
// always either the old text or the new one. Where the folder cannot be written, falls back to
// WriteTextFile. Throws as WriteTextFile does; the old file is then left as it was.
void ReplaceTextFile(const std::string& path, const std::string& text, unsigned mode);

// Removes what a kill during a replacement leaves behind: the regular files of the folder named
// "<target>.XXXXXX" (six characters of mkstemp's alphabet, lx/WholeFile.h) whose target the
// caller owns. Nothing else is touched: no other name, no link, no folder. Gives the paths it
// removed; a folder that cannot be listed gives none.
std::vector<std::string> RemoveTemporaryLeftovers(const std::string& folder,
                                                  const std::function<bool(std::string_view target)>& owns);

}  // namespace lx::orvane
