/*
 * Gives each test a fresh temporary root, with LX_PROGRAMDATA and LX_COLOR_DIRECTORY pointing into
 * it for the fixture's lifetime. SetUp starts the logger on test.log in that root at trace level,
 * and TearDown releases it. The helpers write and read files under the root and read the log back
 * with each line's time stamp cut off.
 */
#pragma once
// A temporary data root (LX_PROGRAMDATA) and a log file in it, read back by the tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "lx/orvane/Logger.h"

namespace lxtest {

class RuntimeTest : public ::testing::Test {
protected:
    // The environment guards read root_ here, which works only because root_ is declared before
    // programData_ and colour_ and so is constructed first.
    RuntimeTest()
        : programData_("LX_PROGRAMDATA", root_.str()), colour_("LX_COLOR_DIRECTORY", (root_ / "icc").string()) {}

    void SetUp() override {
        logFile_ = root_ / "test.log";
        lx::orvane::SetupLogger(logFile_.string(), false, false);
        // Trace is the lowest level, so every priority a test checks for reaches the file.
        lx::orvane::SetLogLevel("trace");
    }
    void TearDown() override { lx::orvane::ReleaseLogger(); }

    // <root>/DORV/Lumivex Orvane
    std::filesystem::path DataFolder() const { return root_ / "DORV" / "Lumivex Orvane"; }

    // Truncates any earlier file of that name. A name may contain a subfolder, but that folder
    // must already exist, as "sweep" does before Write("sweep/...") is called. Returns the full
    // path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        std::filesystem::path path = root_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The lines written to the log so far, each as "[Priority]\ttext".
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(Read(logFile_));
        for (std::string line; std::getline(in, line);) {
            // Drops everything up to the tab that comes before "[", which is the time stamp and
            // zone. For example, "2025-01-02 03:04:05.006+0100\t[Error]\tx" becomes "[Error]\tx".
            // A line without "\t[" is kept whole.
            std::string::size_type bracket = line.find("\t[");
            lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
        }
        return lines;
    }
    // Needs the whole line to match after the stamp is removed, so a substring does not count.
    bool Logged(const std::string& priorityAndText) const {
        for (const std::string& line : LogLines()) {
            if (line == priorityAndText) return true;
        }
        return false;
    }
    std::string LogText() const { return Read(logFile_); }

    TempDir root_;
    ScopedEnv programData_;
    ScopedEnv colour_;
    std::filesystem::path logFile_;
};

}  // namespace lxtest
