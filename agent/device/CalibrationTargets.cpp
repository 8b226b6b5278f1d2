/*
 * Turns server target settings and schedules into the monitor-control library's fixed-layout byte
 * records and V5 handle calls, and turns measured values and gamma tables into data-model objects
 * and curves scaled by kScale. Private helpers convert units and codes: chromaticities in 1/10000,
 * gamma and gamut codes, timing. The exported builders place the results at fixed byte offsets in
 * value-initialised arrays, so every byte they do not write stays 0. FillSelfCalTargetV5 is the
 * only function that acts on the monitor, and it runs inside VoGuard.
 */
#include "device/CalibrationTargets.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "colour.h"
#include "device/ColorVocabulary.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

constexpr double kScale = 1000000.0;
constexpr size_t kColourSize = sizeof(colour);

// memcpy puts the value's bytes, in host order, at any offset with no alignment rule, so a double
// can go at byte 8 or a uint16 at byte 6.
template <size_t N, typename T>
void Put(std::array<uint8_t, N>& record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof(T));
}

// A colour record with only x and y, from values in 1/10000.
colour Chromaticity(uint32_t x, uint32_t y) {
    colour c{};
    c.x = x / 10000.0;
    c.y = y / 10000.0;
    return c;
}

// Gives 255 when all six primary coordinates are non-zero and 1 when any is zero. The V3 record
// and the V5 handle get the same code.
int GamutCode(const lx::TargetSetting::GamutGroup& gamut) {
    const bool all = gamut.Red.x && gamut.Red.y && gamut.Green.x && gamut.Green.y && gamut.Blue.x && gamut.Blue.y;
    return all ? 255 : 1;
}

// A formula from 140 to 300 in steps of 10 maps to 1..17, the same numbering as GammaIndexToValue.
// For example, 220 gives (220 - 140) / 10 + 1 = 9, and index 9 is 2.2. A formula such as 225 or
// 310 gives 255.
int V3GammaCode(const lx::TargetSetting::Channel& curve) {
    if (curve.Type == "Formula") {
        const uint32_t f = curve.Formula;
        return f >= 140 && f <= 300 && f % 10 == 0 ? static_cast<int>((f - 140) / 10 + 1) : 255;
    }
    if (curve.Type == "LStar") return 240;
    return 0;
}

// Only the red channel's type is read. PQ takes its constant from the clipping text, so "PQ_1000"
// gives 270 and an unknown clipping gives 0.
int V5GammaIndex(const lx::TargetSetting::GammaGroup& gamma) {
    const std::string& type = gamma.Red.Type;
    if (type == "LStar") return 240;
    if (type == "PQ") return GammaNameToIndex("PQ", gamma.PQHLGClipping);
    if (type == "HLG") return 273;
    if (type == "Lut" || type == "Lut24") return 254;
    return 0;
}

int Timing(const lx::SelfCalibrationSchedule& schedule) {
    if (schedule.Timing.value == "PowerSave") return 1;
    if (schedule.Timing.value == "Immediate") return 2;
    return 0;
}

// The gamma table of a Lut curve: 256 or 1024 values up to the limit, the last the largest and
// the smallest below it.
std::vector<double> LutTable(const lx::TargetSetting::Channel& curve) {
    // Lut24 is read only when Lut is empty, so a curve that has both lists is read as 16-bit.
    const bool wide = curve.Lut.empty();
    const std::vector<uint32_t>& list = wide ? curve.Lut24 : curve.Lut;
    const uint32_t limit = wide ? 16777215u : 65535u;
    const bool sized = list.size() == 256 || list.size() == 1024;
    if (!sized) ThrowVoError(kVoOutOfRange, __LINE__);
    // The size check runs first, so minmax_element never gets an empty list. The table must end on
    // its largest value and must not be flat. Each entry is divided by the limit, so 32768 in a
    // 16-bit table gives about 0.50001.
    const auto [low, high] = std::minmax_element(list.begin(), list.end());
    if (*high > limit || list.back() != *high || !(*low < *high)) ThrowVoError(kVoOutOfRange, __LINE__);
    std::vector<double> values;
    values.reserve(list.size());
    for (uint32_t v : list) values.push_back(v / static_cast<double>(limit));
    return values;
}

