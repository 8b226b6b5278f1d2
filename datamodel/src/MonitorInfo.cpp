/*
 * Top-level monitor record: a UUID plus six nested sections for configuration, calibration
 * results, standard-mode results, asset info, correlation info and the candela map. Reading hands
 * each section to ReadNested. Writing first sets ModelFlag on the configuration, then writes every
 * section. CandelaMap alone is written only when set.
 */
#include "lx/MonitorInfo.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "MonitorInfo";
}

bool MonitorInfo::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadText(e, "UUID", UUID);
    ReadNested(e, "MonitorConfiguration", MonitorConfiguration);
    ReadNested(e, "CalibrationModeResult", CalibrationModeResult);
    ReadNested(e, "StandardModeResult", StandardModeResult);
    ReadNested(e, "AssetInfo", AssetInfo);
    ReadNested(e, "CorrelationInfo", CorrelationInfo);
    ReadNested(e, "CandelaMap", CandelaMap);
    return true;
}

XMLElement MonitorInfo::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteText(e, "UUID", UUID);
    // ModelFlag travels from here into MonitorConfiguration, then into ColorModeSettings, and from
    // there into the nested setting copies.
    MonitorConfiguration.value.ModelFlag = ModelFlag;
    WriteNested(e, MonitorConfiguration, When::Always);
    WriteNested(e, CalibrationModeResult, When::Always);
    WriteNested(e, StandardModeResult, When::Always);
    WriteNested(e, AssetInfo, When::Always);
    WriteNested(e, CorrelationInfo, When::Always);
    WriteNested(e, CandelaMap, When::IfSet);
    return e;
}

}  // namespace lx
