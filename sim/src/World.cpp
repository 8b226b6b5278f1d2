// The process-wide simulated world: monitors, screens, failure injection and the call journal.
#include "World.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace lxsim::detail {

namespace {
constexpr size_t kJournalLimit = 200000;  // oldest calls are dropped beyond this

// How many calls the in-memory journal keeps: LX_SIM_JOURNAL when it is a number up to the
// default limit (0 keeps none, for runs that only measure the agent), else the default.
size_t JournalLimit() {
    // The lambda runs on the first call only, so LX_SIM_JOURNAL is read once per process and later
    // changes to it have no effect.
    static const size_t limit = [] {
        const char* text = std::getenv("LX_SIM_JOURNAL");
        if (!text || !*text) return kJournalLimit;
        char* end = nullptr;
        // errno is cleared first because strtoull only sets it on overflow, and a value left over
        // from an earlier failed call would otherwise reject a good number.
        errno = 0;
        const unsigned long long value = std::strtoull(text, &end, 10);
        // "500" gives 500. "abc" or "100k" leave end on a letter, so the default is used. "-0"
        // would parse as 0 but is turned away by the leading '-' test. Anything above
        // kJournalLimit also falls back to it rather than being clamped.
        if (errno != 0 || *end != '\0' || *text == '-' || value > kJournalLimit) return kJournalLimit;
        return static_cast<size_t>(value);
    }();
    return limit;
}

// The trace file is tried once: traceChecked is set before the variable is read, so an unset
// variable or a failed open is not retried and the error is printed only once.
void OpenTrace(State& s) {
    if (s.traceChecked) return;
    s.traceChecked = true;
    const char* path = std::getenv("LX_SIM_TRACE");
    if (!path || !*path) return;
    // The file is opened for appending, so runs add to one file. It stays open for the process's
    // life.
    s.trace = std::fopen(path, "a");
    if (!s.trace) std::cerr << "lxsim: cannot open the trace file " << path << ": " << std::strerror(errno) << "\n";
}
}  // namespace

State& S() {
    // Never destroyed: the agent releases its lists during static destruction.
    static State* state = new State;
    return *state;
}

// Each call is written to the trace file, when one is open, and then to the in-memory journal.
void Record(const char* function, const char* serial, const char* product, const std::string& args) {
    State& s = S();
    // A null serial or product is stored as an empty string, since a std::string cannot be built
    // from a null pointer.
    Call call{function, serial ? serial : "", product ? product : "", args, std::chrono::steady_clock::now()};
    OpenTrace(s);
    if (s.trace) {
        std::fprintf(s.trace, "%s %s %s %s\n", call.function.c_str(), call.serial.c_str(), call.product.c_str(),
                     call.args.c_str());
        // The flush after every line means the trace holds each call as soon as it is recorded,
        // even if the process ends abruptly.
        std::fflush(s.trace);
    }
    const size_t limit = JournalLimit();
    // With a limit of 0 the trace file is still written, but the journal is left untouched.
    if (limit == 0) return;
    s.journal.push_back(std::move(call));
    // Every call adds exactly one entry, so dropping the oldest one keeps the deque at the limit.
    // The front is the oldest call.
    if (s.journal.size() > limit) s.journal.pop_front();
}

// Rules are matched in the order they were added, and the first match wins. A rule with an empty
// serial matches any serial, including null. A rule with a serial never matches a null one.
bool Injected(const char* function, const char* serial, int32_t* status) {
    State& s = S();
    for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
        if (it->function != function) continue;
        if (!it->serial.empty() && (!serial || it->serial != serial)) continue;
        *status = it->status;
        // After failNext("X", 5, 2), the first match takes remaining from 2 to 1. The second takes
        // it to 0 and erases the rule, and the third returns false. A rule with -1 is never
        // counted down. The status is read before the erase, and the loop returns at once.
        if (it->remaining > 0 && --it->remaining == 0) s.failures.erase(it);
        return true;
    }
    return false;
}

