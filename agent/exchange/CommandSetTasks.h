#pragma once
// The command sets of a monitor report's reply. Each record becomes a command; the commands'
// phases run around one report exchange ("CommandSetA" or "CommandSetB" for the monitor of the
// first record) that carries their results.
//
// Set A: willExecute, execute, the report, didReport for results the server accepted. A reply
// of Type "CommandSetB" with at least one record chains a set B (the same monitor check as a set
// handed on by a monitor report). Set B: the same with the upload results judged before the
// report, and didExecute for every command at the end, whatever happened; a report that could
// not be sent or got no "ClientReport" reply first runs one cancel for each monitor its records
// name.
//
// The agent's exit request is looked at before each command: once it is raised no further
// command runs and no report is sent; set B runs one cancel for each monitor named by the
// records whose commands ran (by all its records when the exit cut the report's exchange short).
// The task then ends stopped (TaskBase::setStopped), with the information line "Stopped after
// <n> of <m> commands: the agent exits." and no error line; a set A whose set B was stopped
// ends stopped too, without a line of its own.
//
// The task owns its commands and deletes them on every path; a result record that goes into
// the report belongs to the report from then on.
#include <cstddef>
#include <utility>

#include "exchange/ResponseBase.h"

#include "exchange/HostFacts.h"
#include "exchange/TaskBase.h"

namespace lx::orvane {

class CommandSetATask : public TaskBase {
public:
    // The reply is not owned.
    // The reply is the report round's; its reports carry the round's host facts.
    CommandSetATask(ClientReportResponse* response, data::HostFacts roundHost)
        : TaskBase("CommandSetATask"), reply(response), host(std::move(roundHost)) {}
    bool run() override;

    ClientReportResponse* reply;
    data::HostFacts host;
};

class CommandSetBTask : public TaskBase {
public:
    // The reply is not owned.
    // The reply is the report round's; its reports carry the round's host facts.
    CommandSetBTask(ClientReportResponse* response, data::HostFacts roundHost)
        : TaskBase("CommandSetBTask"), reply(response), host(std::move(roundHost)) {}
    bool run() override;
    // One cancel for each monitor the reply's records name, in record order: the monitor's first
    // record is set to the cancel (Command 1, for good) and only its execute runs; those reports
    // go nowhere. The other records are left as they are.
    void cancelAllCommands();
    // The same over the first `count` records only (those whose commands ran before a stop).
    void cancelCommands(std::size_t count);

    ClientReportResponse* reply;
    data::HostFacts host;
};

}  // namespace lx::orvane
