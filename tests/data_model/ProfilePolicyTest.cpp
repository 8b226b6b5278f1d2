// Profile policy: the update rule gates its three children; bools by their text rule.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/ProfilePolicy.h"

namespace {

// An empty out means the root is expected self-closed, with no children.
struct Case {
    const char* name;
    const char* in;
    const char* out;
};

class ProfilePolicyRewrite : public testing::TestWithParam<Case> {};

// Each case reads c.in, writes it back, and expects Version 2 and MinorVersion 0 on the root.
TEST_P(ProfilePolicyRewrite, Rewrite) {
    const Case& c = GetParam();
    const std::string out = c.out;
    EXPECT_EQ(lxtest::Rewritten<lx::ProfilePolicy>(std::string("<ProfilePolicy>") + c.in + "</ProfilePolicy>"),
              out.empty() ? "<ProfilePolicy Version=\"2\" MinorVersion=\"0\"/>"
                          : "<ProfilePolicy Version=\"2\" MinorVersion=\"0\">" + out + "</ProfilePolicy>");
}

// ProfileName, ProfileDescription and Content are written only inside an UpdateRule with a Type
// attribute, even an empty one, and come out as Description, Name, Content. A ProfileName outside
// the rule is not read. "TRUE" gives true, "True" gives false, and empty bool text leaves the bool
// unwritten. An empty ToneCurve still counts as set and is written after ProfileVersion.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfilePolicyRewrite,
    testing::Values(
        Case{"RuleWithoutTypeDropsChildren", "<UpdateRule><ProfileName>a.icc</ProfileName></UpdateRule>", ""},
        Case{"EmptyTypeCounts", "<UpdateRule Type=\"\"><Content></Content></UpdateRule>",
             "<UpdateRule Type=\"\"><Content></Content></UpdateRule>"},
        Case{"ChildrenInOrder",
             "<UpdateRule Type=\"Auto\"><Content>c</Content><ProfileName>n</ProfileName>"
             "<ProfileDescription>d</ProfileDescription></UpdateRule>",
             "<UpdateRule Type=\"Auto\"><ProfileDescription>d</ProfileDescription><ProfileName>n</ProfileName>"
             "<Content>c</Content></UpdateRule>"},
        Case{"NameOutsideRuleNotRead", "<UpdateRule Type=\"Auto\"/><ProfileName>n</ProfileName>",
             "<UpdateRule Type=\"Auto\"/>"},
        Case{"BoolTextRule",
             "<Create3DLut>True</Create3DLut><ReflectBlackLevels>TRUE</ReflectBlackLevels>"
             "<CreateLuminanceTag></CreateLuminanceTag>",
             "<ReflectBlackLevels>true</ReflectBlackLevels><Create3DLut>false</Create3DLut>"},
        Case{"EmptyStringIsSet", "<ToneCurve></ToneCurve><ProfileVersion>2.2</ProfileVersion>",
             "<ProfileVersion>2.2</ProfileVersion><ToneCurve></ToneCurve>"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The children under an UpdateRule without Type are still read. The rule's unset flag only stops
// them from being written.
TEST(ProfilePolicyRead, ChildrenReadWithoutTheRuleType) {
    lx::ProfilePolicy p = lxtest::ReadFrom<lx::ProfilePolicy>(
        "<ProfilePolicy><UpdateRule><ProfileName>a.icc</ProfileName></UpdateRule></ProfilePolicy>");
    EXPECT_FALSE(p.UpdateRule.isSet);
    EXPECT_EQ(p.ProfileName, (lx::OptionalString{"a.icc", true}));
}

}  // namespace
