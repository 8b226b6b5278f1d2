// The slot store of the self-calibration classes: the byte records and the selected slot.
#include "device/SlotStore.h"

#include <cmath>
#include <cstring>

#include <Poco/DateTime.h>
#include <Poco/LocalDateTime.h>

#include "colour.h"
#include "device/ByteRecord.h"
#include "device/VoErrorException.h"
#include "lx/Matrix.h"
#include "voctl.h"

namespace lx::orvane::device {

// ---- Records ----

uint32_t TargetRecord::enable() const { return GetAt<uint32_t>(bytes, 0); }
void TargetRecord::setEnable(uint32_t value) { PutAt(bytes, 0, value); }
uint16_t TargetRecord::id() const { return GetAt<uint16_t>(bytes, 4); }
void TargetRecord::setId(uint16_t value) { PutAt(bytes, 4, value); }
double TargetRecord::luminance() const { return GetAt<double>(bytes, 8); }
// The whole colour struct is copied from byte 16 on, so its size, taken from colour.h, fixes which
// bytes it covers.
colour TargetRecord::white() const { return GetAt<colour>(bytes, 16); }
int32_t TargetRecord::temperature() const { return GetAt<int32_t>(bytes, 160); }

uint16_t ResultRecord::code() const { return GetAt<uint16_t>(bytes, 0); }
void ResultRecord::setCode(uint16_t value) { PutAt(bytes, 0, value); }
double ResultRecord::luminance() const { return GetAt<double>(bytes, 8); }
// The Colour enumerators are byte offsets into the record, so get and set move a whole colour
// struct at that offset.
colour ResultRecord::get(Colour which) const { return GetAt<colour>(bytes, static_cast<size_t>(which)); }
void ResultRecord::set(Colour which, const colour& value) { PutAt(bytes, static_cast<size_t>(which), value); }
int32_t ResultRecord::gammaIndex() const { return GetAt<int32_t>(bytes, 736); }

// Every byte is zero except the code, which is set to kResultNone.
ResultRecord ResultRecord::none() {
    ResultRecord r;
    r.setCode(kResultNone);
    return r;
}

// An index below 0 or at kSize or beyond is ignored without error, so callers may pass any index.
// A true value is stored as 1.
void EnableList::set(long long index, bool value) {
    if (index < 0 || index >= kSize) return;
    entries[static_cast<size_t>(index)] = value ? 1 : 0;
}

// The white is first completed from its chromaticity at the record's luminance. It is written back
// even when the primaries below are then left as read.
void CompleteResultXYZ(ResultRecord& result) {
    colour white = result.get(ResultRecord::kWhite);
    white.Y = result.luminance();
    Colour_Yxy2XYZ_UsingOneStruct(&white);
    result.set(ResultRecord::kWhite, white);

    const ResultRecord::Colour which[3] = {ResultRecord::kRed, ResultRecord::kGreen, ResultRecord::kBlue};
    colour primaries[3] = {result.get(which[0]), result.get(which[1]), result.get(which[2])};
    // Without a chromaticity to divide by, or an inverse, the primaries stay as read.
    for (const colour& c : primaries)
        if (c.y == 0.0) return;
    // Column k holds primary k's X/Y, 1 and Z/Y at unit luminance. For x = 0.64 and y = 0.33 these
    // are about 1.939, 1 and 0.091.
    double m[9];
    for (int k = 0; k < 3; ++k) {
        const colour& c = primaries[k];
        m[k] = c.x / c.y;
        m[3 + k] = 1.0;
        m[6 + k] = (1.0 - c.x - c.y) / c.y;
    }
    bool ok = false;
    const lx::Matrix inverse = lx::Matrix(m).inverse(ok);
    if (!ok) return;
    lx::Matrix w(3, 1);
    w(0, 0) = white.X;
    w(1, 0) = white.Y;
    w(2, 0) = white.Z;
    // Solving M·L = white XYZ gives each primary the luminance at which the three primaries add up
    // to the white.
    const lx::Matrix luminances = inverse.multiply(w);
    for (int k = 0; k < 3; ++k) {
        primaries[k].Y = luminances(k, 0);
        Colour_Yxy2XYZ_UsingOneStruct(&primaries[k]);
        result.set(which[k], primaries[k]);
    }
}

// ---- Slot access ----

SlotStore::SlotStore(const MonitorControl& control, SlotInterface slotInterface)
    : serial_(control.getSerial()), product_(control.getProduct()), interface_(slotInterface) {}

// The "no result" code becomes kNoResultCode, the value the status mapping tests for; any other
// code is returned unchanged.
int SlotStore::readResultCode() const {
    const uint16_t code = readResult().code();
    return code == kResultNone ? kNoResultCode : code;
}

// The fine-contrast interface selects by slot and sub-slot; the other interface selects by slot
// only and ignores sub.
void SlotStore::select(const SlotAddress& address) const {
    if (interface_ == SlotInterface::FineContrast)
        VO_CHECK(VoCtrlSetSelfIndex(serial(), product(), address.slot, address.sub));
    else
        VO_CHECK(VoCtrlSetSelfTargetIndex(serial(), product(), address.slot));
}

// A select call is made only when the current selection differs. For the fine-contrast interface
// this means the index is not the standard slot or the sub-slot is not 0.
void SlotStore::selectStandardIfElsewhere() const {
    if (interface_ == SlotInterface::FineContrast) {
        int index = kStandardSlot, sub = 0;
        VO_CHECK(VoCtrlGetSelfIndex(serial(), product(), &index, &sub));
        if (index != kStandardSlot || sub != 0) selectStandard();
    } else {
        int index = 0;
        VO_CHECK(VoCtrlGetSelfTargetIndex(serial(), product(), &index));
        if (index != kStandardSlot) selectStandard();
    }
}

TargetRecord SlotStore::readTarget() const {
    TargetRecord t;
    VO_CHECK(VoCtrlGetSelfCalibrationTargetV3(serial(), product(), t.bytes.data()));
    return t;
}

void SlotStore::writeTarget(const TargetRecord& target) const {
    VO_CHECK(VoCtrlSetSelfCalibrationTargetV3(serial(), product(), target.bytes.data()));
}

ResultRecord SlotStore::readResult() const {
    ResultRecord r;
    VO_CHECK(VoCtrlGetSelfCalibrationResultV4(serial(), product(), r.bytes.data()));
    return r;
}

void SlotStore::writeResult(const ResultRecord& result) const {
    VO_CHECK(VoCtrlSetSelfCalibrationResultV4(serial(), product(), result.bytes.data()));
}

BrightnessContrastSteps SlotStore::readResultSetting() const {
    BrightnessContrastSteps s{};
    VO_CHECK(VoCtrlGetSelfCalibrationResultSetting(serial(), product(), &s));
    return s;
}

void SlotStore::writeResultSetting(const BrightnessContrastSteps& setting) const {
    VO_CHECK(VoCtrlSetSelfCalibrationResultSetting(serial(), product(), &setting));
}

VoDateTime SlotStore::readTime() const {
    VoDateTime t{};
    VO_CHECK(VoCtrlGetSelfCalibrationResultTime(serial(), product(), &t));
    return t;
}

void SlotStore::writeTime(const VoDateTime& time) const {
    VO_CHECK(VoCtrlSetSelfCalibrationResultTime(serial(), product(), &time));
}

int SlotStore::readExecutionTime() const {
    int value = 0;
    VO_CHECK(VoCtrlGetCalibrationExecutionTime(serial(), product(), &value));
    return value;
}

void SlotStore::writeExecutionTime(int value) const {
    VO_CHECK(VoCtrlSetCalibrationExecutionTime(serial(), product(), value));
}

EnableList SlotStore::readEnableList() const {
    EnableList list;
    // Exactly kSize entries are transferred in each direction, matching the list's fixed size.
    VO_CHECK(VoCtrlGetEnableSelfCalibrationMode(serial(), product(), list.entries.data(), EnableList::kSize));
    return list;
}

void SlotStore::writeEnableList(const EnableList& list) const {
    VO_CHECK(VoCtrlSetEnableSelfCalibrationMode(serial(), product(), list.entries.data(), EnableList::kSize));
}

void SlotStore::writePairing(const std::vector<int>& pairing) const {
    // The count passed is the vector's size, so an empty pairing passes 0 entries.
    VO_CHECK(VoCtrlSetSelfTargetPairing(serial(), product(), pairing.data(), static_cast<int>(pairing.size())));
}

// Each interface has its own schedule record layout, built from the same schedule settings.
void SlotStore::writeSchedule(const lx::SelfCalibrationSchedule& schedule) const {
    if (interface_ == SlotInterface::FineContrast) {
        const SelfCalibrationScheduleRecord record = MakeSelfCalibrationSchedule(schedule);
        VO_CHECK(VoCtrlSetSelfCalibrationSchedule(serial(), product(), record.data()));
    } else {
        const SelfCalibrationScheduleV2Record record = MakeSelfCalibrationScheduleV2(schedule);
        VO_CHECK(VoCtrlSetSelfCalibrationScheduleV2(serial(), product(), record.data()));
    }
}

void SlotStore::clearSchedule() const {
    // The first field is the timing; 0 is no schedule. The kind after it stays as read.
    if (interface_ == SlotInterface::FineContrast) {
        SelfCalibrationScheduleRecord record{};
        VO_CHECK(VoCtrlGetSelfCalibrationSchedule(serial(), product(), record.data()));
        // Only the int32 at offset 0 is zeroed; the rest of the record goes back as the monitor
        // returned it.
        PutAt(record, 0, int32_t{0});
        VO_CHECK(VoCtrlSetSelfCalibrationSchedule(serial(), product(), record.data()));
    } else {
        SelfCalibrationScheduleV2Record record{};
        VO_CHECK(VoCtrlGetSelfCalibrationScheduleV2(serial(), product(), record.data()));
        PutAt(record, 0, int32_t{0});
        VO_CHECK(VoCtrlSetSelfCalibrationScheduleV2(serial(), product(), record.data()));
    }
}

// The sub-slot is always 0. For example, TargetSlots(3) gives {0,0}, {1,0} and {2,0}, and a count
// of 0 or less gives no slots.
std::vector<SlotAddress> TargetSlots(int count) {
    std::vector<SlotAddress> slots;
    for (int j = 0; j < count; ++j) slots.push_back({j, 0});
    return slots;
}

// Targets past the number of modes are paired with -1. For example, ModePairing(4, 2) gives {0, 1,
// -1, -1}.
std::vector<int> ModePairing(int targets, int modes) {
    std::vector<int> pairing;
    for (int j = 0; j < targets; ++j) pairing.push_back(j < modes ? j : -1);
    return pairing;
}

// The record holds minutes only, so seconds are dropped. The year is narrowed to 16 bits and the
// other fields to 8 bits.
VoDateTime ForceExecutionTime(const data::RemoteCommand::Response& command) {
    const Poco::DateTime& d = command.ForceExecutionDate.value;
    return VoDateTime{static_cast<uint16_t>(d.year()), static_cast<uint8_t>(d.month()), static_cast<uint8_t>(d.day()),
                      static_cast<uint8_t>(d.hour()), static_cast<uint8_t>(d.minute())};
}

// The present time at minute resolution, in the same layout as ForceExecutionTime.
VoDateTime PresentLocalTime() {
    const Poco::LocalDateTime now;  // the zone's offset in force now, daylight saving included
    return VoDateTime{static_cast<uint16_t>(now.year()), static_cast<uint8_t>(now.month()),
                      static_cast<uint8_t>(now.day()), static_cast<uint8_t>(now.hour()),
                      static_cast<uint8_t>(now.minute())};
}

}  // namespace lx::orvane::device
