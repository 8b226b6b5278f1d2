#pragma once
// Base of the XML data classes: version attributes, the model flag, and the string forms.
#include <cstdint>
#include <string>
#include <vector>

#include "lx/Optional.h"
#include "lx/XML.h"

namespace lx {

class DataObject {
public:
    DataObject(uint32_t defaultVersion, uint32_t defaultMinorVersion)
        : Version(defaultVersion, false), MinorVersion(defaultMinorVersion, false) {}
    virtual ~DataObject() = default;
    DataObject(const DataObject&) = default;
    DataObject& operator=(const DataObject&) = default;

    virtual bool FromXML(XMLElement element) = 0;
    virtual XMLElement ToXML(XMLNode parent) const = 0;

    // Parses the text; on success reads the root element (a null handle when there is none).
    bool FromXMLString(const std::string& text);
    std::string ToXMLString(bool withDeclaration) const;

    // The object's element: the root under a document, else the parent's last child.
    static XMLElement AppendElement(const std::string& name, XMLNode parent);
    XMLElement WriteVersionAttributes(XMLElement element) const;
    void ReadVersionAttributes(XMLElement element);

    bool operator==(const DataObject&) const = default;

    OptionalUnsigned Version;
    OptionalUnsigned MinorVersion;
    // Never in the XML. Set by whoever fills the object for a monitor; writers copy it into
    // nested objects. Mutable because writers that propagate it are const.
    mutable bool ModelFlag = false;
};

// Base of the classes whose element holds a list of like records.
template <typename T>
class DataArrayObject : public DataObject {
public:
    using DataObject::DataObject;
    bool operator==(const DataArrayObject&) const = default;

    std::vector<T> Items;
    bool ItemsSet = false;
};

// Fixed-point conversions used by setters and helpers. Both saturate: NaN gives 0; the
// unsigned form gives 0 below zero and 4294967295 at or above 2^32; the signed form clamps
// to the int32 range. In range: unsigned trunc(v * scale + 0.5), signed trunc toward zero.
uint32_t ToFixedUnsigned(double value, double scale);
int32_t ToFixedSigned(double value, double scale);

constexpr double kFixedScale = 1000000.0;
constexpr double kFixedScaleHDR = 1000000000.0;

}  // namespace lx
