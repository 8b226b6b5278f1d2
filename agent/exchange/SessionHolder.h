#pragma once
// The HTTP session of the exchange in progress, published so that the host's thread can cut the
// exchange short; the exchange obeys the exit request (base/ExitRequest.h).
#include <string>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/SharedPtr.h>

#include "base/ExitRequest.h"

namespace lx::orvane {

using HttpClientSessionPtr = Poco::SharedPtr<Poco::Net::HTTPClientSession>;

// Publishes the session of an exchange that is about to start and raises the running-session
// flag, both under the holder's lock. Refuses (false, holder and flag unchanged) while an exit
// is requested, so that an exit which found no running exchange to abort never misses one that
// starts after it.
bool PublishClientSession(const HttpClientSessionPtr& session);

// The session in the holder (empty when there is none).
HttpClientSessionPtr CurrentClientSession();

// Empties the holder (the library's unload does this too).
void ReleaseClientSession();

// When the holder holds a session: aborts it while holding a reference of its own (its socket
// is shut down, not closed: the worker that owns it closes it; a send or receive blocked there
// fails at once), logs the outcome and clears the running-session flag. With an empty holder it
// does nothing at all. Never throws.
void AbortClientSession();

// Aborts a session from another thread (see AbortClientSession); never throws. A failure is
// logged as a warning, its line after prefix. True when the abort went through.
bool AbortHttpSession(Poco::Net::HTTPClientSession& session, const std::string& prefix);

// AbortClientSession when the running-session flag is set, the flag read under the holder's
// lock so that it cannot race with PublishClientSession. True when an abort was made.
bool AbortRunningClientSession();

}  // namespace lx::orvane
