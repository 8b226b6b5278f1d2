/*
 * Builds the agent's data-folder path under the common application-data folder, hands file sharing
 * to the platform layer, and strips line breaks from text.
 */
#include "base/DataFolder.h"

#include <algorithm>

#include "lx/platform/FileAccess.h"
#include "lx/platform/Folders.h"

namespace lx::orvane {

std::string GetProgramDataFolder(bool create) {
    // The system folder itself is always made when missing; only our two levels follow create.
    std::string folder = lx::platform::GetCommonAppDataFolder(true);
    // Without a system folder the result is "", not a path that starts with the subfolder names.
    if (folder.empty()) return std::string();
    folder += "/DORV";
    if (create) lx::platform::CreateFolder(folder);
    folder += "/Lumivex Orvane";
    if (create) lx::platform::CreateFolder(folder);
    return folder;
}

bool GrantEveryoneAccess(const std::string& path) { return lx::platform::GrantEveryoneAccess(path); }

std::string RemoveLineBreaks(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(result),
                 [](char c) { return c != '\r' && c != '\n'; });
    return result;
}

}  // namespace lx::orvane
