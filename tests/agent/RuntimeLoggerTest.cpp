// The log: channel tree, line format, rotation, whole lines from many threads, and a log that
// keeps working after a channel failed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <Poco/AutoPtr.h>
#include <Poco/Logger.h>
#include <Poco/PatternFormatter.h>
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "RuntimeFixture.h"
#include "TempDir.h"
#include "lx/orvane/Logger.h"
#include "base/LogLine.h"

namespace fs = std::filesystem;
using lx::orvane::GetLogStream;

namespace {

class RuntimeLogger : public lxtest::RuntimeTest {};

// A file of the given size that costs no disk (a hole).
void MakeSparse(const fs::path& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// The names of the log's archives ("test.log.<anything>") in the folder.
std::set<std::string> ArchivesIn(const fs::path& folder) {
    std::set<std::string> archives;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("test.log.")) archives.insert(name);
    }
    return archives;
}

// "YYYY-MM-DD HH:MM:SS.mmm" and a zone ("Z", "+hhmm" or "+hh:mm"), then a tab.
bool HasTimeStamp(const std::string& line) {
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd";
    if (line.size() < shape.size() + 2) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
    }
    std::string zone = line.substr(shape.size(), line.find('\t') - shape.size());
    if (zone == "Z") return true;
    if (zone.size() != 5 && zone.size() != 6) return false;
    return zone[0] == '+' || zone[0] == '-';
}

}  // namespace

// The log line is the line POCO's pattern "%Y-%m-%d %H:%M:%S.%i%Z\t[%p]\t%t" in local time
// writes, byte for byte, in zones east and west of UTC, with half and quarter hours, at the
// edges of a millisecond, a day and a leap day, for every priority.
TEST(LogLineFormat, TheSameAsThePatternItReplaces) {
    Poco::AutoPtr<Poco::PatternFormatter> pattern(new Poco::PatternFormatter("%Y-%m-%d %H:%M:%S.%i%Z\t[%p]\t%t"));
    pattern->setProperty("times", "local");
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "NPT-5:45"};
    const struct Case {
        const char* name;
        long long micro;
    } cases[] = {
        {"an ordinary time", 1765838801077123LL},
        {"the start of a second", 1765838802000000LL},
        {"the end of a second", 1765838803999999LL},
        {"the last moment of a year", 1767225599999000LL},
        {"a leap day", 1709208000500000LL},
        {"the leap day of a century year", 951825600250000LL},
        {"the day after February of a century year without one", 4107542400000000LL},
        {"the first moment of 1970, still 1969 west of UTC", 0LL},
    };
    const Poco::Message::Priority priorities[] = {
        Poco::Message::PRIO_FATAL,  Poco::Message::PRIO_CRITICAL,    Poco::Message::PRIO_ERROR,
        Poco::Message::PRIO_WARNING, Poco::Message::PRIO_NOTICE,     Poco::Message::PRIO_INFORMATION,
        Poco::Message::PRIO_DEBUG,   Poco::Message::PRIO_TRACE};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        lxtest::ScopedEnv tz("TZ", zone);
        tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (Poco::Message::Priority priority : priorities) {
                Poco::Message message("Orvane", "<Application> text\twith a tab", priority);
                message.setTime(Poco::Timestamp(c.micro));
                std::string ours, theirs;
                lx::orvane::FormatLogLine(message, ours);
                pattern->format(message, theirs);
                EXPECT_EQ(ours, theirs);
            }
        }
    }
    tzset();
}

TEST_F(RuntimeLogger, LineFormatAndPriorities) {
    GetLogStream().information() << "<Application> started" << std::endl;
    GetLogStream().error() << "<Config> broken" << std::endl;
    GetLogStream().trace() << "<Request> detail" << std::endl;
    GetLogStream().warning() << std::endl;  // an empty line is not logged

    std::vector<std::string> lines;
    std::istringstream in(LogText());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << LogText();
    EXPECT_TRUE(HasTimeStamp(lines[0])) << "[" << lines[0] << "]";
    EXPECT_TRUE(lines[0].ends_with("\t[Information]\t<Application> started"));
    EXPECT_TRUE(lines[1].ends_with("\t[Error]\t<Config> broken"));
    EXPECT_TRUE(lines[2].ends_with("\t[Trace]\t<Request> detail"));
}

