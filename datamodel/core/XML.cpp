/*
 * Wraps tinyxml2 nodes for the data model: XMLNode holds a raw node pointer, and each getter
 * returns the element on success or a null XMLElement, so callers test IsNull instead of checking
 * a status. Number and list text is read with a stream-like decimal parser and written with
 * std::to_string and a delimiter. XMLDocument either owns its tinyxml2 document or borrows one,
 * and moves hand that ownership over. Printed output and any text passed through the Replace
 * functions goes through one byte scan that skips plain text quickly and writes '?' for characters
 * XML forbids, plus bidirectional controls when asked.
 */
#include "lx/XML.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace lx {

namespace {

// Passed to the printer without the "<?" and "?>" brackets, which the printer adds itself.
const char kDeclaration[] = "xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"";

tinyxml2::XMLElement* AsElement(tinyxml2::XMLNode* node) {
    return node ? node->ToElement() : nullptr;
}

// The element's text in tinyxml2's sense, or null.
const char* TextOf(tinyxml2::XMLNode* node) {
    tinyxml2::XMLElement* element = AsElement(node);
    return element ? element->GetText() : nullptr;
}

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

// Formatted extraction as a classic-locale stream does it, without building a stream per
// value (lists of a thousand numbers are common): leading white space, an optional sign, decimal
// digits up to the first other character. No digits gives 0; overflow gives the type's maximum
// (minimum for a negative signed value); an unsigned value read with "-" wraps around.
struct Extracted {
    bool negative = false;
    bool digits = false;
    bool overflow = false;
    uint64_t magnitude = 0;
};

// Accumulation stops once the magnitude passes the limit, but later digits are still consumed. The
// magnitude is at most the limit, 2^32 at most, before each multiply, so magnitude * 10 + 9 never
// wraps a 64-bit value.
Extracted ExtractDecimal(const char* p, uint64_t limit) {
    Extracted e;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '+' || *p == '-') e.negative = (*p++ == '-');
    for (; *p >= '0' && *p <= '9'; ++p) {
        e.digits = true;
        if (e.overflow) continue;
        e.magnitude = e.magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (e.magnitude > limit) e.overflow = true;
    }
    return e;
}

int32_t ExtractInt(const char* text) {
    // The limit is 2^31 rather than INT32_MAX so that "-2147483648" is not flagged as overflow and
    // negates exactly to INT32_MIN; a positive 2^31 is caught by the magnitude test below and
    // clamps to INT32_MAX.
    Extracted e = ExtractDecimal(text, uint64_t{1} << 31);
    if (!e.digits) return 0;
    // The magnitude is negated in 64 bits because 2^31 does not fit a positive int32;
    // "-2147483649" overflows and gives INT32_MIN.
    if (e.negative) return e.overflow ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(e.magnitude));
    return (e.overflow || e.magnitude > INT32_MAX) ? INT32_MAX : static_cast<int32_t>(e.magnitude);
}

uint32_t ExtractUnsigned(const char* text) {
    Extracted e = ExtractDecimal(text, UINT32_MAX);
    if (!e.digits) return 0;
    if (e.overflow) return UINT32_MAX;
    uint32_t value = static_cast<uint32_t>(e.magnitude);
    // A negative reading wraps modulo 2^32: "-5" gives 0u - 5 = 4294967291.
    return e.negative ? static_cast<uint32_t>(0u - value) : value;
}

template <typename T>
std::string JoinList(const std::vector<T>& values, const std::string& delimiter) {
    // Puts the delimiter only between values, so an empty vector gives an empty string and {1, 2}
    // with "|" gives "1|2".
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += delimiter;
        out += std::to_string(values[i]);
    }
    return out;
}

// Converts every non-empty piece between delimiters, in order.
template <typename T>
void FillList(const char* text, const std::string& delimiter, std::vector<T>& values, T (*convert)(const char*)) {
    // The output vector is cleared first, so a call replaces earlier contents rather than
    // appending to them.
    values.clear();
    if (delimiter.empty()) {
        // With no delimiter the whole text is one value, and an empty text adds nothing.
        if (*text) values.push_back(convert(text));
        return;
    }
    std::string piece;
    const char* start = text;
    for (;;) {
        const char* found = std::strstr(start, delimiter.c_str());
        size_t length = found ? static_cast<size_t>(found - start) : std::strlen(start);
        if (length > 0) {
            // Each piece is copied so conversion sees only that piece, not the text after the
            // delimiter; "1||2|" with "|" yields {1, 2} because empty pieces are skipped.
            piece.assign(start, length);
            values.push_back(convert(piece.c_str()));
        }
        if (!found) break;
        start = found + delimiter.size();
    }
}

}  // namespace

