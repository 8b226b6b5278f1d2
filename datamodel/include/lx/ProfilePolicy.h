#pragma once
// How the ICC profile of a colour mode is made and named.
#include "lx/DataObject.h"

namespace lx {

class ProfilePolicy : public DataObject {
public:
    ProfilePolicy() : DataObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const ProfilePolicy&) const = default;

    OptionalString UpdateRule;          // attribute "Type" of "UpdateRule"
    OptionalString ProfileDescription;  // under "UpdateRule"; written only with UpdateRule
    OptionalString ProfileName;         // under "UpdateRule"; written only with UpdateRule
    OptionalString Content;             // under "UpdateRule"; written only with UpdateRule
    OptionalString ProfileVersion;
    OptionalString ToneCurve;
    OptionalBool ReflectBlackLevels;
    OptionalBool Create3DLut;
    OptionalBool CreateLuminanceTag;
};

}  // namespace lx
