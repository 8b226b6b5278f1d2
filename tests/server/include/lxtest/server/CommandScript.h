#pragma once
// Command sets scripted per monitor, as lx_local_server --commands reads them:
//
//   <Commands>
//     <Monitor serial="20000002" product="PX3306">
//       <CommandSet type="CommandSetB"> <Record>…</Record> … </CommandSet>
//       <CommandSet type="CommandSetA"> <Record><Command>4</Command>…</Record> </CommandSet>
//       <CommandSet type="CommandSetB" answers="CommandSetA"> … </CommandSet>
//     </Monitor>
//   </Commands>
//
// Each monitor's sets are handed out in file order, each once. A set answers the monitor's next
// monitor report ("SimpleMonitorInfo" or "DetailMonitorInfo"), or with answers="CommandSetA" the
// monitor's next "CommandSetA" report (a chained set B); until it has been handed out, the sets
// after it wait. The records are copied into the reply as they stand in the file.
#include "lxtest/server/Recorder.h"
#include "lxtest/server/Replies.h"

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace lxtest::server {

class CommandScript {
public:
    // Throws std::runtime_error naming what is wrong with the text.
    explicit CommandScript(const std::string& xml);
    static CommandScript FromFile(const std::string& path);
    CommandScript(CommandScript&& other) noexcept;

    struct Set {
        std::string type;     // "CommandSetA" or "CommandSetB"
        std::string answers;  // "MonitorInfo" or "CommandSetA"
        std::string body;     // the reply document
        std::size_t records = 0;
    };

    // The next set of the request's monitor when it answers this request (it is then used up);
    // nullopt otherwise. Safe from the server's threads.
    std::optional<Set> take(const RecordedRequest& request);
    // The same as a reply, for LocalServer::setResponder.
    std::optional<Reply> answer(const RecordedRequest& request);
    // Sets not yet handed out, over all monitors.
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::deque<Set>> sets_;  // (serial, product)
};

// One result record as a line: "Command/RemoteIDCode=CommandResult", then " Type=value" per
// entry, then " SelfCalibrationResult" when one is there.
std::string DescribeResultRecord(const ResultRecord& record);

}  // namespace lxtest::server
