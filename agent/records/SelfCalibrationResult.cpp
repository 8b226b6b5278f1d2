/*
 * Writes a monitor's self-calibration results as one "SelfCalibrationResult" element; it reads
 * nothing back. ReadNothing, used here and by Monitor, refuses every element.
 */
#include "lx/orvane/data/SelfCalibrationResult.h"

namespace lx::orvane::data {

bool ReadNothing(XMLElement) { return false; }

bool SelfCalibrationResult::FromXML(XMLElement element) { return ReadNothing(element); }

XMLElement SelfCalibrationResult::ToXML(XMLNode parent) const {
    XMLElement e = AppendElement("SelfCalibrationResult", parent);
    for (const SelfCalibrationResultObject& r : Items) {
        // A standard-mode item gives a StandardMode element without index, target or measurement
        // data; every other item gives a ColorMode element that carries them.
        if (r.StandardMode) {
            XMLElement mode = e.AddChild("StandardMode");
            mode.AddChildUnsigned("Availability", r.Availability);
            mode.AddChildText("Date", r.Date);
            mode.AddChildUnsigned("UsageTime", r.UsageTime);
            mode.AddChildUnsigned("ResultCode", r.ResultCode);
        } else {
            XMLElement mode = e.AddChild("ColorMode");
            mode.AddChildUnsigned("Index", r.Index);
            mode.AddChildUnsigned("Availability", r.Availability);
            mode.AddChildUnsigned("TargetID", r.TargetID);
            mode.AddChildText("Date", r.Date);
            mode.AddChildUnsigned("UsageTime", r.UsageTime);
            mode.AddChildUnsigned("ResultCode", r.ResultCode);
            r.MeasurementData.ToXML(mode);
        }
    }
    return e;
}

}  // namespace lx::orvane::data
