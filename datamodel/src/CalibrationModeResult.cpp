/*
 * Serialises per-colour-mode calibration results as one ColorMode element per Items entry. Each
 * element carries a Type attribute, an index, a name and a calibration time. It also holds nested
 * basic data, measurement, monitor parameter and profile blocks, plus an optional emulation LUT
 * group. Nested records go through ReadNested and WriteNested, while the LUT group is built
 * inline. Reading replaces the whole list rather than merging into it.
 */
#include "lx/CalibrationModeResult.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "CalibrationModeResult";
}

bool CalibrationModeResult::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    // Items is rebuilt on each read, and ItemsSet becomes true even with no ColorMode children. An
    // empty result still counts as read.
    Items.clear();
    ItemsSet = true;
    for (const XMLElement& mode : e.GetChildren("ColorMode")) {
        CalibrationModeResultObject record;
        ReadAttribute(mode, "Type", record.Type);
        ReadUnsigned(mode, "Index", record.Index);
        ReadText(mode, "Name", record.Name);
        ReadText(mode, "CalibratedTime", record.CalibratedTime);
        ReadNested(mode, "BasicData", record.BasicData);
        ReadNested(mode, "MeasurementData", record.MeasurementData);
        ReadBool(mode, "HasValidMeasuredBlackValue", record.HasValidMeasuredBlackValue);
        ReadNested(mode, "MonitorParameter", record.MonitorParameter);
        ReadNested(mode, "ProfileData", record.ProfileData);
        XMLElement lut = mode.GetChild("EmulationLUT");
        // The LUT is marked set by the presence of the element alone. Its three values are read
        // from the possibly null element either way.
        record.EmulationLUT.isSet = !lut.IsNull();
        ReadValue(lut, "Availability", record.EmulationLUT.Availability);
        ReadValue(lut, "Index", record.EmulationLUT.Index);
        ReadValue(lut, "Name", record.EmulationLUT.Name);
        Items.push_back(std::move(record));
    }
    return true;
}

XMLElement CalibrationModeResult::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    for (const CalibrationModeResultObject& r : Items) {
        XMLElement mode = e.AddChild("ColorMode");
        mode.SetAttribute("Type", r.Type.value);
        WriteUnsigned(mode, "Index", r.Index);
        WriteText(mode, "Name", r.Name);
        WriteText(mode, "CalibratedTime", r.CalibratedTime);
        WriteNested(mode, r.BasicData, When::IfSet);
        WriteNested(mode, r.MeasurementData, When::IfSet);
        WriteBool(mode, "HasValidMeasuredBlackValue", r.HasValidMeasuredBlackValue);
        WriteNested(mode, r.MonitorParameter, When::IfSet);
        // ProfileData is the only nested block written with When::Always; the other three pass
        // When::IfSet.
        WriteNested(mode, r.ProfileData, When::Always);
        if (r.EmulationLUT.isSet) {
            XMLElement lut = mode.AddChild("EmulationLUT");
            lut.AddChildUnsigned("Availability", r.EmulationLUT.Availability);
            lut.AddChildUnsigned("Index", r.EmulationLUT.Index);
            // Once the LUT is set, Availability and Index are always written. Name is written only
            // when it is non-empty.
            if (!r.EmulationLUT.Name.empty()) lut.AddChildText("Name", r.EmulationLUT.Name);
        }
    }
    return e;
}

}  // namespace lx
