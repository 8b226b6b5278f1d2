/*
 * Wraps lx::platform::ReadRegularFile and the lx::wholefile writers so that each failure surfaces
 * as a Poco file exception naming the path. The two readers differ only in their size limit and
 * whether a longer file is an error; the two writers both pass their outcome through Check.
 * RemoveTemporaryLeftovers first collects the matching names, then removes each one that is still
 * a regular file.
 */
#include "base/TextFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include "lx/WholeFile.h"
#include "lx/platform/RegularFile.h"

namespace lx::orvane {
namespace {

// Maps each read result to one exception; CannotRead falls through to the ReadFileException below,
// with the system's text for the saved error.
std::string ReadRegular(const std::string& path, std::size_t limit, bool wholeOnly) {
    using lx::platform::FileReadResult;
    std::string text;
    int error = 0;
    switch (lx::platform::ReadRegularFile(path, limit, wholeOnly, text, &error)) {
    case FileReadResult::Read: return text;
    case FileReadResult::NotFound: throw Poco::FileNotFoundException(path);
    case FileReadResult::CannotOpen: throw Poco::OpenFileException(path, std::strerror(error));
    case FileReadResult::NotRegular: throw Poco::OpenFileException(path, "not a regular file");
    case FileReadResult::TooLarge:
        // %z formats the size_t limit, giving "larger than 16777216 bytes" for ReadTextFile.
        throw Poco::ReadFileException(path, Poco::format("larger than %z bytes", limit));
    case FileReadResult::CannotRead: break;
    }
    throw Poco::ReadFileException(path, std::strerror(error));
}

// An outcome of the shared writer as the exception of its step, with the path it concerns.
void Check(const lx::wholefile::Outcome& outcome) {
    if (outcome.ok()) return;
    // Only a failure in the Create step becomes CreateFileException; any other step gives
    // WriteFileException, with the path that step concerned.
    if (outcome.step == lx::wholefile::Outcome::Step::Create)
        throw Poco::CreateFileException(outcome.where, std::strerror(outcome.error));
    throw Poco::WriteFileException(outcome.where, std::strerror(outcome.error));
}

}  // namespace

std::string ReadTextFile(const std::string& path) { return ReadRegular(path, kMaxTextFileBytes, true); }

// With wholeOnly false a longer file yields its first `length` bytes instead of an error.
std::string ReadFileStart(const std::string& path, std::size_t length) { return ReadRegular(path, length, false); }

void WriteTextFile(const std::string& path, const std::string& text, unsigned mode) {
    Check(lx::wholefile::WriteInPlace(path, text.data(), text.size(), mode));
}

void ReplaceTextFile(const std::string& path, const std::string& text, unsigned mode) {
    // Only a regular file (or none) is replaced; whatever else stands there (a link, a device)
    // is written where it stands, as every file used to be.
    lx::wholefile::Rules rules;
    rules.mode = mode;
    rules.exactMode = true;
    rules.replaceLinks = false;
    Check(lx::wholefile::Replace(path, text.data(), text.size(), rules));
}

std::vector<std::string> RemoveTemporaryLeftovers(const std::string& folder,
                                                  const std::function<bool(std::string_view target)>& owns) {
    std::vector<std::string> found, removed;
    if (folder.empty()) return removed;
    std::error_code error;
    // An error at any step ends the loop quietly, so a folder that cannot be listed gives an empty
    // result.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::string_view target;
        if (lx::wholefile::IsTemporaryName(name, &target) && owns(target)) found.push_back(it->path().string());
    }
    // Removal waits until the listing is done, so the folder is not changed while it is iterated;
    // lstat just before unlink skips any match that is not a regular file, such as a link.
    for (const std::string& path : found) {
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    return removed;
}

}  // namespace lx::orvane
