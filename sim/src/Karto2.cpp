// libkarto2 over the simulated world's screens.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "World.h"
#include "karto2.h"

using namespace lxsim;
using namespace lxsim::detail;

namespace {

// The handle object behind a caller's pointer, or null for a pointer the library never gave.
ScreenHandle* Handle(MiScreen screen) {
    // The scan compares raw pointers, so a pointer the library never handed out is turned away
    // rather than dereferenced.
    if (!screen) return nullptr;
    for (auto& [id, h] : S().handles)
        if (h.get() == screen) return h.get();
    return nullptr;
}

// Finds the handle whose embedded edid object the pointer addresses. It still gives null when that
// screen is no longer found or its snapshot has no EDID, so every EDID getter falls back to its
// empty value.
ScreenHandle* EdidOwner(MiEdid edid) {
    if (!edid) return nullptr;
    for (auto& [id, h] : S().handles)
        if (&h->edid == edid) return h->found && h->snapshot.edid.present ? h.get() : nullptr;
    return nullptr;
}

// A found screen's snapshot, or null.
const Screen* Found(MiScreen screen) {
    ScreenHandle* h = Handle(screen);
    return h && h->found ? &h->snapshot : nullptr;
}

// Collects the found screens, in MiFindScreens order, whose snapshot serial and product both
// match. A null serial or product matches nothing.
std::vector<ScreenHandle*> ForMonitor(const char* serial, const char* product) {
    std::vector<ScreenHandle*> out;
    if (!serial || !product) return out;
    State& s = S();
    for (int id : s.foundScreens) {
        ScreenHandle* h = s.handles[id].get();
        if (h->snapshot.monitorSerial == serial && h->snapshot.monitorProduct == product) out.push_back(h);
    }
    return out;
}

// Every entry point using this holds the state mutex for its whole body, runs EnsureLoaded and
// records the call with its arguments. It also declares s_ for the function body.
#define MI_ENTER(args)                      \
    State& s_ = S();                        \
    Guard guard_(s_.mutex);                 \
    EnsureLoaded();                         \
    Record(__func__, nullptr, nullptr, args)

}  // namespace