// Each table entry is scaled by 1000000, so 0.5 gives 500000. A null table with count 0 leaves Lut
// empty, which is how the Formula curve is made.
lx::TargetCurve Curve(const std::string& type, uint32_t value, const double* table, size_t count) {
    lx::TargetCurve curve;
    curve.Type = type;
    curve.Value = value;
    for (size_t i = 0; i < count; ++i) curve.Lut.push_back(ToFixedUnsigned(table[i], kScale));
    curve.Present = true;
    return curve;
}

void SetCurves(const lx::TargetCurve& curve, lx::ProfileData& data) {
    data.RedTargetCurve = curve;
    data.GreenTargetCurve = curve;
    data.BlueTargetCurve = curve;
}

}  // namespace

lx::MeasurementDataObject MakeMeasurementDataObject(unsigned red, unsigned green, unsigned blue, double X, double Y,
                                                    double Z) {
    lx::MeasurementDataObject o;
    o.RGB = {red, green, blue};
    o.XYZ = {ToFixedSigned(X, kScale), ToFixedSigned(Y, kScale), ToFixedSigned(Z, kScale)};
    return o;
}

lx::MeasurementDataObject MakeWhiteMeasurementDataObject(double P, double Q, double R) {
    lx::MeasurementDataObject o;
    o.RGB = {255, 255, 255};
    o.PQR = {ToFixedSigned(P, kScale), ToFixedSigned(Q, kScale), ToFixedSigned(R, kScale)};
    return o;
}

// Writes the brightness as a double at byte 8 and the white at byte 16. The temperature goes at
// 160 and the gamut code at 164. The three primaries follow one colour record apart from 168, then
// the gamma code at 600 and the clipping byte at 604.
SelfCalibrationTargetV3 MakeSelfCalibrationTargetV3(const lx::TargetSetting& target) {
    SelfCalibrationTargetV3 r{};
    Put(r, 8, static_cast<double>(target.Brightness.Value));
    const colour white = Chromaticity(target.WhitePoint.x, target.WhitePoint.y);
    std::memcpy(r.data() + 16, &white, kColourSize);
    const uint32_t temperature = target.WhitePoint.Temperature;
    // A temperature of 0 is written as 0x1000FFFD, the constant that ColorVocabulary gives the
    // name "User". Any other temperature is cast to int32 and written as it is.
    Put(r, 160, temperature == 0 ? static_cast<int32_t>(0x1000FFFD) : static_cast<int32_t>(temperature));
    Put(r, 164, static_cast<int32_t>(GamutCode(target.Gamut)));
    const colour primaries[3] = {Chromaticity(target.Gamut.Red.x, target.Gamut.Red.y),
                                 Chromaticity(target.Gamut.Green.x, target.Gamut.Green.y),
                                 Chromaticity(target.Gamut.Blue.x, target.Gamut.Blue.y)};
    for (size_t i = 0; i < 3; ++i) std::memcpy(r.data() + 168 + i * kColourSize, &primaries[i], kColourSize);
    Put(r, 600, static_cast<int32_t>(V3GammaCode(target.Gamma.Red)));
    r[604] = target.Gamut.Clipping != 0 ? 1 : 0;
    return r;
}