// The two string hashes are mixed rather than simply xored, so that (a, b) and (b, a) usually hash
// differently. It takes views, so a lookup with string_views needs no copies.
size_t MonitorIdHash::operator()(MonitorIdView id) const noexcept {
    const size_t a = std::hash<std::string_view>()(id.first), b = std::hash<std::string_view>()(id.second);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// The index is rebuilt from scratch. emplace keeps the first entry for a repeated identity, which
// is how the first monitor in order wins. last_ is reset because positions may have moved.
void MonitorList::reindex() {
    index_.clear();
    last_ = 0;
    for (size_t i = 0; i < list_.size(); ++i) index_.emplace(MonitorId(list_[i].serial, list_[i].product), i);
    stale_ = false;
}

// A stale index is rebuilt first. Then the last monitor found is checked, and only then the index.
Monitor* MonitorList::find(std::string_view serial, std::string_view product) {
    if (stale_) reindex();
    if (last_ < list_.size() && list_[last_].serial == serial && list_[last_].product == product)
        return &list_[last_];
    const MonitorIdView id(serial, product);
    // The entry's monitor is compared again because its identity may have changed since indexing.
    // A mismatch triggers a rebuild and one more try. After that the fresh index either holds a
    // matching entry or misses. A miss in the index returns null at once, with no rebuild.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = index_.find(id);
        if (it == index_.end()) return nullptr;
        Monitor& m = list_[it->second];
        if (m.serial == serial && m.product == product) {
            last_ = it->second;
            return &m;
        }
        reindex();  // an identity changed without a word: look again in a fresh index
    }
    return nullptr;
}

void MonitorList::push_back(Monitor m) {
    // The identity is copied before the move, because m is empty afterwards. When the index is
    // stale it is left alone, and the next find rebuilds it.
    const MonitorId id(m.serial, m.product);
    list_.push_back(std::move(m));
    if (!stale_) index_.emplace(id, list_.size() - 1);
}

void MonitorList::assign(std::vector<Monitor> monitors) {
    list_ = std::move(monitors);
    reindex();
}

void MonitorList::erase(std::string_view serial, std::string_view product) {
    if (Monitor* m = find(serial, product)) {
        // The pointer's distance from the start of the vector is the monitor's position. Erasing
        // shifts every later monitor, so the whole index is rebuilt.
        list_.erase(list_.begin() + (m - list_.data()));
        reindex();
    }
}

void MonitorList::clear() {
    list_.clear();
    index_.clear();
    stale_ = false;
    last_ = 0;
}

Monitor* FindMonitor(std::string_view serial, std::string_view product) {
    return S().monitors.find(serial, product);
}

// The search is linear by id. The pointer stays valid only until the screens vector changes.
Screen* FindScreen(int id) {
    for (auto& sc : S().screens)
        if (sc.id == id) return &sc;
    return nullptr;
}

// Sizes are made to match the counts and the number of modes (cols). Entries already present keep
// their values, and new cells are 0. Negative counts count as 0.
void FixShape(Monitor& m) {
    const size_t cols = m.modes.size();
    m.skipTable.resize(static_cast<size_t>(std::max(0, m.supportedPortCount)));
    for (auto& row : m.skipTable) row.resize(cols, 0);
    for (auto& block : m.store.blocks) block.resize(m.store.blockSize, 0);
    // currentMode goes back to 0 whenever it names no mode. That includes a monitor with no modes
    // at all, where cols is 0.
    if (m.currentMode < 0 || static_cast<size_t>(m.currentMode) >= cols) m.currentMode = 0;

    // This row-major 3x3 identity is used only for newly added matrices. Existing matrices keep
    // their values but are padded or cut to 9 entries.
    const std::vector<double> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    m.picture.resize(cols);
    for (PictureState& p : m.picture) {
        p.matrices.resize(static_cast<size_t>(std::max(0, m.colourMatrixCount)), identity);
        for (auto& matrix : p.matrices) matrix.resize(9, 0.0);
        // The ramp is rebuilt only when the channel count is not 3, and entry i is i/255, so entry
        // 51 is 0.2. Three channels of another length are kept as they are.
        if (p.lut.size() != 3) {
            p.lut.assign(3, std::vector<double>(256));
            for (auto& channel : p.lut)
                for (size_t i = 0; i < 256; ++i) channel[i] = static_cast<double>(i) / 255.0;
        }
        if (p.frontLut.size() != 3) p.frontLut.assign(3, std::vector<double>(1024, 0.0));
    }
    m.ranges.asicMatrix.resize(9, 0.0);

    const int targets = std::max(0, m.selfTargetCount);
    const int subs = std::max(0, m.selfIndexCount);
    // The last slot is the standard one. With 3 targets there are 4 slots. With no targets and
    // selfIndexCount 4 there are 3*4+1 = 13: codes 28..30 times 4 sub-slots, plus the standard
    // slot. Existing slots are kept.
    m.slots.slots.resize(static_cast<size_t>(targets > 0 ? targets + 1 : 3 * subs + 1));
    m.slots.enableModes.resize(16, 0);
    // Pairing is rebuilt only when its length differs from the target count. Target j is paired
    // with mode j when that mode exists. With 3 targets and 2 modes this gives {0, 1, -1}.
    if (m.slots.pairing.size() != static_cast<size_t>(targets)) {
        m.slots.pairing.resize(static_cast<size_t>(targets));
        for (int j = 0; j < targets; ++j)
            m.slots.pairing[static_cast<size_t>(j)] = static_cast<size_t>(j) < cols ? j : -1;
    }
}

