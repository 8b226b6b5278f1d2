#pragma once
// Remote commands: the server sends them in a "RemoteCommand" element (read into Responses,
// sorted into execution order) and the agent reports their outcome in one (written from
// Requests). The record owns both lists.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Poco/DateTime.h>

#include "lx/AssetInfo.h"
#include "lx/DataObject.h"
#include "lx/MonitorConfiguration.h"
#include "lx/orvane/data/SelfCalibrationResult.h"

namespace lx::orvane::data {

// Command codes of the server.
enum RemoteCommandCode : uint32_t {
    kCommandCancel = 1,
    kCommandAssetInfo = 2,
    kCommandUploadMonitorInfo = 3,
    kCommandSelfCalibrationStatus = 4,
    kCommandPreProcess = 5,
    kCommandPostProcess = 6,
};

// Execution rank of a command code: unknown codes 0 (first), then self-calibration status,
// asset information, monitor-information upload, pre-processing, cancel, post-processing.
uint32_t CommandRank(uint32_t command);

// A date-time as the server records carry it: local text "%Y-%m-%d %H:%M:%S" (the UTC value
// moved by the zone's offset in force now, daylight saving included).
std::string FormatReportDate(const Poco::DateTime& utc);
// The zone's standard offset from UTC in whole minutes, positive east, daylight saving left out.
int32_t StandardOffsetMinutes();

class RemoteCommand : public lx::DataObject {
public:
    // One command from the server.
    class Response {
    public:
        virtual ~Response() = default;

        OptionalString MonitorSerial;
        OptionalString MonitorProduct;
        OptionalUnsigned Command;
        OptionalString RemoteIDCode;
        OptionalUnsigned ReflectTiming;
        Optional<Poco::DateTime> ForceExecutionDate;  // construction time until read
        Optional<lx::MonitorConfiguration> MonitorConfiguration;
        Optional<lx::AssetInfo> AssetInfo;
    };

    // One command result to report.
    class Request {
    public:
        virtual ~Request() = default;

        // Appends (name, value as signed decimal text) to Information.
        void AddParameter(const std::string& name, int32_t value);
        // Command and RemoteIDCode from the server's command, ClientSendDate := sent,
        // CompletionDate := now (UTC); all four set.
        void SetCommand(const Response& command, const Poco::DateTime& sent);

        OptionalUnsigned Command;
        OptionalUnsigned CommandResult;  // 0 success, 0x40000001 failure, ...
        OptionalString RemoteIDCode;
        Optional<Poco::DateTime> ClientSendDate;  // construction time, written whatever the flag
        Optional<Poco::DateTime> CompletionDate;
        Optional<std::vector<std::pair<std::string, std::string>>> Information;
        Optional<data::SelfCalibrationResult> SelfCalibrationResult;
    };

    RemoteCommand() : DataObject(1, 0) {}
    ~RemoteCommand() override = default;
    // Owns what it holds.
    RemoteCommand(const RemoteCommand&) = delete;
    RemoteCommand& operator=(const RemoteCommand&) = delete;

    // Appends one Response per "Record" child to those already held, then sorts all of them by
    // rank (stable). The element's name is not checked; always true.
    bool FromXML(XMLElement element) override;
    // Nothing and a null handle without Requests.
    XMLElement ToXML(XMLNode parent) const override;

    // Takes ownership; gives the Request as now held.
    Request* AddRequest(std::unique_ptr<Request> request);
    // The Requests whose Command value is the code, in list order; owned by this record.
    std::vector<Request*> GetRequestsByCommand(uint32_t command) const;

    // Declared in this order so that the Responses go first when the record is destroyed.
    std::vector<std::unique_ptr<Request>> Requests;
    std::vector<std::unique_ptr<Response>> Responses;
};

}  // namespace lx::orvane::data
