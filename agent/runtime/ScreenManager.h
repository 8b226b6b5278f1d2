#pragma once
// The agent's snapshot of the PC's screens and the flag that says it changed.
#include <atomic>
#include <string>
#include <vector>

#include "karto2.h"
#include "base/CriticalSection.h"

namespace lx::orvane {

struct ScreenInfo {
    MiRect bounds{};
    int colorDepth = 0;
    double refreshRate = 0.0;
    int rotation = 0;
    MiScale scale{};
    MiSize renderingSize{};
    MiSize logicalSize{};
    bool primary = false;
    bool mirroring = false;
    bool supportsProfile = false;
    bool supportsGraphicsCardGamma = false;
    MiScale pixelRatio{};
    MiEdid edid = nullptr;
    bool makersMonitor = false;
    std::string manufacturer;
    std::string productName;
    std::string serialNumber;
    MiSize preferredResolution{};
    MiChromaticity chromaticity{};
    MiManufactureDate manufactureDate{};
};

// Reads one screen from the library, strings copied at once.
ScreenInfo MakeScreenInfo(MiScreen screen);
// Field by field, the EDID handle left out; see ScreenManager.cpp for the tolerances.
bool ScreenInfoEqual(const ScreenInfo& a, const ScreenInfo& b);

class ScreenManager : public ScreenUpdates {
public:
    ScreenManager();
    ~ScreenManager() override;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    void update();
    void release();
    bool updated() const override { return updated_.load(); }
    void resetUpdated() override { updated_.store(false); }
    // Also taken by the sub-polling of the monitors around its per-tick work.
    CriticalSectionImpl& lock() override { return *lock_; }
    // A copy of the snapshot, taken under the lock.
    std::vector<ScreenInfo> screens();

private:
    CriticalSectionImpl* lock_;
    std::atomic<bool> updated_{false};
    std::vector<ScreenInfo> screens_;
};

ScreenManager& GetScreenManager();

}  // namespace lx::orvane
