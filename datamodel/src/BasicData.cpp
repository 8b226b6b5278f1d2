/*
 * Converts a BasicData record to and from XML: usage time, the identity and correction of a colour
 * sensor and a reference sensor, correlation details, two white lists, software and execution
 * details, and an optional Executor group. FromXML and ToXML visit the same child names in the
 * same order. A field added to one method must be added to the other to survive a read-then-write.
 * Reading returns false on a wrongly named element before anything is changed.
 */
#include "lx/BasicData.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "BasicData";
}

bool BasicData::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadUnsigned(e, "UsageHours", UsageHours);
    ReadUnsigned(e, "UsageMinutes", UsageMinutes);
    ReadUnsigned(e, "ColorSensorID", ColorSensorID);
    ReadText(e, "ColorSensorName", ColorSensorName);
    ReadText(e, "ColorSensorSerial", ColorSensorSerial);
    ReadUnsigned(e, "ColorSensorCorrection", ColorSensorCorrection);
    ReadUnsigned(e, "ReferenceColorSensorID", ReferenceColorSensorID);
    ReadText(e, "ReferenceColorSensorName", ReferenceColorSensorName);
    ReadText(e, "ReferenceColorSensorSerial", ReferenceColorSensorSerial);
    ReadUnsigned(e, "ColorSensorCorrelationID", ColorSensorCorrelationID);
    ReadText(e, "ColorSensorCorrelationDate", ColorSensorCorrelationDate);
    ReadUnsigned(e, "ColorSensorCorrelationMatrixID", ColorSensorCorrelationMatrixID);
    ReadText(e, "UseColorSensorCorrelationMatrix", UseColorSensorCorrelationMatrix);
    // These white lists are read with no length argument, while ToXML passes {3} when writing
    // them.
    ReadUnsignedList(e, "CorrelationTargetWhite", CorrelationTargetWhite);
    ReadUnsignedList(e, "JustCalibratedWhite", JustCalibratedWhite);
    ReadUnsigned(e, "ExCorrectionID", ExCorrectionID);
    ReadText(e, "ExCorrectionName", ExCorrectionName);
    ReadUnsigned(e, "BackLightLightingTime", BackLightLightingTime);
    ReadText(e, "Software", Software);
    ReadText(e, "executedDate", executedDate);
    ReadUnsigned(e, "KZQPriority", KZQPriority);
    // Executor is a nested element whose text lives in its own Type child. The child lookup result
    // goes straight to ReadValue whether or not Executor exists.
    ReadValue(e.GetChild("Executor"), "Type", Executor.value);
    // The set flag is derived from the text, not from the element's presence. An Executor with an
    // empty or missing Type therefore reads back as unset and is left out on the next write.
    Executor.isSet = !Executor.value.empty();
    return true;
}

XMLElement BasicData::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteUnsigned(e, "UsageHours", UsageHours);
    WriteUnsigned(e, "UsageMinutes", UsageMinutes);
    WriteUnsigned(e, "ColorSensorID", ColorSensorID);
    WriteText(e, "ColorSensorName", ColorSensorName);
    WriteText(e, "ColorSensorSerial", ColorSensorSerial);
    WriteUnsigned(e, "ColorSensorCorrection", ColorSensorCorrection);
    WriteUnsigned(e, "ReferenceColorSensorID", ReferenceColorSensorID);
    WriteText(e, "ReferenceColorSensorName", ReferenceColorSensorName);
    WriteText(e, "ReferenceColorSensorSerial", ReferenceColorSensorSerial);
    WriteUnsigned(e, "ColorSensorCorrelationID", ColorSensorCorrelationID);
    WriteText(e, "ColorSensorCorrelationDate", ColorSensorCorrelationDate);
    WriteUnsigned(e, "ColorSensorCorrelationMatrixID", ColorSensorCorrelationMatrixID);
    WriteText(e, "UseColorSensorCorrelationMatrix", UseColorSensorCorrelationMatrix);
    WriteUnsignedList(e, "CorrelationTargetWhite", CorrelationTargetWhite, {3});
    WriteUnsignedList(e, "JustCalibratedWhite", JustCalibratedWhite, {3});
    WriteUnsigned(e, "ExCorrectionID", ExCorrectionID);
    WriteText(e, "ExCorrectionName", ExCorrectionName);
    WriteUnsigned(e, "BackLightLightingTime", BackLightLightingTime);
    WriteText(e, "Software", Software);
    WriteText(e, "executedDate", executedDate);
    WriteUnsigned(e, "KZQPriority", KZQPriority);
    // Only an Executor with isSet true is written, as an Executor element holding a Type child. An
    // unset Executor leaves no element at all.
    if (Executor.isSet) e.AddChild("Executor").AddChildText("Type", Executor.value);
    return e;
}

}  // namespace lx
