/*
 * Hands back the platform's colour directory as a name; 0 when that directory is empty or the
 * hand-back fails.
 */
#include <string>

#include "HandBack.h"
#include "lx/platform/Environment.h"
#include "lx/profile/Profile.h"

namespace lx::profile {

int GetDefaultProfileFolderPath(char* buffer, unsigned long* length) {
    const std::string folder = lx::platform::ColorDirectory();
    if (folder.empty()) return 0;
    return detail::HandBackName(folder, buffer, length) ? 1 : 0;
}

}  // namespace lx::profile
