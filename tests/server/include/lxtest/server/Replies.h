#pragma once
// Reply documents of the management server and the wire scripts that carry them.
//
// The document builders give the exact XML the agent parses: a root element (any name, "Response"
// here) with the children "Command", "Result", "Updated", "Message" and "Value". Every part can be
// left out or given any text, so malformed documents come from the same builder as good ones.
// `Reply` says how a document goes on the wire (status, framing, compression, delays, a cut
// connection, or a raw reply text written as it is).
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lxtest::server {

// "%Y-%m-%d %H:%M:%S" of the current UTC time, the form of the reply's "Updated".
std::string UtcNowText();

// Escapes a text for an XML element or attribute (&, <, >, ", ').
std::string XmlEscape(const std::string& text);

// One reply document. A new document answers `command` with Result 0, Version 1 and "Updated"
// set to the time it is printed.
class ReplyDocument {
public:
    explicit ReplyDocument(std::string command);

    ReplyDocument& root(const std::string& name);
    ReplyDocument& version(const std::optional<std::string>& text);   // root "Version"; nullopt leaves it out
    ReplyDocument& type(const std::optional<std::string>& text);      // root "Type"; nullopt leaves it out
    ReplyDocument& command(const std::optional<std::string>& text);   // "Command"; nullopt leaves it out
    ReplyDocument& result(const std::optional<std::string>& text);    // "Result"; nullopt leaves it out
    ReplyDocument& updated(const std::optional<std::string>& text);   // "Updated"; nullopt leaves it out
    ReplyDocument& message(const std::optional<std::string>& text);   // "Message"; absent by default
    ReplyDocument& value(const std::optional<std::string>& innerXml); // "Value" holding this XML as it is

    // The printed document, with an XML declaration.
    std::string str() const;
    operator std::string() const { return str(); }

private:
    // A part of the document: written when present.
    struct Part {
        bool present = false;
        std::string text;
        void set(const std::optional<std::string>& value) {
            present = value.has_value();
            text = value ? *value : std::string();
        }
    };
    std::string root_ = "Response";
    Part version_{true, "1"};
    Part type_;
    Part command_;
    Part result_{true, "0"};
    bool updatedNow_ = true;
    Part updated_;
    Part message_;
    Part value_;
};

// Value parts.
std::string PCCodeValue(const std::string& pcCode);                            // <PCCode>…</PCCode>
std::string PCInfoValue(const std::optional<std::string>& pollingInterval);    // <PCInfo>[<PollingInterval>…]</PCInfo>
std::string ConnectabilityValue(const std::string& text);                      // <Connectability>…</Connectability>

// One server command of a "RemoteCommand" value.
struct CommandRecord {
    CommandRecord(std::string command_, std::optional<std::string> remoteIdCode_ = std::nullopt,
                  std::string extraXml_ = {})
        : command(std::move(command_)), remoteIdCode(std::move(remoteIdCode_)), extraXml(std::move(extraXml_)) {}

    std::string command;                          // "Command" number as text
    std::optional<std::string> remoteIdCode;      // "RemoteIDCode"
    std::optional<std::string> reflectTiming;     // "ReflectTiming"
    std::optional<std::string> forceExecutionDate;// "ForceExecutionDate"
    std::string extraXml;                         // further children as they are (MonitorConfiguration, AssetInfo)
};
// <AssetInfo Version="1" MinorVersion="0"><Asset1>…</Asset1>…</AssetInfo>, one element per given text (at most 8).
std::string AssetInfoXml(const std::vector<std::string>& assets);
// <RemoteCommand><MonitorSerial/><MonitorProduct/><Record>…</Record>…</RemoteCommand>
std::string RemoteCommandValue(const std::string& serial, const std::string& product,
                               const std::vector<CommandRecord>& records);

// Ready-made documents.
std::string RegisterPCReply(const std::string& pcCode, const std::string& result = "0");
std::string PCInfoReply(const std::optional<std::string>& pollingInterval = std::nullopt,
                        const std::string& result = "0");
std::string ClientReportReply(const std::string& result = "0");
std::string CommandSetReply(const std::string& setType, const std::string& serial, const std::string& product,
                            const std::vector<CommandRecord>& records, const std::string& result = "0");
std::string ConnectabilityReply(const std::string& connectability = "1", const std::string& result = "0");

// How one reply goes on the wire.
struct Reply {
    enum class Framing { ContentLength, Chunked, CloseDelimited };
    enum class Encoding { Identity, Gzip, Deflate };

    int status = 200;
    std::string body;
    std::string contentType = "application/xml; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;  // further header fields
    Framing framing = Framing::ContentLength;
    Encoding encoding = Encoding::Identity;
    bool labelEncoding = true;                       // write Content-Encoding for a compressed body
    std::chrono::milliseconds delayBeforeHeaders{0};
    std::chrono::milliseconds delayMidBody{0};       // pause after the first half of the body
    std::optional<std::size_t> closeAfterBodyBytes;  // announce the whole body, send this many bytes, close
    std::optional<std::string> raw;                  // written to the connection as it is, then closed
    bool closeWithoutReply = false;                  // read the request, close, send nothing
    // Written to the connection as it is, piece after piece (the argument counts from 0) with
    // pieceInterval between them, until it gives nullopt, the peer goes or the server stops;
    // then closed. For replies that never end (HostileReplies.h).
    std::function<std::optional<std::string>(std::size_t)> pieces;
    std::chrono::milliseconds pieceInterval{0};

    static Reply Xml(std::string body, int status = 200);
    static Reply Raw(std::string text);
    static Reply Compressed(std::string body, Encoding encoding, bool labelled);
    static Reply ClosedMidBody(std::string body, std::size_t bytesSent);
    static Reply SlowHeaders(std::string body, std::chrono::milliseconds delay);
    static Reply SlowBody(std::string body, std::chrono::milliseconds delay);
    static Reply CloseWithoutReply();
    // Reads the request and never answers (until the server stops).
    static Reply Stall();
};

// The body bytes as sent: compressed when the reply asks for it.
std::string EncodeBody(const Reply& reply);

}  // namespace lxtest::server
