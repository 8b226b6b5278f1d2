#pragma once
// The pixel size of a monitor's screen, as the colour-profile library exports it.
#include "lx/profile/Export.h"

namespace lx {

// Looks the screens up again and takes the monitor's screen: its bounds divided by its pixel
// ratio, rounded to the nearest pixel. 1 when the monitor has a screen; 0 (width and height left
// as they were) when it has none or an argument is null.
LX_PROFILE_API int GetMonitorResolution(const char* serial, const char* product, unsigned* width,
                                        unsigned* height);

}  // namespace lx
