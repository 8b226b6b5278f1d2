// The data-object base: version attributes, name guard, string forms, fixed point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lx/DataObject.h"

namespace {

// A minimal class following the full convention, with one optional field.
class Sample : public lx::DataObject {
public:
    // Version 3 and MinorVersion 1 are the defaults kept when the element has no version
    // attributes.
    Sample() : DataObject(3, 1) {}
    // The name is checked before anything is read, so a refused element leaves the object
    // untouched. Versions are read before the fields.
    bool FromXML(lx::XMLElement element) override {
        if (element.GetName() != "Sample") return false;
        ReadVersionAttributes(element);
        element.GetChildOptionalUnsigned("Value", Value);
        return true;
    }
    // WriteVersionAttributes returns the element it is given, so the versions are written on every
    // call, whatever the flags.
    lx::XMLElement ToXML(lx::XMLNode parent) const override {
        lx::XMLElement element = WriteVersionAttributes(AppendElement("Sample", parent));
        element.AddChildOptionalUnsigned("Value", Value);
        return element;
    }
    // The defaulted comparison also compares the DataObject base, so Version and ModelFlag take
    // part in equality.
    bool operator==(const Sample&) const = default;
    lx::OptionalUnsigned Value;
};

class SampleList : public lx::DataArrayObject<uint32_t> {
public:
    SampleList() : DataArrayObject(2, 0) {}
    // The list is cleared and ItemsSet is set before any child is looked at, so an element with no
    // Item children still reads as a set, empty list.
    bool FromXML(lx::XMLElement element) override {
        if (element.GetName() != "List") return false;
        ReadVersionAttributes(element);
        Items.clear();
        ItemsSet = true;
        for (const lx::XMLElement& child : element.GetChildren("Item")) {
            uint32_t v = 0;
            child.GetUnsigned(v);
            Items.push_back(v);
        }
        return true;
    }
    lx::XMLElement ToXML(lx::XMLNode parent) const override {
        lx::XMLElement element = WriteVersionAttributes(AppendElement("List", parent));
        for (uint32_t v : Items) element.AddChildUnsigned("Item", v);
        return element;
    }
};

TEST(DataObjectVersions, AttributesReadAndAlwaysWritten) {
    struct Case {
        const char* xml;
        uint32_t version, minor;
        bool versionSet, minorSet;
    };
    // A missing attribute keeps the constructor default with its flag clear. An empty Version text
    // counts as missing, while MinorVersion "0" is set.
    const Case cases[] = {
        {"<Sample/>", 3, 1, false, false},
        {"<Sample Version=\"7\" MinorVersion=\"9\"/>", 7, 9, true, true},
        {"<Sample Version=\"\" MinorVersion=\"4\"/>", 3, 4, false, true},
        {"<Sample MinorVersion=\"0\"/>", 3, 0, false, true},
    };
    for (const Case& c : cases) {
        Sample s;
        ASSERT_TRUE(s.FromXMLString(c.xml)) << c.xml;
        EXPECT_EQ(s.Version.value, c.version) << c.xml;
        EXPECT_EQ(s.MinorVersion.value, c.minor) << c.xml;
        EXPECT_EQ(s.Version.isSet, c.versionSet) << c.xml;
        EXPECT_EQ(s.MinorVersion.isSet, c.minorSet) << c.xml;
    }
    Sample fresh;
    // With true, the text starts with the XML declaration, and a fresh object writes its default
    // versions.
    EXPECT_EQ(fresh.ToXMLString(true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<Sample Version=\"3\" MinorVersion=\"1\"/>\n");
}

TEST(DataObjectRead, WrongNameOrBadTextChangesNothing) {
    Sample s;
    s.Value.Set(5);
    s.Version = 11;
    const Sample before = s;
    // Unparsable text, a wrong name and a null element are all refused, and none of them changes
    // the object.
    EXPECT_FALSE(s.FromXMLString("<Other Version=\"1\"><Value>6</Value></Other>"));
    EXPECT_FALSE(s.FromXMLString("not xml"));
    EXPECT_FALSE(s.FromXML(lx::XMLElement()));
    EXPECT_EQ(s, before);

    // Reading into a used object: an absent field keeps its value with the flag cleared.
    ASSERT_TRUE(s.FromXMLString("<Sample/>"));
    EXPECT_FALSE(s.Value.isSet);
    EXPECT_EQ(s.Value.value, 5u);
}

TEST(DataObjectWrite, AppendElementUnderDocumentsAndElements) {
    lx::XMLDocument doc;
    Sample a, b;
    a.Value.Set(1);
    // Writing onto a document appends a new top-level element instead of replacing one, so the
    // print shows two Sample elements.
    a.ToXML(doc);
    b.ToXML(doc);  // a second top-level element
    EXPECT_EQ(doc.Print(false),
              "<Sample Version=\"3\" MinorVersion=\"1\">\n    <Value>1</Value>\n</Sample>\n\n"
              "<Sample Version=\"3\" MinorVersion=\"1\"/>\n");

    lx::XMLDocument nested;
    lx::XMLElement parent = nested.AddRootElement("Parent");
    parent.AddChild("First");
    b.ToXML(parent);
    // Under an element, the Sample goes after the existing First child.
    EXPECT_EQ(parent.GetChildren("Sample").size(), 1u);
    // A null parent gives a null element instead of failing.
    EXPECT_TRUE(lx::DataObject::AppendElement("X", lx::XMLNode()).IsNull());
}

TEST(DataObjectList, ReadClearsAndSetsFlag) {
    SampleList list;
    list.Items = {9, 9, 9};
    // The earlier {9, 9, 9} is dropped by the read.
    ASSERT_TRUE(list.FromXMLString("<List/>"));
    EXPECT_TRUE(list.Items.empty());
    EXPECT_TRUE(list.ItemsSet);
    // Children of any other name are skipped.
    ASSERT_TRUE(list.FromXMLString("<List><Item>1</Item><Other/><Item>2</Item></List>"));
    EXPECT_EQ(list.Items, (std::vector<uint32_t>{1, 2}));
}

TEST(DataObjectValue, CopiesCompareEqualIncludingFlags) {
    Sample s;
    s.Value.Set(3);
    s.ModelFlag = true;
    s.Version = 8;
    Sample copy = s;
    EXPECT_EQ(copy, s);
    // ModelFlag alone is enough to make the copies differ.
    copy.ModelFlag = false;
    EXPECT_NE(copy, s);
    Sample& self = s;
    // Assigning an object to itself leaves its values as they were.
    s = self;
    EXPECT_EQ(s.Value.value, 3u);
}

TEST(FixedPoint, RoundingAndSaturation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct UCase {
        double v, scale;
        uint32_t expected;
    };
    // Products are rounded half up: 1.0000005 × 1e6 gives 1000001 and 1.0000004 gives 1000000.
    // Negatives and NaN give 0. Anything at or above 4294967295, including infinity and 5.0 × 1e9,
    // saturates there.
    const UCase unsignedCases[] = {
        {0.5, 1e6, 500000},      {0.9505, 1e6, 950500},     {1.0000004, 1e6, 1000000},
        {1.0000005, 1e6, 1000001}, {-0.1, 1e6, 0},          {-1e-12, 1e6, 0},
        {nan, 1e6, 0},           {4294.967295, 1e6, 4294967295u}, {4294.9673, 1e6, 4294967295u},
        {inf, 1e6, 4294967295u}, {1.5, 1e9, 1500000000u},   {5.0, 1e9, 4294967295u}};
    for (const UCase& c : unsignedCases) EXPECT_EQ(lx::ToFixedUnsigned(c.v, c.scale), c.expected) << c.v;

    struct SCase {
        double v;
        int32_t expected;
    };
    // The signed table fixes these exact results, including -0.25 giving -249999 where 0.25 gives
    // 250000. NaN gives 0, and values beyond the int32 range saturate at INT32_MAX or INT32_MIN.
    const SCase signedCases[] = {{-0.25, -249999}, {0.25, 250000}, {-1.0, -999999}, {1.0, 1000000},
                                 {nan, 0},         {1e6, INT32_MAX}, {-1e6, INT32_MIN}, {-inf, INT32_MIN}};
    for (const SCase& c : signedCases) EXPECT_EQ(lx::ToFixedSigned(c.v, 1e6), c.expected) << c.v;
}

}  // namespace
