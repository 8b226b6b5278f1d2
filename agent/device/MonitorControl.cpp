/*
 * Implements the base behaviour shared by the monitor control classes. Operations that only some
 * classes carry out answer kVoNotSupported or false here. It also holds the self-calibration
 * clock, state and lock calls, the factory that picks a subclass from the library's capability
 * answers, and the type tests based on getTypeName. Colour modes go through the mode interface
 * when the monitor has one, otherwise through the fine-contrast list, enumerated again on every
 * conversion. ColorModeRestorer saves the mode when made and sets it back when destroyed, unless
 * leaveSkippedMode has already moved the monitor.
 */
#include "device/MonitorControl.h"

#include <Poco/LocalDateTime.h>

#include "device/MonitorControlKVFlat.h"
#include "device/MonitorControlSelfCalibrationSelfV5.h"
#include "device/MonitorControlUnsupportSelf.h"
#include "device/SelfCalibrationClasses.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

MonitorControl::MonitorControl(const std::string& serialText, const std::string& productText)
    : serial(serialText, true), product(productText, true) {}

MonitorControl::~MonitorControl() = default;

// ---- Base behaviour of the operations ----

int MonitorControl::setSelfCalibrationClock() {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    // Without self-calibration support the clock is left alone and kVoFailure is returned.
    if (VoCtrlSupportedSelfCalibration(s, p) == 0) return kVoFailure;
    const Poco::LocalDateTime now;  // the zone's offset in force now, daylight saving included
    VoDateTime record{};
    // Only year to minute are sent; the seconds field, if the record has one, stays zero from the
    // value initialisation.
    record.year = static_cast<uint16_t>(now.year());
    record.month = static_cast<uint8_t>(now.month());
    record.day = static_cast<uint8_t>(now.day());
    record.hour = static_cast<uint8_t>(now.hour());
    record.minute = static_cast<uint8_t>(now.minute());
    return VoCtrlSetSelfCalibrationClockTime(s, p, &record);
}

int MonitorControl::getSelfCalibrationStatusV5(int*, int*, int*) { return kVoNotSupported; }

int MonitorControl::getSelfCalibrationState(bool& running) {
    int state = 0;
    const int status = VoCtrlGetSelfCalibrationState(serial.value.c_str(), product.value.c_str(), &state);
    if (VoSucceeded(status)) running = state != 0;
    return status;
}

int MonitorControl::lockSelfCalibration() {
    return VoCtrlLockSelfCalibration(serial.value.c_str(), product.value.c_str(), 2, 2);
}

int MonitorControl::unlockSelfCalibration() {
    return VoCtrlUnlockSelfCalibration(serial.value.c_str(), product.value.c_str(), 2);
}

// Classes that perform these operations override them; the base refuses with kVoNotSupported or
// answers false.
int MonitorControl::preProcess(const data::RemoteCommand::Response&, int*) { return kVoNotSupported; }
int MonitorControl::postProcess(const data::RemoteCommand::Response&) { return kVoNotSupported; }
int MonitorControl::cancel(const data::RemoteCommand::Response&, int*) { return kVoNotSupported; }
int MonitorControl::getSelfCalibrationStatus(int*, int*, int*) { return kVoNotSupported; }
int MonitorControl::createCalibrationModeResult(const lx::MonitorConfiguration&, const lx::CorrelationInfo&,
                                                lx::CalibrationModeResult&, int*) {
    return kVoNotSupported;
}
bool MonitorControl::hasSelfCalibrationTarget(int, bool) { return false; }

// ---- Factory ----

bool IsKVFlatModel(const std::string& product) {
    static const char* const kModels[] = {"KV1101", "KV1103",   "KV1102",  "KV1105",
                                          "KV1104", "KV1104-Z", "KV1106S", "KV1107R"};
    for (const char* model : kModels)
        if (product == model) return true;
    return false;
}

bool IsG5Product(const std::string& product) { return product == "PX3301" || product == "PX3303"; }

bool IsUnsupportSelfProduct(const std::string& product) { return product == "PX3302"; }

Poco::SharedPtr<MonitorControl> MonitorControl::create(const std::string& serial, const std::string& product) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    // The order decides the class when a monitor reports several capabilities. Self-calibration is
    // checked before self-correction, and within it V5 before the mode interface before the slot
    // count. The product-name checks apply only when neither self capability is reported.
    if (VoCtrlSupportedSelfCalibration(s, p) != 0) {
        if (VoCtrlSupportedSelfCalibrationV5(s, p) != 0) return new MonitorControlSelfCalibrationSelfV5(serial, product);
        if (VoCtrlSupportedMode(s, p) != 0) return new MonitorControlSelfCalibrationG5PlusFlat(serial, product);
        // One self index gives the single-slot G5 class; any other count gives G5Plus.
        if (VoCtrlGetSelfIndexCount(s, p) == 1) return new MonitorControlSelfCalibrationG5(serial, product);
        return new MonitorControlSelfCalibrationG5Plus(serial, product);
    }
    if (VoCtrlSupportedSelfCorrection(s, p) != 0) {
        if (VoCtrlSupportedMode(s, p) != 0) return new MonitorControlSelfCorrectionG5PlusFlat(serial, product);
        return new MonitorControlSelfCorrectionG5Plus(serial, product);
    }
    if (IsUnsupportSelfProduct(product)) return new MonitorControlUnsupportSelf(serial, product);
    if (IsKVFlatModel(product)) return new MonitorControlKVFlat(serial, product);
    return {};
}

