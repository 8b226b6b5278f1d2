#pragma once
// Replies of the management server: a common header (Command, Result, Updated, Message) and a
// value part per command. Nothing here throws on bad input; a body that is not XML parses as
// an empty reply.
#include <cstdint>
#include <string>

#include <Poco/DateTime.h>

#include "lx/Optional.h"
#include "lx/XML.h"
#include "lx/orvane/data/PCInfo.h"
#include "lx/orvane/data/RemoteCommand.h"

namespace lx::orvane {

// Result of a reply that carried none (or none that reads as a number).
constexpr uint32_t kResultUnset = 0x80000000u;
// Result of a PC report whose configuration the server has deleted.
constexpr uint32_t kResultConfigDeleted = 0x80000005u;

// The text of the root's "Command" child; "" when the body is not XML or has none.
std::string GetResponseCommandName(const std::string& body);
// The same of a parsed body (an empty document for a body that is not XML).
std::string GetResponseCommandName(const lx::XMLDocument& document);

// Reads a Result text as an unsigned decimal number by stream extraction. False when extraction
// reads no number (empty, "OK", out of range).
bool ReadResultText(const std::string& text, uint32_t& value);

class ResponseBase {
public:
    ResponseBase();
    virtual ~ResponseBase();
    ResponseBase(const ResponseBase&) = delete;
    ResponseBase& operator=(const ResponseBase&) = delete;

    // True for a body that is not XML (nothing read); otherwise the header's and then the
    // value part's verdict.
    bool parse(const std::string& body);
    // The same over the body parsed already, so that one parse serves the command check and
    // the reply (an empty document for a body that is not XML).
    bool parse(const lx::XMLDocument& document);

    // The value part; value may be a null handle.
    virtual bool parseValue(lx::XMLElement value) = 0;
    // The header; false at the first element that is missing or malformed.
    virtual bool parseHeader(lx::XMLElement root);

    lx::OptionalInt Version{0, false};
    lx::OptionalString Command;
    lx::Optional<Poco::DateTime> Updated;  // local time
    lx::OptionalUnsigned Result{kResultUnset, false};
    // When the reply arrived (UTC): set at construction, never read from the reply.
    lx::Optional<Poco::DateTime> ReceptionTime;
    lx::OptionalString Message;
};

class ClientReportResponse : public ResponseBase {
public:
    enum Type : int32_t { kTypePCInfo = 0, kTypeCommandSetA = 1, kTypeCommandSetB = 2, kTypeOther = 3 };

    // The base header is read as far as it goes; its verdict is not consulted, so a ClientReport
    // reply always parses.
    bool parseHeader(lx::XMLElement root) override;
    bool parseValue(lx::XMLElement value) override;

    // True when the reply's value carried at least one remote command.
    bool hasCommands() const { return RemoteCommandRead && !RemoteCommand.Responses.empty(); }

    lx::OptionalInt ReplyType{kTypeOther, true};
    data::PCInfo PCInfo;
    bool PCInfoRead = false;
    data::RemoteCommand RemoteCommand;
    bool RemoteCommandRead = false;
};

class RegisterPCResponse : public ResponseBase {
public:
    bool parseValue(lx::XMLElement value) override;

    lx::OptionalString PCCode;
};

class CheckConnectabilityResponse : public ResponseBase {
public:
    bool parseValue(lx::XMLElement value) override;
    // 0 connectable, 1 not connectable, 3 not a connectability reply.
    int toConnectionStatus() const;

    std::string Connectability;
};

}  // namespace lx::orvane
