// The monitor's own self-calibration job: what the monitor does between the agent's
// pre-process and post-process, and the preparation a configured finished job starts from.
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "World.h"

namespace lxsim::detail {

namespace {

using Matrix3 = std::array<double, 9>;  // row by row

bool Invert(const Matrix3& a, Matrix3* out) {
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    if (std::fabs(det) < 1e-12) return false;
    *out = {(a[4] * a[8] - a[5] * a[7]) / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det,
            (a[5] * a[6] - a[3] * a[8]) / det, (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
            (a[3] * a[7] - a[4] * a[6]) / det, (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det};
    return true;
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) c[r * 3 + j] += a[r * 3 + k] * b[k * 3 + j];
    return c;
}

bool HasChromaticity(const colour& c) { return c.x > 0 && c.y > 0; }

// Relative luminances of the primaries that add up to a white of Y = 1, or false when the
// chromaticities give no such mix.
bool PrimaryLuminances(const colour& r, const colour& g, const colour& b, const colour& w, std::array<double, 3>* out) {
    const colour* p[3] = {&r, &g, &b};
    Matrix3 m{};
    for (int i = 0; i < 3; ++i) {
        if (p[i]->y <= 0 || w.y <= 0) return false;
        m[i] = p[i]->x / p[i]->y;
        m[3 + i] = 1.0;
        m[6 + i] = (1 - p[i]->x - p[i]->y) / p[i]->y;
    }
    Matrix3 inverse{};
    if (!Invert(m, &inverse)) return false;
    const double white[3] = {w.x / w.y, 1.0, (1 - w.x - w.y) / w.y};
    for (int i = 0; i < 3; ++i)
        (*out)[static_cast<size_t>(i)] = inverse[i * 3] * white[0] + inverse[i * 3 + 1] * white[1] + inverse[i * 3 + 2] * white[2];
    return true;
}

// RGB to XYZ of primaries and a white of Y = 1, columns red, green, blue.
bool RgbToXyz(const colour& r, const colour& g, const colour& b, const colour& w, Matrix3* out) {
    std::array<double, 3> lum{};
    if (!PrimaryLuminances(r, g, b, w, &lum)) return false;
    const colour* p[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        const double l = lum[static_cast<size_t>(i)] / p[i]->y;
        (*out)[i] = p[i]->x * l;
        (*out)[3 + i] = p[i]->y * l;
        (*out)[6 + i] = (1 - p[i]->x - p[i]->y) * l;
    }
    return true;
}

colour Measured(const colour& chromaticity, double Y, bool full) {
    colour c{};
    c.x = chromaticity.x;
    c.y = chromaticity.y;
    if (full && c.y > 0) {
        c.Y = Y;
        c.X = c.x * Y / c.y;
        c.Z = (1 - c.x - c.y) * Y / c.y;
    }
    return c;
}

VoDateTime Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return VoDateTime{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                      static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_hour),
                      static_cast<uint8_t>(local.tm_min)};
}

enum class JobKind { None, G5, G5Plus, TargetSlots, V5, SelfCorrection };

JobKind KindOf(const Monitor& m) {
    if (m.supported.count("SelfCorrection")) return JobKind::SelfCorrection;
    if (!m.supported.count("SelfCalibration")) return JobKind::None;
    if (m.supported.count("SelfCalibrationV5")) return JobKind::V5;
    if (m.selfTargetCount > 0) return JobKind::TargetSlots;
    return m.selfIndexCount == 1 ? JobKind::G5 : JobKind::G5Plus;
}

// The sub-slot of a code that receives a job.
int JobSub(JobKind kind) { return kind == JobKind::G5Plus ? 1 : 0; }

constexpr uint16_t kPrepared = 61000;

// The slots a job calibrates, each with the key its slot error is given by.
std::vector<std::pair<int, SelfCalSlot*>> JobSlots(Monitor& m, JobKind kind) {
    std::vector<std::pair<int, SelfCalSlot*>> out;
    auto take = [&](int key, SelfCalSlot* slot, bool enabled) {
        if (!slot || !enabled) return;
        if (kind != JobKind::SelfCorrection && slot->target.id != kPrepared) return;
        out.emplace_back(key, slot);
    };
    if (m.selfTargetCount > 0) {
        for (int i = 0; i < m.selfTargetCount; ++i) {
            SelfCalSlot* slot = IndexSlot(m, i);
            const bool enabled = kind == JobKind::V5 ? i < 10 && (m.slots.targetEnableMask >> i) & 1
                                                     : slot && slot->target.enable != 0;
            take(i, slot, enabled);
        }
        return out;
    }
    for (int code = 28; code <= 30; ++code) {
        if (kind == JobKind::SelfCorrection) {
            for (int sub = 0; sub < m.selfIndexCount; ++sub) {
                SelfCalSlot* slot = CodeSlot(m, code, sub);
                take(code, slot, slot && slot->target.enable != 0);
            }
            continue;
        }
        SelfCalSlot* slot = CodeSlot(m, code, JobSub(kind));
        const bool enabled = kind == JobKind::G5 ? m.slots.enableModes[static_cast<size_t>(code - 28)] != 0
                                                 : slot && slot->target.enable != 0;
        take(code, slot, enabled);
    }
    return out;
}

// What the monitor measures after calibrating to the target: the target's white (the native
// white when it names none) at the target luminance within the panel's range, the target's
// primaries when all six chromaticities are given (else the native ones), the native black at
// a thousandth of the white. The G5 reports chromaticities and the white luminance only.
SelfCalResult Measure(const Monitor& m, const SelfCalTarget& t, bool full) {
    const VoSystemChromaticity& n = m.native.system;
    const bool gamut = HasChromaticity(t.red) && HasChromaticity(t.green) && HasChromaticity(t.blue);
    const colour& white = HasChromaticity(t.white) ? t.white : n.white;
    const colour& red = gamut ? t.red : n.red;
    const colour& green = gamut ? t.green : n.green;
    const colour& blue = gamut ? t.blue : n.blue;
    double luminance = t.luminance > m.ranges.maxCandela ? m.ranges.maxCandela : t.luminance;
    if (luminance <= 0) luminance = m.ranges.candelaLow;
    std::array<double, 3> lum{1.0 / 3, 1.0 / 3, 1.0 / 3};
    PrimaryLuminances(red, green, blue, white, &lum);

    SelfCalResult r;
    r.error = 0;
    r.luminance = luminance;
    r.white = Measured(white, luminance, full);
    r.red = Measured(red, lum[0] * luminance, full);
    r.green = Measured(green, lum[1] * luminance, full);
    r.blue = Measured(blue, lum[2] * luminance, full);
    r.black = Measured(n.black, luminance / 1000, full);
    r.gammaIndex = t.gammaIndex;
    return r;
}

// The settings the job leaves: brightness step for the luminance, contrast 50, fixed gains,
// and the emulation from the target's primaries to the native ones (identity without them).
ResultSettingV5 Settle(const Monitor& m, const SelfCalTarget& t, const SelfCalResult& r) {
    ResultSettingV5 s;
    const double top = m.ranges.maxCandela > 0 ? m.ranges.maxCandela : 1.0;
    s.brightness = std::clamp(static_cast<int>(std::lround(r.luminance / top * 100)), 0, 100);
    s.contrast = 50;
    s.gain = {0.97, 0, 0, 0, 0.95, 0, 0, 0, 0.93};
    const VoSystemChromaticity& n = m.native.system;
    const colour& white = HasChromaticity(t.white) ? t.white : n.white;
    Matrix3 native{}, target{}, inverse{};
    if (HasChromaticity(t.red) && HasChromaticity(t.green) && HasChromaticity(t.blue) &&
        RgbToXyz(n.red, n.green, n.blue, white, &native) && RgbToXyz(t.red, t.green, t.blue, white, &target) &&
        Invert(native, &inverse)) {
        const Matrix3 e = Multiply(inverse, target);
        s.emulation.assign(e.begin(), e.end());
    }
    // What the V5 result setting adds: the target's curve and HLG choices, and the calibrated
    // tables of selfCalLutSize values (the target's own table when it has one of that size,
    // else its gamma, 2.2 without one).
    s.targetGammaValue = t.gammaValue;
    s.targetGammaIndex = t.gammaIndex;
    s.hlgSystemGamma = t.hlgSystemGamma;
    s.hlgClipping = t.hlgClipping;
    s.hasLimited109 = t.hasLimited109Optimization;
    s.limited109 = t.limited109Optimization;
    const size_t size = static_cast<size_t>(std::clamp(m.selfCalLutSize, 0, 1024));
    for (auto& table : s.lut) {
        table.assign(size, 0.0);
        const double gamma = t.gammaValue > 0 ? t.gammaValue : 2.2;
        for (size_t i = 0; i < size; ++i)
            table[i] = t.lut.size() == size ? t.lut[i] : size > 1 ? std::pow(static_cast<double>(i) / (size - 1), gamma) : 1.0;
    }
    return s;
}

colour Scaled(const colour& c, double factor) {
    colour out = c;
    out.X *= factor;
    out.Y *= factor;
    out.Z *= factor;
    return out;
}

// The V5 result's optional values: a measured black, and Limited109 records (the full-range
// measurements at 109 %) when the target asks for the optimisation.
void AddV5Values(const SelfCalTarget& t, SelfCalResult& r) {
    r.hasMeasuredBlackFlag = true;
    r.measuredBlack = 1;
    if (!t.hasLimited109Optimization || t.limited109Optimization == 0) return;
    r.hasLimited109 = true;
    r.limited109White = Scaled(r.white, 1.09);
    r.limited109Red = Scaled(r.red, 1.09);
    r.limited109Green = Scaled(r.green, 1.09);
    r.limited109Blue = Scaled(r.blue, 1.09);
}

SelfCalTarget PreparedTarget(JobKind kind) {
    SelfCalTarget t;
    t.luminance = 120.0;
    t.white.x = 0.3127;
    t.white.y = 0.3290;
    t.temperature = 6500;
    t.gamut = 1;
    if (kind == JobKind::V5) t.gammaValue = 2.2;
    else t.gammaIndex = 9;  // gamma 2.2 in the fine-contrast family's code
    t.id = kPrepared;
    return t;
}

}  // namespace

