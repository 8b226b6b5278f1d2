/*
 * Reads server replies: the Report root's Version, Command, Result, Updated and optional Message,
 * then a Value element that each response kind reads in its own way. parse returns false only when
 * the header or value rules reject the document. A body that is not XML, or that has no root, is
 * accepted with nothing set. ClientReportResponse accepts any header and always sets its
 * ReplyType.
 */
#include "exchange/ResponseBase.h"

#include <locale>
#include <sstream>

#include <Poco/Timestamp.h>

#include "lx/orvane/Logger.h"
#include "base/DateTimeText.h"
#include "base/LogLine.h"

namespace lx::orvane {

std::string GetResponseCommandName(const std::string& body) {
    lx::XMLDocument document;
    // A body that is not XML yields "", the same as a reply without Command.
    if (!document.Parse(body)) return std::string();
    return GetResponseCommandName(document);
}

std::string GetResponseCommandName(const lx::XMLDocument& document) {
    lx::XMLElement root = document.RootElement();
    if (root.IsNull()) return std::string();
    std::string name;
    root.GetChildText("Command", name);
    return name;
}

bool ReadResultText(const std::string& text, uint32_t& value) {
    std::istringstream in(text);
    // The classic locale keeps the number's reading free of the process locale's digit grouping.
    in.imbue(std::locale::classic());
    unsigned int number = 0;
    in >> number;
    if (in.fail()) return false;
    value = number;
    return true;
}

// ReceptionTime starts as the moment the response object is made.
ResponseBase::ResponseBase() : ReceptionTime(Poco::DateTime(), false) {}

ResponseBase::~ResponseBase() = default;

bool ResponseBase::parse(const std::string& body) {
    lx::XMLDocument document;
    if (!document.Parse(body)) return true;
    return parse(document);
}

bool ResponseBase::parse(const lx::XMLDocument& document) {
    lx::XMLElement root = document.RootElement();
    if (root.IsNull()) return true;
    if (!parseHeader(root)) return false;
    return parseValue(root.GetChild("Value"));
}

bool ResponseBase::parseHeader(lx::XMLElement root) {
    int32_t version = 0;
    // Version is optional: when the attribute is missing, the previous value is kept.
    if (!root.GetAttributeInt("Version", version).IsNull()) Version.Set(version);

    lx::XMLElement command = root.GetChild("Command");
    // Command, Result and Updated are required in that order. A missing one stops the parse with
    // the fields before it already set, and Message is then not read.
    if (command.IsNull()) return false;
    std::string text;
    command.GetText(text);
    Command.Set(text);

    lx::XMLElement result = root.GetChild("Result");
    if (result.IsNull()) return false;
    text.clear();
    result.GetText(text);
    uint32_t value = 0;
    if (text.empty() || !ReadResultText(text, value)) return false;
    Result.Set(value);

    lx::XMLElement updated = root.GetChild("Updated");
    if (updated.IsNull()) return false;
    text.clear();
    updated.GetText(text);
    Poco::DateTime local;
    // Updated is read as local time, matching the local timestamp that requests send in their own
    // Updated element.
    if (!ParseLocalDateTime(text, local)) return false;
    Updated.Set(local);

    lx::XMLElement message = root.GetChild("Message");
    if (!message.IsNull()) {
        text.clear();
        message.GetText(text);
        Message.Set(text);
        if (!text.empty()) GetLogStream().information() << "<Response> Message : " << OneLineText(text) << std::endl;
    }
    return true;
}

bool ClientReportResponse::parseHeader(lx::XMLElement root) {
    // The base header's verdict is ignored, so a reply lacking Result or Updated still reaches
    // parseValue. A missing or unknown Type, such as "Foo", becomes kTypeOther.
    ResponseBase::parseHeader(root);
    std::string type;
    const bool found = !root.GetAttribute("Type", type).IsNull();
    if (found && type == "PCInfo") ReplyType.Set(kTypePCInfo);
    else if (found && type == "CommandSetA") ReplyType.Set(kTypeCommandSetA);
    else if (found && type == "CommandSetB") ReplyType.Set(kTypeCommandSetB);
    else ReplyType.Set(kTypeOther);
    return true;
}

bool ClientReportResponse::parseValue(lx::XMLElement value) {
    if (value.IsNull()) return true;
    lx::XMLElement pcInfo = value.GetChild("PCInfo");
    // Each flag is true only when its element was present and its FromXML call succeeded. A
    // missing part leaves its flag false without failing the parse.
    PCInfoRead = !pcInfo.IsNull() && PCInfo.FromXML(pcInfo);
    lx::XMLElement remote = value.GetChild("RemoteCommand");
    RemoteCommandRead = !remote.IsNull() && RemoteCommand.FromXML(remote);
    return true;
}

bool RegisterPCResponse::parseValue(lx::XMLElement value) {
    // A RegisterPC reply needs both Value and PCCode. An empty PCCode text is still stored as set.
    if (value.IsNull()) return false;
    lx::XMLElement code = value.GetChild("PCCode");
    if (code.IsNull()) return false;
    std::string text;
    code.GetText(text);
    PCCode.Set(text);
    return true;
}

bool CheckConnectabilityResponse::parseValue(lx::XMLElement value) {
    if (!value.IsNull()) value.GetChildText("Connectability", Connectability);
    return true;
}

int CheckConnectabilityResponse::toConnectionStatus() const {
    // "1" maps to 0 and any other Connectability maps to 1, while a reply to another command maps
    // to 3.
    if (Command.value == "CheckConnectability") return Connectability == "1" ? 0 : 1;
    GetLogStream().error() << "<ConnectabilityChecker> Not found CheckConnectability function in server."
                           << std::endl;
    return 3;
}

}  // namespace lx::orvane
