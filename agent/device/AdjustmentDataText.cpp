// The text of the monitor-information document: its digest, its cut into mode blocks and
// back, and its compression.
#include "device/AdjustmentDataText.h"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>
#include <tinyxml2.h>
#include <zlib.h>

#include <Poco/Exception.h>

#include "lx/XML.h"

namespace lx::orvane {

// ---- SHA256 ----

SHA256::~SHA256() = default;

// digest_ is zeroed first, so a failed EVP_Digest or an unexpected length yields 32 zero bytes.
// The returned reference points at the member and changes with the next hash call.
const SHA256::Digest& SHA256::hash(const std::string& text) {
    digest_.fill(0);
    unsigned length = 0;
    Digest result{};
    if (EVP_Digest(text.data(), text.size(), result.data(), &length, EVP_sha256(), nullptr) == 1 &&
        length == result.size())
        digest_ = result;
    return digest_;
}

namespace device {

namespace {

// An inflated document larger than this is refused rather than held in memory.
constexpr size_t kMaxInflatedSize = 64u * 1024u * 1024u;

// ---- XML ----

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

void ParseOrThrow(XMLDocument& doc, const std::string& text) {
    // Empty text is refused before parsing, and a parse without a root element fails as well, so
    // callers may use RootElement without a null check.
    if (text.empty() || doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement())
        throw Poco::DataFormatException("The adjustment data is not well formed.");
}

// Compact, without declaration, and without the characters XML does not allow (as the data
// model's printer), so the stored text parses whatever bytes came in.
std::string PrintCompact(XMLDocument& doc) {
    // next is taken before DeleteChild, which frees the node.
    for (tinyxml2::XMLNode* node = doc.FirstChild(); node;) {
        tinyxml2::XMLNode* next = node->NextSibling();
        if (node->ToDeclaration()) doc.DeleteChild(node);
        node = next;
    }
    // The second argument selects compact output without added whitespace.
    tinyxml2::XMLPrinter printer(nullptr, true);
    doc.Print(&printer);
    // CStrSize counts the terminating NUL, hence the -1; std::max keeps an empty printer from
    // producing a negative length.
    return lx::ReplaceNonXmlCharacters(std::string(printer.CStr(), static_cast<size_t>(std::max(0, printer.CStrSize() - 1))));
}

struct DocumentParts {
    XMLElement* colorModeSettings = nullptr;
    XMLElement* calibrationModeResult = nullptr;
};

DocumentParts FindParts(XMLDocument& doc) {
    // RootElement is non-null here because every caller runs ParseOrThrow first. Both containers
    // are required even for block 0, whose skeleton keeps them empty.
    XMLElement* root = doc.RootElement();
    if (std::strcmp(root->Name(), "MonitorInfo") != 0) throw Poco::DataFormatException("No MonitorInfo document.");
    DocumentParts parts;
    if (XMLElement* configuration = root->FirstChildElement("MonitorConfiguration"))
        parts.colorModeSettings = configuration->FirstChildElement("ColorModeSettings");
    parts.calibrationModeResult = root->FirstChildElement("CalibrationModeResult");
    if (!parts.colorModeSettings || !parts.calibrationModeResult)
        throw Poco::DataFormatException("The document lacks ColorModeSettings or CalibrationModeResult.");
    return parts;
}

int IndexOf(const XMLElement* colorMode, bool* found = nullptr) {
    const XMLElement* index = colorMode->FirstChildElement("Index");
    // found lets a caller tell a missing Index, returned as -1, from an Index whose text converts
    // to -1.
    if (found) *found = index != nullptr;
    if (!index) return -1;
    return lx::StringToInt(index->GetText() ? index->GetText() : "");
}

}  // namespace

// ---- zlib ----

std::vector<uint8_t> Deflate(const std::string& text) {
    // compressBound gives the worst-case size, so one call suffices; the buffer is then cut to the
    // size compress2 reports.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Poco::DataFormatException("The adjustment data cannot be compressed.");
    out.resize(size);
    return out;
}

std::string Inflate(const uint8_t* data, size_t size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw Poco::DataFormatException("zlib");
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::string out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        // Inflation runs in 16 KiB chunks until the stream ends; any bytes after the stream's end
        // are ignored.
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - stream.avail_out);
        // Output over 64 MiB stops the loop with Z_MEM_ERROR. Z_OK with all input used and output
        // room left means the stream was cut short and cannot progress, so Z_BUF_ERROR ends the
        // loop instead of letting it spin.
        if (out.size() > kMaxInflatedSize) result = Z_MEM_ERROR;
        else if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) result = Z_BUF_ERROR;
    }
    // inflateEnd runs before the throw, so zlib's state is released on every path.
    inflateEnd(&stream);
    if (result != Z_STREAM_END) throw Poco::DataFormatException("The adjustment data does not inflate.");
    return out;
}