// The calls run in this order: luminance, black level, white, gamut, gamma, HLG settings,
// priority, then the optional limited optimisation. When one call fails, the calls before it have
// already been made on the handle.
int FillSelfCalTargetV5(const lx::TargetSetting& target, VoHandle h) {
    return VoGuard([&] {
        const std::string& brightness = target.Brightness.Type;
        // "Min" sends 0.0 and "Max" sends 65535.0. Any other type sends Value, so 120 sends 120.0.
        VO_CHECK(VoCtrlSelfCalTargetV5SetLuminance(h, brightness == "Min"   ? 0.0
                                                      : brightness == "Max" ? 65535.0
                                                                            : static_cast<double>(target.Brightness.Value)));
        // Value is in tenths, so 5 sends 0.5.
        VO_CHECK(VoCtrlSelfCalTargetV5SetBlackLuminance(
            h, target.BlackLevel.Type == "Min" ? 0.0 : target.BlackLevel.Value / 10.0));
        // D65_CRT sends only its preset constant and no white. Every other type sends x and y,
        // then the temperature, with 0 turned into the User constant as in the V3 record.
        if (target.WhitePoint.Type == "D65_CRT") {
            VO_CHECK(VoCtrlSelfCalTargetV5SetColorTemperature(h, 0x1000FFDA));
        } else {
            const colour white = Chromaticity(target.WhitePoint.x, target.WhitePoint.y);
            VO_CHECK(VoCtrlSelfCalTargetV5SetWhite(h, &white));
            const uint32_t t = target.WhitePoint.Temperature;
            VO_CHECK(VoCtrlSelfCalTargetV5SetColorTemperature(h, t == 0 ? 0x1000FFFD : static_cast<int>(t)));
        }
        const auto& gamut = target.Gamut;
        VO_CHECK(VoCtrlSelfCalTargetV5SetColorGamut(h, GamutCode(gamut)));
        const colour red = Chromaticity(gamut.Red.x, gamut.Red.y);
        const colour green = Chromaticity(gamut.Green.x, gamut.Green.y);
        const colour blue = Chromaticity(gamut.Blue.x, gamut.Blue.y);
        VO_CHECK(VoCtrlSelfCalTargetV5SetRed(h, &red));
        VO_CHECK(VoCtrlSelfCalTargetV5SetGreen(h, &green));
        VO_CHECK(VoCtrlSelfCalTargetV5SetBlue(h, &blue));
        VO_CHECK(VoCtrlSelfCalTargetV5SetGamutClipping(h, static_cast<int>(gamut.Clipping)));

        const lx::TargetSetting::Channel& curve = target.Gamma.Red;
        // The formula is in hundredths, so 220 sends 2.2.
        if (curve.Type == "Formula") {
            VO_CHECK(VoCtrlSelfCalTargetV5SetGammaValue(h, curve.Formula / 100.0));
        } else if (curve.Type == "Lut" || curve.Type == "Lut24") {
            // The index is set before the table is checked, so a malformed table throws from
            // LutTable after index 254 has already been sent.
            VO_CHECK(VoCtrlSelfCalTargetV5SetGammaIndex(h, 254));
            const std::vector<double> table = LutTable(curve);
            VO_CHECK(VoCtrlSelfCalTargetV5SetLUTValue(h, table.data(), static_cast<int>(table.size())));
        } else {
            VO_CHECK(VoCtrlSelfCalTargetV5SetGammaIndex(h, V5GammaIndex(target.Gamma)));
        }
        // A system gamma outside 100..150 in steps of 10 yields kVoFailure, and that value is
        // passed to the setter unchanged.
        VO_CHECK(VoCtrlSelfCalTargetV5SetHLGSystemGamma(h, HLGSystemGammaToIndex(target.Gamma.HLGSystemGamma)));
        VO_CHECK(VoCtrlSelfCalTargetV5SetHLGClipping(h, target.Gamma.PQHLGClipping == "HLG_On" ? 1 : 0));
        const uint32_t balance = target.GrayBalance.value;
        // Only priorities 1 and 2 pass through; 0, 3 and every other value send 0.
        VO_CHECK(VoCtrlSelfCalTargetV5SetCalPriority(h, balance == 1 || balance == 2 ? static_cast<int>(balance) : 0));
        // The getter is called with a null output as a probe. Only a kVoNotSupported status skips
        // the setter, and only the exact text "true" turns the option on.
        if (VoCtrlSelfCalTargetV5GetLimited109Optimization(h, nullptr) != kVoNotSupported)
            VO_CHECK(VoCtrlSelfCalTargetV5SetLimited109Optimization(h, target.OptimizeForLimited109.value == "true"));
        return 0;
    });
}

