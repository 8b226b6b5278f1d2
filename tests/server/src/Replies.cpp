/*
 * Builds the XML reply bodies the local test server sends, and the Reply values that say how to
 * deliver them. ReplyDocument is a chained builder that keeps each optional part as a present flag
 * plus text. Its str() writes the parts in a fixed order, escaping attributes and element text but
 * pasting the Value content in unchanged. The free *Value helpers make that inner XML, and the
 * *Reply helpers combine them with a builder for each command. The Reply factories each set one
 * delivery behaviour, such as compression, a close partway through the body or a delay, and
 * EncodeBody produces the bytes for the chosen encoding.
 */
#include "lxtest/server/Replies.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/DeflatingStream.h>
#include <Poco/Timestamp.h>

#include <sstream>
#include <stdexcept>

namespace lxtest::server {

// A Poco::Timestamp is formatted in UTC, as year-month-day then hours:minutes:seconds, with no
// zone suffix.
std::string UtcNowText() {
    return Poco::DateTimeFormatter::format(Poco::Timestamp(), "%Y-%m-%d %H:%M:%S");
}

// The five XML special characters are replaced, so "a & <b>" becomes "a &amp; &lt;b&gt;". Every
// other byte, including multibyte UTF-8, is copied as it is.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Writes one indented child line of the root, or nothing when the part is absent. A part that is
// present but empty still writes an empty element.
void Element(std::string& out, const char* name, bool present, const std::string& text) {
    if (!present) return;
    out += "  <";
    out += name;
    out += '>';
    out += XmlEscape(text);
    out += "</";
    out += name;
    out += ">\n";
}

// Only the text is escaped; the element name goes in as given.
std::string Wrap(const char* name, const std::string& text) {
    return std::string("<") + name + ">" + XmlEscape(text) + "</" + name + ">";
}

}  // namespace

// Command is present from the start, and every other part keeps its declared default until a
// setter is called.
ReplyDocument::ReplyDocument(std::string command) { command_.present = true; command_.text = std::move(command); }

ReplyDocument& ReplyDocument::root(const std::string& name) { root_ = name; return *this; }
// Each setter passes an optional to the part's set, so a caller can hand over an absent value, and
// returns the builder for chaining.
ReplyDocument& ReplyDocument::version(const std::optional<std::string>& text) { version_.set(text); return *this; }
ReplyDocument& ReplyDocument::type(const std::optional<std::string>& text) { type_.set(text); return *this; }
ReplyDocument& ReplyDocument::command(const std::optional<std::string>& text) { command_.set(text); return *this; }
ReplyDocument& ReplyDocument::result(const std::optional<std::string>& text) { result_.set(text); return *this; }
// Any call clears updatedNow_. From then on, str() writes Updated only from updated_ and no longer
// stamps the current time.
ReplyDocument& ReplyDocument::updated(const std::optional<std::string>& text) {
    updatedNow_ = false;
    updated_.set(text);
    return *this;
}
ReplyDocument& ReplyDocument::message(const std::optional<std::string>& text) { message_.set(text); return *this; }
ReplyDocument& ReplyDocument::value(const std::optional<std::string>& innerXml) { value_.set(innerXml); return *this; }

// Version and Type become attributes of the root. The children follow in the order Command,
// Result, Updated, Message, Value, each on its own indented line.
std::string ReplyDocument::str() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root_;
    if (version_.present) out += " Version=\"" + XmlEscape(version_.text) + "\"";
    if (type_.present) out += " Type=\"" + XmlEscape(type_.text) + "\"";
    out += ">\n";
    Element(out, "Command", command_.present, command_.text);
    Element(out, "Result", result_.present, result_.text);
    if (updatedNow_) Element(out, "Updated", true, UtcNowText());
    else Element(out, "Updated", updated_.present, updated_.text);
    Element(out, "Message", message_.present, message_.text);
    // Value holds inner XML and is not escaped, so it must already be well-formed markup. The
    // *Value helpers below escape their own texts.
    if (value_.present) out += "  <Value>" + value_.text + "</Value>\n";
    out += "</" + root_ + ">\n";
    return out;
}

std::string PCCodeValue(const std::string& pcCode) { return Wrap("PCCode", pcCode); }

std::string PCInfoValue(const std::optional<std::string>& pollingInterval) {
    std::string out = "<PCInfo>";
    if (pollingInterval) out += Wrap("PollingInterval", *pollingInterval);
    return out + "</PCInfo>";
}

std::string ConnectabilityValue(const std::string& text) { return Wrap("Connectability", text); }

