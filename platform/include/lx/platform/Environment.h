#pragma once
// The run environment: folders that stand in for the Windows locations, each overridable by an
// LX_* variable so that tests and demos run in a folder of their own.
#include <string>

#include "lx/platform/Export.h"

namespace lx::platform {

// The value of an environment variable, or the fallback when it is unset or empty.
LXPLATFORM_API std::string GetEnvOr(const char* name, const std::string& fallback);

// LX_PROGRAMDATA, else /var/lib: the common application-data folder.
LXPLATFORM_API std::string CommonAppDataFolder();
// LX_COLOR_DIRECTORY, else /usr/local/share/color/icc: the system's colour-profile folder.
LXPLATFORM_API std::string ColorDirectory();

}  // namespace lx::platform
