// Byte views of the self-calibration slot store, written for the simulator alone.
#include "SlotRecords.h"

#include <algorithm>
#include <cstring>

#include "voctl_types.h"

namespace lxsim::detail {

namespace {

template <typename T>
void Put(uint8_t* out, size_t offset, const T& value) {
    // Copies the value's in-memory bytes to the offset, so the record takes the host's byte order.
    // The buffer must hold offset + sizeof value bytes.
    std::memcpy(out + offset, &value, sizeof value);
}

template <typename T>
T Take(const uint8_t* in, size_t offset) {
    // Reading through memcpy allows an offset that is not aligned for T.
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

void PutMatrix(uint8_t* out, size_t offset, const std::vector<double>& m) {
    // Writes nine doubles at 8-byte steps, 72 bytes in all. A shorter vector is padded with 0.0
    // and entries past the ninth are ignored. The gain matrix at 8 therefore ends at 80, where the
    // emulation matrix starts, and that one ends at 152, the record size.
    for (size_t i = 0; i < 9; ++i) Put(out, offset + 8 * i, i < m.size() ? m[i] : 0.0);
}

std::vector<double> TakeMatrix(const uint8_t* in, size_t offset) {
    // The result always has exactly nine entries, whatever bytes were stored.
    std::vector<double> m(9);
    for (size_t i = 0; i < 9; ++i) m[i] = Take<double>(in, offset + 8 * i);
    return m;
}

// Every colour offset depends on this size. For example, white at 16 plus 144 bytes ends at 160,
// where the temperature starts, and red at 168 plus 144 reaches green at 312.
static_assert(sizeof(colour) == 144, "a colour record is 144 bytes");

}  // namespace

void PutTargetV3(const SelfCalTarget& t, uint8_t* out) {
    // The whole record is zeroed first, so gaps such as bytes 12 to 15 and 605 to 607 always read
    // 0.
    std::memset(out, 0, VOCTL_TARGET_V3_SIZE);
    Put(out, 0, static_cast<uint32_t>(t.enable));
    Put(out, 4, t.id);
    Put(out, 8, t.luminance);
    Put(out, 16, t.white);
    Put(out, 160, static_cast<int32_t>(t.temperature));
    Put(out, 164, static_cast<int32_t>(t.gamut));
    Put(out, 168, t.red);
    Put(out, 312, t.green);
    Put(out, 456, t.blue);
    Put(out, 600, static_cast<int32_t>(t.gammaIndex));
    Put(out, 604, static_cast<uint8_t>(t.gamutClipping));
}

void TakeTargetV3(const uint8_t* in, SelfCalTarget& t) {
    t.enable = static_cast<int>(Take<uint32_t>(in, 0));
    t.id = Take<uint16_t>(in, 4);
    t.luminance = Take<double>(in, 8);
    t.white = Take<colour>(in, 16);
    t.temperature = Take<int32_t>(in, 160);
    t.gamut = Take<int32_t>(in, 164);
    t.red = Take<colour>(in, 168);
    t.green = Take<colour>(in, 312);
    t.blue = Take<colour>(in, 456);
    t.gammaIndex = Take<int32_t>(in, 600);
    t.gamutClipping = Take<uint8_t>(in, 604);
}

void PutResultV4(const SelfCalResult& r, uint8_t* out) {
    std::memset(out, 0, VOCTL_RESULT_V4_SIZE);
    // An error of -1 narrows to 0xFFFF, and TakeResultV4 maps 0xFFFF back to -1, so "no result"
    // survives a round trip.
    Put(out, 0, static_cast<uint16_t>(r.error));
    Put(out, 8, r.luminance);
    Put(out, 16, r.white);
    Put(out, 160, r.red);
    Put(out, 304, r.green);
    Put(out, 448, r.blue);
    Put(out, 592, r.black);
    Put(out, 736, static_cast<int32_t>(r.gammaIndex));
}

void TakeResultV4(const uint8_t* in, SelfCalResult& r) {
    const uint16_t code = Take<uint16_t>(in, 0);
    // Any other code is kept as the unsigned 16-bit value, so 0 to 65534 read back unchanged.
    r.error = code == 0xFFFF ? -1 : code;
    r.luminance = Take<double>(in, 8);
    r.white = Take<colour>(in, 16);
    r.red = Take<colour>(in, 160);
    r.green = Take<colour>(in, 304);
    r.blue = Take<colour>(in, 448);
    r.black = Take<colour>(in, 592);
    r.gammaIndex = Take<int32_t>(in, 736);
}

void PutResultSetting(const ResultSettingV5& s, uint8_t* out) {
    std::memset(out, 0, VOCTL_RESULT_SETTING_SIZE);
    Put(out, 0, static_cast<int32_t>(s.brightness));
    Put(out, 4, static_cast<int32_t>(s.contrast));
    PutMatrix(out, 8, s.gain);
    PutMatrix(out, 80, s.emulation);
}

void TakeResultSetting(const uint8_t* in, ResultSettingV5& s) {
    s.brightness = Take<int32_t>(in, 0);
    s.contrast = Take<int32_t>(in, 4);
    s.gain = TakeMatrix(in, 8);
    s.emulation = TakeMatrix(in, 80);
}

void PutSelfCorrectionTarget(const SelfCalSlot& slot, uint8_t* out) {
    // The stored 32 bytes are copied first and then enable and ID are overwritten from the slot
    // target, so those two fields always match the target rather than the last write.
    std::memcpy(out, slot.selfCorrectionTarget.data(), VOCTL_SELF_CORRECTION_SIZE);
    Put(out, 0, static_cast<int32_t>(slot.target.enable));
    Put(out, 4, slot.target.id);
}

void TakeSelfCorrectionTarget(const uint8_t* in, SelfCalSlot& slot) {
    // The whole record is kept for later reads, and its enable and ID are also taken into the slot
    // target, so both views agree after a set call.
    std::memcpy(slot.selfCorrectionTarget.data(), in, VOCTL_SELF_CORRECTION_SIZE);
    slot.target.enable = Take<int32_t>(in, 0);
    slot.target.id = Take<uint16_t>(in, 4);
}

void PutSelfCorrectionResult(const SelfCalResult& r, uint8_t* out) {
    // Only the code and the white's X, Y and Z are written. Bytes 2 to 7 stay 0, and Z at 24 fills
    // the record to its 32nd byte.
    std::memset(out, 0, VOCTL_SELF_CORRECTION_SIZE);
    Put(out, 0, static_cast<uint16_t>(r.error));
    Put(out, 8, r.white.X);
    Put(out, 16, r.white.Y);
    Put(out, 24, r.white.Z);
}

}  // namespace lxsim::detail
