// The schedule: every field is read under the one "Type" child, and only the fields the type
// uses are written.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/SelfCalibrationSchedule.h"

namespace {

// Every number set to a distinct value, and Timing.
lx::SelfCalibrationSchedule Full(uint32_t type) {
    // Type is the one input; every other field gets a distinct value, so the expected text shows
    // exactly which fields a given type writes.
    lx::SelfCalibrationSchedule s;
    s.Type = type;
    s.IntervalMonth = 1u;
    s.IntervalWeek = 2u;
    s.IntervalHour = 3u;
    s.ThWeek = 4u;
    s.Weekday = 5u;
    s.Hour = 6u;
    s.Minute = 7u;
    s.Year = 2024u;
    s.Month = 9u;
    s.Day = 10u;
    s.MonthOfQuarter = 11u;
    s.MonthOfBiannual = 12u;
    s.Timing = std::string("PowerSave");
    return s;
}

// The children are listed in the order the writer emits them for that type.
struct TypeCase {
    uint32_t type;
    const char* children;  // what the type writes before Timing
};

class ScheduleTypes : public testing::TestWithParam<TypeCase> {};

// All fields nest under a child element named Type that carries the number as its Type attribute.
// Timing, when set, comes last for every type in the table.
TEST_P(ScheduleTypes, WritesOnlyTheFieldsOfItsType) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(lxtest::Written(Full(c.type)),
              "<SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\"><Type Type=\"" + std::to_string(c.type) + "\">" +
                  c.children + "<Timing>PowerSave</Timing></Type></SelfCalibrationSchedule>");
}

// Types 3 and 31 both write only IntervalHour. Types 0 and 99 write only Timing. Each other listed
// type writes its own subset, ending with Hour and Minute.
INSTANTIATE_TEST_SUITE_P(
    Table, ScheduleTypes,
    testing::Values(
        TypeCase{1, "<IntervalMonth>1</IntervalMonth><ThWeek>4</ThWeek><Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{2, "<IntervalWeek>2</IntervalWeek><Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{3, "<IntervalHour>3</IntervalHour>"},
        TypeCase{17, "<Year>2024</Year><Month>9</Month><Day>10</Day><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{31, "<IntervalHour>3</IntervalHour>"}, TypeCase{32, "<Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{33, "<Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{50, "<ThWeek>4</ThWeek><Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{51, "<MonthOfQuarter>11</MonthOfQuarter><ThWeek>4</ThWeek><Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{52,
                 "<MonthOfBiannual>12</MonthOfBiannual><ThWeek>4</ThWeek><Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{53, "<Month>9</Month><ThWeek>4</ThWeek><Weekday>5</Weekday><Hour>6</Hour><Minute>7</Minute>"},
        TypeCase{0, ""}, TypeCase{99, ""}),
    [](const testing::TestParamInfo<TypeCase>& info) { return "Type" + std::to_string(info.param.type); });

// Only set fields are written, even among those the type uses: type 2 with only Hour set writes
// just Hour, and the unset Timing is left out.
TEST(Schedule, UnsetFieldsOfTheTypeAreLeftOut) {
    lx::SelfCalibrationSchedule s;
    s.Type = 2u;
    s.Hour = 6u;
    EXPECT_EQ(lxtest::Written(s),
              "<SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\"><Type Type=\"2\"><Hour>6</Hour></Type>"
              "</SelfCalibrationSchedule>");
}

// With Type unset and Timing "Off", not even the Type child is written, so the root comes out
// self-closed.
TEST(Schedule, UnsetTypeWithTimingOffWritesOnlyTheElement) {
    lx::SelfCalibrationSchedule s;
    s.Timing = std::string("Off");
    EXPECT_EQ(lxtest::Written(s), "<SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\"/>");
}

TEST(Schedule, TypeTwoRoundTripDropsTheOtherNumbers) {
    // A type-2 schedule is written and read back, so only the fields type 2 writes return set.
    lx::SelfCalibrationSchedule back = lxtest::ReadFrom<lx::SelfCalibrationSchedule>(Full(2).ToXMLString(true));
    EXPECT_TRUE(back.IntervalWeek.isSet && back.Weekday.isSet && back.Hour.isSet && back.Minute.isSet);
    EXPECT_FALSE(back.IntervalMonth.isSet || back.IntervalHour.isSet || back.ThWeek.isSet || back.Year.isSet ||
                 back.Month.isSet || back.Day.isSet || back.MonthOfQuarter.isSet || back.MonthOfBiannual.isSet);
    // Timing is written for type 2, so it survives the round trip with its flag set.
    EXPECT_EQ(back.Timing, (lx::OptionalString{"PowerSave", true}));
}

TEST(Schedule, ReadRules) {
    // No "Type" attribute: Type absent, the numbers under it still read; numbers placed
    // directly under the schedule are not found.
    lx::SelfCalibrationSchedule s = lxtest::ReadFrom<lx::SelfCalibrationSchedule>(
        "<SelfCalibrationSchedule><Hour>9</Hour><Type><Minute>5</Minute></Type><Type Type=\"3\"/>"
        "</SelfCalibrationSchedule>");
    // The first Type child has no attribute, so Type stays unset and its Minute is still read. The
    // later Type="3" element is not used.
    EXPECT_FALSE(s.Type.isSet);
    EXPECT_EQ(s.Minute, (lx::OptionalUnsigned{5, true}));
    // Hour sits directly under the root, outside any Type child, so it is not read.
    EXPECT_FALSE(s.Hour.isSet);

    // Without a "Type" child every flag clears and values stay.
    s = lxtest::ReadFrom<lx::SelfCalibrationSchedule>("<SelfCalibrationSchedule/>", Full(1));
    // Reading a document without a Type child into Full(1) clears isSet on every field but keeps
    // each value; Type keeps 1 and Timing keeps "PowerSave".
    EXPECT_EQ(s.Type, (lx::OptionalUnsigned{1, false}));
    EXPECT_EQ(s.Timing, (lx::OptionalString{"PowerSave", false}));
    EXPECT_FALSE(s.Minute.isSet);

    // An empty attribute is absent.
    s = lxtest::ReadFrom<lx::SelfCalibrationSchedule>("<SelfCalibrationSchedule><Type Type=\"\"/></SelfCalibrationSchedule>");
    // An empty Type attribute reads as absent, the same rule GetAttributeUnsigned follows in the
    // XML tests.
    EXPECT_FALSE(s.Type.isSet);
}

}  // namespace
