// The guards over the V5 objects of the monitor-control library: one release per handle on every
// path, and a missing object as the self-calibration settings failure.
#include <string>

#include "DeviceFixture.h"
#include "device/V5Handles.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::VoErrorException;
using namespace lx::orvane::device;

class DeviceV5HandlesTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Add(lxsim::Preset::SelfCalibrationV5, "V1", "PX3306");
        ASSERT_EQ(VoCtrlSetSelfTargetIndex("V1", "PX3306", 0), 0);
        lxsim::World::clearJournal();
    }
};

TEST_F(DeviceV5HandlesTest, EveryPathGivesTheHandleBackOnce) {
    struct Case {
        const char* name;
        bool early;  // released by the step itself
        bool fail;   // the step throws while it holds the handle
    };
    const Case cases[] = {
        {"scope end", false, false},
        {"released early", true, false},
        {"released early, then a failure", true, true},
        {"failure while held", false, true},
    };
    for (const Case& c : cases) {
        lxsim::World::clearJournal();
        try {
            SelfCalTargetV5 target(VoCtrlGetCurrentSelfCalTargetV5("V1", "PX3306"));
            EXPECT_EQ(lxsim::World::liveHandles(), 1) << c.name;
            EXPECT_EQ(ReadTargetId(target), 0) << c.name;
            if (c.early) {
                EXPECT_EQ(target.release(), 0) << c.name;
            }
            if (c.fail) VO_FAIL("step failed");
        } catch (const VoErrorException&) {
            EXPECT_TRUE(c.fail) << c.name;
        }
        EXPECT_EQ(lxsim::World::liveHandles(), 0) << c.name;
        EXPECT_EQ(Calls("VoCtrlReleaseSelfCalTargetV5").size(), 1u) << c.name;
    }

    // A moved guard leaves one owner.
    {
        SelfCalTargetV5 first(VoCtrlCreateSelfCalTargetV5("V1", "PX3306"));
        SelfCalTargetV5 second = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_TRUE(second);
    }
    EXPECT_EQ(lxsim::World::liveHandles(), 0);
}

TEST_F(DeviceV5HandlesTest, NoObjectIsTheSettingsFailure) {
    for (const char* function : {"VoCtrlCreateSelfCalTargetV5", "VoCtrlGetCurrentSelfCalTargetV5"}) {
        lxsim::World::failNext(function, kVoFailure);
        try {
            SelfCalTargetV5 target(std::string(function) == "VoCtrlCreateSelfCalTargetV5"
                                       ? VoCtrlCreateSelfCalTargetV5("V1", "PX3306")
                                       : VoCtrlGetCurrentSelfCalTargetV5("V1", "PX3306"));
            ADD_FAILURE() << function << " gave a guard over nothing";
        } catch (const VoErrorException& e) {
            EXPECT_EQ(e.code(), kVoFailure) << function;
            EXPECT_EQ(e.message(), "Error: self calibration settings.") << function;
        }
    }
    EXPECT_NE(LogText().find("[Debug]\tError at: "), std::string::npos);
    EXPECT_TRUE(Calls("VoCtrlReleaseSelfCalTargetV5").empty());

    // Where a missing object is an answer, the guard holds nothing and releases nothing.
    lxsim::World::failNext("VoCtrlGetCurrentSelfCalTargetV5", kVoFailure);
    SelfCalTargetV5 none = SelfCalTargetV5::OrNone(VoCtrlGetCurrentSelfCalTargetV5("V1", "PX3306"));
    EXPECT_FALSE(none);
    EXPECT_EQ(none.release(), 0);
    EXPECT_TRUE(Calls("VoCtrlReleaseSelfCalTargetV5").empty());
}

}  // namespace
}  // namespace lxtest
