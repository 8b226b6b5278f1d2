// The real LXOrvane and the files in its folders that are not what it wrote: links and FIFOs at
// profile names, and the temporary files a kill leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../agent/StoredDocument.h"
#include "../lxcommon/ProfileReaders.h"
#include "EndToEndFixture.h"

namespace lxtest {
namespace {

using AgentProfileFiles = EndToEndTest;

bool IsFifo(const std::filesystem::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST_F(AgentProfileFiles, LinksAndFifosAtProfileNamesAreLeftAloneAndKillLeftoversGoAtStart) {
    const std::filesystem::path icc = root_ / "icc";
    const std::string g5 = "PX3301(10000001)_LX_", v5 = "PX3306(20000002)_LX_";
    const std::string world = StoredG5AndV5World(root_.path());
    ASSERT_FALSE(world.empty());
    World(world);

    // A link to a file outside the folder at one of the G5's modes; FIFOs at the G5's current
    // mode (sRGB) and at the V5's current-mode copy.
    const std::filesystem::path outside = root_ / "outside.icc";
    Write(outside, "outside");
    ASSERT_EQ(symlink(outside.c_str(), (icc / (g5 + "Adobe RGB.icc")).c_str()), 0);
    ASSERT_EQ(mkfifo((icc / (g5 + "sRGB.icc")).c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((icc / (v5 + "CurrentColorMode.icc")).c_str(), 0644), 0);
    // What a kill left, next to names of the same shape that are not the agent's.
    const struct {
        std::filesystem::path path;
        bool removed;
    } leftovers[] = {
        {DataFolder() / "config.xml.Zz9Yy8", true},
        {icc / "PX9999(99999999)_LX_x.icc.Ab12Cd", true},  // a monitor this run does not know
        {icc / "other.icc.Ab12Cd", false},
        {icc / "PX9999(99999999)_LX_x.icc", false},
        {DataFolder() / "Connection.xml.Zz9Yy8", false},
    };
    for (const auto& l : leftovers) Write(l.path, "cut");

    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitLogged("[Information]\t<Profile> PX3306(20000002) Apply: " + (icc / (v5 + "Adobe RGB.icc")).string()))
        << Log();
    ASSERT_TRUE(WaitForRequests(4)) << Log();
    // Nothing waits for the FIFOs: SIGTERM ends the agent as at any other time.
    EXPECT_EQ(StopAgent(agent), 0);

    for (const std::string& refused : {g5 + "Adobe RGB.icc", g5 + "sRGB.icc", v5 + "CurrentColorMode.icc"})
        EXPECT_TRUE(Logged("[Warning]\t<Profile> Failed to create profile. <" + (icc / refused).string() + ">"))
            << refused << Log();
    EXPECT_EQ(ReadText(outside), "outside");
    EXPECT_FALSE(std::filesystem::is_symlink(icc / (g5 + "Adobe RGB.icc")));  // pruned, never written through
    EXPECT_TRUE(IsFifo(icc / (g5 + "sRGB.icc")));
    EXPECT_TRUE(IsFifo(icc / (v5 + "CurrentColorMode.icc")));
    EXPECT_FALSE(Logged("<Profile> PX3301(10000001) Apply:")) << Log();  // its current mode has no profile
    for (const std::string& made : {v5 + "Adobe RGB.icc", v5 + "sRGB.icc"})
        EXPECT_EQ(LcmsProblems((icc / made).string()), "") << made;
    for (const auto& l : leftovers) EXPECT_EQ(std::filesystem::exists(l.path), !l.removed) << l.path;
}

}  // namespace
}  // namespace lxtest
