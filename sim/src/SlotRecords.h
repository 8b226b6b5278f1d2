#pragma once
// The simulator's own byte layouts of the self-calibration records (little-endian, offsets in
// bytes), as views over the slot store: what a get call writes and a set call takes.
#include <cstdint>

#include "lxsim/Control.h"

namespace lxsim::detail {

// Target, 608 bytes: enable u32 @0, ID u16 @4, luminance double @8, white colour @16,
// temperature int @160, gamut code int @164, red @168, green @312, blue @456 (colour records
// of 144 bytes), gamma code int @600, gamut clipping byte @604; the rest 0.
void PutTargetV3(const SelfCalTarget& target, uint8_t* out);
void TakeTargetV3(const uint8_t* in, SelfCalTarget& target);

// Result, 744 bytes: code u16 @0 (0xFFFF = no result), luminance double @8, white @16, red
// @160, green @304, blue @448, black @592, gamma index int @736; the rest 0.
void PutResultV4(const SelfCalResult& result, uint8_t* out);
void TakeResultV4(const uint8_t* in, SelfCalResult& result);

// Result setting, 152 bytes: brightness int @0, contrast int @4, gain matrix @8 and emulation
// matrix @80 (nine doubles each, row by row).
void PutResultSetting(const ResultSettingV5& setting, uint8_t* out);
void TakeResultSetting(const uint8_t* in, ResultSettingV5& setting);

// Self-correction target, 32 bytes: enable int32 @0 and ID u16 @4 are the slot target's; every
// other byte comes back as it was last written.
void PutSelfCorrectionTarget(const SelfCalSlot& slot, uint8_t* out);
void TakeSelfCorrectionTarget(const uint8_t* in, SelfCalSlot& slot);
// Self-correction result, 32 bytes: code u16 @0, the measured white's X, Y, Z as doubles @8,
// @16, @24.
void PutSelfCorrectionResult(const SelfCalResult& result, uint8_t* out);

}  // namespace lxsim::detail
