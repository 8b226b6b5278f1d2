/*
 * Reads a V5 slot by taking its current object into a guard, reading it, then releasing it through
 * a checked release, so a failed release throws. If the reading throws first, the guard's
 * destructor gives the handle back.
 */
#include "device/V5Handles.h"

namespace lx::orvane::device {

void ThrowNoV5Object(int line) { ThrowVoFailure("Error: self calibration settings.", line); }

uint16_t ReadTargetId(const SelfCalTargetV5& target) {
    uint16_t id = 0;
    VO_CHECK(VoCtrlSelfCalTargetV5GetIDInt16(target.get(), &id));
    return id;
}

uint16_t V5SlotStore::readTargetId() const {
    SelfCalTargetV5 target(VoCtrlGetCurrentSelfCalTargetV5Category0(slots_.serial(), slots_.product()));
    const uint16_t id = ReadTargetId(target);
    VO_CHECK(target.release());
    return id;
}

int V5SlotStore::readResultCode() const {
    SelfCalResultV5 result(VoCtrlGetCurrentSelfCalResultV5(slots_.serial(), slots_.product()));
    int error = 0;
    VO_CHECK(VoCtrlSelfCalResultV5GetError(result.get(), &error));
    VO_CHECK(result.release());
    return error;
}

}  // namespace lx::orvane::device