TEST_F(RuntimeLogger, SetupLoggerResetsTheLevelAndReplacesTheTree) {
    fs::path second = root_ / "second.log";
    lx::orvane::SetupLogger(second.string(), false, false);
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_INFORMATION);
    GetLogStream().debug() << "hidden" << std::endl;
    GetLogStream().information() << "shown" << std::endl;
    EXPECT_EQ(Read(second).find("hidden"), std::string::npos);
    EXPECT_NE(Read(second).find("shown"), std::string::npos);
    EXPECT_EQ(LogText().find("shown"), std::string::npos);  // the first tree is gone
}

TEST_F(RuntimeLogger, NothingIsLoggedWithoutATree) {
    lx::orvane::ReleaseLogger();
    GetLogStream().information() << "before setup" << std::endl;
    lx::orvane::SetupLogger("", false, false);  // no file, no console: goes nowhere, fails nowhere
    GetLogStream().information() << "nowhere" << std::endl;
    lx::orvane::SetupLogger(logFile_.string(), false, false);
    GetLogStream().information() << "after setup" << std::endl;
    EXPECT_EQ(LogText().find("before setup"), std::string::npos);
    EXPECT_EQ(LogText().find("nowhere"), std::string::npos);
    EXPECT_NE(LogText().find("after setup"), std::string::npos);
}

TEST_F(RuntimeLogger, AFailedChannelNeverSilencesTheStream) {
    lx::orvane::SetupLogger((root_ / "no" / "such" / "folder" / "x.log").string(), false, false);
    EXPECT_NO_THROW(GetLogStream().information() << "lost line" << std::endl);
    EXPECT_TRUE(GetLogStream().good());
    lx::orvane::SetupLogger(logFile_.string(), false, false);
    GetLogStream().information() << "kept line" << std::endl;
    EXPECT_TRUE(Logged("[Information]\tkept line")) << LogText();
}

TEST_F(RuntimeLogger, AnyByteInALineKeepsTheStreamWorking) {
    lx::orvane::SetupLogger(logFile_.string(), false, false);
    GetLogStream().information() << "odd \xff byte" << std::endl;
    EXPECT_TRUE(GetLogStream().good());
    GetLogStream().information() << "next line" << std::endl;
    EXPECT_TRUE(Logged("[Information]\tnext line")) << LogText();
}

TEST_F(RuntimeLogger, RotationPastTenMegabytesKeepsFiveArchives) {
    lx::orvane::ReleaseLogger();
    const mode_t umaskBefore = umask(022);
    // Five archives already, the oldest marked, and a live file just past the limit.
    // Archive n is n + 1 hours old, as rotation would have left them.
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 5; ++i) {
        fs::path archive = Write("test.log." + std::to_string(i), "archive " + std::to_string(i) + "\n");
        fs::last_write_time(archive, now - std::chrono::hours(i + 1));
    }
    MakeSparse(logFile_, 10 * 1024 * 1024 + 1);
    lx::orvane::SetupLogger(logFile_.string(), false, false);
    GetLogStream().information() << "fresh line" << std::endl;
    lx::orvane::ReleaseLogger();

    const std::set<std::string> archives = ArchivesIn(root_.path());
    EXPECT_EQ(archives, (std::set<std::string>{"test.log.0", "test.log.1", "test.log.2", "test.log.3", "test.log.4"}));
    EXPECT_GE(fs::file_size(root_ / "test.log.0"), 10u * 1024 * 1024);  // the full file moved away
    EXPECT_EQ(Read(root_ / "test.log.1"), "archive 0\n");               // the others moved up one
    EXPECT_NE(LogText().find("fresh line"), std::string::npos);
    EXPECT_LT(fs::file_size(logFile_), 1024u);
    // The new file is shared with every local user as the first one was, whatever the umask.
    EXPECT_EQ(fs::status(logFile_).permissions() & fs::perms::all, static_cast<fs::perms>(0666));
    for (const auto& name : archives) EXPECT_NE(Read(root_ / name), "archive 4\n");  // the oldest is gone
    umask(umaskBefore);
}