std::string AssetInfoXml(const std::vector<std::string>& assets) {
    // More than eight texts throw std::invalid_argument. The elements are numbered from Asset1 in
    // list order, so {"x","y"} gives <Asset1>x</Asset1><Asset2>y</Asset2>.
    if (assets.size() > 8) throw std::invalid_argument("AssetInfo holds at most eight texts");
    std::string out = "<AssetInfo Version=\"1\" MinorVersion=\"0\">";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const std::string name = "Asset" + std::to_string(i + 1);
        out += Wrap(name.c_str(), assets[i]);
    }
    return out + "</AssetInfo>";
}

// Each record writes Command first, then RemoteIDCode, ReflectTiming and ForceExecutionDate only
// when they are set, then extraXml unescaped just before </Record>.
std::string RemoteCommandValue(const std::string& serial, const std::string& product,
                               const std::vector<CommandRecord>& records) {
    std::string out = "<RemoteCommand>" + Wrap("MonitorSerial", serial) + Wrap("MonitorProduct", product);
    for (const CommandRecord& r : records) {
        out += "<Record>" + Wrap("Command", r.command);
        if (r.remoteIdCode) out += Wrap("RemoteIDCode", *r.remoteIdCode);
        if (r.reflectTiming) out += Wrap("ReflectTiming", *r.reflectTiming);
        if (r.forceExecutionDate) out += Wrap("ForceExecutionDate", *r.forceExecutionDate);
        out += r.extraXml + "</Record>";
    }
    return out + "</RemoteCommand>";
}

std::string RegisterPCReply(const std::string& pcCode, const std::string& result) {
    return ReplyDocument("RegisterPC").result(result).value(PCCodeValue(pcCode));
}

std::string PCInfoReply(const std::optional<std::string>& pollingInterval, const std::string& result) {
    // The PCInfo reply carries Type="PCInfo". An absent interval gives an empty <PCInfo></PCInfo>.
    return ReplyDocument("ClientReport").type("PCInfo").result(result).value(PCInfoValue(pollingInterval));
}

std::string ClientReportReply(const std::string& result) {
    return ReplyDocument("ClientReport").result(result);
}

std::string CommandSetReply(const std::string& setType, const std::string& serial, const std::string& product,
                            const std::vector<CommandRecord>& records, const std::string& result) {
    // setType becomes the Type attribute of the root, next to the RemoteCommand list in Value.
    return ReplyDocument("ClientReport").type(setType).result(result).value(
        RemoteCommandValue(serial, product, records));
}

std::string ConnectabilityReply(const std::string& connectability, const std::string& result) {
    return ReplyDocument("CheckConnectability").result(result).value(ConnectabilityValue(connectability));
}

Reply Reply::Xml(std::string body, int status) {
    Reply r;
    r.body = std::move(body);
    r.status = status;
    return r;
}

Reply Reply::Raw(std::string text) {
    Reply r;
    r.raw = std::move(text);
    return r;
}

// labelled is only stored in labelEncoding. The body stays plain here, and EncodeBody compresses
// it.
Reply Reply::Compressed(std::string body, Encoding encoding, bool labelled) {
    Reply r = Xml(std::move(body));
    r.encoding = encoding;
    r.labelEncoding = labelled;
    return r;
}

// This only records the byte count in closeAfterBodyBytes; the body itself stays whole.
Reply Reply::ClosedMidBody(std::string body, std::size_t bytesSent) {
    Reply r = Xml(std::move(body));
    r.closeAfterBodyBytes = bytesSent;
    return r;
}

Reply Reply::SlowHeaders(std::string body, std::chrono::milliseconds delay) {
    Reply r = Xml(std::move(body));
    r.delayBeforeHeaders = delay;
    return r;
}

Reply Reply::SlowBody(std::string body, std::chrono::milliseconds delay) {
    Reply r = Xml(std::move(body));
    r.delayMidBody = delay;
    return r;
}

Reply Reply::CloseWithoutReply() {
    Reply r;
    r.closeWithoutReply = true;
    return r;
}

// A Stall has no body and waits 24 hours before the headers, far beyond the five-second default
// timeout of the test client.
Reply Reply::Stall() {
    Reply r;
    r.delayBeforeHeaders = std::chrono::hours(24);
    return r;
}

// Identity returns the body untouched. Gzip writes a gzip stream, and any other encoding writes a
// zlib stream.
std::string EncodeBody(const Reply& reply) {
    if (reply.encoding == Reply::Encoding::Identity) return reply.body;
    std::ostringstream packed;
    {
        Poco::DeflatingOutputStream deflater(packed, reply.encoding == Reply::Encoding::Gzip
                                                         ? Poco::DeflatingStreamBuf::STREAM_GZIP
                                                         : Poco::DeflatingStreamBuf::STREAM_ZLIB);
        deflater << reply.body;
        // close() flushes the final compressed block, and the inner scope ends the stream before
        // packed is read.
        deflater.close();
    }
    return packed.str();
}

}  // namespace lxtest::server
