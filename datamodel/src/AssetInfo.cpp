/*
 * Round-trips an AssetInfo element holding eight text children, Asset1 to Asset8. Reading stops
 * with false and leaves every field untouched if the element has another name. Writing appends a
 * new element under the parent and adds the version attributes before the children.
 */
#include "lx/AssetInfo.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "AssetInfo";
}

bool AssetInfo::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadText(e, "Asset1", Asset1);
    ReadText(e, "Asset2", Asset2);
    ReadText(e, "Asset3", Asset3);
    ReadText(e, "Asset4", Asset4);
    ReadText(e, "Asset5", Asset5);
    ReadText(e, "Asset6", Asset6);
    ReadText(e, "Asset7", Asset7);
    ReadText(e, "Asset8", Asset8);
    return true;
}

XMLElement AssetInfo::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteText(e, "Asset1", Asset1);
    WriteText(e, "Asset2", Asset2);
    WriteText(e, "Asset3", Asset3);
    WriteText(e, "Asset4", Asset4);
    WriteText(e, "Asset5", Asset5);
    WriteText(e, "Asset6", Asset6);
    WriteText(e, "Asset7", Asset7);
    WriteText(e, "Asset8", Asset8);
    return e;
}

}  // namespace lx
