/*
 * Reports a monitor's screen size in pixels. It refreshes the screen list, finds the screen
 * showing the monitor, and divides the screen bounds by its pixel ratio. For example, bounds 3840
 * wide at ratio 2.0 give 1920.
 */
#include "lx/profile/MonitorResolution.h"

#include "karto2.h"

namespace lx {

int GetMonitorResolution(const char* serial, const char* product, unsigned* width, unsigned* height) {
    if (!serial || !product || !width || !height) return 0;
    MiFindScreens();
    MiScreen screen = MiGetScreenForMonitor(serial, product);
    if (!screen) return 0;
    const MiRect bounds = MiGetScreenBounds(screen);
    const MiScale ratio = MiGetScreenPixelRatio(screen);
    // The negated comparisons also reject NaN ratios. Negative bounds are refused, so the rounded
    // quotient is never negative.
    if (!(ratio.horizontal > 0.0) || !(ratio.vertical > 0.0) || bounds.width < 0 || bounds.height < 0) return 0;
    // A quotient past the unsigned range saturates.
    auto pixels = [](double v) { return v >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(v); };
    *width = pixels(bounds.width / ratio.horizontal + 0.5);
    *height = pixels(bounds.height / ratio.vertical + 0.5);
    return 1;
}

}  // namespace lx
