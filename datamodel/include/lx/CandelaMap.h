#pragma once
// Two luminance curves of the monitor, each with its time stamp.
#include <string>
#include <vector>

#include "lx/DataObject.h"

namespace lx {

class CandelaMap : public DataObject {
public:
    struct Curve {
        std::vector<uint32_t> Values;  // luminance times 1000000
        std::string UpdatedAt;
        bool isSet = false;  // after a read: Values is not empty
        bool operator==(const Curve&) const = default;
    };

    CandelaMap() : DataObject(1, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const CandelaMap&) const = default;

    Curve Uniformity;
    Curve Brightness;
};

}  // namespace lx
