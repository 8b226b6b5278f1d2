#pragma once
// "ClientReport" in one of five report types, with the monitor data that a monitor report
// carries.
#include <string>

#include "exchange/RequestBase.h"
#include "lx/orvane/data/Monitor.h"
#include "lx/orvane/data/PCInfo.h"

namespace lx::orvane {

class ClientReportRequest : public RequestBase {
public:
    enum Type : int32_t {
        kPCInfo = 0,
        kSimpleMonitorInfo = 1,
        kDetailMonitorInfo = 2,
        kCommandSetA = 3,
        kCommandSetB = 4,
    };

    // The PC element is written from the round's host facts.
    ClientReportRequest(int32_t type, const std::string& serial, const std::string& product, data::HostFacts host);

    std::string buildXML() override;
    // Gathers what the report type carries from the monitor. 0 on success (and for types
    // without monitor data); 0x80000001 when the monitor has no control; otherwise the failing
    // monitor-control status, with what was gathered before the failure kept.
    int collectMonitorData();

    int32_t type() const { return type_.value; }
    data::Monitor& monitor() { return monitor_; }
    const data::Monitor& monitor() const { return monitor_; }

private:
    lx::OptionalInt type_;
    data::Monitor monitor_;
    data::HostFacts host_;
};

// The "Type" text of a report type; "" for a type outside 0 to 4.
std::string ReportTypeName(int32_t type);

}  // namespace lx::orvane