// Unlike the list readers, empty pieces are kept: "a||b" with "|" gives "a", "", "b", an empty
// text gives one empty piece, and n delimiters always give n + 1 pieces.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        size_t found = text.find(delimiter, start);
        if (found == std::string::npos) break;
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

namespace {

// True for bytes of the form 10xxxxxx.
bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[at] (lead byte 0x80 or above), or 0.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    // Indexes relative to the lead byte at `at`.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are rejected as leads because they could only start overlong two-byte forms; 0x80
    // to 0xBF and 0xF5 and above return 0 at the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The bounds test comes first so that byte(1) is never read past the end. Only the second byte
    // needs the narrowed range; the remaining bytes just have to be continuations.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!Continuation(byte(i))) return 0;
    return length;
}

// Whether the well-formed sequence is one of the characters XML does not allow: a surrogate
// (U+D800 to U+DFFF), U+FFFE or U+FFFF.
bool ForbiddenSequence(const std::string& text, std::size_t at, std::size_t length) {
    if (length != 3) return false;
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    // Surrogates are ED A0..BF xx; U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    return (lead == 0xED && second >= 0xA0) || (lead == 0xEF && second == 0xBF && (third == 0xBE || third == 0xBF));
}

// Whether the well-formed sequence is a bidirectional control: U+202A to U+202E (E2 80 AA to
// E2 80 AE) or U+2066 to U+2069 (E2 81 A6 to E2 81 A9).
bool BidiControlSequence(const std::string& text, std::size_t at, std::size_t length) {
    if (length != 3 || static_cast<unsigned char>(text[at]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

namespace {

// Where the first byte that needs a look stands: a control character XML forbids, or the lead
// of a sequence above ASCII. Most printed text has none.
bool NeedsCheck(unsigned char byte) {
    // Tab, line feed and carriage return are the only controls below 0x20 that XML allows, so they
    // pass unchecked.
    return byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r');
}

std::size_t FirstByteToCheck(const std::string& text) {
    // Eight bytes at a time while none is below 0x20 or at 0x80 and above; a word with such a
    // byte (a line break of the printer, say) is looked at byte by byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    // memcpy reads each word without relying on the alignment of the string data.
    while (at + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        // Subtracting 0x20 from every byte and masking with ~word sets a high bit in the result
        // only if some byte is below 0x20; the result is nonzero exactly when such a byte exists,
        // though which bit is set can be off because of borrows, hence the byte-by-byte recheck.
        const std::uint64_t belowSpace = (word - 0x20 * kOnes) & ~word & kHigh;
        if (((word & kHigh) | belowSpace) == 0) {
            at += 8;
            continue;
        }
        // A word whose only low bytes are tab, LF or CR finds nothing here, and the outer loop
        // resumes at the next word.
        for (const std::size_t end = at + 8; at < end; ++at)
            if (NeedsCheck(static_cast<unsigned char>(data[at]))) return at;
    }
    // The final one to seven bytes are checked one at a time.
    for (; at < size; ++at)
        if (NeedsCheck(static_cast<unsigned char>(data[at]))) return at;
    // Returning the size means that nothing in the text needs a second look.
    return size;
}

// One character of the scan (or one byte that begins no well-formed sequence): how many bytes
// it takes and whether it is written as "?".
struct Character {
    std::size_t length;
    bool replaced;
};

// The character at text[at]. Every replacement reads the text through this one step; with
// `bidiControls` the bidirectional controls are replaced too.
Character CharacterAt(const std::string& text, std::size_t at, bool bidiControls) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return {1, byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'};
    const std::size_t length = SequenceLength(text, at);
    // A lead byte with no well-formed sequence is replaced alone and the scan resumes at the next
    // byte: "\xC3(" becomes "?(", since '(' is not a continuation byte.
    if (length == 0) return {1, true};
    // A forbidden well-formed sequence becomes a single '?': the three surrogate bytes ED A0 80
    // turn into one character.
    return {length, ForbiddenSequence(text, at, length) || (bidiControls && BidiControlSequence(text, at, length))};
}

// The text from `from` on, each replaced character written as "?", after the bytes before it.
std::string ReplaceFrom(const std::string& text, std::size_t from, bool bidiControls) {
    std::string out;
    out.reserve(text.size());
    // Bytes before `from` were already found not to need a check, so they are copied as they
    // stand.
    out.append(text, 0, from);
    for (std::size_t at = from; at < text.size();) {
        const Character c = CharacterAt(text, at, bidiControls);
        if (c.replaced)
            out += '?';
        else
            out.append(text, at, c.length);
        at += c.length;
    }
    return out;
}

}  // namespace

std::string ReplaceNonXmlCharacters(const std::string& text) {
    const std::size_t from = FirstByteToCheck(text);
    // With nothing to check the text is returned as it is, copied here and moved in the rvalue
    // overload below.
    return from == text.size() ? text : ReplaceFrom(text, from, false);
}

std::string ReplaceNonXmlCharacters(std::string&& text) {
    const std::size_t from = FirstByteToCheck(text);
    return from == text.size() ? std::move(text) : ReplaceFrom(text, from, false);
}

// The same scan as ReplaceNonXmlCharacters, except that bidirectional controls are also written as
// '?'.
std::string ReplaceMisleadingCharacters(const std::string& text) {
    const std::size_t from = FirstByteToCheck(text);
    return from == text.size() ? text : ReplaceFrom(text, from, true);
}

bool HoldsNoMisleadingCharacter(const std::string& text) {
    // True exactly when ReplaceMisleadingCharacters would return the text unchanged; the scan
    // stops at the first character that would be replaced.
    for (std::size_t at = FirstByteToCheck(text); at < text.size();) {
        const Character c = CharacterAt(text, at, true);
        if (c.replaced) return false;
        at += c.length;
    }
    return true;
}

int32_t StringToInt(const std::string& text) { return ExtractInt(text.c_str()); }
uint32_t StringToUnsigned(const std::string& text) { return ExtractUnsigned(text.c_str()); }

// ---- XMLNode ----

bool XMLNode::IsElement() const { return AsElement(node_) != nullptr; }
bool XMLNode::IsDocument() const { return node_ != nullptr && node_->ToDocument() != nullptr; }

// A node that is not an element, a document included, has no children here and gives a null
// element.
XMLElement XMLNode::GetChild(const std::string& name) const {
    tinyxml2::XMLElement* element = AsElement(node_);
    return XMLElement(element ? element->FirstChildElement(name.c_str()) : nullptr);
}

// Matching children are listed in document order; a non-element node gives an empty vector.
std::vector<XMLElement> XMLNode::GetChildren(const std::string& name) const {
    std::vector<XMLElement> children;
    tinyxml2::XMLElement* element = AsElement(node_);
    if (!element) return children;
    for (tinyxml2::XMLElement* child = element->FirstChildElement(name.c_str()); child;
         child = child->NextSiblingElement(name.c_str())) {
        children.emplace_back(child);
    }
    return children;
}

std::string XMLNode::GetName() const {
    tinyxml2::XMLElement* element = AsElement(node_);
    return element ? std::string(element->Name()) : std::string();
}

XMLElement XMLNode::GetInt(int32_t& value) const {
    const char* text = TextOf(node_);
    // Absent or empty text gives a null result and leaves `value` untouched. Any other text counts
    // as success even if it is not a number: "12abc" reads as 12 and "abc" reads as 0.
    if (!HasText(text)) return XMLElement();
    value = StringToInt(text);
    return XMLElement(node_);
}

XMLElement XMLNode::GetUnsigned(uint32_t& value) const {
    const char* text = TextOf(node_);
    if (!HasText(text)) return XMLElement();
    value = StringToUnsigned(text);
    return XMLElement(node_);
}

XMLElement XMLNode::GetBool(bool& value) const {
    const char* text = TextOf(node_);
    if (!HasText(text)) return XMLElement();
    std::string t(text);
    // Only "true" and "TRUE" give true; "True", "1" or any other text gives false yet still
    // returns the element.
    value = (t == "true" || t == "TRUE");
    return XMLElement(node_);
}

XMLElement XMLNode::GetIntList(std::vector<int32_t>& values, const std::string& delimiter) const {
    const char* text = TextOf(node_);
    if (!HasText(text)) return XMLElement();
    // The element's whole text is split and converted: "1|2|3" with "|" gives {1, 2, 3}.
    FillList(text, delimiter, values, ExtractInt);
    return XMLElement(node_);
}

XMLElement XMLNode::GetUnsignedList(std::vector<uint32_t>& values, const std::string& delimiter) const {
    const char* text = TextOf(node_);
    if (!HasText(text)) return XMLElement();
    FillList(text, delimiter, values, ExtractUnsigned);
    return XMLElement(node_);
}

XMLElement XMLNode::GetText(std::string& value) const {
    const char* text = TextOf(node_);
    if (!HasText(text)) return XMLElement();
    value = text;
    return XMLElement(node_);
}

// Unlike GetText, the child is returned even when it has no text, and `value` is overwritten only
// when text exists, so an empty child leaves the old value in place.
XMLElement XMLNode::GetChildText(const std::string& name, std::string& value) const {
    XMLElement child = GetChild(name);
    const char* text = TextOf(child.Node());
    if (text) value = text;
    return child;
}

XMLElement XMLNode::GetAttribute(const std::string& name, std::string& value) const {
    tinyxml2::XMLElement* element = AsElement(node_);
    const tinyxml2::XMLAttribute* attribute = element ? element->FindAttribute(name.c_str()) : nullptr;
    // An attribute that is present but empty still succeeds with an empty value; the numeric
    // readers below treat empty as absent.
    if (!attribute) return XMLElement();
    value = attribute->Value();
    return XMLElement(node_);
}

XMLElement XMLNode::GetAttributeUnsigned(const std::string& name, uint32_t& value) const {
    std::string text;
    if (GetAttribute(name, text).IsNull() || text.empty()) return XMLElement();
    value = StringToUnsigned(text);
    return XMLElement(node_);
}

XMLElement XMLNode::GetAttributeInt(const std::string& name, int32_t& value) const {
    std::string text;
    if (GetAttribute(name, text).IsNull() || text.empty()) return XMLElement();
    value = StringToInt(text);
    return XMLElement(node_);
}

XMLNode XMLNode::SetAttribute(const std::string& name, const std::string& value) const {
    // On a non-element node this does nothing; returning *this lets calls chain either way.
    if (tinyxml2::XMLElement* element = AsElement(node_)) element->SetAttribute(name.c_str(), value.c_str());
    return *this;
}

XMLNode XMLNode::SetAttributeUnsigned(const std::string& name, uint32_t value) const {
    return SetAttribute(name, std::to_string(value));
}

XMLNode XMLNode::SetAttributeInt(const std::string& name, int32_t value) const {
    return SetAttribute(name, std::to_string(value));
}

XMLNode XMLNode::SetText(const std::string& value) const {
    if (tinyxml2::XMLElement* element = AsElement(node_)) {
        // All children are removed first, child elements included, so the element ends up holding
        // only the new text.
        element->DeleteChildren();
        element->InsertNewText(value.c_str());
    }
    return *this;
}

XMLElement XMLNode::AddChild(const std::string& name) const {
    tinyxml2::XMLElement* element = AsElement(node_);
    // A document is not an element, so adding under one gives null; DataObject::AppendElement goes
    // through AddRootElement for that case.
    if (!element) return XMLElement();
    // The element is created by the parent's own document, which owns it once inserted, and it is
    // appended after any existing children.
    tinyxml2::XMLElement* child = element->GetDocument()->NewElement(name.c_str());
    element->InsertEndChild(child);
    return XMLElement(child);
}

XMLElement XMLNode::AddChildText(const std::string& name, const std::string& text) const {
    XMLElement child = AddChild(name);
    if (!child.IsNull()) child.Node()->ToElement()->InsertNewText(text.c_str());
    return child;
}

XMLElement XMLNode::AddChildInt(const std::string& name, int32_t value) const {
    return AddChildText(name, std::to_string(value));
}

XMLElement XMLNode::AddChildUnsigned(const std::string& name, uint32_t value) const {
    return AddChildText(name, std::to_string(value));
}

XMLElement XMLNode::AddChildBool(const std::string& name, bool value) const {
    // Writes lowercase, which GetBool reads back as true or false.
    return AddChildText(name, value ? "true" : "false");
}

XMLElement XMLNode::AddChildIntList(const std::string& name, const std::vector<int32_t>& values,
                                    const std::string& delimiter) const {
    return AddChildText(name, JoinList(values, delimiter));
}

XMLElement XMLNode::AddChildUnsignedList(const std::string& name, const std::vector<uint32_t>& values,
                                         const std::string& delimiter) const {
    return AddChildText(name, JoinList(values, delimiter));
}

XMLElement XMLNode::GetChildOptionalText(const std::string& name, OptionalString& value) const {
    XMLElement child = GetChildText(name, value.value);
    // The flag follows whether the child exists, not whether it has text, because GetChildText
    // returns any found child.
    value.isSet = !child.IsNull();
    return child;
}

XMLElement XMLNode::GetChildOptionalUnsigned(const std::string& name, OptionalUnsigned& value) const {
    // A missing child or one with empty text leaves the flag false and the previous number in
    // place.
    XMLElement child = GetChild(name).GetUnsigned(value.value);
    value.isSet = !child.IsNull();
    return child;
}

XMLElement XMLNode::GetChildOptionalUnsignedList(const std::string& name, OptionalUnsignedList& value) const {
    // Always read with "|" as the delimiter.
    XMLElement child = GetChild(name).GetUnsignedList(value.value, "|");
    value.isSet = !child.IsNull();
    return child;
}

XMLElement XMLNode::AddChildOptionalText(const std::string& name, const OptionalString& value) const {
    // An unset value writes nothing and returns a null element.
    return value.isSet ? AddChildText(name, value.value) : XMLElement();
}

XMLElement XMLNode::AddChildOptionalUnsigned(const std::string& name, const OptionalUnsigned& value) const {
    return value.isSet ? AddChildUnsigned(name, value.value) : XMLElement();
}

// ---- XMLDocument ----

XMLDocument::XMLDocument()
    : XMLNode(new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE)), borrowed_(false) {}

// `borrowed` decides whether the destructor deletes the tinyxml2 document.
XMLDocument::XMLDocument(tinyxml2::XMLDocument* document, bool borrowed) : XMLNode(document), borrowed_(borrowed) {}

// The wrapper leaves the document to whoever owns it; DataObject::AppendElement uses this to add a
// root to a document it was handed.
XMLDocument XMLDocument::Borrow(tinyxml2::XMLDocument* document) { return XMLDocument(document, true); }

XMLDocument::~XMLDocument() {
    // A moved-from wrapper has a null node, and deleting the resulting null pointer does nothing.
    if (!borrowed_) delete Document();
}

XMLDocument::XMLDocument(XMLDocument&& other) noexcept : XMLNode(other.node_), borrowed_(other.borrowed_) {
    // Emptying the source keeps two wrappers from deleting the same document.
    other.node_ = nullptr;
    other.borrowed_ = false;
}

XMLDocument& XMLDocument::operator=(XMLDocument&& other) noexcept {
    if (this != &other) {
        // The current document is released first unless it is borrowed; a self-move changes
        // nothing.
        if (!borrowed_) delete Document();
        node_ = other.node_;
        borrowed_ = other.borrowed_;
        other.node_ = nullptr;
        other.borrowed_ = false;
    }
    return *this;
}

tinyxml2::XMLDocument* XMLDocument::Document() const { return node_ ? node_->ToDocument() : nullptr; }

bool XMLDocument::Parse(const std::string& text) {
    tinyxml2::XMLDocument* document = Document();
    if (!document) return false;
    // tinyxml2 clears the document first and deletes what it read on error.
    bool ok = document->Parse(text.c_str()) == tinyxml2::XML_SUCCESS;
    // After a failure the tree is empty, so RootElement returns null rather than a partial tree.
    if (!ok) document->Clear();
    return ok;
}

std::string XMLDocument::Print(bool withDeclaration) const {
    tinyxml2::XMLDocument* document = Document();
    if (!document) return std::string();
    // Prints to an in-memory buffer rather than a file, in non-compact form.
    tinyxml2::XMLPrinter printer(nullptr, false);
    if (withDeclaration) printer.PushDeclaration(kDeclaration);
    document->Print(&printer);
    // CStrSize counts the terminating NUL, hence the minus one; characters XML forbids become '?'
    // in the printed text.
    return ReplaceNonXmlCharacters(std::string(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

XMLElement XMLDocument::AddRootElement(const std::string& name) const {
    tinyxml2::XMLDocument* document = Document();
    // A moved-from document has no tinyxml2 document and gives a null element.
    if (!document) return XMLElement();
    tinyxml2::XMLElement* element = document->NewElement(name.c_str());
    document->InsertEndChild(element);
    return XMLElement(element);
}

XMLElement XMLDocument::RootElement() const {
    tinyxml2::XMLDocument* document = Document();
    // Null when the document is empty, moved-from or cleared by a failed parse.
    return XMLElement(document ? document->RootElement() : nullptr);
}

}  // namespace lx
