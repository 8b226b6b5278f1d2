/*
 * Turns an XML script of server commands into reply documents queued per monitor, and hands them
 * out under a mutex as answers to matching ClientReport requests. The constructor checks the whole
 * script and builds each set's finished reply body up front, so take only pops a prepared body.
 * answer wraps that body in an XML reply, and pending counts what is left. Each monitor, keyed by
 * serial and product, has its own queue, consumed strictly in script order.
 */
#include "lxtest/server/CommandScript.h"

#include <tinyxml2.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lxtest::server {

namespace {

// An attribute that is present but empty gives "", not `otherwise`, so answers="" fails the check
// below rather than meaning MonitorInfo.
std::string Attribute(const tinyxml2::XMLElement* element, const char* name, const char* otherwise = "") {
    const char* value = element->Attribute(name);
    return value ? value : otherwise;
}

// Compact printing (second argument true) writes the element with its own tags and no added
// indentation or line breaks, ready to be spliced into the Value.
std::string Printed(const tinyxml2::XMLElement* element) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    element->Accept(&printer);
    return std::string(printer.CStr());
}

}  // namespace

CommandScript::CommandScript(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS)
        throw std::runtime_error(std::string("commands: not XML: ") + document.ErrorStr());
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::string(root->Name()) != "Commands") throw std::runtime_error("commands: the root must be <Commands>");
    for (const tinyxml2::XMLElement* monitor = root->FirstChildElement(); monitor;
         monitor = monitor->NextSiblingElement()) {
        if (std::string(monitor->Name()) != "Monitor") throw std::runtime_error("commands: unknown element <" + std::string(monitor->Name()) + ">");
        const std::string serial = Attribute(monitor, "serial");
        const std::string product = Attribute(monitor, "product");
        if (serial.empty() || product.empty()) throw std::runtime_error("commands: <Monitor> needs serial and product");
        // Looking the key up creates the queue even for a Monitor without sets; a monitor listed
        // twice appends to the same queue.
        std::deque<Set>& list = sets_[{serial, product}];
        for (const tinyxml2::XMLElement* set = monitor->FirstChildElement(); set; set = set->NextSiblingElement()) {
            if (std::string(set->Name()) != "CommandSet")
                throw std::runtime_error("commands: unknown element <" + std::string(set->Name()) + "> in <Monitor>");
            Set s;
            s.type = Attribute(set, "type");
            s.answers = Attribute(set, "answers", "MonitorInfo");
            if (s.type != "CommandSetA" && s.type != "CommandSetB")
                throw std::runtime_error("commands: type must be CommandSetA or CommandSetB, not \"" + s.type + "\"");
            if (s.answers != "MonitorInfo" && s.answers != "CommandSetA")
                throw std::runtime_error("commands: answers must be MonitorInfo or CommandSetA, not \"" + s.answers + "\"");
            std::string records;
            for (const tinyxml2::XMLElement* record = set->FirstChildElement(); record;
                 record = record->NextSiblingElement()) {
                if (std::string(record->Name()) != "Record")
                    throw std::runtime_error("commands: unknown element <" + std::string(record->Name()) + "> in <CommandSet>");
                // The Record elements go into the reply as they were written, one after another; a
                // set without records still yields a RemoteCommand holding only serial and
                // product.
                records += Printed(record);
                ++s.records;
            }
            s.body = ReplyDocument("ClientReport")
                         .type(s.type)
                         .value("<RemoteCommand><MonitorSerial>" + XmlEscape(serial) + "</MonitorSerial><MonitorProduct>" +
                                XmlEscape(product) + "</MonitorProduct>" + records + "</RemoteCommand>")
                         .str();
            list.push_back(std::move(s));
        }
    }
}

CommandScript CommandScript::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("commands: cannot open " + path);
    std::stringstream text;
    text << in.rdbuf();
    return CommandScript(text.str());
}

// Only the other object's lock is taken; this object's mutex is new and not shared while it is
// being built.
CommandScript::CommandScript(CommandScript&& other) noexcept {
    std::lock_guard<std::mutex> lock(other.mutex_);
    sets_ = std::move(other.sets_);
}

std::optional<Reply> CommandScript::answer(const RecordedRequest& request) {
    if (std::optional<Set> set = take(request)) return Reply::Xml(set->body);
    return std::nullopt;
}

std::optional<CommandScript::Set> CommandScript::take(const RecordedRequest& request) {
    if (request.command != "ClientReport") return std::nullopt;
    std::string kind = request.reportType();
    // Both monitor report kinds map to MonitorInfo, the word sets use in `answers`; a CommandSetA
    // report is compared as it stands.
    if (kind == "SimpleMonitorInfo" || kind == "DetailMonitorInfo") kind = "MonitorInfo";
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sets_.find({request.monitorSerial(), request.monitorProduct()});
    // Only the front set is considered. When it answers another kind, nothing is handed out and
    // later sets of that monitor wait behind it, e.g. a queue [answers CommandSetA, answers
    // MonitorInfo] gives nothing to a DetailMonitorInfo report.
    if (it == sets_.end() || it->second.empty() || it->second.front().answers != kind) return std::nullopt;
    Set set = std::move(it->second.front());
    it->second.pop_front();
    return set;
}

std::size_t CommandScript::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& entry : sets_) n += entry.second.size();
    return n;
}

// One line per record for test messages, e.g. command "1", RemoteIDCode "R1", result "0" and
// Information ("Error","3") give "1/R1=0 Error=3".
std::string DescribeResultRecord(const ResultRecord& record) {
    std::string line = record.command + "/" + record.remoteIdCode + "=" + record.commandResult;
    for (const auto& [type, value] : record.information) line += " " + type + "=" + value;
    if (record.hasSelfCalibrationResult) line += " SelfCalibrationResult";
    return line;
}

}  // namespace lxtest::server
