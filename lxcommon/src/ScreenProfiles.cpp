// The profiles of a monitor's screens, and profile files as a whole.
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "IccProf.h"
#include "karto2.h"
#include "lx/profile/Profile.h"

namespace lx::profile {

namespace {

// The parts of the text between the separators; empty parts count.
std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // E.g. "10x20" gives "10" and "20", "x5" gives "" and "5", and text without the separator
    // gives one part.
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A decimal integer as a formatted stream reads one; 0 when there is none.
int32_t ReadInt(const std::string& text) {
    std::istringstream in(text);
    int32_t value = 0;
    in >> value;
    return value;  // no digits leave 0; out of range gives the nearest limit
}

// The screen that holds the point "<x>x<y>"; 0 for any other form.
MiScreen GetScreenByScreenID(const char* screenId) {
    if (!screenId) return nullptr;
    // A point such as "1920x0" gives two parts; "1x2x3" or "12" fail the count, while an empty
    // part reads as 0.
    const std::vector<std::string> parts = SplitText(screenId, 'x');
    if (parts.size() != 2) return nullptr;
    return MiGetScreenForPoint(MiPoint{ReadInt(parts[0]), ReadInt(parts[1])});
}

// Tag signatures compared with each tag the summary lists.
constexpr uint32_t kA2B0 = 0x41324230, kB2A0 = 0x42324130;
constexpr uint16_t kEn = 0x656E, kUS = 0x5553, kJa = 0x6A61, kJP = 0x4A50;

// The description replaced by the one the version's readers know.
bool Describe(int handle, const char* description) {
    double version = 0;
    if (IccProfGetVersion(handle, &version) != IccProfNoError) return false;
    if (IccProfDeleteTag(handle, IccProfStrToSig("desc")) != IccProfNoError) return false;
    // The version is rounded to hundredths, so 4.2 reads as 420 and 2.2 as 220; 4.0 or later takes
    // the v4 description once per code pair.
    if (static_cast<int>(version * 100 + 0.5) >= 400)
        return IccProfV4SetDESCtag(handle, kEn, kUS, description) == IccProfNoError &&
               IccProfV4SetDESCtag(handle, kJa, kJP, description) == IccProfNoError;
    return IccProfV2SetDESCtag(handle, description) == IccProfNoError;
}

}  // namespace

// Sets the profile on each screen the monitor resolves to, pausing one second before every index
// after the first; 1 when any screen took it, 0 when none did or an argument is null.
int ApplyICCProfileByMonitor(const char* serial, const char* product, const char* path) {
    if (!serial || !product || !path) return 0;
    const unsigned count = MiGetScreenCountForMonitor(serial, product);
    bool taken = false;
    for (unsigned i = 0; i < count; ++i) {
        MiScreen screen = MiGetScreenForMonitorAtIndex(serial, product, i);
        if (!screen) continue;
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (MiSetScreenProfile(screen, path)) taken = true;
    }
    return taken ? 1 : 0;
}

// Reports the profile of the first screen the monitor resolves to, with MiGetScreenProfile's own
// result and length handling.
int GetCurrentICCProfileByMonitor(const char* serial, const char* product, char* buffer, unsigned* length) {
    if (!serial || !product) return 0;
    const unsigned count = MiGetScreenCountForMonitor(serial, product);
    for (unsigned i = 0; i < count; ++i)
        if (MiScreen screen = MiGetScreenForMonitorAtIndex(serial, product, i))
            return MiGetScreenProfile(screen, buffer, length);
    return 0;
}

int ApplyICCProfileByScreenID(const char* screenId, const char* path) {
    MiScreen screen = GetScreenByScreenID(screenId);
    if (!screen || !path) return 0;
    return MiSetScreenProfile(screen, path);
}

int GetCurrentICCProfileByScreenID(const char* screenId, char* buffer, unsigned long* length) {
    MiScreen screen = GetScreenByScreenID(screenId);
    if (!screen) return 0;
    unsigned copy = 0;
    // The caller's unsigned long length is narrowed for MiGetScreenProfile, capped at 0xFFFFFFFF,
    // and the updated value is written back, so a size query passes through.
    if (length) copy = *length > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<unsigned>(*length);
    const int result = MiGetScreenProfile(screen, buffer, length ? &copy : nullptr);
    if (length) *length = copy;
    return result;
}

// Opens the source, replaces its description when one is given, saves to the destination and
// closes the handle on every path after opening; 1 only when every step succeeded.
int CopyICCProfile(const char* source, const char* destination, const char* description) {
    if (!source || !destination) return 0;
    int handle = 0;
    if (IccProfOpen(source, &handle) != IccProfNoError) return 0;
    const bool ok = (!description || Describe(handle, description)) && IccProfSave(handle, destination) == IccProfNoError;
    IccProfClose(handle);
    return ok ? 1 : 0;
}

int HasA2B0TagOrB2A0Tag(const char* path) {
    if (!path) return 0;
    IccProfSummary* summary = nullptr;
    if (IccProfSummaryCreate(path, &summary) != IccProfNoError || !summary) return 0;
    bool found = false;
    unsigned count = 0;
    // The first call asks only for the tag count, and the second fills a vector of that size; the
    // result is 1 when any tag is A2B0 or B2A0, and the summary is released on every path after
    // creation.
    if (IccProfSummaryGetTagInfo(summary, nullptr, &count) == IccProfNoError && count > 0) {
        std::vector<IccProfSummaryTagInfo> tags(count);
        if (IccProfSummaryGetTagInfo(summary, tags.data(), &count) == IccProfNoError)
            for (const IccProfSummaryTagInfo& t : tags)
                found = found || t.signature == kA2B0 || t.signature == kB2A0;
    }
    IccProfSummaryRelease(summary);
    return found ? 1 : 0;
}

}  // namespace lx::profile
