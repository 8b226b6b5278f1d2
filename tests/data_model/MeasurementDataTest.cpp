// Measurement data and the candela map: which records are kept and written.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/CandelaMap.h"
#include "lx/MeasurementData.h"

namespace {

TEST(MeasurementDataRead, RecordNeedsOneListWithText) {
    lx::MeasurementData m = lxtest::ReadFrom<lx::MeasurementData>(
        "<MeasurementData><Measurements><RGB>255|255|255</RGB></Measurements><Measurements/>"
        "<Measurements><XYZ></XYZ><Other>1</Other></Measurements>"
        "<Measurements><XYZ>950|-3|1000</XYZ><CMYK>1|2</CMYK></Measurements></MeasurementData>");
    // Of the four Measurements elements, the empty one and the one whose only list, XYZ, has no
    // text are dropped; Other is not one of the five lists, so it does not keep its record.
    // Items[1] is the fourth element in the input.
    ASSERT_EQ(m.Items.size(), 2u);
    EXPECT_EQ(m.Items[0].RGB, (std::vector<uint32_t>{255, 255, 255}));
    EXPECT_EQ(m.Items[1].XYZ, (std::vector<int32_t>{950, -3, 1000}));
    // Reading keeps a CMYK of two values. The writer would leave this list out, because CMYK is
    // written only at four values.
    EXPECT_EQ(m.Items[1].CMYK, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(m.ItemsSet);

    // A second read replaces the list.
    m = lxtest::ReadFrom<lx::MeasurementData>("<MeasurementData/>", m);
    // The new read finds no Measurements, so the old items are gone rather than merged. ItemsSet
    // is still true afterwards.
    EXPECT_TRUE(m.Items.empty());
    EXPECT_TRUE(m.ItemsSet);
}

// A row of the write table: a single record and the exact Measurements text expected for it.
struct WriteCase {
    const char* name;
    lx::MeasurementDataObject record;
    const char* written;  // the "Measurements" element, or "" when none
};

class MeasurementDataWrites : public testing::TestWithParam<WriteCase> {};

// Each row writes a MeasurementData holding just its one record. A list is written only at its
// length: three for RGB, XYZ, CIELAB and PQR, four for CMYK. A record with no list at its length
// writes no Measurements element at all.
TEST_P(MeasurementDataWrites, ListsOnlyAtTheirLength) {
    const WriteCase& c = GetParam();
    lx::MeasurementData m;
    m.Items = {c.record};
    const std::string written = c.written;
    // Version 2 and MinorVersion 0 are written even though the test never sets them. An empty
    // record gives the self-closing root.
    EXPECT_EQ(lxtest::Written(m), written.empty() ? "<MeasurementData Version=\"2\" MinorVersion=\"0\"/>"
                                                  : "<MeasurementData Version=\"2\" MinorVersion=\"0\">" + written +
                                                        "</MeasurementData>");
}

// The braces fill the record's lists in the order RGB, CMYK, XYZ, CIELAB, PQR, the same order the
// writer emits them.
lx::MeasurementDataObject Record(std::vector<uint32_t> rgb, std::vector<uint32_t> cmyk, std::vector<int32_t> xyz,
                                 std::vector<int32_t> lab, std::vector<int32_t> pqr) {
    return {std::move(rgb), std::move(cmyk), std::move(xyz), std::move(lab), std::move(pqr)};
}

// For example, in ShortXYZLeftOut an XYZ of two values is dropped while the three-value RGB stays.
// In CMYKOfThreeWritesNothing and NoListAtLength no list has its length, so only the bare root is
// written. Each row's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Table, MeasurementDataWrites,
    testing::Values(
        WriteCase{"AllLists", Record({1, 2, 3}, {1, 2, 3, 4}, {-1, 0, 1}, {50, -2, 3}, {7, 8, 9}),
                  "<Measurements><RGB>1|2|3</RGB><CMYK>1|2|3|4</CMYK><XYZ>-1|0|1</XYZ><CIELAB>50|-2|3</CIELAB>"
                  "<PQR>7|8|9</PQR></Measurements>"},
        WriteCase{"ShortXYZLeftOut", Record({255, 255, 255}, {}, {1, 2}, {}, {}),
                  "<Measurements><RGB>255|255|255</RGB></Measurements>"},
        WriteCase{"CMYKOfThreeWritesNothing", Record({}, {1, 2, 3}, {}, {}, {}), ""},
        WriteCase{"OnlyPQR", Record({1, 2}, {}, {}, {}, {-5, 0, 5}), "<Measurements><PQR>-5|0|5</PQR></Measurements>"},
        WriteCase{"NoListAtLength", Record({1, 2, 3, 4}, {1, 2, 3, 4, 5}, {1}, {1, 2}, {}), ""}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// The secondary type reads and writes under its own root name, while the primary type refuses that
// root.
TEST(MeasurementDataSecondary, OwnElementName) {
    lx::MeasurementDataSecondary secondary;
    lx::MeasurementData primary;
    const std::string text = "<MeasurementDataSecondary><Measurements><RGB>1|2|3</RGB></Measurements></MeasurementDataSecondary>";
    EXPECT_TRUE(secondary.FromXMLString(text));
    // FromXMLString returns false when the root element name is not the type's own.
    EXPECT_FALSE(primary.FromXMLString(text));
    EXPECT_EQ(lxtest::Written(secondary),
              "<MeasurementDataSecondary Version=\"2\" MinorVersion=\"0\"><Measurements><RGB>1|2|3</RGB></Measurements>"
              "</MeasurementDataSecondary>");
    // Even when called through a base reference, ElementName gives the secondary name. This is
    // what lets the shared writer produce the right root.
    const lx::MeasurementData& asBase = secondary;
    EXPECT_EQ(asBase.ElementName(), "MeasurementDataSecondary");
}

// A curve's isSet follows whether Values had any text, not whether the element was there.
// Uniformity has an UpdatedAt but no Values, so it stays unset and is written as an empty element,
// losing its date.
TEST(CandelaMapCurves, FlagFollowsValues) {
    lx::CandelaMap map = lxtest::ReadFrom<lx::CandelaMap>(
        "<CandelaMap><Uniformity><UpdatedAt>2024-01-01</UpdatedAt></Uniformity>"
        "<Brightness><Values>1|2|3|4|5|6</Values><UpdatedAt></UpdatedAt></Brightness></CandelaMap>");
    // The Curve fields are the values, the UpdatedAt text and the isSet flag.
    EXPECT_EQ(map.Uniformity, (lx::CandelaMap::Curve{{}, "2024-01-01", false}));
    EXPECT_TRUE(map.Brightness.isSet);
    // A set curve always writes UpdatedAt, even when it is empty. Here the root carries Version 1.
    EXPECT_EQ(lxtest::Written(map),
              "<CandelaMap Version=\"1\" MinorVersion=\"0\"><Uniformity/><Brightness><Values>1|2|3|4|5|6</Values>"
              "<UpdatedAt></UpdatedAt></Brightness></CandelaMap>");
}

// One value is enough to make a curve. Its empty UpdatedAt is still written, and the absent
// Brightness comes out as an empty element.
TEST(CandelaMapCurves, FewValuesAreStillACurve) {
    lx::CandelaMap map = lxtest::ReadFrom<lx::CandelaMap>("<CandelaMap><Uniformity><Values>7</Values></Uniformity></CandelaMap>");
    EXPECT_TRUE(map.Uniformity.isSet);
    EXPECT_EQ(lxtest::Written(map),
              "<CandelaMap Version=\"1\" MinorVersion=\"0\"><Uniformity><Values>7</Values><UpdatedAt></UpdatedAt>"
              "</Uniformity><Brightness/></CandelaMap>");
}

}  // namespace
