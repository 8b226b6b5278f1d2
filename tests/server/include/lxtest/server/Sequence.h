#pragma once
// The requests a server recorded, each as one short word: the command, then the report type and
// the monitor serial where the request has them ("RegisterPC", "ClientReport:PCInfo",
// "ClientReport:DetailMonitorInfo:10000001"). For comparing whole exchanges in one assertion.
#include <string>
#include <vector>

#include "lxtest/server/Recorder.h"

namespace lxtest::server {

inline std::string SequenceItem(const RecordedRequest& r) {
    std::string item = r.command;
    if (!r.reportType().empty()) item += ":" + r.reportType();
    if (!r.monitorSerial().empty()) item += ":" + r.monitorSerial();
    return item;
}

inline std::vector<std::string> Sequence(const std::vector<RecordedRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(SequenceItem(r));
    return out;
}

}  // namespace lxtest::server
