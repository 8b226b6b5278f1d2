#include <cstring>
#include <string>

#include "lx/platform/Environment.h"
#include "lx/profile/Profile.h"

namespace lx::profile {

int GetDefaultProfileFolderPath(char* buffer, unsigned long* length) {
    const std::string folder = lx::platform::ColorDirectory();
    if (folder.empty()) return 0;
    const unsigned long needed = static_cast<unsigned long>(folder.size()) + 1;
    if (buffer && length && *length < needed) {
        *length = needed;
        return 0;
    }
    if (length) *length = needed;
    if (buffer) std::memcpy(buffer, folder.c_str(), needed);
    return 1;
}

}  // namespace lx::profile
