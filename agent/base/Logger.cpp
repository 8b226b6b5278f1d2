// The root logger's channel is a fixed switch of our own: Logger::setChannel is not safe against
// concurrent logging, so it is called once, and SetupLogger and ReleaseLogger only swap the tree
// behind the switch under its mutex. The switch also swallows what a channel throws (a log file
// that cannot be opened, a full disk): an exception passing through the std::ostream of a log
// stream would set its badbit and silence every later line of that stream.
#include <iostream>
#include <memory>
#include <mutex>
#include <typeinfo>

#include <Poco/AsyncChannel.h>
#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Exception.h>
#include <Poco/FileChannel.h>
#include <Poco/Formatter.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/SplitterChannel.h>
#include <Poco/Timezone.h>

#include "lx/XML.h"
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

// The log stream's buffer. POCO's own takes the characters one virtual call at a time and
// hands each back as a plain char, so a 0xFF byte reads as end-of-file and leaves the stream
// failed: every later line of that thread would be lost. This one takes whole pieces, never
// reports a failure for a character, keeps nothing while the stream's priority is below the
// logger's level, and sends each line to the logger as POCO's buffer does: at CR or LF, with the
// stream's priority, empty lines dropped. The priority stays in POCO's buffer, which LogStream
// sets directly.
class LineLogBuf : public std::streambuf {
public:
    explicit LineLogBuf(Poco::LogStreamBuf& poco) : poco_(poco) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (!enabled()) return count;
        const char* end = text + count;
        for (const char* piece = text; piece < end;) {
            const char* stop = piece;
            while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
            line_.append(piece, static_cast<std::size_t>(stop - piece));
            if (stop == end) break;
            emit();
            piece = stop + 1;
        }
        return count;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        xsputn(&one, 1);
        return traits_type::not_eof(c);
    }
    int sync() override { return 0; }

private:
    bool enabled() const { return poco_.logger().getLevel() >= poco_.getPriority(); }
    void emit() {
        if (line_.empty()) return;
        Poco::Message message(poco_.logger().name(), line_, poco_.getPriority());
        line_.clear();
        poco_.logger().log(message);
    }

    Poco::LogStreamBuf& poco_;
    std::string line_;
};

// A LogStream whose characters go through a LineLogBuf.
class AgentLogStream : public Poco::LogStream {
public:
    AgentLogStream()
        : Poco::LogStream(Poco::Logger::root(), Poco::Message::PRIO_INFORMATION, 255), lines_(*LogIOS::rdbuf()) {
        static_cast<std::ostream&>(*this).rdbuf(&lines_);
    }

private:
    LineLogBuf lines_;
};

// The log file keeps its access for every local user across rotations: a rotation opens a new
// file with the process's default mode, so the grant follows each rotation (seen as the file
// becoming smaller) as well as the first line.
class SharedFileChannel : public Poco::FileChannel {
public:
    explicit SharedFileChannel(const std::string& path) : Poco::FileChannel(path), path_(path) {}
    void log(const Poco::Message& message) override {
        Poco::FileChannel::log(message);
        const Poco::UInt64 now = size();
        if (!opened_ || now < lastSize_) GrantEveryoneAccess(path_);
        opened_ = true;
        lastSize_ = now;
    }

private:
    const std::string path_;
    Poco::UInt64 lastSize_ = 0;
    bool opened_ = false;
};

// The line format of the log through FormatLogLine.
class LineFormatter : public Poco::Formatter {
public:
    void format(const Poco::Message& message, std::string& text) override { FormatLogLine(message, text); }
};

// The console: each line with its line end handed to std::clog in one piece (one write to
// standard error, where POCO's console channel made two), so lines of several processes on one
// console do not mix; whoever redirects std::clog still gets them.
class ConsoleLineChannel : public Poco::Channel {
public:
    void log(const Poco::Message& message) override {
        std::string line;
        line.reserve(message.getText().size() + 1);
        line.append(message.getText()).push_back('\n');
        std::clog.write(line.data(), static_cast<std::streamsize>(line.size()));
        std::clog.flush();
    }
};

// The calendar date of a day counted from 1970-01-01 (proleptic Gregorian), by arithmetic alone:
// no C library call, so no shared time-zone state is read.
void CivilDate(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long ofEra = days - era * 146097;
    const long long yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
    const long long dayOfYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;  // March is 0
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void AppendDigits(std::string& out, int value, int width) {
    char digits[12];
    int at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
        --width;
    } while (value > 0 || width > 0);
    out.append(digits + at, sizeof digits - static_cast<std::size_t>(at));
}

