#pragma once
// What the two self-correction classes share: the 32-byte target and result records of the
// selected slot, the adoption mark of a target, the results entry and the failure line of the
// results. The rest comes from the self-calibration core.
#include <array>
#include <cstdint>

#include "device/MonitorControl.h"
#include "lx/orvane/data/SelfCalibrationResult.h"

namespace lx::orvane::device {

inline constexpr const char* kSelfCorrectionResultsFailedLine = " Cannot get SelfCorrection result %?i.";

// Target, 32 bytes: enable (int32 at 0, non-zero = on), ID (u16 at 4); every other byte is
// written back as it was read.
struct SelfCorrectionTarget {
    std::array<uint8_t, 32> bytes{};

    int32_t enable() const;
    void setEnable(int32_t value);
    uint16_t id() const;
    void setId(uint16_t value);
};

// Result, 32 bytes: code (u16 at 0, 0 = success), the three measured white values (doubles at
// 8, 16 and 24).
struct SelfCorrectionResult {
    std::array<uint8_t, 32> bytes{};

    uint16_t code() const;
    double value(int k) const;  // k = 0, 1, 2
};

// The selected slot's records; a failed call throws VoErrorException.
SelfCorrectionTarget ReadSelfCorrectionTarget(const MonitorControl& control);
void WriteSelfCorrectionTarget(const MonitorControl& control, const SelfCorrectionTarget& target);
SelfCorrectionResult ReadSelfCorrectionResult(const MonitorControl& control);
// The selected slot's target marked adopted: ID 60000, enable 0, the rest as read.
void MarkSelfCorrectionTargetAdopted(const MonitorControl& control);

// A colour-mode entry: no date, availability from the target's enable, one white record when the
// result code is 0.
data::SelfCalibrationResultObject SelfCorrectionEntry(unsigned index, const SelfCorrectionTarget& target,
                                                      const SelfCorrectionResult& result, int usageTime);

}  // namespace lx::orvane::device
