#pragma once
// Thin value wrapper over tinyxml2. Every lookup and getter gives an element handle that is
// null exactly when the thing looked for is absent; a non-null handle is the test for presence.
#include <cstdint>
#include <string>
#include <vector>

#include "lx/Optional.h"

namespace tinyxml2 {
class XMLNode;
class XMLDocument;
}  // namespace tinyxml2

namespace lx {

class XMLElement;

// Cuts text at each delimiter; the text after the last delimiter is always the last piece.
// An empty delimiter gives the whole text as one piece.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);
// Stream extraction in the classic locale; text without a leading number gives 0.
int32_t StringToInt(const std::string& text);
uint32_t StringToUnsigned(const std::string& text);

// The text with each character that XML 1.0 does not allow in a UTF-8 document written as "?":
// the C0 controls other than tab, line feed and carriage return, the encoded surrogates, U+FFFE
// and U+FFFF (one "?" per character), and every byte that begins no well-formed UTF-8 sequence
// (one "?" per byte). Everything else is kept byte for byte, so a well-formed text is unchanged.
std::string ReplaceNonXmlCharacters(const std::string& text);
std::string ReplaceNonXmlCharacters(std::string&& text);  // the same, reusing the text when it is clean
// ReplaceNonXmlCharacters, and each bidirectional control (U+202A to U+202E, U+2066 to U+2069)
// written as "?" too: such a character makes a text show in another order than it is stored
// ("abc<U+202E>gpj.exe" shows as "abcexe.jpg"), so a text from outside that is shown to a person
// (a log line, a file name) must hold none.
std::string ReplaceMisleadingCharacters(const std::string& text);
// True when ReplaceMisleadingCharacters leaves the text as it is: well-formed UTF-8 without a
// surrogate, U+FFFE, U+FFFF, bidirectional control or C0 control other than tab, line feed and
// carriage return.
bool HoldsNoMisleadingCharacter(const std::string& text);

class XMLNode {
public:
    XMLNode() = default;
    explicit XMLNode(tinyxml2::XMLNode* node) : node_(node) {}
    virtual ~XMLNode() = default;
    XMLNode(const XMLNode&) = default;
    XMLNode& operator=(const XMLNode&) = default;

    tinyxml2::XMLNode* Node() const { return node_; }
    bool IsNull() const { return node_ == nullptr; }
    bool IsElement() const;
    bool IsDocument() const;

    // Lookups.
    XMLElement GetChild(const std::string& name) const;
    std::vector<XMLElement> GetChildren(const std::string& name) const;
    std::string GetName() const;

    // Typed text of the element itself: the variable is touched only when there is text.
    XMLElement GetInt(int32_t& value) const;
    XMLElement GetUnsigned(uint32_t& value) const;
    XMLElement GetBool(bool& value) const;
    XMLElement GetIntList(std::vector<int32_t>& values, const std::string& delimiter) const;
    XMLElement GetUnsignedList(std::vector<uint32_t>& values, const std::string& delimiter) const;
    // The element's own text when it has any.
    XMLElement GetText(std::string& value) const;

    // Child text and attributes.
    XMLElement GetChildText(const std::string& name, std::string& value) const;
    XMLElement GetAttribute(const std::string& name, std::string& value) const;
    XMLElement GetAttributeUnsigned(const std::string& name, uint32_t& value) const;
    XMLElement GetAttributeInt(const std::string& name, int32_t& value) const;
    XMLNode SetAttribute(const std::string& name, const std::string& value) const;
    XMLNode SetAttributeUnsigned(const std::string& name, uint32_t value) const;
    XMLNode SetAttributeInt(const std::string& name, int32_t value) const;
    // Replaces the element's children by one text node holding the value.
    XMLNode SetText(const std::string& value) const;

    // Adders: on an element the new child is appended and returned; otherwise a null handle.
    XMLElement AddChild(const std::string& name) const;
    XMLElement AddChildText(const std::string& name, const std::string& text) const;
    XMLElement AddChildInt(const std::string& name, int32_t value) const;
    XMLElement AddChildUnsigned(const std::string& name, uint32_t value) const;
    XMLElement AddChildBool(const std::string& name, bool value) const;
    XMLElement AddChildIntList(const std::string& name, const std::vector<int32_t>& values,
                               const std::string& delimiter) const;
    XMLElement AddChildUnsignedList(const std::string& name, const std::vector<uint32_t>& values,
                                    const std::string& delimiter) const;

    // Optional forms: readers set the flag on every call, writers write only set values.
    XMLElement GetChildOptionalText(const std::string& name, OptionalString& value) const;
    XMLElement GetChildOptionalUnsigned(const std::string& name, OptionalUnsigned& value) const;
    XMLElement GetChildOptionalUnsignedList(const std::string& name, OptionalUnsignedList& value) const;
    XMLElement AddChildOptionalText(const std::string& name, const OptionalString& value) const;
    XMLElement AddChildOptionalUnsigned(const std::string& name, const OptionalUnsigned& value) const;

    bool operator==(const XMLNode& other) const { return node_ == other.node_; }

protected:
    tinyxml2::XMLNode* node_ = nullptr;
};

class XMLElement : public XMLNode {
public:
    XMLElement() = default;
    explicit XMLElement(tinyxml2::XMLNode* node) : XMLNode(node) {}
    ~XMLElement() override = default;
    XMLElement(const XMLElement&) = default;
    XMLElement& operator=(const XMLElement&) = default;
};

// Owns its tinyxml2 document unless it is a borrowed view. Not copyable (a copy would delete
// the document twice); movable.
class XMLDocument : public XMLNode {
public:
    XMLDocument();
    // A borrowed view on a document that someone else owns; never deletes it.
    static XMLDocument Borrow(tinyxml2::XMLDocument* document);
    ~XMLDocument() override;
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;
    XMLDocument(XMLDocument&& other) noexcept;
    XMLDocument& operator=(XMLDocument&& other) noexcept;

    bool IsBorrowed() const { return borrowed_; }

    // Drops the previous content and parses the text up to its first NUL. After a failed
    // parse the document is empty.
    bool Parse(const std::string& text);
    // The printed document holds no character XML 1.0 forbids (ReplaceNonXmlCharacters): a text
    // from outside with control bytes still prints as a document that parses.
    std::string Print(bool withDeclaration) const;
    XMLElement AddRootElement(const std::string& name) const;
    XMLElement RootElement() const;

private:
    XMLDocument(tinyxml2::XMLDocument* document, bool borrowed);
    tinyxml2::XMLDocument* Document() const;
    bool borrowed_ = false;
};

}  // namespace lx
