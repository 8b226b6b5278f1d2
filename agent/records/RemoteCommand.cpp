/*
 * Reads the server's remote commands for one monitor and writes the agent's replies. FromXML turns
 * each Record into a Response that carries the monitor's serial and product, then orders the
 * responses by CommandRank. A Request takes its command and id from a Response through SetCommand,
 * is kept by AddRequest, and is written by ToXML with its dates in local time and the standard
 * offset in minutes.
 */
#include "lx/orvane/data/RemoteCommand.h"

#include <algorithm>

#include <Poco/DateTimeFormatter.h>
#include <Poco/Timespan.h>
#include <Poco/Timezone.h>

#include "lx/DataRules.h"
#include "base/DateTimeText.h"

namespace lx::orvane::data {

using namespace lx::rules;

// Lower ranks come first, and unknown commands rank 0, ahead of every known one. Example: a
// post-process (212) listed before a pre-process (210) is moved behind it.
uint32_t CommandRank(uint32_t command) {
    switch (command) {
        case kCommandSelfCalibrationStatus: return 110;
        case kCommandAssetInfo: return 200;
        case kCommandUploadMonitorInfo: return 201;
        case kCommandPreProcess: return 210;
        case kCommandCancel: return 211;
        case kCommandPostProcess: return 212;
        default: return 0;
    }
}

std::string FormatReportDate(const Poco::DateTime& utc) {
    // The offset in force now, not at the date's own instant: the server reads it this way.
    Poco::DateTime local = utc + Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(Poco::Timezone::tzd()) *
                                                Poco::Timespan::SECONDS);
    // Example: a UTC time of 01:30 with tzd at 32400 seconds is written as 10:30.
    return Poco::DateTimeFormatter::format(local, "%Y-%m-%d %H:%M:%S");
}

// utcOffset leaves out daylight saving, while the written time follows tzd, which includes it;
// integer division drops leftover seconds.
int32_t StandardOffsetMinutes() { return Poco::Timezone::utcOffset() / 60; }

// ---- Request ----

void RemoteCommand::Request::AddParameter(const std::string& name, int32_t value) {
    // Each call appends, so a name given twice is written as two Information elements.
    Information.value.emplace_back(name, std::to_string(value));
    Information.isSet = true;
}

void RemoteCommand::Request::SetCommand(const Response& command, const Poco::DateTime& sent) {
    Command = command.Command.value;
    RemoteIDCode = command.RemoteIDCode.value;
    ClientSendDate = sent;
    // A default-built Poco::DateTime holds the current time, so the completion date starts as the
    // moment the command was taken up.
    CompletionDate = Poco::DateTime();
}

// ---- RemoteCommand ----

namespace {

void WriteDate(XMLElement record, const std::string& name, const Poco::DateTime& utc) {
    record.AddChildText(name, FormatReportDate(utc)).SetAttributeInt("TimezoneOffset", StandardOffsetMinutes());
}

}  // namespace

bool RemoteCommand::FromXML(XMLElement element) {
    std::string serial, product;
    element.GetChildText("MonitorSerial", serial);
    element.GetChildText("MonitorProduct", product);

    for (const XMLElement& record : element.GetChildren("Record")) {
        auto r = std::make_unique<Response>();
        r->MonitorSerial = serial;
        r->MonitorProduct = product;
        // Only text counts: an empty element leaves the value 0 and the flag clear.
        r->Command.isSet = !record.GetChild("Command").GetUnsigned(r->Command.value).IsNull();
        r->RemoteIDCode.isSet = !record.GetChild("RemoteIDCode").GetText(r->RemoteIDCode.value).IsNull();
        record.GetChildOptionalUnsigned("ReflectTiming", r->ReflectTiming);
        std::string date;
        // A date that is present but does not parse leaves ForceExecutionDate unset, and the read
        // does not fail.
        if (!record.GetChild("ForceExecutionDate").GetText(date).IsNull() &&
            ParseDateTime(date, r->ForceExecutionDate.value)) {
            r->ForceExecutionDate.isSet = true;
        }
        ReadNested(record, "MonitorConfiguration", r->MonitorConfiguration);
        ReadNested(record, "AssetInfo", r->AssetInfo);
        Responses.push_back(std::move(r));
    }

    // The stable sort keeps the server's order among records of equal rank, such as two asset-info
    // commands.
    std::stable_sort(Responses.begin(), Responses.end(),
                     [](const std::unique_ptr<Response>& a, const std::unique_ptr<Response>& b) {
                         return CommandRank(a->Command.value) < CommandRank(b->Command.value);
                     });
    return true;
}

XMLElement RemoteCommand::ToXML(XMLNode parent) const {
    // With no requests, nothing is appended and a null element is returned.
    if (Requests.empty()) return XMLElement();
    XMLElement e = AppendElement("RemoteCommand", parent);
    for (const std::unique_ptr<Request>& r : Requests) {
        // AddRequest refuses null pointers, but a null entry is skipped here as well.
        if (!r) continue;
        XMLElement record = e.AddChild("Record");
        record.AddChildUnsigned("Command", r->Command.value);
        WriteText(record, "RemoteIDCode", r->RemoteIDCode);
        WriteDate(record, "ClientSendDate", r->ClientSendDate.value);
        WriteDate(record, "CompletionDate", r->CompletionDate.value);
        record.AddChildUnsigned("CommandResult", r->CommandResult.value);
        for (const auto& [name, value] : r->Information.value) {
            record.AddChildText("Information", value).SetAttribute("Type", name);
        }
        WriteNested(record, r->SelfCalibrationResult, When::IfSet);
    }
    return e;
}

RemoteCommand::Request* RemoteCommand::AddRequest(std::unique_ptr<Request> request) {
    if (!request) return nullptr;
    Requests.push_back(std::move(request));
    return Requests.back().get();
}

// The returned pointers stay owned by Requests and are valid only while those requests are kept.
std::vector<RemoteCommand::Request*> RemoteCommand::GetRequestsByCommand(uint32_t command) const {
    std::vector<Request*> found;
    for (const std::unique_ptr<Request>& r : Requests) {
        if (r && r->Command.value == command) found.push_back(r.get());
    }
    return found;
}

}  // namespace lx::orvane::data
