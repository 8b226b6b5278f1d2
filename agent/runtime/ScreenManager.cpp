/*
 * Keeps a snapshot of the screens the screen library reports, plus a flag that tells pollers the
 * snapshot changed. update runs the library's search and turns each screen into a ScreenInfo. It
 * replaces the snapshot only when ScreenInfoEqual finds a difference. release and the destructor
 * drop the library's screens. The lock guards the library calls and the snapshot, while updated_
 * is atomic so the C entry points can read and reset it without the lock.
 */
#include "runtime/ScreenManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "lx/orvane/Helpers.h"

namespace lx::orvane {

namespace {

// update calls MiFindScreens at most five times, with a 500 ms pause between calls, so about two
// seconds at worst.
constexpr int kFindAttempts = 5;
constexpr auto kFindPause = std::chrono::milliseconds(500);
// Chromaticity entries compared: red, green, blue and white (black is left out).
constexpr int kComparedChromaticities = 4;

// Library strings may come back null; they become empty strings so the equality check compares
// them as text.
std::string Copy(const char* text) { return text ? std::string(text) : std::string(); }

int32_t LogicalLength(int32_t rendered, double scale) {
    return static_cast<int32_t>(rendered / std::max(1.0, scale) + 0.5);
}

// Absolute tolerance of double epsilon, about 2.2e-16.
bool Near(double a, double b) { return std::fabs(a - b) < std::numeric_limits<double>::epsilon(); }

bool ChromaticityEqual(const MiChromaticity& a, const MiChromaticity& b) {
    const colour* left[] = {&a.red, &a.green, &a.blue, &a.white};
    const colour* right[] = {&b.red, &b.green, &b.blue, &b.white};
    for (int i = 0; i < kComparedChromaticities; ++i) {
        if (!Near(left[i]->x, right[i]->x) || !Near(left[i]->y, right[i]->y)) return false;
    }
    return true;
}

}  // namespace

ScreenInfo MakeScreenInfo(MiScreen screen) {
    ScreenInfo info;
    info.bounds = MiGetScreenBounds(screen);
    info.colorDepth = MiGetScreenColorDepth(screen);
    info.refreshRate = MiGetScreenRefreshRate(screen);
    info.rotation = MiGetScreenRotation(screen);
    info.scale = MiGetScreenScale(screen);
    info.renderingSize = MiGetScreenRenderingSize(screen);
    info.logicalSize = MiSizeMake(LogicalLength(info.renderingSize.width, info.scale.horizontal),
                                  LogicalLength(info.renderingSize.height, info.scale.vertical));
    info.primary = MiIsScreenPrimary(screen) != 0;
    info.mirroring = MiIsScreenMirroring(screen) != 0;
    info.supportsProfile = MiSupportsScreenProfile(screen) != 0;
    info.supportsGraphicsCardGamma = MiSupportsScreenGraphicsCardGamma(screen) != 0;
    info.pixelRatio = MiGetScreenPixelRatio(screen);
    info.edid = MiGetScreenEdid(screen);
    // Stays zero when the screen has no EDID, and the other EDID-derived fields keep their
    // defaults too.
    info.preferredResolution = MiSizeZero();
    if (info.edid) {
        info.makersMonitor = MiIsEdidDorvMonitor(info.edid) != 0;
        info.manufacturer = Copy(MiGetEdidManufacturer(info.edid));
        info.productName = Copy(MiGetEdidProductName(info.edid));
        info.serialNumber = Copy(MiGetEdidSerialNumber(info.edid));
        info.preferredResolution = MiGetEdidPreferredResolution(info.edid);
        info.chromaticity = MiGetEdidChromaticity(info.edid);
        const MiManufactureDate date = MiGetEdidManufactureYear(info.edid);
        // Any other kind leaves manufactureDate value-initialised, so such screens compare equal
        // on it.
        if (date.kind == 1 || date.kind == 2) info.manufactureDate = date;
    }
    return info;
}

bool ScreenInfoEqual(const ScreenInfo& a, const ScreenInfo& b) {
    // A refresh rate that is not a number never equals anything, itself included.
    return MiRectEqual(a.bounds, b.bounds) && a.colorDepth == b.colorDepth && a.refreshRate == b.refreshRate &&
           a.rotation == b.rotation && MiScaleEqual(a.scale, b.scale) &&
           MiSizeEqual(a.renderingSize, b.renderingSize) && MiSizeEqual(a.logicalSize, b.logicalSize) &&
           a.primary == b.primary && a.mirroring == b.mirroring && a.supportsProfile == b.supportsProfile &&
           a.supportsGraphicsCardGamma == b.supportsGraphicsCardGamma && MiScaleEqual(a.pixelRatio, b.pixelRatio) &&
           a.makersMonitor == b.makersMonitor && a.manufacturer == b.manufacturer &&
           a.productName == b.productName && a.serialNumber == b.serialNumber &&
           MiSizeEqual(a.preferredResolution, b.preferredResolution) &&
           ChromaticityEqual(a.chromaticity, b.chromaticity) && a.manufactureDate.kind == b.manufactureDate.kind &&
           a.manufactureDate.a == b.manufactureDate.a && a.manufactureDate.b == b.manufactureDate.b;
}

ScreenManager::ScreenManager() : lock_(new CriticalSectionImplWin) {}

// Releases under the lock and raises the flag so a poller sees the screens go. It then clears the
// snapshot outside the lock, just before deleting the lock.
ScreenManager::~ScreenManager() {
    lock_->enter();
    if (MiSupportsScreen() != 0) {
        MiReleaseScreens();
        updated_.store(true);
    }
    lock_->leave();
    screens_.clear();
    delete lock_;
}

void ScreenManager::update() {
    CriticalSectionScope guard(*lock_);
    if (MiSupportsScreen() == 0) return;
    // call counts the searches made. A non-zero result stops the loop at once. With five zero
    // results, the fifth check fails call < 5 and the loop ends without a fifth pause. The count
    // is read whatever the last search returned.
    for (int call = 1; MiFindScreens() == 0 && call < kFindAttempts; ++call) {
        std::this_thread::sleep_for(kFindPause);
    }
    std::vector<ScreenInfo> found;
    const unsigned count = MiGetScreenCount();
    for (unsigned index = 0; index < count; ++index) {
        MiScreen screen = MiGetScreenAtIndex(index);
        if (!screen) continue;
        found.push_back(MakeScreenInfo(screen));
    }
    // Sizes are checked first because three-iterator std::equal reads as many entries from
    // screens_ as found has. Only a change sets updated_; nothing here clears it, which is left to
    // resetUpdated.
    const bool equal = found.size() == screens_.size() &&
                       std::equal(found.begin(), found.end(), screens_.begin(), ScreenInfoEqual);
    if (!equal) {
        screens_ = std::move(found);
        updated_.store(true);
    }
}

void ScreenManager::release() {
    CriticalSectionScope guard(*lock_);
    // The snapshot is kept; only the library's screens are released, and the flag is raised.
    if (MiSupportsScreen() != 0) {
        MiReleaseScreens();
        updated_.store(true);
    }
}

std::vector<ScreenInfo> ScreenManager::screens() {
    CriticalSectionScope guard(*lock_);
    return screens_;
}

// Built on the first call, with C++11 thread-safe initialisation, and destroyed at exit, which
// runs the release in the destructor.
ScreenManager& GetScreenManager() {
    static ScreenManager manager;
    return manager;
}

}  // namespace lx::orvane

extern "C" {

void UpdateScreens() { lx::orvane::GetScreenManager().update(); }
void ReleaseScreens() { lx::orvane::GetScreenManager().release(); }
bool GetScreenUpdatedFlag() { return lx::orvane::GetScreenManager().updated(); }
void ResetScreenUpdatedFlag() { lx::orvane::GetScreenManager().resetUpdated(); }
}