SelfCalibrationScheduleRecord MakeSelfCalibrationSchedule(const lx::SelfCalibrationSchedule& s) {
    SelfCalibrationScheduleRecord r{};
    Put(r, 0, static_cast<int32_t>(Timing(s)));
    const uint32_t type = s.Type.value;
    // Byte 4 holds the type minus 1, so type 2 gives 1 and type 0 wraps to 255.
    r[4] = static_cast<uint8_t>(type - 1);
    auto byte = [&](size_t offset, const lx::OptionalUnsigned& field) { r[offset] = static_cast<uint8_t>(field.value); };
    // Each byte keeps the low 8 bits of its field. Types 1 and 2 fill consecutive bytes from 6,
    // and type 3 writes a 16-bit hour interval at 6. Any other type leaves only the timing and
    // byte 4 set.
    if (type == 1) {
        byte(6, s.IntervalMonth);
        byte(7, s.ThWeek);
        byte(8, s.Weekday);
        byte(9, s.Hour);
        byte(10, s.Minute);
    } else if (type == 2) {
        byte(6, s.IntervalWeek);
        byte(7, s.Weekday);
        byte(8, s.Hour);
        byte(9, s.Minute);
    } else if (type == 3) {
        Put(r, 6, static_cast<uint16_t>(s.IntervalHour.value));
    }
    return r;
}

SelfCalibrationScheduleV2Record MakeSelfCalibrationScheduleV2(const lx::SelfCalibrationSchedule& s) {
    SelfCalibrationScheduleV2Record r{};
    Put(r, 0, static_cast<int32_t>(Timing(s)));
    const uint32_t type = s.Type.value;
    // Types below 17 shift down by one and the rest keep their number, so type 2 gives kind 1 and
    // type 32 gives kind 32. Each kind then fills only its own fields. For kind 1, those are the
    // week interval at 12, the weekday at 16, and the hour and minute at 20 and 21.
    const int kind = static_cast<int>(type < 17 ? type - 1 : type);
    Put(r, 4, static_cast<int32_t>(kind));
    auto byte = [&](size_t offset, const lx::OptionalUnsigned& field) { r[offset] = static_cast<uint8_t>(field.value); };
    auto among = [&](std::initializer_list<int> kinds) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };

    if (kind == 17) Put(r, 8, static_cast<uint16_t>(s.Year.value));
    if (kind == 0) byte(10, s.IntervalMonth);
    if (kind == 17 || kind == 53) byte(10, s.Month);
    if (kind == 51) byte(10, s.MonthOfQuarter);
    if (kind == 52) byte(10, s.MonthOfBiannual);
    if (kind == 17) byte(11, s.Day);
    if (among({0, 50, 51, 52, 53})) byte(12, s.ThWeek);
    if (kind == 1) byte(12, s.IntervalWeek);
    if (among({0, 1, 33, 50, 51, 52, 53})) Put(r, 16, static_cast<int32_t>(s.Weekday.value & 0xFF));
    if (among({0, 1, 17, 32, 33, 50, 51, 52, 53})) {
        byte(20, s.Hour);
        byte(21, s.Minute);
    }
    // Kind 2 keeps only the low 16 bits of the interval, so 70000 is stored as 4464. Kind 31 keeps
    // all 32 bits.
    if (kind == 2) Put(r, 24, static_cast<int32_t>(s.IntervalHour.value & 0xFFFF));
    if (kind == 31) Put(r, 24, static_cast<int32_t>(s.IntervalHour.value));
    return r;
}

// Value holds the gamma scaled by 1000000, so 2.2 becomes 2200000, and Lut stays empty.
void SetFormulaTargetCurves(double gamma, lx::ProfileData& data) {
    SetCurves(Curve("Formula", ToFixedUnsigned(gamma, kScale), nullptr, 0), data);
}