// ---- Splitting and merging ----

std::string SplitModeData(const std::string& document, int block) {
    XMLDocument doc;
    ParseOrThrow(doc, document);
    DocumentParts parts = FindParts(doc);
    if (block == 0) {
        // Block 0 keeps both containers and their attributes but drops their children.
        parts.colorModeSettings->DeleteChildren();
        parts.calibrationModeResult->DeleteChildren();
        return PrintCompact(doc);
    }
    if (block < 1 || block >= kModeDataBlocks) throw Poco::InvalidArgumentException("No such mode block.");
    XMLElement* colorMode = parts.colorModeSettings->FirstChildElement("ColorMode");
    // Blocks count colour modes from 1: block 3 takes the third ColorMode of ColorModeSettings.
    for (int i = 1; i < block && colorMode; ++i) colorMode = colorMode->NextSiblingElement("ColorMode");
    if (!colorMode) throw Poco::DataFormatException("ColorModeSettings holds fewer than ten colour modes.");

    XMLDocument out;
    XMLElement* root = out.NewElement("MonitorInfoModeData");
    out.InsertEndChild(root);
    for (const char* name : {"Version", "MinorVersion"})
        if (const char* value = parts.colorModeSettings->Attribute(name)) root->SetAttribute(name, value);
    root->InsertEndChild(colorMode->DeepClone(&out));
    // The calibration result is the first ColorMode under CalibrationModeResult whose Index is the
    // same number. A mode without Index gets -1 and matches only a result whose Index also
    // converts to -1.
    const int index = IndexOf(colorMode);
    for (XMLElement* result = parts.calibrationModeResult->FirstChildElement("ColorMode"); result;
         result = result->NextSiblingElement("ColorMode")) {
        bool hasIndex = false;
        const int resultIndex = IndexOf(result, &hasIndex);
        if (hasIndex && resultIndex == index) {
            root->InsertEndChild(result->DeepClone(&out));
            break;
        }
    }
    return PrintCompact(out);
}

std::string MergeModeData(const std::vector<std::string>& blocks, int count) {
    if (count < 1 || blocks.size() < static_cast<size_t>(count))
        throw Poco::InvalidArgumentException("Too few mode blocks.");
    XMLDocument doc;
    // Block 0 is the skeleton. Each mode block's first ColorMode is appended to ColorModeSettings,
    // and a second ColorMode, the calibration result, to CalibrationModeResult, so block order
    // becomes mode order. The mode block's root attributes are not carried back.
    ParseOrThrow(doc, blocks[0]);
    DocumentParts parts = FindParts(doc);
    for (int i = 1; i < count; ++i) {
        XMLDocument part;
        ParseOrThrow(part, blocks[static_cast<size_t>(i)]);
        XMLElement* colorMode = part.RootElement()->FirstChildElement("ColorMode");
        if (!colorMode) throw Poco::DataFormatException("A mode block holds no colour mode.");
        parts.colorModeSettings->InsertEndChild(colorMode->DeepClone(&doc));
        if (XMLElement* result = colorMode->NextSiblingElement("ColorMode"))
            parts.calibrationModeResult->InsertEndChild(result->DeepClone(&doc));
    }
    return PrintCompact(doc);
}

}  // namespace device

}  // namespace lx::orvane
