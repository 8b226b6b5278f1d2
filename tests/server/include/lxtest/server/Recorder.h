#pragma once
// What the local server saw: every request with its line, header fields, raw body, the decoded
// form fields and the XML document of "Param".
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace lxtest::server {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Percent-decodes one form component ("+" is a space, as form decoders read it). Sets *ok to false
// when a "%" is not followed by two hexadecimal digits (the text is then kept as it stands there).
std::string FormDecode(const std::string& text, bool* ok = nullptr);

// Splits an application/x-www-form-urlencoded body into its fields: pairs at "&", each pair at its
// first "=". *ok is false when a component was not cleanly encoded.
Fields DecodeForm(const std::string& body, bool* ok = nullptr);

// First value of a field or header by name ("" when absent); header names compare case-blind.
std::string FindField(const Fields& fields, const std::string& name);
std::string FindHeader(const Fields& headers, const std::string& name);

// One result record of a command-set report (a "Record" of "Monitor/RemoteCommand").
struct ResultRecord {
    std::string command;        // "Command"
    std::string remoteIdCode;   // "RemoteIDCode"
    std::string commandResult;  // "CommandResult"
    Fields information;         // ("Type" attribute, text) of each "Information", in order
    bool hasSelfCalibrationResult = false;
};

struct RecordedRequest {
    std::size_t index = 0;               // 0-based arrival order
    bool secure = false;                 // arrived over TLS
    bool resumed = false;                // over TLS on a resumed session (an abbreviated handshake)
    std::string group;                   // over TLS: the key exchange's group ("X25519", "P-256"), else ""
    std::string peer;                    // client address
    std::string method, target, version; // request line
    Fields headers;                      // in arrival order
    std::string body;                    // raw body
    Fields form;                         // decoded form fields
    bool formClean = false;              // every component was cleanly percent-encoded
    std::string command;                 // the "Command" field
    std::string param;                   // the "Param" field: the request document
    std::shared_ptr<const tinyxml2::XMLDocument> xml;  // "Param" parsed; null when it is not XML
    std::chrono::steady_clock::time_point receivedAt{};

    std::string header(const std::string& name) const { return FindHeader(headers, name); }
    bool hasHeader(const std::string& name) const;
    std::string field(const std::string& name) const { return FindField(form, name); }

    // The root element of the request document (null when there is none).
    const tinyxml2::XMLElement* root() const;
    // Text of the element at a "/"-separated path below the root ("PCInfo/ConnectionCode"); "" when absent.
    std::string text(const std::string& path) const;
    bool has(const std::string& path) const;
    // An attribute of the element at a path below the root ("" for the root itself); "" when absent.
    std::string attribute(const std::string& path, const std::string& name) const;
    // The names of the child elements of the element at a path, in document order (none when absent).
    std::vector<std::string> children(const std::string& path) const;
    // The root's "Type" attribute ("" for RegisterPC and CheckConnectability documents).
    std::string reportType() const { return attribute("", "Type"); }
    std::string monitorSerial() const { return text("Monitor/MonitorSerial"); }
    std::string monitorProduct() const { return text("Monitor/MonitorProduct"); }
    // The result records of a command-set report, in document order (none for other requests).
    std::vector<ResultRecord> resultRecords() const;
};

// Builds the record of one request from its parts (the form and XML decoding happen here).
RecordedRequest MakeRecord(std::string method, std::string target, std::string version, Fields headers,
                           std::string body);

// Thread-safe list of recorded requests.
class Recorder {
public:
    // Keeps the request and returns the index it was given.
    std::size_t add(RecordedRequest request);
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> byCommand(const std::string& command) const;
    std::size_t size() const;
    void clear();

    // Waits until at least n requests are recorded; false on time-out.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    // Waits until the predicate holds for the list recorded so far; false on time-out.
    bool waitFor(const std::function<bool(const std::vector<RecordedRequest>&)>& predicate,
                 std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace lxtest::server
