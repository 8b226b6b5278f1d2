// The root logger's channel is a fixed switch of our own: Logger::setChannel is not safe against
// concurrent logging, so it is called once, and SetupLogger and ReleaseLogger only swap the tree
// behind the switch under its mutex. The switch also swallows what a channel throws: an exception
// passing through the std::ostream of a log stream would set its badbit and silence every later
// line of that stream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <mutex>
#include <typeinfo>

#include <Poco/AsyncChannel.h>
#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Exception.h>
#include <Poco/Formatter.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/SplitterChannel.h>
#include <Poco/Timezone.h>

#include "lx/WholeFile.h"
#include "lx/XML.h"
#include "lx/orvane/Logger.h"
#include "lx/platform/RegularFile.h"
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

// The log file. POCO's file channel is not used: its stream stays failed after one failed write
// (a full disk) and then reads its size as huge, so its size rule rotated at every later line and
// the purge deleted the history. This one guarantees:
// - a line and its end go to the file in one appending write; a write that fails or is cut short
//   cuts the file back to its length before the line and closes it, so a full disk loses only
//   the lines that did not fit, and the next line is tried on the file opened again for
//   appending: the log goes on once there is room;
// - the file is rotated by its real size (fstat) once that reaches 10 MB: each archive moves up
//   one number (.0 newest, at most .4) and the file becomes .0; the oldest archive is removed
//   only when all five exist, and a rotation that stops half way leaves a gap that the next one
//   fills, so a retried rotation removes nothing more;
// - every open (the first line, each rotation, each reopening) shares the file with every local
//   user, whatever the umask;
// - the open never blocks, and anything but a regular file at the path gets no line.
class LogFileChannel : public Poco::Channel {
public:
    explicit LogFileChannel(const std::string& path) : path_(path) {}

    void log(const Poco::Message& message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0 && !openFile()) return;
        struct stat status {};
        if (::fstat(fd_, &status) != 0) return closeFile();
        if (status.st_size >= kRotationBytes) {
            closeFile();
            rotate();
            if (!openFile() || ::fstat(fd_, &status) != 0) return closeFile();
        }
        std::string line;
        line.reserve(message.getText().size() + 1);
        line.append(message.getText()).push_back('\n');
        if (lx::wholefile::detail::WriteAll(fd_, line.data(), line.size()) != 0) {
            // Cut back to the length before the line, so that the next line starts a line of its
            // own (should even the cut fail, the piece stays).
            const int cut = ::ftruncate(fd_, status.st_size);
            static_cast<void>(cut);
            closeFile();
        }
    }

    void close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        closeFile();
    }

protected:
    ~LogFileChannel() override { closeFile(); }

private:
    static constexpr off_t kRotationBytes = 10 * 1024 * 1024;
    static constexpr int kArchives = 5;

    bool openFile() {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ < 0) return false;
        struct stat status {};
        if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
            closeFile();
            return false;
        }
        GrantEveryoneAccess(path_);
        return true;
    }
    void closeFile() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string archive(int number) const { return path_ + "." + std::to_string(number); }
    // Up to the first free number, each archive moves up one, then the file becomes .0.
    void rotate() {
        struct stat status {};
        int gap = 0;
        while (gap < kArchives && ::lstat(archive(gap).c_str(), &status) == 0) ++gap;
        if (gap == kArchives) {
            gap = kArchives - 1;
            if (::unlink(archive(gap).c_str()) != 0 && errno != ENOENT) return;
        }
        for (int number = gap; number > 0; --number) {
            if (::rename(archive(number - 1).c_str(), archive(number).c_str()) != 0) return;
        }
        ::rename(path_.c_str(), archive(0).c_str());
    }

    const std::string path_;
    std::mutex mutex_;
    int fd_ = -1;
};

// The line format of the log through FormatLogLine.
class LineFormatter : public Poco::Formatter {
public:
    void format(const Poco::Message& message, std::string& text) override { FormatLogLine(message, text); }
};

// A line with its line end handed to std::clog in one piece (one write to standard error, where
// POCO's console channel made two), so lines of several processes on one console do not mix;
// whoever redirects std::clog still gets them.
void WriteConsoleLine(const std::string& text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    std::clog.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::clog.flush();
}

// The console: every line through WriteConsoleLine.
class ConsoleLineChannel : public Poco::Channel {
public:
    void log(const Poco::Message& message) override { WriteConsoleLine(message.getText()); }
};

// True when something other than a regular file stands at the path (a FIFO, a device, a
// socket, a folder), found by an open that never blocks. Nothing there, or a file that cannot
// be opened, is the file channel's to handle.
bool IsNonRegular(const std::string& path) {
    std::string nothing;
    return lx::platform::ReadRegularFile(path, 0, false, nothing) == lx::platform::FileReadResult::NotRegular;
}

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
    std::string refusal;
    if (console) {
        splitter->addChannel(MaybeAsync(new ConsoleLineChannel, async));
    }
    if (!logFile.empty()) {
        if (IsNonRegular(logFile)) {
            refusal = Poco::OpenFileException(logFile, "not a regular file").displayText();
        } else {
            splitter->addChannel(MaybeAsync(new LogFileChannel(logFile), async));
        }
    }
    Poco::AutoPtr<Poco::Formatter> formatter(new LineFormatter);
    Poco::AutoPtr<Poco::Channel> tree(new Poco::FormattingChannel(formatter, splitter));
    Switch().swap(tree);
    Poco::Logger::root().setLevel(Poco::Message::PRIO_INFORMATION);
    if (!refusal.empty()) {
        // Said on standard error, in the form of a log line, whether or not the console is logged to.
        const std::string where = console ? "; the log goes to the console only" : "; no log is written";
        Poco::Message message("", "<Application> " + refusal + where, Poco::Message::PRIO_ERROR);
        std::string line;
        FormatLogLine(message, line);
        WriteConsoleLine(line);
    }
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
