/*
 * Links DataObject to the XML wrappers. It round-trips strings through a temporary document,
 * creates an element under either a document or an element, reads and writes the Version and
 * MinorVersion attributes, and rounds doubles to clamped fixed-point integers.
 */
#include "lx/DataObject.h"

#include <tinyxml2.h>

#include <cmath>
#include <limits>

namespace lx {

bool DataObject::FromXMLString(const std::string& text) {
    XMLDocument document;
    if (!document.Parse(text)) return false;
    return FromXML(document.RootElement());
}

std::string DataObject::ToXMLString(bool withDeclaration) const {
    XMLDocument document;
    ToXML(document);
    return document.Print(withDeclaration);
}

XMLElement DataObject::AppendElement(const std::string& name, XMLNode parent) {
    if (parent.IsNull()) return XMLElement();
    if (parent.IsDocument()) {
        // A document is not an element, so AddChild would return null here. A borrowed view adds
        // the root element without taking ownership, so the caller's document survives the view.
        XMLDocument view = XMLDocument::Borrow(parent.Node()->ToDocument());
        return view.AddRootElement(name);
    }
    return parent.AddChild(name);
}

XMLElement DataObject::WriteVersionAttributes(XMLElement element) const {
    element.SetAttributeUnsigned("Version", Version.value);
    element.SetAttributeUnsigned("MinorVersion", MinorVersion.value);
    return element;
}

void DataObject::ReadVersionAttributes(XMLElement element) {
    // Each flag is set only when its attribute is present and not empty; otherwise the value keeps
    // what it held.
    Version.isSet = !element.GetAttributeUnsigned("Version", Version.value).IsNull();
    MinorVersion.isSet = !element.GetAttributeUnsigned("MinorVersion", MinorVersion.value).IsNull();
}

uint32_t ToFixedUnsigned(double value, double scale) {
    if (std::isnan(value) || value < 0) return 0;
    // Rounds half up: 2.5 at scale 1 becomes trunc(3.0), so 3. NaN and negatives give 0, and 2^32
    // or more, infinity included, clamps to the maximum.
    double scaled = std::trunc(value * scale + 0.5);
    if (!(scaled < 4294967296.0)) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(scaled);
}

int32_t ToFixedSigned(double value, double scale) {
    if (std::isnan(value)) return 0;
    double scaled = std::trunc(value * scale + 0.5);
    if (scaled >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

}  // namespace lx