// Code slots exist only on monitors without targets. With selfIndexCount 4, code 30 sub 2 is slot
// (30-28)*4+2 = 10, and -1 is the last slot, 12.
SelfCalSlot* CodeSlot(Monitor& m, int code, int sub) {
    const int subs = std::max(0, m.selfIndexCount);
    if (m.selfTargetCount > 0 || m.slots.slots.empty()) return nullptr;
    if (code == -1) return &m.slots.slots.back();
    if (code < 28 || code > 30 || sub < 0 || sub >= subs) return nullptr;
    return &m.slots.slots[static_cast<size_t>((code - 28) * subs + sub)];
}

// Index slots exist only on monitors with targets. Index i is slot i, and -1 is the last, standard
// slot.
SelfCalSlot* IndexSlot(Monitor& m, int index) {
    if (m.selfTargetCount <= 0 || m.slots.slots.empty()) return nullptr;
    if (index == -1) return &m.slots.slots.back();
    if (index < 0 || index >= m.selfTargetCount) return nullptr;
    return &m.slots.slots[static_cast<size_t>(index)];
}

SelfCalSlot* SelectedSlot(Monitor& m) {
    // A negative targetIndex, or a code below 28, selects the standard slot.
    if (m.selfTargetCount > 0) return IndexSlot(m, m.slots.targetIndex < 0 ? -1 : m.slots.targetIndex);
    return CodeSlot(m, m.slots.code < 28 ? -1 : m.slots.code, m.slots.sub);
}

// The monitors, screens and found lists are cleared, then two preset monitors are added, each with
// a matching screen.
void ApplyBuiltIn() {
    State& s = S();
    s.monitors.clear();
    s.screens.clear();
    s.foundScreens.clear();
    s.found.clear();
    s.monitors.push_back(MakePreset(Preset::SelfCalibrationG5, "10000001", "PX3301"));
    s.monitors.push_back(MakePreset(Preset::SelfCalibrationV5, "10000002", "PX3306"));
    Screen a;
    a.monitorSerial = "10000001";
    a.monitorProduct = "PX3301";
    a.primary = true;
    a.edid.productName = "PX3301";
    a.edid.serialNumber = "10000001";
    // Screen b starts as a copy of a and overrides the identity, position, size and scale. So
    // anything not set here is the same on both screens.
    Screen b = a;
    b.monitorSerial = b.edid.serialNumber = "10000002";
    b.monitorProduct = b.edid.productName = "PX3306";
    b.primary = false;
    b.x = 1920;
    b.width = b.renderWidth = 3840;
    b.height = b.renderHeight = 2160;
    b.pixelRatioH = b.pixelRatioV = b.scaleH = b.scaleV = 1.5;
    // Ids come from nextScreenId, which is never reset here, so ids keep rising across reloads.
    // Each screen's preferred EDID size is its own size. push_back stores a copy.
    for (Screen* sc : {&a, &b}) {
        sc->id = s.nextScreenId++;
        sc->edid.preferredWidth = sc->width;
        sc->edid.preferredHeight = sc->height;
        s.screens.push_back(*sc);
    }
}

