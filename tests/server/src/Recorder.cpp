/*
 * Keeps every HTTP request the local test server receives, parsed once into form fields and, when
 * the Param field holds a well-formed XML document, a tinyxml2 tree. MakeRecord builds a
 * RecordedRequest from raw parts. Recorder::add appends it under a mutex, numbers it by its
 * position and wakes any thread blocked in waitForRequests or waitFor. The query helpers on
 * RecordedRequest walk the parsed tree by slash-separated element paths below the root, and they
 * return empty strings or empty lists when a step is missing, so tests can compare results without
 * null checks. Readers get copies of the list taken under the lock.
 */
#include "lxtest/server/Recorder.h"

#include <tinyxml2.h>

#include <strings.h>

namespace lxtest::server {

// Header names are compared without regard to case, so "content-type" matches a stored
// "Content-Type"; values are not looked at.
bool RecordedRequest::hasHeader(const std::string& name) const {
    for (const auto& entry : headers)
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return true;
    return false;
}

// This is null when Param was empty or did not parse, and then every path query below falls
// through to its empty result.
const tinyxml2::XMLElement* RecordedRequest::root() const {
    return xml ? xml->RootElement() : nullptr;
}

namespace {

// Follows a path such as "Monitor/RemoteCommand" one segment at a time, taking the first child
// element of that name at each step; the root itself is not named in the path. An empty path
// returns the starting element, and a null start or a missing segment yields null.
const tinyxml2::XMLElement* Walk(const tinyxml2::XMLElement* element, const std::string& path) {
    std::size_t start = 0;
    while (element && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        element = element->FirstChildElement(path.substr(start, end - start).c_str());
        // This steps past the slash. When the last segment ended at the string's end, start
        // becomes size plus one and the loop stops.
        start = end + 1;
    }
    return element;
}

}  // namespace

std::string RecordedRequest::text(const std::string& path) const {
    const tinyxml2::XMLElement* element = Walk(root(), path);
    // GetText gives null for an element without leading text, and that becomes an empty string,
    // the same as a missing element.
    const char* value = element ? element->GetText() : nullptr;
    return value ? value : "";
}

// This is true for any element on the path, even one with no text or attributes.
bool RecordedRequest::has(const std::string& path) const {
    return Walk(root(), path) != nullptr;
}

std::string RecordedRequest::attribute(const std::string& path, const std::string& name) const {
    const tinyxml2::XMLElement* element = Walk(root(), path);
    const char* value = element ? element->Attribute(name.c_str()) : nullptr;
    return value ? value : "";
}

std::vector<std::string> RecordedRequest::children(const std::string& path) const {
    std::vector<std::string> names;
    // Only direct child elements are listed, by name and in document order, and repeated names
    // appear once per element.
    const tinyxml2::XMLElement* element = Walk(root(), path);
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
        names.push_back(child->Name());
    return names;
}

// Each Record below Monitor/RemoteCommand gives one ResultRecord. Command, RemoteIDCode and
// CommandResult come from the first child of that name, or are empty when it is absent. Every
// Information child is kept in order as a pair of its Type attribute and its text, and
// SelfCalibrationResult counts only by its presence.
std::vector<ResultRecord> RecordedRequest::resultRecords() const {
    std::vector<ResultRecord> out;
    const tinyxml2::XMLElement* list = Walk(root(), "Monitor/RemoteCommand");
    if (!list) return out;
    auto childText = [](const tinyxml2::XMLElement* parent, const char* name) {
        const tinyxml2::XMLElement* child = parent->FirstChildElement(name);
        const char* value = child ? child->GetText() : nullptr;
        return std::string(value ? value : "");
    };
    for (const tinyxml2::XMLElement* record = list->FirstChildElement("Record"); record;
         record = record->NextSiblingElement("Record")) {
        ResultRecord r;
        r.command = childText(record, "Command");
        r.remoteIdCode = childText(record, "RemoteIDCode");
        r.commandResult = childText(record, "CommandResult");
        for (const tinyxml2::XMLElement* info = record->FirstChildElement("Information"); info;
             info = info->NextSiblingElement("Information")) {
            const char* type = info->Attribute("Type");
            const char* value = info->GetText();
            r.information.emplace_back(type ? type : "", value ? value : "");
        }
        r.hasSelfCalibrationResult = record->FirstChildElement("SelfCalibrationResult") != nullptr;
        out.push_back(std::move(r));
    }
    return out;
}

RecordedRequest MakeRecord(std::string method, std::string target, std::string version, Fields headers,
                           std::string body) {
    RecordedRequest r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.version = std::move(version);
    r.headers = std::move(headers);
    r.body = std::move(body);
    r.receivedAt = std::chrono::steady_clock::now();
    // The body is decoded as a form, and the second output of DecodeForm goes to formClean.
    r.form = DecodeForm(r.body, &r.formClean);
    r.command = r.field("Command");
    r.param = r.field("Param");
    // Only a non-empty Param is parsed. The tree is kept only when parsing succeeds and yields a
    // root element, so a broken document leaves xml unset and root() returns null.
    if (!r.param.empty()) {
        // Because this is a shared_ptr, copies of the record, such as those handed out by
        // requests(), share one parsed tree.
        auto doc = std::make_shared<tinyxml2::XMLDocument>();
        if (doc->Parse(r.param.c_str(), r.param.size()) == tinyxml2::XML_SUCCESS && doc->RootElement())
            r.xml = std::move(doc);
    }
    return r;
}

// The index is the list's size at the time of adding, so the first request gets 0. After clear()
// the numbering starts again at 0.
std::size_t Recorder::add(RecordedRequest request) {
    std::size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        index = requests_.size();
        request.index = index;
        requests_.push_back(std::move(request));
    }
    // The notification is sent after the lock is released, and each waiter re-checks its own
    // condition under the mutex.
    changed_.notify_all();
    return index;
}

// This returns a copy, so the caller can inspect it while more requests arrive.
std::vector<RecordedRequest> Recorder::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> Recorder::byCommand(const std::string& command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : requests_)
        if (r.command == command) out.push_back(r);
    return out;
}

std::size_t Recorder::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

// Waiters are not notified here.
void Recorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// Returns true once at least n requests are held and false if the timeout passes first. A count
// that is already reached returns at once. Because clear() empties the list, the count covers only
// requests since the last clear.
bool Recorder::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

// The predicate runs with the mutex held, on the live list, at the start and after each wake. It
// must not call back into this Recorder, because std::mutex is not recursive.
bool Recorder::waitFor(const std::function<bool(const std::vector<RecordedRequest>&)>& predicate,
                       std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return predicate(requests_); });
}

}  // namespace lxtest::server
