#pragma once
// Special folders, folder creation and the running program's own path.
#include <string>

#include "lx/platform/Export.h"

namespace lx::platform {

// The common application-data folder (LX_PROGRAMDATA, else /var/lib); never empty. With
// create, the folder is made when it is missing (failures are ignored).
LXPLATFORM_API std::string GetCommonAppDataFolder(bool create);

// Makes one folder with mode 0755 (so others can read it but not add files). True when this
// call made it; a folder that exists already or cannot be made gives false.
LXPLATFORM_API bool CreateFolder(const std::string& path);

// Full path of the running executable, or "" when it cannot be read.
LXPLATFORM_API std::string GetExecutablePath();
// The folder of the running executable (the path up to its last '/'), or "".
LXPLATFORM_API std::string GetExecutableFolder();

}  // namespace lx::platform