// This runs once. reset and the load calls set configChecked, so afterwards it does nothing.
void EnsureLoaded() {
    State& s = S();
    if (s.configChecked) return;
    s.configChecked = true;
    const char* path = std::getenv("LX_SIM_CONFIG");
    // The built-in set is installed before the file is tried, so there is a monitor set even when
    // LX_SIM_CONFIG is unset or empty.
    ApplyBuiltIn();
    if (path && *path) {
        std::string error;
        if (!LoadConfigFile(path, &error))
            std::cerr << "lxsim: cannot load the configuration " << path << ": " << error
                      << "; the built-in monitor set is kept\n";
    }
}

}  // namespace lxsim::detail

namespace lxsim {

using namespace detail;

const char* PresetName(Preset preset) {
    switch (preset) {
    case Preset::SelfCalibrationG5: return "SelfCalibrationG5";
    case Preset::SelfCalibrationG5Plus: return "SelfCalibrationG5Plus";
    case Preset::SelfCalibrationG5PlusFlat: return "SelfCalibrationG5PlusFlat";
    case Preset::SelfCalibrationV5: return "SelfCalibrationV5";
    case Preset::SelfCorrectionG5Plus: return "SelfCorrectionG5Plus";
    case Preset::SelfCorrectionFlat: return "SelfCorrectionFlat";
    case Preset::UnsupportSelf: return "UnsupportSelf";
    case Preset::KVFlatSingle: return "KVFlatSingle";
    case Preset::KVFlatMulti: return "KVFlatMulti";
    }
    // Reached only for a value that is not one of the enumerators.
    return "";
}

bool PresetFromName(const std::string& name, Preset* preset) {
    // Each integer from 0 up to KVFlatMulti's value is tried against its name. An unknown name
    // returns false and leaves *preset unchanged.
    for (int i = 0; i <= static_cast<int>(Preset::KVFlatMulti); ++i) {
        if (name == PresetName(static_cast<Preset>(i))) {
            *preset = static_cast<Preset>(i);
            return true;
        }
    }
    return false;
}

void World::reset() {
    State& s = S();
    Guard g(s.mutex);
    // Setting configChecked keeps EnsureLoaded from loading the built-in set or LX_SIM_CONFIG
    // later, so after a reset the world stays empty until something is added.
    s.configChecked = true;
    s.configPath.clear();
    s.configStamp = -1;
    s.configError.clear();
    s.monitors.clear();
    s.found.clear();
    s.strict = true;
    s.screens.clear();
    s.foundScreens.clear();
    // Screen handles are kept, only marked as not found, so pointers a caller still holds stay
    // valid. nextScreenId and nextV5Handle keep counting.
    for (auto& [id, h] : s.handles) h->found = false;
    s.screenSupport = true;
    s.failures.clear();
    s.journal.clear();
    s.v5Objects.clear();
    s.liveHandles = 0;
}

void World::loadBuiltIn() {
    Guard g(S().mutex);
    // Setting configChecked stops a later EnsureLoaded from replacing what is loaded here. The
    // same holds for both config loads below.
    S().configChecked = true;
    ApplyBuiltIn();
}

bool World::loadConfig(const std::string& path, std::string* error) {
    Guard g(S().mutex);
    S().configChecked = true;
    return LoadConfigFile(path, error);
}

bool World::loadConfigText(const std::string& xml, std::string* error) {
    Guard g(S().mutex);
    S().configChecked = true;
    return InstallConfigText(xml, error);
}

std::string World::lastConfigError() {
    Guard g(S().mutex);
    return S().configError;
}

void World::addMonitor(Preset preset, const std::string& serial, const std::string& product) {
    Guard g(S().mutex);
    // Loading first means a lazy load cannot later wipe out this monitor. An existing monitor with
    // the same identity is overwritten in place and keeps its position.
    EnsureLoaded();
    Monitor m = MakePreset(preset, serial, product);
    if (Monitor* old = FindMonitor(serial, product)) *old = std::move(m);
    else S().monitors.push_back(std::move(m));
}

void World::removeMonitor(const std::string& serial, const std::string& product) {
    Guard g(S().mutex);
    // Only the first monitor of that identity is removed. When there is none, nothing happens.
    S().monitors.erase(serial, product);
}

// Returns false without calling fn when no monitor matches. After fn runs, FixShape restores the
// shapes of its tables, and the index is marked stale because fn may have changed the serial or
// product.
bool World::edit(const std::string& serial, const std::string& product, const std::function<void(Monitor&)>& fn) {
    Guard g(S().mutex);
    EnsureLoaded();
    Monitor* m = FindMonitor(serial, product);
    if (!m) return false;
    fn(*m);
    FixShape(*m);
    S().monitors.identitiesChanged();
    return true;
}

bool World::monitor(const std::string& serial, const std::string& product, Monitor* out) {
    Guard g(S().mutex);
    EnsureLoaded();
    Monitor* m = FindMonitor(serial, product);
    if (!m) return false;
    // out may be null, to test only for presence. Otherwise the monitor is copied out.
    if (out) *out = *m;
    return true;
}

// Each of these setters goes through edit, so it does nothing when the monitor is absent.
void World::connect(const std::string& serial, const std::string& product, bool connected) {
    edit(serial, product, [&](Monitor& m) { m.connected = connected; });
}
void World::setPower(const std::string& serial, const std::string& product, bool on) {
    edit(serial, product, [&](Monitor& m) { m.power = on; });
}
void World::setKeyLock(const std::string& serial, const std::string& product, int state) {
    edit(serial, product, [&](Monitor& m) { m.keyLock = state; });
}
void World::holdSelfCalibrationLock(const std::string& serial, const std::string& product, bool held) {
    edit(serial, product, [&](Monitor& m) { m.selfCal.heldByOtherProgram = held; });
}
void World::setRunning(const std::string& serial, const std::string& product, int running) {
    edit(serial, product, [&](Monitor& m) { m.selfCal.running = running; });
}

void World::setStrictFoundList(bool strict) {
    Guard g(S().mutex);
    S().strict = strict;
}

int World::addScreen(const Screen& screen) {
    State& s = S();
    Guard g(s.mutex);
    EnsureLoaded();
    Screen sc = screen;
    // Any id in the given screen is replaced. Ids are never reused, even after a removal.
    sc.id = s.nextScreenId++;
    s.screens.push_back(sc);
    return sc.id;
}

void World::removeScreen(int id) {
    Guard g(S().mutex);
    auto& v = S().screens;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->id == id) {
            v.erase(it);
            return;
        }
}

