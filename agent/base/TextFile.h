#pragma once
// Whole-file reading and checked in-place writing for the agent's small XML files.
#include <string>

namespace lx::orvane {

// The whole content of a file. Throws Poco::FileNotFoundException when it does not exist,
// Poco::OpenFileException or Poco::ReadFileException when it cannot be read.
std::string ReadTextFile(const std::string& path);

// Creates or truncates the file in place (new files get the given mode, narrowed by the umask)
// and writes the whole text. Every write and the close are checked: any failure throws
// Poco::CreateFileException or Poco::WriteFileException.
void WriteTextFile(const std::string& path, const std::string& text, unsigned mode);

}  // namespace lx::orvane
