/*
 * Looks up environment variables that name folders, falling back to fixed defaults.
 */
#include "lx/platform/Environment.h"

#include <cstdlib>

namespace lx::platform {

std::string GetEnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so the fallback is returned.
    return (value && *value) ? std::string(value) : fallback;
}

std::string CommonAppDataFolder() { return GetEnvOr("LX_PROGRAMDATA", "/var/lib"); }

std::string ColorDirectory() { return GetEnvOr("LX_COLOR_DIRECTORY", "/usr/local/share/color/icc"); }

}  // namespace lx::platform
