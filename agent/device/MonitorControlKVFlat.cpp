#include "device/MonitorControlKVFlat.h"

#include <Poco/Format.h>

#include "device/Adjustments.h"
#include "device/ColorModeTables.h"
#include "device/MonitorWait.h"
#include "lx/orvane/Logger.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

constexpr int kFlavourStandard = 1;
constexpr int kFlavourCalibration = 2;

// The last entry of the list for the index, or null.
const lx::ColorModeSettingsObject* LastEntryOf(const lx::ColorModeSettings& settings, unsigned index) {
    const lx::ColorModeSettingsObject* found = nullptr;
    for (const lx::ColorModeSettingsObject& entry : settings.Items)
        if (entry.Index.value == index) found = &entry;
    return found;
}

}  // namespace

int MonitorControlKVFlat::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    out.Items.clear();
    return 0;
}

int MonitorControlKVFlat::postProcess(const data::RemoteCommand::Response& command) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const lx::MonitorConfiguration& configuration = command.MonitorConfiguration.value;
    ColorModeRestorer restorer(*this);
    try {
        const ModeSkipTable table = ReadModeSkipTable(serial.value, product.value);
        if (table.empty()) VO_FAIL("No mode-skip table.");
        std::vector<int> skip = table.front();

        for (const lx::ColorModeSettingsObject& entry : configuration.ColorModeSettings.value.Items) {
            const int index = static_cast<int>(entry.Index.value);
            VO_CHECK(setColorMode(index));
            WaitAfterModeSwitch();
            VO_CHECK(setColorModeName(entry.Name.value, index));
            // An index outside the list cannot be marked; the list stays as it is.
            if (index >= 0 && static_cast<size_t>(index) < skip.size())
                skip[static_cast<size_t>(index)] = entry.Availability.value == 0 ? 1 : 0;

            const int wanted = entry.Type.value == "Calibration" ? kFlavourCalibration : kFlavourStandard;
            int flavour = 0;
            VO_CHECK(VoCtrlGetFlavor(s, p, &flavour));
            if (flavour != wanted) {
                VO_CHECK(VoCtrlSetFlavor(s, p, wanted));
                WaitAfterModeSwitch();
            }
            if (wanted == kFlavourStandard && entry.ParameterSetting.isSet) {
                VO_CHECK(ApplyColorModeSettings(*this, entry.ParameterSetting.value, false));
                VO_CHECK(VoCtrlSave(s, p, 1));
            }
        }

        VO_CHECK(WriteModeSkipForAllPorts(serial.value, product.value, skip));
        restorer.leaveSkippedMode(skip);
        const unsigned keyLock = configuration.KeyLock.value;
        VO_CHECK(VoCtrlSetKeyLockState(s, p, keyLock == 1 || keyLock == 2 ? static_cast<int>(keyLock) : 0));
        return 0;
    } catch (const VoErrorException& e) {
        GetLogStream().error() << Poco::format("%s(%s) Failed to execute post process %?i.", product.value,
                                               serial.value, e.code())
                               << std::endl;
        return e.code();
    } catch (...) {
        return kVoFailure;
    }
}

int MonitorControlKVFlat::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                      const lx::CorrelationInfo&, lx::CalibrationModeResult& out,
                                                      int*) {
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    ColorModeRestorer restorer(*this);
    const int count = VoCtrlGetModeCount(serial.value.c_str(), product.value.c_str());
    try {
        for (int i = 0; i < count; ++i) {
            const unsigned index = static_cast<unsigned>(i);
            const lx::ColorModeSettingsObject* entry = LastEntryOf(settings, index);
            if (entry == nullptr || entry->Availability.value == 0 || entry->Type.value != "Standard") continue;

            lx::CalibrationModeResultObject result;
            result.Type.Set("Standard");
            result.Index.Set(index);
            std::string name;
            VO_CHECK(getColorModeName(name, i));
            result.Name.Set(name);

            const std::string data =
                GetStandardModeProfileData(serial.value, product.value, settings.ToXMLString(true), index);
            lx::ProfileData profile;
            if (!data.empty() && profile.FromXMLString(data)) result.ProfileData.Set(profile);
            out.Items.push_back(result);
            out.ItemsSet = true;
        }
    } catch (const VoErrorException& e) {
        return e.code();
    }
    return 0;
}

}  // namespace lx::orvane::device