const char* PriorityName(Poco::Message::Priority priority) {
    static const char* const kNames[] = {"",       "Fatal",       "Critical", "Error", "Warning",
                                         "Notice", "Information", "Debug",    "Trace"};
    const int index = static_cast<int>(priority);
    return index >= 1 && index <= 8 ? kNames[index] : "";
}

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
        splitter->addChannel(MaybeAsync(new ConsoleLineChannel, async));
    }
    if (!logFile.empty()) {
        Poco::AutoPtr<Poco::FileChannel> file(new SharedFileChannel(logFile));
        file->setProperty("rotation", "10 M");
        file->setProperty("archive", "number");
        file->setProperty("purgeCount", "5");
        file->setProperty("times", "local");
        file->setProperty("compress", "false");
        splitter->addChannel(MaybeAsync(file, async));
    }
    Poco::AutoPtr<Poco::Formatter> formatter(new LineFormatter);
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

void FormatLogLine(const Poco::Message& message, std::string& line) {
    // The offset of the second last looked up; lines are written under the switch's lock, but a
    // caller of its own may format from any thread.
    static std::mutex zoneLock;
    static long long zoneSecond = -1;
    static int zoneOffset = 0;
    const long long micro = message.getTime().epochMicroseconds();
    int offset;
    {
        std::lock_guard<std::mutex> lock(zoneLock);
        if (micro / 1000000 != zoneSecond) {
            zoneSecond = micro / 1000000;
            // POCO's own reading (the standard offset and an hour while daylight saving time is
            // in force), whose re-reading of the zone is serialised with every other of its users.
            zoneOffset = Poco::Timezone::tzd();
        }
        offset = zoneOffset;
    }
    const long long local = micro + static_cast<long long>(offset) * 1000000;
    const auto floorDiv = [](long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); };
    const long long seconds = floorDiv(local, 1000000), days = floorDiv(seconds, 86400);
    const long long ofDay = seconds - days * 86400, millisecond = (local - seconds * 1000000) / 1000;
    int year = 0, month = 0, day = 0;
    CivilDate(days, year, month, day);
    const std::string& text = message.getText();
    line.reserve(line.size() + 44 + text.size());
    AppendDigits(line, year, 4);
    line += '-';
    AppendDigits(line, month, 2);
    line += '-';
    AppendDigits(line, day, 2);
    line += ' ';
    AppendDigits(line, static_cast<int>(ofDay / 3600), 2);
    line += ':';
    AppendDigits(line, static_cast<int>(ofDay % 3600 / 60), 2);
    line += ':';
    AppendDigits(line, static_cast<int>(ofDay % 60), 2);
    line += '.';
    AppendDigits(line, static_cast<int>(millisecond), 3);
    line += offset >= 0 ? '+' : '-';
    const int away = offset >= 0 ? offset : -offset;
    AppendDigits(line, away / 3600, 2);
    AppendDigits(line, away % 3600 / 60, 2);
    line += "\t[";
    line += PriorityName(message.getPriority());
    line += "]\t";
    line += text;
}

std::string AddThreadIdPrefix(const std::string& text, bool strip) {
    return "[Thread_ID: " + std::to_string(lx::platform::GetCurrentThreadId()) + "] " +
           (strip ? RemoveLineBreaks(text) : text);
}

std::string OneLineText(const std::string& text) {
    // Malformed bytes and the characters a printed document or a reader cannot take are "?"
    // first; what is left is well-formed UTF-8 whose only controls are ASCII.
    const std::string shown = lx::ReplaceMisleadingCharacters(text);
    std::string line;
    line.reserve(shown.size());
    for (char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') continue;
        line += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return line;
}

std::string MonitorName(const std::string& serial, const std::string& product) {
    return OneLineText(product) + "(" + OneLineText(serial) + ")";
}

std::string FailureMessage(const Poco::Exception& failure) {
    return typeid(failure) == typeid(Poco::Exception) ? failure.message() : failure.displayText();
}

bool ApplyLogLevel(const std::string& level, const std::string& tag) {
    try {
        SetLogLevel(level);
        return true;
    } catch (const Poco::Exception&) {
        LogCurrentFailure(tag + "LogLevel kept: ", Poco::Message::PRIO_WARNING);
        return false;
    }
}

}  // namespace lx::orvane
