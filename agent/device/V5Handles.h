#pragma once
// The V5 target, result and result-setting objects of the monitor-control library, held for the
// length of a step. Every handle a create or get-current call gives is held by one guard, which
// gives it back with the matching release call exactly once, on every path out. The V5 slot store
// reads a slot through them with the reading surface of every other store (SlotReader).
#include <cstdint>
#include <source_location>

#include "device/SlotStore.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

// Writes "Error at: <line>" at debug priority and throws VoErrorException "Error: self
// calibration settings." with kVoFailure: the library gave no object.
[[noreturn]] void ThrowNoV5Object(int line);

template <int (*Release)(VoHandle)>
class V5Handle {
public:
    // A null handle throws through ThrowNoV5Object with the caller's line.
    explicit V5Handle(VoHandle h, std::source_location where = std::source_location::current()) : h_(h) {
        if (!h_) ThrowNoV5Object(static_cast<int>(where.line()));
    }
    ~V5Handle() {
        if (h_) Release(h_);
    }
    V5Handle(const V5Handle&) = delete;
    V5Handle& operator=(const V5Handle&) = delete;
    V5Handle(V5Handle&& other) noexcept : h_(other.h_) { other.h_ = 0; }
    V5Handle& operator=(V5Handle&& other) noexcept {
        if (this != &other) {
            if (h_) Release(h_);
            h_ = other.h_;
            other.h_ = 0;
        }
        return *this;
    }

    // A guard that may hold nothing, for the steps where a missing object is an answer and
    // no failure.
    static V5Handle OrNone(VoHandle h) { return V5Handle(h, Unchecked{}); }

    VoHandle get() const { return h_; }
    explicit operator bool() const { return h_ != 0; }
    // Gives the handle back now; the guard owns nothing afterwards. The library's status
    // (0 when the guard held nothing).
    int release() {
        const VoHandle h = h_;
        h_ = 0;
        return h ? Release(h) : 0;
    }

private:
    struct Unchecked {};
    V5Handle(VoHandle h, Unchecked) : h_(h) {}
    VoHandle h_;
};

using SelfCalTargetV5 = V5Handle<VoCtrlReleaseSelfCalTargetV5>;
using SelfCalResultV5 = V5Handle<VoCtrlReleaseSelfCalResultV5>;
using SelfCalResultSettingV5 = V5Handle<VoCtrlReleaseSelfCalResultSettingV5>;

// The target's 16-bit ID; a failed reading throws VoErrorException.
uint16_t ReadTargetId(const SelfCalTargetV5& target);

// The slots of a V5 monitor (one target slot per colour mode, kStandardSlot the standard mode):
// selected as on every target-slot monitor, the target's ID and the result's error read through
// the slot's objects, each handle given back before the reading returns.
class V5SlotStore : public SlotReader {
public:
    explicit V5SlotStore(const MonitorControl& control) : slots_(control, SlotInterface::TargetIndex) {}

    void select(const SlotAddress& address) const override { slots_.select(address); }
    // The ID of the slot's target of category 0.
    uint16_t readTargetId() const override;
    // The result's error: -1 (kNoResultCode) while the slot is not executed yet.
    int readResultCode() const override;

private:
    SlotStore slots_;
};

}  // namespace lx::orvane::device
