#pragma once
// The slot store of the self-calibration classes: the byte records of a slot (target, result,
// result setting, time, enable list, schedules), the slot addressing of the two interfaces and
// the access to the library's selected slot. The algorithms over them are in
// SelfCalibrationCore.h.
//
// Everything that talks to the library throws VoErrorException on a failed call (VO_CHECK).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colour_record.h"
#include "device/CalibrationTargets.h"
#include "device/MonitorControl.h"
#include "lx/SelfCalibrationSchedule.h"
#include "lx/orvane/data/RemoteCommand.h"
#include "voctl_types.h"

namespace lx::orvane::device {

// ---- Reserved target IDs and slots ----

inline constexpr uint16_t kTargetPrepared = 61000;
inline constexpr uint16_t kTargetAdopted = 60000;
inline constexpr uint16_t kTargetCancelled = 62000;

inline constexpr uint16_t kResultNone = 0xFFFF;  // the result code of a slot without a result
inline constexpr int kStandardSlot = -1;

// ---- Records (little-endian byte layouts of the library) ----

// Target, 608 bytes: enable flag (u32 at 0), ID (u16 at 4), luminance (double at 8), white
// (colour record at 16), colour temperature (int at 160); the rest as MakeSelfCalibrationTargetV3
// fills it, copied through unchanged.
struct TargetRecord {
    SelfCalibrationTargetV3 bytes{};

    uint32_t enable() const;
    void setEnable(uint32_t value);
    uint16_t id() const;
    void setId(uint16_t value);
    double luminance() const;
    colour white() const;
    int32_t temperature() const;
};

// Result, 744 bytes: result code (u16 at 0: 0 calibrated, 0xFFFF none, else the monitor's error
// number), white luminance (double at 8), white, red, green, blue and black (colour records at
// 16, 160, 304, 448, 592), gamma index (int at 736).
struct ResultRecord {
    std::array<uint8_t, 744> bytes{};

    enum Colour { kWhite = 16, kRed = 160, kGreen = 304, kBlue = 448, kBlack = 592 };

    uint16_t code() const;
    void setCode(uint16_t value);
    double luminance() const;
    colour get(Colour which) const;
    void set(Colour which, const colour& value);
    int32_t gammaIndex() const;

    // A result of zeros with the code 0xFFFF: what pre-process writes into a slot it prepares.
    static ResultRecord none();
};

// The enable list of 16 entries: on the fine-contrast interface entries 0..2 are the slots 28..30;
// on target slots entry i is colour mode i; entry 15 is the standard slot.
struct EnableList {
    static constexpr int kSize = 16;
    static constexpr int kStandard = 15;
    std::array<int, kSize> entries{};

    // An index outside the list leaves it unchanged.
    void set(long long index, bool on);
    bool on(int index) const { return index >= 0 && index < kSize && entries[static_cast<size_t>(index)] != 0; }
};

// Completes the result of a G5 monitor, which carries only the primaries' chromaticities: the
// white's X, Z from its luminance, the primaries' Y so that they add up to the white, then their
// X, Z. A zero primary y or primaries without an inverse leave the primaries as read.
void CompleteResultXYZ(ResultRecord& result);

// ---- Slot addressing and access to the selected slot ----

// The calibration slots of the fine-contrast interface, one per calibration colour mode; the
// enable list holds them at code - 28.
inline constexpr int kCalibrationCodes[3] = {28, 29, 30};
constexpr bool IsCalibrationCode(int code) { return code >= 28 && code <= 30; }

// How a class addresses its slots: fine-contrast codes 28..30 with a sub-slot
// (VoCtrlSetSelfIndex), or one target slot per colour mode (VoCtrlSetSelfTargetIndex). The
// standard slot is kStandardSlot in both. The schedule is the 16-byte record on the first and
// the 28-byte one on the second.
enum class SlotInterface { FineContrast, TargetIndex };

struct SlotAddress {
    int slot = kStandardSlot;  // a code 28..30 or a target slot; kStandardSlot
    int sub = 0;               // the sub-slot on the fine-contrast interface
};

// A result code as the shared readings give it for a slot without a result (V5: the result's
// error before the slot is executed).
inline constexpr int kNoResultCode = -1;

// What the shared readings (the target test and the status) ask of a store: select a slot, then
// read its target's ID and its result code. SlotStore reads them from the byte records; the V5
// store (V5Handles.h) reads the same through the slot's objects, each inside its handle guard.
// Every call is checked.
class SlotReader {
public:
    virtual ~SlotReader() = default;
    virtual void select(const SlotAddress& address) const = 0;
    virtual uint16_t readTargetId() const = 0;
    // 0 calibrated, kNoResultCode for a slot without a result, else the monitor's error number.
    virtual int readResultCode() const = 0;
};

// The library's selected slot and its records on one monitor. Every call is checked.
class SlotStore : public SlotReader {
public:
    SlotStore(const MonitorControl& control, SlotInterface slotInterface);

    SlotInterface slotInterface() const { return interface_; }
    void select(const SlotAddress& address) const override;
    uint16_t readTargetId() const override { return readTarget().id(); }
    // The result code with 0xFFFF (no result) as kNoResultCode.
    int readResultCode() const override;
    void selectStandard() const { select(SlotAddress{}); }
    // Selects the standard slot unless the library reports it selected already.
    void selectStandardIfElsewhere() const;

    TargetRecord readTarget() const;
    void writeTarget(const TargetRecord& target) const;
    ResultRecord readResult() const;
    void writeResult(const ResultRecord& result) const;
    BrightnessContrastSteps readResultSetting() const;
    void writeResultSetting(const BrightnessContrastSteps& setting) const;
    VoDateTime readTime() const;
    void writeTime(const VoDateTime& time) const;
    // The selected slot's execution time (VoCtrlGetCalibrationExecutionTime).
    int readExecutionTime() const;
    void writeExecutionTime(int value) const;

    EnableList readEnableList() const;
    void writeEnableList(const EnableList& list) const;
    void writePairing(const std::vector<int>& pairing) const;
    // The command's schedule, in the interface's record.
    void writeSchedule(const lx::SelfCalibrationSchedule& schedule) const;
    // Reads the schedule back with its first 32-bit field (the timing) set to 0.
    void clearSchedule() const;

    const char* serial() const { return serial_.c_str(); }
    const char* product() const { return product_.c_str(); }

private:
    std::string serial_, product_;
    SlotInterface interface_;
};

// The target slots 0 .. count-1 of the target-slot interface.
std::vector<SlotAddress> TargetSlots(int count);
// The pairing of target slots with colour modes: entry j = j below `modes`, else -1.
std::vector<int> ModePairing(int targets, int modes);
// The date record of the command's ForceExecutionDate.
VoDateTime ForceExecutionTime(const data::RemoteCommand::Response& command);
// The present local time (daylight saving included) as a date record.
VoDateTime PresentLocalTime();

}  // namespace lx::orvane::device
