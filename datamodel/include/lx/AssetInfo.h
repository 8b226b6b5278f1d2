#pragma once
// Eight free-text asset fields entered for a monitor on the management side.
#include "lx/DataObject.h"

namespace lx {

class AssetInfo : public DataObject {
public:
    AssetInfo() : DataObject(1, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const AssetInfo&) const = default;

    OptionalString Asset1;
    OptionalString Asset2;
    OptionalString Asset3;
    OptionalString Asset4;
    OptionalString Asset5;
    OptionalString Asset6;
    OptionalString Asset7;
    OptionalString Asset8;
};

}  // namespace lx