int RunSelfCalibration(Monitor& m, const SelfCalibrationOutcome& outcome) {
    m.selfCal.jobPending = false;
    const JobKind kind = KindOf(m);
    if (kind == JobKind::None || m.slots.slots.empty()) return 0;
    const VoDateTime now = Now();
    const int hours = outcome.executionTime >= 0 ? outcome.executionTime : m.usageHours;
    int standardError = outcome.error;
    int count = 0;
    for (auto [key, slot] : JobSlots(m, kind)) {
        const auto it = outcome.slotErrors.find(key);
        const int error = it != outcome.slotErrors.end() ? it->second : outcome.error;
        if (standardError == 0) standardError = error;
        SelfCalResult result;
        // A self-correction target names no luminance: the panel keeps its current one.
        SelfCalTarget target = slot->target;
        if (kind == JobKind::SelfCorrection && target.luminance <= 0 && !m.picture.empty())
            target.luminance = m.picture[static_cast<size_t>(m.currentMode)].candela;
        if (error == 0) result = Measure(m, target, kind != JobKind::G5);
        result.error = error;
        result.gammaIndex = slot->target.gammaIndex;
        if (kind == JobKind::V5 && error == 0) AddV5Values(slot->target, result);
        slot->resultSetting = Settle(m, slot->target, result);
        slot->result = result;
        slot->resultTime = now;
        slot->executionTime = hours;
        ++count;
    }
    SelfCalSlot& standard = m.slots.slots.back();
    standard.result = SelfCalResult{};
    standard.result.error = standardError;
    standard.resultTime = now;
    standard.executionTime = hours;
    m.selfCal.running = 0;
    return count;
}

