/*
 * Reads and writes a profile policy as an XML element. FromXML fills the fields from the element
 * and its UpdateRule child, and ToXML appends an element of the same shape under a parent, so both
 * keep the same child names and nesting.
 */
#include "lx/ProfilePolicy.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "ProfilePolicy";
}

bool ProfilePolicy::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    // The description, name and content sit under UpdateRule rather than directly under the policy
    // element, and they are read from rule whether or not it was found.
    XMLElement rule = e.GetChild("UpdateRule");
    ReadAttribute(rule, "Type", UpdateRule);
    ReadText(rule, "ProfileDescription", ProfileDescription);
    ReadText(rule, "ProfileName", ProfileName);
    ReadText(rule, "Content", Content);
    ReadText(e, "ProfileVersion", ProfileVersion);
    ReadText(e, "ToneCurve", ToneCurve);
    ReadBool(e, "ReflectBlackLevels", ReflectBlackLevels);
    ReadBool(e, "Create3DLut", Create3DLut);
    ReadBool(e, "CreateLuminanceTag", CreateLuminanceTag);
    return true;
}

XMLElement ProfilePolicy::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    // UpdateRule and its three texts are written only when the rule's type is set, so a
    // description, name or content without a type is dropped on writing.
    if (UpdateRule.isSet) {
        XMLElement rule = e.AddChild("UpdateRule");
        rule.SetAttribute("Type", UpdateRule.value);
        WriteText(rule, "ProfileDescription", ProfileDescription);
        WriteText(rule, "ProfileName", ProfileName);
        WriteText(rule, "Content", Content);
    }
    WriteText(e, "ProfileVersion", ProfileVersion);
    WriteText(e, "ToneCurve", ToneCurve);
    WriteBool(e, "ReflectBlackLevels", ReflectBlackLevels);
    WriteBool(e, "Create3DLut", Create3DLut);
    WriteBool(e, "CreateLuminanceTag", CreateLuminanceTag);
    return e;
}

}  // namespace lx
