// The root logger's channel is a fixed switch of our own: Logger::setChannel is not safe against
// concurrent logging, so it is called once, and SetupLogger and ReleaseLogger only swap the tree
// behind the switch under its mutex. The switch also swallows what a channel throws (a log file
// that cannot be opened, a full disk): an exception passing through the std::ostream of a log
// stream would set its badbit and silence every later line of that stream.
#include <memory>
#include <mutex>
#include <typeinfo>

#include <Poco/AsyncChannel.h>
#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/ConsoleChannel.h>
#include <Poco/Exception.h>
#include <Poco/FileChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/PatternFormatter.h>
#include <Poco/SplitterChannel.h>

#include "lx/orvane/Logger.h"
#include "lx/platform/Thread.h"
#include "base/DataFolder.h"
#include "base/LogLine.h"

namespace lx::orvane {
namespace {

class SwitchChannel : public Poco::Channel {
public:
    void log(const Poco::Message& message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inner_.isNull()) return;
        try {
            inner_->log(message);
        } catch (...) {
            // Dropped: the log must never take its writer down or go silent.
        }
    }

    // Puts a new tree in place; the old one is closed outside the lock.
    void swap(Poco::AutoPtr<Poco::Channel> inner) {
        Poco::AutoPtr<Poco::Channel> old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old = inner_;
            inner_ = inner;
        }
        if (!old.isNull()) {
            try {
                old->close();
            } catch (...) {
            }
        }
    }

private:
    std::mutex mutex_;
    Poco::AutoPtr<Poco::Channel> inner_;
};

// Installed once, on first use, and never replaced.
SwitchChannel& Switch() {
    static SwitchChannel* channel = [] {
        auto* created = new SwitchChannel;  // our reference is held for the life of the process
        Poco::Logger::root().setChannel(created);
        return created;
    }();
    return *channel;
}

Poco::AutoPtr<Poco::Channel> MaybeAsync(Poco::AutoPtr<Poco::Channel> channel, bool async) {
    if (!async) return channel;
    return new Poco::AsyncChannel(channel);
}

// POCO's log stream buffer hands each character back as a plain char, so a 0xFF byte reads as
// end-of-file and leaves the stream failed: every later line of that thread would be lost. This
// buffer passes each character on to POCO's and never reports a failure for a character.
class SteadyLogBuf : public std::streambuf {
public:
    explicit SteadyLogBuf(std::streambuf* inner) : inner_(inner) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        inner_->sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override { return inner_->pubsync(); }

private:
    std::streambuf* inner_;
};

// A LogStream whose characters go through a SteadyLogBuf. Priorities still reach POCO's
// buffer, which LogStream sets directly.
class AgentLogStream : public Poco::LogStream {
public:
    AgentLogStream() : Poco::LogStream(Poco::Logger::root(), Poco::Message::PRIO_INFORMATION, 255), steady_(rdbuf()) {
        static_cast<std::ostream&>(*this).rdbuf(&steady_);
    }

private:
    SteadyLogBuf steady_;
};

// Per-thread streams. A stream used after its thread's storage went away (a static destructor
// that logs during process exit) falls back to one shared stream that lives to the end.
thread_local bool tornDown = false;

struct StreamHolder {
    std::unique_ptr<AgentLogStream> stream;
    ~StreamHolder() { tornDown = true; }
};
thread_local StreamHolder holder;

Poco::LogStream& FallbackStream() {
    static Poco::LogStream* stream = new AgentLogStream;
    return *stream;
}

}  // namespace

void SetupLogger(const std::string& logFile, bool async, bool console) {
    Poco::AutoPtr<Poco::SplitterChannel> splitter(new Poco::SplitterChannel);
    if (console) {
        splitter->addChannel(MaybeAsync(new Poco::ConsoleChannel, async));
    }
    if (!logFile.empty()) {
        Poco::AutoPtr<Poco::FileChannel> file(new Poco::FileChannel(logFile));
        file->setProperty("rotation", "10 M");
        file->setProperty("archive", "number");
        file->setProperty("purgeCount", "5");
        file->setProperty("times", "local");
        file->setProperty("compress", "false");
        splitter->addChannel(MaybeAsync(file, async));
    }
    Poco::AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter("%Y-%m-%d %H:%M:%S.%i%Z\t[%p]\t%t"));
    formatter->setProperty("times", "local");
    Poco::AutoPtr<Poco::Channel> tree(new Poco::FormattingChannel(formatter, splitter));
    Switch().swap(tree);
    Poco::Logger::root().setLevel(Poco::Message::PRIO_INFORMATION);
}

Poco::LogStream& GetLogStream() {
    Switch();
    if (tornDown) return FallbackStream();
    if (!holder.stream) {
        holder.stream = std::make_unique<AgentLogStream>();
    }
    return *holder.stream;
}

void SetLogLevel(const std::string& level) {
    Switch();
    Poco::Logger::root().setLevel(level);
}

void ReleaseLogger() { Switch().swap(Poco::AutoPtr<Poco::Channel>()); }

std::string AddThreadIdPrefix(const std::string& text, bool strip) {
    return "[Thread_ID: " + std::to_string(lx::platform::GetCurrentThreadId()) + "] " +
           (strip ? RemoveLineBreaks(text) : text);
}

std::string FailureMessage(const Poco::Exception& failure) {
    return typeid(failure) == typeid(Poco::Exception) ? failure.message() : failure.displayText();
}

bool ApplyLogLevel(const std::string& level, const std::string& tag) {
    try {
        SetLogLevel(level);
        return true;
    } catch (const Poco::Exception& e) {
        GetLogStream().warning() << tag << "LogLevel kept: " << e.displayText() << std::endl;
        return false;
    }
}

}  // namespace lx::orvane