// A full disk (here a file-size limit, its signal ignored) costs only the lines that did not fit:
// the file is not rotated (no archive, the lines before the limit stay), no line is left cut,
// and once there is room again the next line goes to the same file.
TEST_F(RuntimeLogger, AFullDiskLosesOnlyTheLinesThatDidNotFit) {
    GetLogStream().information() << "first line" << std::endl;
    const std::uintmax_t room = fs::file_size(logFile_) + 1000;
    const std::string filler(80, 'x');
    {
        const lxtest::FileSizeLimit limit(room);
        for (int i = 0; i < 100; ++i) GetLogStream().information() << "line " << i << " " << filler << std::endl;
        EXPECT_TRUE(GetLogStream().good());
    }
    EXPECT_LE(fs::file_size(logFile_), room);
    GetLogStream().information() << "room again" << std::endl;

    EXPECT_EQ(ArchivesIn(root_.path()), std::set<std::string>{});
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 3u) << LogText();
    EXPECT_LT(lines.size(), 102u) << "every line fitted: the limit did not hold";
    EXPECT_EQ(lines.front(), "[Information]\tfirst line");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i], "[Information]\tline " + std::to_string(i - 1) + " " + filler);
    EXPECT_EQ(lines.back(), "[Information]\troom again");
}

TEST_F(RuntimeLogger, ManyThreadsLoseNoLineAndSplitNone) {
    const int kThreads = 8, kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                GetLogStream().information() << "<T" << t << "> line " << i << " of thread " << t << " end" << std::endl;
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> seen;
    for (const std::string& line : LogLines()) {
        int tag = -1, number = -1, thread = -1, used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "[Information]\t<T%d> line %d of thread %d end%n", &tag, &number, &thread,
                              &used),
                  3)
            << line;
        ASSERT_EQ(static_cast<size_t>(used), line.size()) << line;
        ASSERT_EQ(tag, thread) << line;
        ASSERT_EQ(line, "[Information]\t<T" + std::to_string(tag) + "> line " + std::to_string(number) +
                            " of thread " + std::to_string(thread) + " end");
        seen.insert(line);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST_F(RuntimeLogger, PrioritySticksPerThread) {
    GetLogStream().error();
    std::thread([] { GetLogStream() << "from other" << std::endl; }).join();
    GetLogStream() << "from main" << std::endl;
    EXPECT_TRUE(Logged("[Information]\tfrom other"));
    EXPECT_TRUE(Logged("[Error]\tfrom main"));
}

TEST_F(RuntimeLogger, SetLogLevelNamesAndNumbers) {
    const struct {
        const char* text;
        int level;
    } good[] = {{"none", 0}, {"FATAL", 1}, {"critical", 2}, {"Error", 3}, {"warning", 4},
                {"notice", 5}, {"information", 6}, {"debug", 7}, {"trace", 8}, {"1", 1}, {"8", 8}};
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        lx::orvane::SetLogLevel(c.text);
        EXPECT_EQ(Poco::Logger::root().getLevel(), c.level);
    }
    lx::orvane::SetLogLevel("warning");
    for (const char* bad : {"loud", "9", "0x3", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(lx::orvane::SetLogLevel(bad));
        EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_WARNING);
    }
}

TEST_F(RuntimeLogger, ThreadIdPrefix) {
    const std::string id = std::to_string(gettid());
    EXPECT_EQ(lx::orvane::AddThreadIdPrefix("<Request> <a>\r\n<b/>\n</a>", true),
              "[Thread_ID: " + id + "] <Request> <a><b/></a>");
    GetLogStream().information() << lx::orvane::AddThreadIdPrefix("one\ntwo") << std::endl;
    EXPECT_TRUE(Logged("[Information]\t[Thread_ID: " + id + "] one"));
    EXPECT_TRUE(Logged("[Information]\ttwo"));
    std::string other;
    std::thread([&] { other = lx::orvane::AddThreadIdPrefix("x"); }).join();
    EXPECT_NE(other, "[Thread_ID: " + id + "] x");
}