void SetLStarTargetCurves(const std::array<double, 256>& table, lx::ProfileData& data) {
    SetCurves(Curve("LStar", 0, table.data(), table.size()), data);
}

void SetLutTargetCurves(const double* values, std::size_t count, lx::ProfileData& data, const std::string& type) {
    SetCurves(Curve(type, 0, values, count), data);
}

void SetLutTargetCurves(const std::array<double, 1024>& table, lx::ProfileData& data, const std::string& type) {
    SetLutTargetCurves(table.data(), table.size(), data, type);
}

int HLGSystemGammaToIndex(unsigned gammaTimes100) {
    switch (gammaTimes100) {
    case 100: return 0;
    case 110: return 1;
    case 120: return 2;
    case 130: return 3;
    case 140: return 4;
    case 150: return 5;
    default: return kVoFailure;
    }
}

// Builds a matrix from the four chromaticities and reads its row 1 as the Y of red, green and blue
// against a white of Y = 1. Each colour then gets X, Y and Z in place from its x, y and that Y.
// The matrix is released only after every read.
VoSystemChromaticity DerivePrimaryXYZ(const VoSystemChromaticity& record) {
    VoSystemChromaticity out = record;
    ColourMatrix matrix = nullptr;
    Colour_GetMatrix(&matrix, 0, &out.red, &out.green, &out.blue, &out.white);
    // Each value starts at 0, so a matrix that was not made gives zeros, never unset memory.
    double row1[3] = {0.0, 0.0, 0.0};
    for (int column = 0; column < 3; ++column) Colour_GetMatrixValue(&row1[column], matrix, 1, column);
    out.white.Y = 1.0;
    out.red.Y = row1[0];
    out.green.Y = row1[1];
    out.blue.Y = row1[2];
    for (colour* c : {&out.white, &out.red, &out.green, &out.blue}) Colour_Yxy2XYZ_UsingOneStruct(c);
    Colour_ReleaseMatrix(&matrix);
    return out;
}

// Several codes share a name. A code outside the map, such as 0 or 10, gives an empty string.
std::string GetSensorTypeName(int code) {
    static const std::map<int, const char*> kNames = {
        {1, "i1Pro 2"},
        {15, "i1Pro 2"},
        {2, "i1Display / Brightfold QW1"},
        {3, "OPTIX XR / DTP94 / DTP94B"},
        {4, "Spyder2"},
        {5, "Spyder3 / QW2"},
        {7, "Spyder3 / QW2"},
        {6, "ColorMunki"},
        {8, "Chroma 5"},
        {9, "Clip-On Arclet Sensor"},
        {11, "i1Display 3 / Pro / Pro Plus / ColorChecker Display Pro / Plus"},
        {12, "Spyder4 / QW3"},
        {13, "Spyder4 / QW3"},
        {14, "DISCUS"},
        {17, "Spyder5 / QW4"},
        {18, "Spyder5 / QW4"},
        {20, "i1 Studio / ColorChecker Studio"},
        {21, "SpyderX / QW5"},
        {22, "SpyderX / QW5"},
        {23, "i1Pro 3"},
        {24, "MYIRO-1"},
        {26, "SpyderX2"},
        {101, "CS-1000"},
        {102, "CS-200"},
        {103, "CA-310"},
        {104, "CS-2000 / CS-2000A"},
        {105, "SR-3"},
        {106, "PM 5639"},
        {107, "PR-655 / PR-680"},
        {108, "K-10 / K-10A"},
        {111, "CR-100"},
        {112, "CR-250"},
        {113, "CR-300"},
        {114, "SR-UL1R"},
        {115, "CR-120"},
        {116, "CA-410"},
        {155, "specbos 1211"},
        {158, "spectraval 1501 / 1511"},
        {301, "Built-In"},
        {303, "Built-In"},
        {304, "Built-In"},
        {305, "Built-In"},
    };
    const auto it = kNames.find(code);
    return it == kNames.end() ? std::string() : it->second;
}

}  // namespace lx::orvane::device
