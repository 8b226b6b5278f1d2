/*
 * Keeps one shared HTTP session in a process-wide holder guarded by a recursive mutex, so that the
 * worker can publish the session of its exchange and another thread can abort it. Publishing
 * stores the session and raises the running-session flag together under the lock. Each abort path
 * copies the pointer under the lock and aborts outside it, so a slow abort never blocks the
 * holder. The holder itself outlives static destruction, while a static releaser empties it at
 * unload.
 */
#include "exchange/SessionHolder.h"

#include <mutex>

#include <Poco/Net/NetException.h>

#include "lx/orvane/AgentFiles.h"
#include "lx/orvane/Logger.h"

namespace lx::orvane {

namespace {

struct Holder {
    std::recursive_mutex lock;
    HttpClientSessionPtr session;
};

// Never destroyed: the application object, a static of the host, aborts through it during
// static destruction. The session it holds is released at unload by the releaser below.
Holder& GetHolder() {
    static Holder* holder = new Holder;
    return *holder;
}

struct UnloadReleaser {
    ~UnloadReleaser() { ReleaseClientSession(); }
} unloadReleaser;

// Must be called without the holder's lock: it may take long when the socket lingers.
void AbortSession(HttpClientSessionPtr session) {
    // An empty prefix starts each warning line with the tag alone; only a success is logged here,
    // since AbortHttpSession logs the failures.
    if (AbortHttpSession(*session, std::string())) {
        GetLogStream().information() << "<ClientSession> Aborted client session." << std::endl;
    }
}

}  // namespace

bool AbortHttpSession(Poco::Net::HTTPClientSession& session, const std::string& prefix) {
    try {
        session.abort();
        return true;
    } catch (const Poco::Net::InvalidSocketException&) {
        GetLogStream().warning() << prefix
                                 << "<ClientSession> Failed to abort the process because the socket state is invalid."
                                 << std::endl;
    } catch (...) {
        GetLogStream().warning() << prefix << "<ClientSession> Failed to abort the process." << std::endl;
    }
    return false;
}

bool PublishClientSession(const HttpClientSessionPtr& session) {
    Holder& holder = GetHolder();
    std::lock_guard<std::recursive_mutex> guard(holder.lock);
    // Checked under the same lock that AbortRunningClientSession takes, so an exit either finds
    // this session published or keeps it from being published.
    if (ExitRequested.load()) {
        return false;
    }
    holder.session = session;
    SetRunningClientSession(true);
    return true;
}

HttpClientSessionPtr CurrentClientSession() {
    Holder& holder = GetHolder();
    std::lock_guard<std::recursive_mutex> guard(holder.lock);
    return holder.session;
}

void ReleaseClientSession() {
    // Declared before the guard, so it is destroyed after the lock is released: when this was the
    // last reference, the session is torn down outside the lock.
    HttpClientSessionPtr released;
    Holder& holder = GetHolder();
    std::lock_guard<std::recursive_mutex> guard(holder.lock);
    released.swap(holder.session);
}

void AbortClientSession() {
    // The local copy keeps the session alive through the abort even if ReleaseClientSession
    // empties the holder meanwhile, and the lock is not held while aborting.
    HttpClientSessionPtr session = CurrentClientSession();
    if (session.isNull()) {
        return;
    }
    AbortSession(session);
    // Cleared whether or not the abort went through.
    SetRunningClientSession(false);
}

bool AbortRunningClientSession() {
    HttpClientSessionPtr session;
    {
        Holder& holder = GetHolder();
        std::lock_guard<std::recursive_mutex> guard(holder.lock);
        // Nothing runs, or nothing was published: no abort is made and the flag is left as it is.
        if (!GetRunningClientSession() || holder.session.isNull()) {
            return false;
        }
        session = holder.session;
    }
    AbortSession(session);
    // As in AbortClientSession, the flag is cleared and true returned even when AbortHttpSession
    // reported a failure.
    SetRunningClientSession(false);
    return true;
}

}  // namespace lx::orvane