void PrepareSelfCalibration(Monitor& m) {
    const JobKind kind = KindOf(m);
    if (kind == JobKind::None || m.slots.slots.empty()) return;
    const SelfCalTarget target = PreparedTarget(kind);
    auto prepare = [&](SelfCalSlot* slot) {
        if (!slot) return;
        slot->target = target;
        slot->target.enable = kind == JobKind::G5 ? 0 : 1;  // the G5 enables through its list
        slot->result = SelfCalResult{};
    };
    if (m.selfTargetCount > 0) {
        for (size_t i = 0; i < m.modes.size() && static_cast<int>(i) < m.selfTargetCount; ++i) {
            if (m.modes[i].flavour != 2) continue;
            prepare(IndexSlot(m, static_cast<int>(i)));
            if (i < 15) m.slots.enableModes[i] = 1;
            if (i < 10) m.slots.targetEnableMask = static_cast<uint16_t>(m.slots.targetEnableMask | (1u << i));
        }
        m.slots.targetEnableMask = static_cast<uint16_t>(m.slots.targetEnableMask | (1u << 15));
    } else {
        for (int code = 28; code <= 30; ++code) {
            for (int sub = 0; sub < m.selfIndexCount; ++sub) {
                SelfCalSlot* slot = CodeSlot(m, code, sub);
                if (sub == JobSub(kind)) {
                    prepare(slot);
                } else if (slot && kind != JobKind::SelfCorrection) {
                    slot->target.id = kPrepared;
                    slot->target.enable = 0;
                }
            }
            m.slots.enableModes[static_cast<size_t>(code - 28)] = 1;
        }
    }
    m.slots.enableModes[15] = 1;
    m.slots.slots.back().result = SelfCalResult{};
}

void NoteTargetWritten(Monitor& m, const SelfCalTarget& target) {
    if (m.selfCal.jobDelay < 0) return;
    m.selfCal.jobPending = target.id == kPrepared;
    if (m.selfCal.jobPending) m.selfCal.jobPreparedAt = std::chrono::steady_clock::now();
}

void RunDueJob(Monitor& m) {
    if (!m.selfCal.jobPending || m.selfCal.jobDelay < 0) return;
    if (std::chrono::steady_clock::now() - m.selfCal.jobPreparedAt < std::chrono::seconds(m.selfCal.jobDelay)) return;
    RunSelfCalibration(m, m.selfCal.jobError);
}

}  // namespace lxsim::detail