extern "C" {

int MiSupportsScreen(void) {
    MI_ENTER("");
    return s_.screenSupport ? 1 : 0;
}

// Unlike the other entry points, this calls ReloadIfChanged instead of EnsureLoaded, then rebuilds
// the found list from the connected screens.
int MiFindScreens(void) {
    State& s = S();
    Guard g(s.mutex);
    ReloadIfChanged();
    Record(__func__, nullptr, nullptr, "");
    int32_t status = 0;
    // An injected failure or missing screen support returns 0 and leaves the previous found list
    // and flags untouched.
    if (Injected(__func__, nullptr, &status) || !s.screenSupport) return 0;
    // Handles are kept across calls, so pointers given out earlier stay valid. Only their found
    // flag and snapshot change.
    for (auto& [id, h] : s.handles) h->found = false;
    s.foundScreens.clear();
    for (const Screen& sc : s.screens) {
        if (!sc.connected) continue;
        auto& h = s.handles[sc.id];
        // A handle is created once per screen id, and its edid member points back to it.
        if (!h) {
            h = std::make_unique<ScreenHandle>();
            h->id = sc.id;
            h->edid.owner = h.get();
        }
        // The snapshot is assigned now, so the getters report the screen as it was at this call.
        // The profile calls instead consult the live screen through FindScreen.
        h->snapshot = sc;
        h->found = true;
        s.foundScreens.push_back(sc.id);
    }
    return 1;
}

unsigned MiGetScreenCount(void) {
    MI_ENTER("");
    return static_cast<unsigned>(s_.foundScreens.size());
}

MiScreen MiGetScreenAtIndex(unsigned index) {
    MI_ENTER(Args(index));
    // The index follows MiFindScreens order; an index out of range gives null.
    if (index >= s_.foundScreens.size()) return nullptr;
    return s_.handles[s_.foundScreens[index]].get();
}

// Handles survive, so earlier pointers are still recognised, but every getter then returns its
// default value.
void MiReleaseScreens(void) {
    MI_ENTER("");
    for (auto& [id, h] : s_.handles) h->found = false;
    s_.foundScreens.clear();
}

unsigned MiGetScreenCountForMonitor(const char* serial, const char* product) {
    MI_ENTER(Args(serial, product));
    return static_cast<unsigned>(ForMonitor(serial, product).size());
}

MiScreen MiGetScreenForMonitorAtIndex(const char* serial, const char* product, unsigned index) {
    MI_ENTER(Args(serial, product, index));
    auto list = ForMonitor(serial, product);
    return index < list.size() ? list[index] : nullptr;
}

MiScreen MiGetScreenForMonitor(const char* serial, const char* product) {
    MI_ENTER(Args(serial, product));
    auto list = ForMonitor(serial, product);
    return list.empty() ? nullptr : list.front();
}

MiScreen MiGetScreenForPoint(MiPoint point) {
    MI_ENTER(Args(point.x, point.y));
    for (int id : s_.foundScreens) {
        const Screen& sc = s_.handles[id]->snapshot;
        // Widening to int64_t keeps x + width from overflowing. The bounds are half-open, so a
        // point on the right or bottom edge belongs to the next screen, and the first match in
        // found order wins.
        if (point.x >= sc.x && point.y >= sc.y && static_cast<int64_t>(point.x) < static_cast<int64_t>(sc.x) + sc.width &&
            static_cast<int64_t>(point.y) < static_cast<int64_t>(sc.y) + sc.height)
            return s_.handles[id].get();
    }
    return nullptr;
}

int MiSetScreenProfile(MiScreen screen, const char* path) {
    MI_ENTER(Args(path));
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return 0;
    ScreenHandle* h = Handle(screen);
    if (!h || !h->found || !path) return 0;
    Screen* live = FindScreen(h->id);
    // Both the handle's found flag and the live screen must allow it. The path is written to the
    // live screen and to the snapshot so the two agree.
    if (!live || !live->connected || live->refuseProfile || !live->supportsProfile) return 0;
    live->profilePath = path;
    h->snapshot.profilePath = path;
    return 1;
}

int MiGetScreenProfile(MiScreen screen, char* buffer, unsigned* length) {
    MI_ENTER(Args(length ? *length : 0u));
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return 0;
    ScreenHandle* h = Handle(screen);
    if (!h || !h->found || !length) return 0;
    const Screen* live = FindScreen(h->id);
    // An empty path counts as no profile and fails.
    if (!live || live->profilePath.empty()) return 0;
    // The size includes the terminator, so a 10-character path needs 11. A null buffer asks only
    // for this size and succeeds; a buffer that is too small receives the size and the call
    // returns 0.
    const unsigned needed = static_cast<unsigned>(live->profilePath.size() + 1);
    if (!buffer) {
        *length = needed;
        return 1;
    }
    if (*length < needed) {
        *length = needed;
        return 0;
    }
    std::memcpy(buffer, live->profilePath.c_str(), needed);
    *length = needed;
    return 1;
}

MiRect MiGetScreenBounds(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc ? MiRect{sc->x, sc->y, sc->width, sc->height} : MiRect{0, 0, 0, 0};
}

int MiGetScreenColorDepth(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc ? sc->colorDepth : 0;
}

double MiGetScreenRefreshRate(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc ? sc->refreshRate : 0.0;
}

int MiGetScreenRotation(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc ? sc->rotation : 0;
}

MiScale MiGetScreenScale(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    // Unfound screens get a scale of 1 × 1 rather than 0.
    return sc ? MiScale{sc->scaleH, sc->scaleV} : MiScale{1.0, 1.0};
}

MiSize MiGetScreenRenderingSize(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc ? MiSize{sc->renderWidth, sc->renderHeight} : MiSize{0, 0};
}

int MiIsScreenPrimary(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc && sc->primary ? 1 : 0;
}

int MiIsScreenMirroring(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc && sc->mirroring ? 1 : 0;
}

int MiSupportsScreenProfile(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc && sc->supportsProfile ? 1 : 0;
}

int MiSupportsScreenGraphicsCardGamma(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    return sc && sc->supportsGamma ? 1 : 0;
}

MiScale MiGetScreenPixelRatio(MiScreen screen) {
    MI_ENTER("");
    const Screen* sc = Found(screen);
    // A ratio of 0 (or worse) would make every caller divide by zero: such values read as 1.
    auto sane = [](double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; };
    return sc ? MiScale{sane(sc->pixelRatioH), sane(sc->pixelRatioV)} : MiScale{1.0, 1.0};
}

MiEdid MiGetScreenEdid(MiScreen screen) {
    MI_ENTER("");
    ScreenHandle* h = Handle(screen);
    // Returns the address of the handle's embedded edid object, which stays the same across
    // MiFindScreens calls.
    return h && h->found && h->snapshot.edid.present ? &h->edid : nullptr;
}

int MiIsEdidDorvMonitor(MiEdid edid) {
    MI_ENTER("");
    ScreenHandle* h = EdidOwner(edid);
    return h && h->snapshot.edid.makersMonitor ? 1 : 0;
}

const char* MiGetEdidManufacturer(MiEdid edid) {
    MI_ENTER("");
    ScreenHandle* h = EdidOwner(edid);
    return h ? h->snapshot.edid.manufacturer.c_str() : "";
}

const char* MiGetEdidProductName(MiEdid edid) {
    MI_ENTER("");
    ScreenHandle* h = EdidOwner(edid);
    return h ? h->snapshot.edid.productName.c_str() : "";
}

const char* MiGetEdidSerialNumber(MiEdid edid) {
    MI_ENTER("");
    ScreenHandle* h = EdidOwner(edid);
    return h ? h->snapshot.edid.serialNumber.c_str() : "";
}

MiSize MiGetEdidPreferredResolution(MiEdid edid) {
    MI_ENTER("");
    ScreenHandle* h = EdidOwner(edid);
    return h ? MiSize{h->snapshot.edid.preferredWidth, h->snapshot.edid.preferredHeight} : MiSize{0, 0};
}

MiChromaticity MiGetEdidChromaticity(MiEdid edid) {
    MI_ENTER("");
    MiChromaticity out{};
    // Copies the snapshot's chromaticity as raw bytes; without an owning screen, every field stays
    // zero.
    if (ScreenHandle* h = EdidOwner(edid)) std::memcpy(&out, h->snapshot.edid.chromaticity, sizeof out);
    return out;
}

MiManufactureDate MiGetEdidManufactureYear(MiEdid edid) {
    MI_ENTER("");
    ScreenHandle* h = EdidOwner(edid);
    // dateKind, dateA and dateB pass through unchanged; without an EDID all three are zero.
    return h ? MiManufactureDate{h->snapshot.edid.dateKind, h->snapshot.edid.dateA, h->snapshot.edid.dateB}
             : MiManufactureDate{0, 0, 0};
}

MiSize MiSizeMake(int32_t width, int32_t height) { return MiSize{width, height}; }
MiSize MiSizeZero(void) { return MiSize{0, 0}; }
int MiRectEqual(MiRect a, MiRect b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
// Doubles are compared exactly, so scales that are only nearly equal count as different.
int MiScaleEqual(MiScale a, MiScale b) { return a.horizontal == b.horizontal && a.vertical == b.vertical; }
int MiSizeEqual(MiSize a, MiSize b) { return a.width == b.width && a.height == b.height; }

}  // extern "C"
