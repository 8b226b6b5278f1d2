// Basic data and correlation information: list gates, the Executor rule, exact names.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/BasicData.h"
#include "lx/CorrelationInfo.h"

namespace {

// Every expected text opens with this head even though no input below carries version attributes,
// so the class writes Version 3 and MinorVersion 0 on its own.
const char kHead[] = "<BasicData Version=\"3\" MinorVersion=\"0\">";

// One table row: name becomes the gtest test name, so it must be a unique identifier, and an empty
// out means nothing inside is written.
struct Case {
    const char* name;
    const char* in;
    const char* out;  // children written back
};

class BasicDataRewrite : public testing::TestWithParam<Case> {};

TEST_P(BasicDataRewrite, Rewrite) {
    const Case& c = GetParam();
    // Copied to a std::string so the empty check below picks between the self-closing element and
    // kHead, the children and the closing tag.
    const std::string out = c.out;
    EXPECT_EQ(lxtest::Rewritten<lx::BasicData>(std::string("<BasicData>") + c.in + "</BasicData>"),
              out.empty() ? "<BasicData Version=\"3\" MinorVersion=\"0\"/>" : kHead + out + "</BasicData>");
}

// The rows pin the write rules. A white list is written only with exactly three values once empty
// pieces are dropped, so "950||1000|1089" keeps three. An empty number is not written, but an
// empty string is. Executor needs a non-empty Type. Names match exactly, so ExecutedDate and
// usageHours are ignored. Output follows the class's own order, not the input's.
INSTANTIATE_TEST_SUITE_P(
    Table, BasicDataRewrite,
    testing::Values(
        Case{"ThreeValues", "<CorrelationTargetWhite>950|1000|1089</CorrelationTargetWhite>",
             "<CorrelationTargetWhite>950|1000|1089</CorrelationTargetWhite>"},
        Case{"TwoValuesNotWritten", "<CorrelationTargetWhite>950|1000</CorrelationTargetWhite>", ""},
        Case{"EmptyPiecesSkipped", "<JustCalibratedWhite>950||1000|1089</JustCalibratedWhite>",
             "<JustCalibratedWhite>950|1000|1089</JustCalibratedWhite>"},
        Case{"FourValuesNotWritten", "<JustCalibratedWhite>1|2|3|4</JustCalibratedWhite>", ""},
        Case{"EmptyNumberAbsentEmptyStringSet", "<UsageHours></UsageHours><ColorSensorName></ColorSensorName>",
             "<ColorSensorName></ColorSensorName>"},
        Case{"ExecutorWithoutType", "<Executor/>", ""},
        Case{"ExecutorEmptyType", "<Executor><Type></Type></Executor>", ""},
        Case{"ExecutorWithType", "<Executor><Type>Server</Type></Executor>", "<Executor><Type>Server</Type></Executor>"},
        Case{"ExactNames", "<ExecutedDate>x</ExecutedDate><executedDate>2024</executedDate><usageHours>1</usageHours>",
             "<executedDate>2024</executedDate>"},
        Case{"TableOrder", "<KZQPriority>1</KZQPriority><Software>S</Software><UsageMinutes>3</UsageMinutes>",
             "<UsageMinutes>3</UsageMinutes><Software>S</Software><KZQPriority>1</KZQPriority>"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Reading applies no length rule: two values are kept with the flag set, and only writing
// (TwoValuesNotWritten above) drops them.
TEST(BasicDataRead, ListOfAnyLengthIsKeptAndSet) {
    lx::BasicData b = lxtest::ReadFrom<lx::BasicData>("<BasicData><CorrelationTargetWhite>950|1000</CorrelationTargetWhite></BasicData>");
    EXPECT_EQ(b.CorrelationTargetWhite, (lx::OptionalUnsignedList{{950, 1000}, true}));
}

// Reading into a used object with no Executor element leaves both the earlier "Agent" and its set
// flag in place.
TEST(BasicDataRead, MissingExecutorKeepsAnEarlierOne) {
    lx::BasicData b = lxtest::ReadFrom<lx::BasicData>("<BasicData><Executor><Type>Agent</Type></Executor></BasicData>");
    b = lxtest::ReadFrom<lx::BasicData>("<BasicData/>", b);
    EXPECT_EQ(b.Executor, (lx::OptionalString{"Agent", true}));
}

// The input gives CorrelationDate before ReferenceSensorID, but the write reverses them. The empty
// ReferenceSensorID stays an open and close pair because Compact does not reparse.
TEST(CorrelationInfoRewrite, ThreeStringsInOrder) {
    EXPECT_EQ(lxtest::Rewritten<lx::CorrelationInfo>(
                  "<CorrelationInfo><CorrelationDate>2024-03-05 07:09:00</CorrelationDate>"
                  "<ReferenceSensorID></ReferenceSensorID></CorrelationInfo>"),
              "<CorrelationInfo Version=\"1\" MinorVersion=\"0\"><ReferenceSensorID></ReferenceSensorID>"
              "<CorrelationDate>2024-03-05 07:09:00</CorrelationDate></CorrelationInfo>");
}

}  // namespace
