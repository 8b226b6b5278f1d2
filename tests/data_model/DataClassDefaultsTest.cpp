// What a new object of every data class writes: its defaults and its always-written parts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DataModelTestUtil.h"
#include "lx/DataModel.h"

namespace {

// name serves as both the gtest test name and the golden file name under defaults/. make returns a
// fresh object on each call, so the round trip below reads into an unused one.
struct DefaultCase {
    const char* name;
    std::function<std::unique_ptr<lx::DataObject>()> make;
};

// Builds a row for class T, so each class needs only its name in the table.
template <typename T>
DefaultCase Case(const char* name) {
    return {name, [] { return std::make_unique<T>(); }};
}

class DataClassDefaults : public testing::TestWithParam<DefaultCase> {};

// With LX_UPDATE_GOLDEN=1 the golden file is rewritten instead of compared, and the round trip
// still runs.
TEST_P(DataClassDefaults, NewObjectMatchesGolden) {
    std::unique_ptr<lx::DataObject> object = GetParam().make();
    std::string written = object->ToXMLString(true);
    lxtest::ExpectGolden(std::string("defaults/") + GetParam().name + ".xml", written);

    // Read back into a fresh object, the text is written again unchanged.
    std::unique_ptr<lx::DataObject> again = GetParam().make();
    // The written text must read back and write again unchanged. Because the version attributes
    // are always written, they come back with their flags set.
    ASSERT_TRUE(again->FromXMLString(written));
    EXPECT_EQ(again->ToXMLString(true), written);
    EXPECT_TRUE(again->Version.isSet);
    EXPECT_TRUE(again->MinorVersion.isSet);
}

// A class added to this table needs defaults/<name>.xml under the test data, or ReadGolden reports
// it missing.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, DataClassDefaults,
    testing::Values(Case<lx::ColorModeSettings>("ColorModeSettings"), Case<lx::TargetSetting>("TargetSetting"),
                    Case<lx::ParameterSetting>("ParameterSetting"), Case<lx::ProfilePolicy>("ProfilePolicy"),
                    Case<lx::BasicData>("BasicData"), Case<lx::CorrelationInfo>("CorrelationInfo"),
                    Case<lx::MonitorInfo>("MonitorInfo"), Case<lx::AssetInfo>("AssetInfo"),
                    Case<lx::MonitorConfiguration>("MonitorConfiguration"),
                    Case<lx::CalibrationModeResult>("CalibrationModeResult"),
                    Case<lx::StandardModeResult>("StandardModeResult"),
                    Case<lx::SelfCalibrationSchedule>("SelfCalibrationSchedule"),
                    Case<lx::ProfileData>("ProfileData"), Case<lx::MonitorParameter>("MonitorParameter"),
                    Case<lx::MeasurementData>("MeasurementData"),
                    Case<lx::MeasurementDataSecondary>("MeasurementDataSecondary"),
                    Case<lx::CandelaMap>("CandelaMap")),
    [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

// Every class refuses an element of another name and a null handle, and changes nothing.
template <typename T>
void ExpectNameGuard(const char* otherName) {
    // Version and ModelFlag are moved off their defaults so a read that reset the object would
    // break the equality check at the end.
    T object;
    object.Version.value = 77;
    object.ModelFlag = true;
    const T before = object;
    lx::XMLDocument doc;
    // The foreign element carries version attributes of 9, so a class that read versions before
    // checking the name would change the object.
    ASSERT_TRUE(doc.Parse(std::string("<") + otherName + " Version=\"9\" MinorVersion=\"9\"/>"));
    EXPECT_FALSE(object.FromXML(doc.RootElement())) << otherName;
    // A default XMLElement is the null handle and must be refused the same way.
    EXPECT_FALSE(object.FromXML(lx::XMLElement()));
    EXPECT_TRUE(object == before);
}

// The foreign names sit close to the real ones: a neighbouring class, a change of case
// ("profilePolicy"), a plural or a shortened name.
TEST(DataClassNames, WrongOrNullElementChangesNothing) {
    ExpectNameGuard<lx::ColorModeSettings>("CalibrationModeResult");
    ExpectNameGuard<lx::CalibrationModeResult>("ColorModeSettings");
    ExpectNameGuard<lx::TargetSetting>("ParameterSetting");
    ExpectNameGuard<lx::ParameterSetting>("TargetSetting");
    ExpectNameGuard<lx::ProfilePolicy>("profilePolicy");
    ExpectNameGuard<lx::BasicData>("CorrelationInfo");
    ExpectNameGuard<lx::CorrelationInfo>("BasicData");
    ExpectNameGuard<lx::MonitorInfo>("MonitorConfiguration");
    ExpectNameGuard<lx::MonitorConfiguration>("MonitorInfo");
    ExpectNameGuard<lx::AssetInfo>("Asset");
    ExpectNameGuard<lx::StandardModeResult>("StandardMode");
    ExpectNameGuard<lx::SelfCalibrationSchedule>("Type");
    ExpectNameGuard<lx::ProfileData>("ProfileDatas");
    ExpectNameGuard<lx::MonitorParameter>("ParameterSetting");
    ExpectNameGuard<lx::MeasurementData>("MeasurementDataSecondary");
    ExpectNameGuard<lx::MeasurementDataSecondary>("MeasurementData");
    ExpectNameGuard<lx::CandelaMap>("Uniformity");
}

// The flag comes from the constructor argument, but with ToXMLString(false) both objects write the
// same text.
TEST(DataClassNames, CorrelationInfoTakesItsModelFlagAtConstruction) {
    EXPECT_FALSE(lx::CorrelationInfo().ModelFlag);
    EXPECT_TRUE(lx::CorrelationInfo(true).ModelFlag);
    EXPECT_EQ(lx::CorrelationInfo(true).ToXMLString(false), lx::CorrelationInfo().ToXMLString(false));
}

}  // namespace
