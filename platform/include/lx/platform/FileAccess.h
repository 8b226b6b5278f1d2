#pragma once
// Sharing a file with every local user.
#include <string>

#include "lx/platform/Export.h"

namespace lx::platform {

// Adds read and write for every local user to a regular file. The path is opened without
// following a symbolic link; a missing file, a link, a folder or a file whose mode the caller
// may not change gives false and is left as it was.
LXPLATFORM_API bool GrantEveryoneAccess(const std::string& path);

}  // namespace lx::platform
