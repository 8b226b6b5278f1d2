/*
 * Reads and writes the 32-byte self-correction target and result records of the monitor's
 * currently selected slot, turning any failed library call into a VoErrorException. The accessors
 * pick fixed-offset fields out of those byte arrays. Adoption reads the target, changes two fields
 * and writes the whole record back, so bytes it does not touch keep what the monitor sent.
 * SelfCorrectionEntry turns one target and result pair into a results entry for a colour-mode
 * index.
 */
#include "device/SelfCorrection.h"

#include <cstring>

#include "device/CalibrationTargets.h"
#include "device/SelfCalibrationCore.h"
#include "device/ByteRecord.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

int32_t SelfCorrectionTarget::enable() const { return GetAt<int32_t>(bytes, 0); }
void SelfCorrectionTarget::setEnable(int32_t value) { PutAt(bytes, 0, value); }
uint16_t SelfCorrectionTarget::id() const { return GetAt<uint16_t>(bytes, 4); }
void SelfCorrectionTarget::setId(uint16_t value) { PutAt(bytes, 4, value); }

uint16_t SelfCorrectionResult::code() const { return GetAt<uint16_t>(bytes, 0); }
// The k-th double starts at byte 8 + 8k, so k = 0, 1 and 2 give offsets 8, 16 and 24. The last one
// ends at byte 32, the end of the record.
double SelfCorrectionResult::value(int k) const { return GetAt<double>(bytes, 8 + 8 * static_cast<size_t>(k)); }

SelfCorrectionTarget ReadSelfCorrectionTarget(const MonitorControl& control) {
    SelfCorrectionTarget target;
    VO_CHECK(VoCtrlGetSelfCorrectionTarget(control.getSerial().c_str(), control.getProduct().c_str(),
                                           target.bytes.data()));
    return target;
}

void WriteSelfCorrectionTarget(const MonitorControl& control, const SelfCorrectionTarget& target) {
    VO_CHECK(VoCtrlSetSelfCorrectionTarget(control.getSerial().c_str(), control.getProduct().c_str(),
                                           target.bytes.data()));
}

SelfCorrectionResult ReadSelfCorrectionResult(const MonitorControl& control) {
    SelfCorrectionResult result;
    VO_CHECK(VoCtrlGetSelfCorrectionResult(control.getSerial().c_str(), control.getProduct().c_str(),
                                           result.bytes.data()));
    return result;
}

// Read, change, then write: writing a fresh record instead would zero the other bytes of the
// target.
void MarkSelfCorrectionTargetAdopted(const MonitorControl& control) {
    SelfCorrectionTarget target = ReadSelfCorrectionTarget(control);
    target.setEnable(0);
    target.setId(kTargetAdopted);
    WriteSelfCorrectionTarget(control, target);
}

data::SelfCalibrationResultObject SelfCorrectionEntry(unsigned index, const SelfCorrectionTarget& target,
                                                      const SelfCorrectionResult& result, int usageTime) {
    data::SelfCalibrationResultObject entry;
    entry.Index = index;
    entry.TargetID = target.id();
    // Any non-zero enable, for example 2 or -1, is reported as 1.
    entry.Availability = target.enable() != 0 ? 1 : 0;
    // An execution time of -1, meaning the slot never ran, is reported as 0.
    entry.UsageTime = ReportedUsageTime(usageTime);
    entry.ResultCode = result.code();
    // The white record is added only on success; for any other code the entry keeps its default
    // measurement data.
    if (result.code() == 0) {
        entry.MeasurementData.Items = {MakeWhiteMeasurementDataObject(result.value(0), result.value(1), result.value(2))};
        entry.MeasurementData.ItemsSet = true;
    }
    return entry;
}

}  // namespace lx::orvane::device
