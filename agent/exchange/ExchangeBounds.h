#pragma once
// What bounds one exchange with the management server, whichever thread runs it: the size of
// the reply (as received and after decoding) and the time of the whole exchange. A reply past
// either bound fails the exchange as a receive failure does.
#include <chrono>
#include <cstddef>
#include <memory>

#include <Poco/Net/HTTPClientSession.h>

namespace lx::orvane {

struct AgentSettings;

// The largest reply taken in, as received (64 MiB) and after decoding (64 MiB). The largest real
// reply, a command set carrying a monitor configuration, is a few megabytes.
constexpr std::size_t kMaxReplyBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxDecodedReplyBytes = std::size_t{64} << 20;

struct ReplyBounds {
    std::size_t maxReceivedBytes = kMaxReplyBytes;
    std::size_t maxDecodedBytes = kMaxDecodedReplyBytes;
};

// The time one exchange may take in all: connect, send and receive time-out, and the same again
// for the one resend after a connect time-out (with the retry's connect time-out). Seconds not
// above 0 count as 0.
std::chrono::milliseconds ExchangeTimeBound(int connectSeconds, int connectRetrySeconds, int sendSeconds,
                                            int receiveSeconds);
// The same from the settings' ConnectTimeout, ConnectTimeoutRetry, SendTimeout and ReceiveTimeout.
std::chrono::milliseconds ExchangeTimeBound(const AgentSettings& settings);

// The deadline of one exchange on one session, from construction to destruction. When the bound
// passes first, the session is aborted (its socket shut down, so that a connect, send or receive
// blocked on it fails at once) and again every second until the deadline ends, and expired()
// turns true: the exchange then fails as a receive time-out ("Timeout"). A peer that keeps the
// exchange alive byte by byte, or with endless interim replies, cannot hold it longer. One
// watcher thread, started on first use, serves the deadlines of every thread.
class ExchangeDeadline {
public:
    ExchangeDeadline(Poco::Net::HTTPClientSession& session, std::chrono::milliseconds bound);
    ~ExchangeDeadline();
    ExchangeDeadline(const ExchangeDeadline&) = delete;
    ExchangeDeadline& operator=(const ExchangeDeadline&) = delete;

    bool expired() const;

    struct Entry;

private:
    std::unique_ptr<Entry> entry_;
};

}  // namespace lx::orvane