bool World::editScreen(int id, const std::function<void(Screen&)>& fn) {
    Guard g(S().mutex);
    Screen* sc = FindScreen(id);
    if (!sc) return false;
    fn(*sc);
    // The id is restored after fn runs, so fn cannot renumber the screen.
    sc->id = id;
    return true;
}

bool World::screen(int id, Screen* out) {
    Guard g(S().mutex);
    Screen* sc = FindScreen(id);
    if (!sc) return false;
    if (out) *out = *sc;
    return true;
}

void World::setScreenSupport(bool supported) {
    Guard g(S().mutex);
    S().screenSupport = supported;
}

void World::failNext(const std::string& function, int32_t status, int count, const std::string& serial) {
    // A count of zero or less adds no rule. The count is consumed one match at a time by Injected.
    // An empty serial matches every monitor.
    if (count <= 0) return;
    Guard g(S().mutex);
    S().failures.push_back({function, serial, status, count});
}

void World::failAlways(const std::string& function, int32_t status, const std::string& serial) {
    Guard g(S().mutex);
    // A remaining count of -1 is never counted down, so this rule lasts until clearFailures or
    // reset.
    S().failures.push_back({function, serial, status, -1});
}

void World::clearFailures() {
    Guard g(S().mutex);
    S().failures.clear();
}

std::vector<Call> World::journal() {
    Guard g(S().mutex);
    // Returns a copy, oldest call first.
    return {S().journal.begin(), S().journal.end()};
}

void World::clearJournal() {
    Guard g(S().mutex);
    S().journal.clear();
}

int World::liveHandles() {
    Guard g(S().mutex);
    return S().liveHandles;
}

int World::runSelfCalibration(const std::string& serial, const std::string& product,
                              const SelfCalibrationOutcome& outcome) {
    Guard g(S().mutex);
    EnsureLoaded();
    Monitor* m = FindMonitor(serial, product);
    // Returns -1 when no monitor matches, otherwise the self-calibration job's result.
    return m ? RunSelfCalibration(*m, outcome) : -1;
}

}  // namespace lxsim
