/*
 * Turns a request's XML document into a form-encoded body and wraps it in a keep-alive HTTP POST
 * header. Subclasses supply buildXML, building on startDocument and addReportHeader.
 * createPostParameter prefixes "Command=<name>&Param=" and percent-encodes the document in one
 * pass into a string sized in advance. The kept-byte table is built once on first use and shared
 * by the length count and the encoder, so both agree on each byte's size.
 */
#include "exchange/RequestBase.h"

#include <cstddef>

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/HTTPMessage.h>
#include <Poco/Timezone.h>

#include "lx/orvane/Logger.h"
#include "base/LogLine.h"

namespace lx::orvane {

const char* const kAcceptField =
    "text/html, application/xml; q=0.9, application/xhtml+xml, image/png, image/webp, image/jpeg, image/gif, "
    "image/x-xbitmap, */*; q=0.1";

RequestBase::RequestBase(std::string commandName) : commandName_(std::move(commandName), true) {}

RequestBase::~RequestBase() = default;

namespace {

// The bytes a form value carries as they are: letters, digits and "-_.~#/:=?@".
struct KeptBytes {
    // All 256 entries start false, so every byte not listed below, including each byte of 128 or
    // more, is encoded.
    bool kept[256] = {};
    KeptBytes() {
        for (int c = 'a'; c <= 'z'; ++c) kept[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) kept[c] = true;
        for (int c = '0'; c <= '9'; ++c) kept[c] = true;
        for (unsigned char c : std::string("-_.~#/:=?@")) kept[c] = true;
    }
};

const KeptBytes& Kept() {
    static const KeptBytes table;
    return table;
}

// The length of the text once encoded.
std::size_t EncodedLength(const std::string& text) {
    const KeptBytes& table = Kept();
    std::size_t length = 0;
    // Each kept byte counts 1 and every other byte counts 3. For example, "a b" gives 1 + 3 + 1 =
    // 5.
    for (unsigned char c : text) length += table.kept[c] ? 1 : 3;
    return length;
}

// Appends the encoded text, `length` bytes once encoded (EncodedLength), written in place.
void AppendFormValue(const std::string& text, std::size_t length, std::string& out) {
    static const char kHex[] = "0123456789ABCDEF";
    const KeptBytes& table = Kept();
    const std::size_t start = out.size();
    // The string grows once to its final size and is filled through a pointer, so `length` must
    // equal EncodedLength(text) for the writes to end exactly at the new end.
    out.resize(start + length);
    char* to = &out[start];
    for (unsigned char c : text) {
        if (table.kept[c]) {
            *to++ = static_cast<char>(c);
        } else {
            to[0] = '%';
            // The high nibble comes first in upper-case hex: a space (0x20) becomes "%20" and 0xE9
            // becomes "%E9".
            to[1] = kHex[c >> 4];
            to[2] = kHex[c & 0x0F];
            to += 3;
        }
    }
}

}  // namespace

std::string EncodeFormValue(const std::string& text) {
    std::string encoded;
    AppendFormValue(text, EncodedLength(text), encoded);
    return encoded;
}

std::string RequestBase::createPostParameter() {
    const std::string xml = buildXML();
    // A failed document gives an empty body without the Command prefix, which callers read as "no
    // request".
    if (xml.empty()) return std::string();
    static const std::string kCommand = "Command=";
    static const std::string kParam = "&Param=";
    const std::string& name = commandName_.value;
    // One string of the final size: the document is encoded straight into it.
    const std::size_t encoded = EncodedLength(xml);
    std::string body;
    body.reserve(kCommand.size() + name.size() + kParam.size() + encoded);
    body.append(kCommand).append(name).append(kParam);
    AppendFormValue(xml, encoded, body);
    return body;
}

Poco::SharedPtr<Poco::Net::HTTPRequest> RequestBase::createHTTPRequest(const Poco::URI& uri,
                                                                      const std::string& body) {
    try {
        const std::string pathAndQuery = uri.getPathAndQuery();
        // An empty path and query become "/" so that the request line always has a target.
        const std::string target = pathAndQuery.empty() ? std::string(1, '/') : pathAndQuery;
        Poco::SharedPtr<Poco::Net::HTTPRequest> request = new Poco::Net::HTTPRequest(
            Poco::Net::HTTPRequest::HTTP_POST, target, Poco::Net::HTTPMessage::HTTP_1_1);
        request->setContentType("application/x-www-form-urlencoded");
        // The declared length is the body's byte count, so this exact body must be the one sent
        // with the header.
        request->setContentLength64(static_cast<Poco::Int64>(body.size()));
        request->set("Accept", kAcceptField);
        request->set("Accept-Encoding", "gzip, deflate");
        request->setKeepAlive(true);
        return request;
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<Request> ");
        // Any Poco failure while building the header gives null after one log line, and callers
        // must check for it.
        return nullptr;
    }
}

void RequestBase::addReportHeader(lx::XMLElement root) {
    Poco::DateTime now;
    now.makeLocal(Poco::Timezone::tzd());
    lx::XMLElement updated =
        root.AddChildText("Updated", Poco::DateTimeFormatter::format(now, "%Y-%m-%d %H:%M:%S"));
    // Poco::Timezone::utcOffset() is in seconds, so dividing by 60 gives minutes. For example,
    // 32400 seconds becomes 540.
    updated.SetAttribute("TimezoneOffset", Poco::format("%?i", Poco::Timezone::utcOffset() / 60));
}

lx::XMLElement RequestBase::startDocument(lx::XMLDocument& document) const {
    lx::XMLElement root = document.AddRootElement("Report");
    // The Version attribute comes from version_, which starts at 1.
    root.SetAttributeInt("Version", version_.value);
    return root;
}

}  // namespace lx::orvane
