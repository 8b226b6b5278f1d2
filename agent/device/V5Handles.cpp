#include "device/V5Handles.h"

namespace lx::orvane::device {

void ThrowNoV5Object(int line) { ThrowVoFailure("Error: self calibration settings.", line); }

uint16_t ReadTargetId(const SelfCalTargetV5& target) {
    uint16_t id = 0;
    VO_CHECK(VoCtrlSelfCalTargetV5GetIDInt16(target.get(), &id));
    return id;
}

}  // namespace lx::orvane::device
