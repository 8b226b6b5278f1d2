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

}  // namespace lx::orvane
