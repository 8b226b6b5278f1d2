#pragma once
// The information document kept for every managed monitor.
#include "lx/AssetInfo.h"
#include "lx/CalibrationModeResult.h"
#include "lx/CandelaMap.h"
#include "lx/CorrelationInfo.h"
#include "lx/DataObject.h"
#include "lx/MonitorConfiguration.h"
#include "lx/StandardModeResult.h"

namespace lx {

class MonitorInfo : public DataObject {
public:
    MonitorInfo() : DataObject(2, 2) {}
    bool FromXML(XMLElement element) override;
    // Writes the first five members always and CandelaMap when set. Copies the model flag into
    // the stored MonitorConfiguration (and so on into its ColorModeSettings).
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const MonitorInfo&) const = default;

    OptionalString UUID;
    Optional<lx::MonitorConfiguration> MonitorConfiguration;
    Optional<lx::CalibrationModeResult> CalibrationModeResult;
    Optional<lx::StandardModeResult> StandardModeResult;
    Optional<lx::AssetInfo> AssetInfo;
    Optional<lx::CorrelationInfo> CorrelationInfo;
    Optional<lx::CandelaMap> CandelaMap;
};

}  // namespace lx
