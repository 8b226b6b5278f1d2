#pragma once
// The LX_* variables of an agent run, all below one temporary root, for the life of the object:
// <root>/pd (LX_PROGRAMDATA), <root>/lock, <root>/icc, the simulated world <root>/sim.xml and the
// simulator's call journal <root>/trace.txt. The folders are created; the world file is not.
// LX_UEVENT_GROUP is 0: an agent hears only the uevents addressed to its own socket, never the
// kernel's or another test's multicast, so nothing outside the test adds a search or a screen read.
// DISPLAY is empty for the same reason: a test run from a desktop session would otherwise have
// its agent hear that session's X server; a test of the RandR source names its own display.
#include <filesystem>

#include "TempDir.h"

namespace lxtest {

class AgentEnvironment {
public:
    explicit AgentEnvironment(const std::filesystem::path& root)
        : programData_("LX_PROGRAMDATA", (root / "pd").string()),
          lockDir_("LX_LOCK_DIR", (root / "lock").string()),
          colour_("LX_COLOR_DIRECTORY", (root / "icc").string()),
          world_("LX_SIM_CONFIG", (root / "sim.xml").string()),
          trace_("LX_SIM_TRACE", (root / "trace.txt").string()),
          uevents_("LX_UEVENT_GROUP", "0"),
          display_("DISPLAY", "") {
        for (const char* folder : {"pd", "lock", "icc"}) std::filesystem::create_directories(root / folder);
    }

private:
    ScopedEnv programData_, lockDir_, colour_, world_, trace_, uevents_, display_;
};

}  // namespace lxtest
