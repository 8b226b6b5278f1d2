#pragma once
// One-line rules for the fields of the data classes. Every reader recomputes the field's flag
// and touches the value only when something was found; every writer writes only what the
// field's rule allows.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "lx/DataObject.h"
#include "lx/XML.h"

namespace lx::rules {

// ---- reading ----

// The class's element name test; a null handle has an empty name and never matches.
inline bool IsNamed(const XMLNode& element, const std::string& name) {
    return !element.IsNull() && element.GetName() == name;
}

// Optional string: set when the child exists; the value changes only when it has text.
inline void ReadText(const XMLNode& parent, const std::string& name, OptionalString& field) {
    parent.GetChildOptionalText(name, field);
}

// Optional numbers and bools: set when the child has non-empty text.
inline void ReadUnsigned(const XMLNode& parent, const std::string& name, OptionalUnsigned& field) {
    field.isSet = !parent.GetChild(name).GetUnsigned(field.value).IsNull();
}
inline void ReadInt(const XMLNode& parent, const std::string& name, OptionalInt& field) {
    field.isSet = !parent.GetChild(name).GetInt(field.value).IsNull();
}
inline void ReadBool(const XMLNode& parent, const std::string& name, OptionalBool& field) {
    field.isSet = !parent.GetChild(name).GetBool(field.value).IsNull();
}

template <typename T>
bool HasLength(const std::vector<T>& values, std::initializer_list<size_t> lengths) {
    if (lengths.size() == 0) return true;
    for (size_t length : lengths) {
        if (values.size() == length) return true;
    }
    return false;
}

// Optional lists: set when the child has text and, when lengths are given, the list read has
// one of them. The values read stay in the list either way.
inline void ReadUnsignedList(const XMLNode& parent, const std::string& name, OptionalUnsignedList& field,
                             std::initializer_list<size_t> lengths = {}) {
    field.isSet = !parent.GetChild(name).GetUnsignedList(field.value, "|").IsNull() && HasLength(field.value, lengths);
}
inline void ReadIntList(const XMLNode& parent, const std::string& name, OptionalIntList& field,
                        std::initializer_list<size_t> lengths = {}) {
    field.isSet = !parent.GetChild(name).GetIntList(field.value, "|").IsNull() && HasLength(field.value, lengths);
}

// Text attribute: set when the attribute exists, an empty value included.
inline void ReadAttribute(const XMLNode& element, const std::string& name, OptionalString& field) {
    field.isSet = !element.GetAttribute(name, field.value).IsNull();
}

// Values without a flag of their own (inside groups): stored only when found. Each gives
// whether it found something: text for numbers and lists, the child itself for strings.
inline bool ReadValue(const XMLNode& parent, const std::string& name, uint32_t& value) {
    return !parent.GetChild(name).GetUnsigned(value).IsNull();
}
inline bool ReadValue(const XMLNode& parent, const std::string& name, int32_t& value) {
    return !parent.GetChild(name).GetInt(value).IsNull();
}
inline bool ReadValue(const XMLNode& parent, const std::string& name, std::string& value) {
    return !parent.GetChildText(name, value).IsNull();
}
inline bool ReadValue(const XMLNode& parent, const std::string& name, std::vector<uint32_t>& value) {
    return !parent.GetChild(name).GetUnsignedList(value, "|").IsNull();
}
inline bool ReadAttributeValue(const XMLNode& element, const std::string& name, std::string& value) {
    return !element.GetAttribute(name, value).IsNull();
}

// Nested data object: its own reader on the first child of that name (a null handle when
// there is none); the result is the member's flag.
template <typename T>
void ReadNested(const XMLNode& parent, const std::string& name, Optional<T>& field) {
    field.isSet = field.value.FromXML(parent.GetChild(name));
}

// ---- writing ----

inline void WriteText(const XMLNode& parent, const std::string& name, const OptionalString& field) {
    parent.AddChildOptionalText(name, field);
}
inline void WriteUnsigned(const XMLNode& parent, const std::string& name, const OptionalUnsigned& field) {
    if (field.isSet) parent.AddChildUnsigned(name, field.value);
}
inline void WriteInt(const XMLNode& parent, const std::string& name, const OptionalInt& field) {
    if (field.isSet) parent.AddChildInt(name, field.value);
}
inline void WriteBool(const XMLNode& parent, const std::string& name, const OptionalBool& field) {
    if (field.isSet) parent.AddChildBool(name, field.value);
}
// Lists: only when set and, when lengths are given, of one of them.
inline void WriteUnsignedList(const XMLNode& parent, const std::string& name, const OptionalUnsignedList& field,
                              std::initializer_list<size_t> lengths = {}) {
    if (field.isSet && HasLength(field.value, lengths)) parent.AddChildUnsignedList(name, field.value, "|");
}
inline void WriteIntList(const XMLNode& parent, const std::string& name, const OptionalIntList& field,
                         std::initializer_list<size_t> lengths = {}) {
    if (field.isSet && HasLength(field.value, lengths)) parent.AddChildIntList(name, field.value, "|");
}

enum class When { Always, IfSet };

template <typename T>
void WriteNested(const XMLNode& parent, const Optional<T>& field, When when) {
    if (when == When::Always || field.isSet) field.value.ToXML(parent);
}

}  // namespace lx::rules