bool MonitorControl::isSelfCalibrationType() const {
    // This is a substring test, so every class whose type name contains the word counts, not one
    // exact name.
    return getTypeName().find("SelfCalibration") != std::string::npos;
}

bool MonitorControl::isV5() const { return getTypeName() == "SelfCalibrationSelfV5"; }

bool MonitorControl::isSelfCalibrationG5() const { return getTypeName() == "SelfCalibrationG5"; }

bool MonitorControl::isSelfCorrection() const {
    return getTypeName().find("SelfCorrection") != std::string::npos;
}

bool MonitorControl::hasModeInterface() const {
    return VoCtrlSupportedMode(serial.value.c_str(), product.value.c_str()) != 0;
}

// ---- Colour modes ----

std::vector<int> MonitorControl::fineContrastList() {
    std::vector<int> codes;
    // The loop stops at the first negative status or after 256 codes, whichever comes first.
    for (int i = 0; i < kMaxFineContrastCodes; ++i) {
        int code = -1;
        // Any negative status ends the list, the success warning included.
        if (VoCtrlEnumFineContrast(serial.value.c_str(), product.value.c_str(), i, &code) < 0) break;
        codes.push_back(code);
    }
    return codes;
}

int MonitorControl::fineContrastToIndex(int code) {
    const std::vector<int> codes = fineContrastList();
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code) return static_cast<int>(i);
    // For example, with five listed codes an unlisted code yields 5, which indexToFineContrast
    // maps back to -1.
    return static_cast<int>(codes.size());
}

int MonitorControl::indexToFineContrast(int index) {
    const std::vector<int> codes = fineContrastList();
    if (index < 0 || static_cast<size_t>(index) >= codes.size()) return -1;
    return codes[static_cast<size_t>(index)];
}

int MonitorControl::getColorMode(int& index) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    if (hasModeInterface()) {
        int mode = 0;
        const int status = VoCtrlGetMode(s, p, &mode);
        if (VoSucceeded(status)) index = mode;
        return status;
    }
    int code = -1;
    const int status = VoCtrlGetFineContrast(s, p, &code);
    if (VoSucceeded(status)) index = fineContrastToIndex(code);
    return status;
}

int MonitorControl::setColorMode(int index) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    int current = -1;
    const int readStatus = getColorMode(current);
    // If the read failed, current stays -1, so this early return is taken only when the requested
    // index is -1.
    if (current == index) return 0;
    // On the mode interface the index is set directly, even after a failed read.
    if (hasModeInterface()) return VoCtrlSetMode(s, p, index);

    // An index outside the list yields -1, which is passed on as the code.
    const int code = indexToFineContrast(index);
    if (VoCtrlSupportedSelfCorrection(s, p) != 0) {
        // Of the calibration codes a self-correction monitor takes only the one in use.
        int calibration = -1;
        VoCtrlGetCurrentCalibrationFC(s, p, &calibration);
        if (calibration == -1) return kVoFailure;
        // Codes 28 to 30 other than the current calibration code are refused with kVoNotSupported;
        // leaveSkippedMode relies on that status to pass over such modes.
        if (code >= 28 && code <= 30 && code != calibration) return kVoNotSupported;
    }
    // On the fine-contrast path, a failed read is reported only after the self-correction checks
    // have passed.
    if (readStatus != 0) return readStatus;
    return VoCtrlSetFineContrast(s, p, code);
}

// ---- ColorModeRestorer ----

ColorModeRestorer::ColorModeRestorer(MonitorControl& control) : control_(control) {
    // Without a current mode there is nothing to put back.
    restore_ = VoSucceeded(control_.getColorMode(saved_));
}

ColorModeRestorer::~ColorModeRestorer() {
    if (!restore_) return;
    // The destructor swallows every exception and ignores the status, so a failed restore goes
    // unnoticed.
    try {
        control_.setColorMode(saved_);
    } catch (...) {
    }
}

void ColorModeRestorer::leaveSkippedMode(const std::vector<int>& skip) {
    if (!restore_) return;
    // A saved index outside the skip table, or one whose entry is 0, needs no move.
    if (saved_ < 0 || static_cast<size_t>(saved_) >= skip.size() || skip[static_cast<size_t>(saved_)] == 0) return;
    auto tryIndex = [&](size_t index) {
        const int status = control_.setColorMode(static_cast<int>(index));
        if (status == kVoNotSupported) return false;
        if (!VoSucceeded(status)) ThrowVoError(status, __LINE__);
        // Once a switch succeeds, the destructor no longer restores, and the monitor stays in the
        // mode chosen here.
        restore_ = false;
        return true;
    };
    // Saved 2 with skip {0, 1, 1, 0, 0} tries 3, then 4 if 3 is refused. Only then does the lower
    // loop try 1 (skipped) and 0.
    for (size_t i = static_cast<size_t>(saved_) + 1; i < skip.size(); ++i)
        if (skip[i] == 0 && tryIndex(i)) return;
    // Starts at saved_ - 1 and counts down to 0 without wrapping the unsigned index.
    for (size_t i = static_cast<size_t>(saved_); i-- > 0;)
        if (skip[i] == 0 && tryIndex(i)) return;
}

}  // namespace lx::orvane::device
