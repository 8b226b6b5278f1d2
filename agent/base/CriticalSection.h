#pragma once
// The lock interface with which the agent guards monitor control and its monitor and screen
// managers. Owners create the lock with new and delete it through the interface.
#include "lx/platform/CriticalSection.h"

namespace lx::orvane {

class CriticalSectionImpl {
public:
    virtual ~CriticalSectionImpl() = default;
    // Waits without limit; the holding thread may enter again.
    virtual void enter() = 0;
    // Never waits; true when the lock is now held.
    virtual bool tryEnter() = 0;
    virtual void leave() = 0;
};

class CriticalSectionImplWin : public CriticalSectionImpl {
public:
    CriticalSectionImplWin() = default;
    ~CriticalSectionImplWin() override = default;
    CriticalSectionImplWin(const CriticalSectionImplWin&) = delete;
    CriticalSectionImplWin& operator=(const CriticalSectionImplWin&) = delete;

    void enter() override { section_.Enter(); }
    bool tryEnter() override { return section_.TryEnter(); }
    void leave() override { section_.Leave(); }

private:
    lx::platform::CriticalSection section_;
};

// Holds a lock for one scope: entered at construction, left at destruction, also when the scope
// is left by an exception.
class CriticalSectionScope {
public:
    explicit CriticalSectionScope(CriticalSectionImpl& lock) : lock_(lock) { lock_.enter(); }
    ~CriticalSectionScope() { lock_.leave(); }
    CriticalSectionScope(const CriticalSectionScope&) = delete;
    CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

private:
    CriticalSectionImpl& lock_;
};

// What the watch of the monitors needs of the screen list: its lock and the flag that says the
// screens changed since it was last lowered.
class ScreenUpdates {
public:
    virtual ~ScreenUpdates() = default;
    virtual CriticalSectionImpl& lock() = 0;
    virtual bool updated() const = 0;
    virtual void resetUpdated() = 0;
};

}  // namespace lx::orvane
