#pragma once
// Inner state of the simulated world, shared by the library's translation units.
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lxsim/Control.h"

namespace lxsim::detail {

struct ScreenHandle;

// The EDID part of a screen handle has an address of its own, so that it can be a handle.
struct EdidHandle {
    ScreenHandle* owner = nullptr;
};

// A screen as the last MiFindScreens saw it. Handles are never freed while the process
// lives, so a caller holding one can never reach freed memory.
struct ScreenHandle {
    int id = 0;
    bool found = false;
    Screen snapshot;
    EdidHandle edid;
};

struct Failure {
    std::string function, serial;
    int32_t status = 0;
    int remaining = 0;  // -1 = always
};

// A V5 object behind a handle: a copy of a slot's target, result or result setting.
struct V5Object {
    enum class Kind { Target, Result, ResultSetting } kind = Kind::Target;
    SelfCalTarget target;
    SelfCalResult result;
    ResultSettingV5 setting;
};

// A monitor's (serial, product), as every call names it; the hash and the comparison take a
// pair of views too, so that a lookup copies neither text.
using MonitorId = std::pair<std::string, std::string>;
using MonitorIdView = std::pair<std::string_view, std::string_view>;
struct MonitorIdHash {
    using is_transparent = void;
    size_t operator()(MonitorIdView id) const noexcept;
};
struct MonitorIdEqual {
    using is_transparent = void;
    bool operator()(MonitorIdView a, MonitorIdView b) const noexcept { return a == b; }
};

// The monitors in their order, each found by its identity in constant time. When two share an
// identity (an edit may make them), the first one in the order is found. The monitor found
// last is tried first, since a caller's calls come in runs on one monitor.
class MonitorList {
public:
    Monitor* find(std::string_view serial, std::string_view product);
    void push_back(Monitor m);
    // Replaces the monitors by these, in their order.
    void assign(std::vector<Monitor> monitors);
    // Removes the first monitor of that identity, if any.
    void erase(std::string_view serial, std::string_view product);
    void clear();
    // To be called after a change that may have given a monitor another serial or product.
    void identitiesChanged() { stale_ = true; }

    std::vector<Monitor>::iterator begin() { return list_.begin(); }
    std::vector<Monitor>::iterator end() { return list_.end(); }
    std::vector<Monitor>::const_iterator begin() const { return list_.begin(); }
    std::vector<Monitor>::const_iterator end() const { return list_.end(); }

private:
    void reindex();

    std::vector<Monitor> list_;
    std::unordered_map<MonitorId, size_t, MonitorIdHash, MonitorIdEqual> index_;  // identity -> position in list_
    bool stale_ = false;
    size_t last_ = 0;  // position of the monitor found last (checked before use)
};

// The identities the last VoCtrlFind listed, in its order, each looked up in constant time (the
// one found last first, as above).
class FoundList {
public:
    void clear() {
        order_.clear();
        positions_.clear();
    }
    void add(const std::string& serial, const std::string& product) {
        order_.emplace_back(serial, product);
        positions_.emplace(order_.back(), order_.size() - 1);
    }
    size_t size() const { return order_.size(); }
    const MonitorId& operator[](size_t index) const { return order_[index]; }
    bool contains(std::string_view serial, std::string_view product) const {
        const MonitorIdView id(serial, product);
        if (last_ < order_.size() && MonitorIdView(order_[last_]) == id) return true;
        auto it = positions_.find(id);
        if (it == positions_.end()) return false;
        last_ = it->second;
        return true;
    }

private:
    std::vector<MonitorId> order_;
    std::unordered_map<MonitorId, size_t, MonitorIdHash, MonitorIdEqual> positions_;
    mutable size_t last_ = 0;
};

struct State {
    std::recursive_mutex mutex;
    MonitorList monitors;
    FoundList found;
    bool strict = true;

    std::vector<Screen> screens;
    int nextScreenId = 1;
    std::map<int, std::unique_ptr<ScreenHandle>> handles;
    std::vector<int> foundScreens;
    bool screenSupport = true;

    std::vector<Failure> failures;
    std::deque<Call> journal;
    std::FILE* trace = nullptr;
    bool traceChecked = false;

    bool configChecked = false;
    std::string configPath;
    long long configStamp = -1;
    std::string configError;
    int liveHandles = 0;
    std::map<VoHandle, V5Object> v5Objects;
    VoHandle nextV5Handle = 1;
};

State& S();
using Guard = std::lock_guard<std::recursive_mutex>;

// Loads LX_SIM_CONFIG (or the built-in set) on the first call.
void EnsureLoaded();
// Reloads the configuration file when it changed since it was loaded.
void ReloadIfChanged();
bool LoadConfigFile(const std::string& path, std::string* error);
// Replaces the monitors and screens by those of a configuration text; on failure keeps them.
bool InstallConfigText(const std::string& xml, std::string* error);
bool LoadConfigXml(const std::string& xml, std::string* error, std::vector<Monitor>* monitors,
                   std::vector<Screen>* screens);
Monitor MakePreset(Preset preset, const std::string& serial, const std::string& product);
void ApplyBuiltIn();

// Journal: one line per call, in memory and to LX_SIM_TRACE.
void Record(const char* function, const char* serial, const char* product, const std::string& args);
// The injected status of the next call of function on serial, if any.
bool Injected(const char* function, const char* serial, int32_t* status);

Monitor* FindMonitor(std::string_view serial, std::string_view product);
Screen* FindScreen(int id);
void FixShape(Monitor& m);  // keeps the skip table, store blocks, picture and slots in their shapes
// The slot the selection names (the standard slot for -1), or null when the monitor has none.
SelfCalSlot* SelectedSlot(Monitor& m);
// The slot of a code 28..30 and sub-slot (fine-contrast family) or of a target index; -1
// names the standard slot. Null when the monitor has no such slot.
SelfCalSlot* CodeSlot(Monitor& m, int code, int sub);
SelfCalSlot* IndexSlot(Monitor& m, int index);

// The monitor's own self-calibration job (World::runSelfCalibration).
int RunSelfCalibration(Monitor& m, const SelfCalibrationOutcome& outcome);
// Prepares every calibration mode as the agent's pre-process would (targets marked 61000 and
// enabled, results reset, standard slot enabled), so that a job can run on it.
void PrepareSelfCalibration(Monitor& m);
// A target was written to a slot: the mark 61000 arms the monitor's delayed job, 62000 withdraws it.
void NoteTargetWritten(Monitor& m, const SelfCalTarget& target);
// Runs the delayed job when it is armed and due.
void RunDueJob(Monitor& m);

// Short argument text: values joined by ",", each as a stream writes it (integers and flags
// written directly: a stream of its own per call would cost more than the call it records).
inline void AppendArg(std::string& out, const char* v) {
    out += '"';
    out += v ? v : "(null)";
    out += '"';
}
template <typename T>
void AppendArg(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? '1' : '0';
    } else if constexpr (std::is_integral_v<T> && sizeof(T) > 1) {
        out += std::to_string(v);
    } else {
        std::ostringstream text;
        text << v;
        out += text.str();
    }
}
template <typename... T>
std::string Args(const T&... values) {
    std::string out;
    bool first = true;
    ((out += (first ? "" : ","), AppendArg(out, values), first = false), ...);
    return out;
}

// A list of values as one argument, joined by " ".
template <typename T>
std::string Joined(const T* values, int count) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) out << (i ? " " : "") << values[i];
    return out.str();
}

}  // namespace lxsim::detail
