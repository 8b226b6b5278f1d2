#pragma once
// Exports of the colour-profile library. Text results go into a buffer that the caller owns,
// with the length (including the terminating NUL) reported through an in/out size.
#include "lx/profile/Export.h"

namespace lx::profile {

// The system's colour-profile folder. When the system names one: stores its length plus one
// through length (when given), copies the text and its NUL into buffer (when given) and gives
// 1. When both are given, *length on entry is the buffer's size: a smaller size gets the needed
// size back, nothing is copied and the result is 0. No folder: nothing is stored, result 0.
LX_PROFILE_API int GetDefaultProfileFolderPath(char* buffer, unsigned long* length);

}  // namespace lx::profile
