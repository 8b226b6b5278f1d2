// The shared core of the self-calibration classes: records, slot access and the algorithms
// written once over a class's slot addressing.
#include "device/SelfCalibrationCore.h"

#include <cmath>
#include <cstring>

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>

#include "base/DateTimeText.h"
#include "colour.h"
#include "device/Adjustments.h"
#include "device/CalibrationRecords.h"
#include "device/ColorModeTables.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorProfiles.h"
#include "device/MonitorWait.h"
#include "device/VoErrorException.h"
#include "lx/Matrix.h"
#include "lx/orvane/Logger.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

template <class T, size_t N>
T Get(const std::array<uint8_t, N>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <class T, size_t N>
void Put(std::array<uint8_t, N>& bytes, size_t offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

bool AllNear(double a, double b, double c, double value) {
    return std::fabs(a - value) < 1e-6 && std::fabs(b - value) < 1e-6 && std::fabs(c - value) < 1e-6;
}

}  // namespace

std::string ProfileDescription(const MonitorControl& control, const std::string& name) {
    const std::string file = MakeProfileName(control.getSerial(), control.getProduct(), name);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// ---- Records ----

uint32_t TargetRecord::enable() const { return Get<uint32_t>(bytes, 0); }
void TargetRecord::setEnable(uint32_t value) { Put(bytes, 0, value); }
uint16_t TargetRecord::id() const { return Get<uint16_t>(bytes, 4); }
void TargetRecord::setId(uint16_t value) { Put(bytes, 4, value); }
double TargetRecord::luminance() const { return Get<double>(bytes, 8); }
colour TargetRecord::white() const { return Get<colour>(bytes, 16); }
int32_t TargetRecord::temperature() const { return Get<int32_t>(bytes, 160); }

uint16_t ResultRecord::code() const { return Get<uint16_t>(bytes, 0); }
void ResultRecord::setCode(uint16_t value) { Put(bytes, 0, value); }
double ResultRecord::luminance() const { return Get<double>(bytes, 8); }
colour ResultRecord::get(Colour which) const { return Get<colour>(bytes, static_cast<size_t>(which)); }
void ResultRecord::set(Colour which, const colour& value) { Put(bytes, static_cast<size_t>(which), value); }
int32_t ResultRecord::gammaIndex() const { return Get<int32_t>(bytes, 736); }

ResultRecord ResultRecord::none() {
    ResultRecord r;
    r.setCode(kResultNone);
    return r;
}

void EnableList::set(long long index, bool value) {
    if (index < 0 || index >= kSize) return;
    entries[static_cast<size_t>(index)] = value ? 1 : 0;
}

void CompleteResultXYZ(ResultRecord& result) {
    colour white = result.get(ResultRecord::kWhite);
    white.Y = result.luminance();
    Colour_Yxy2XYZ_UsingOneStruct(&white);
    result.set(ResultRecord::kWhite, white);

    const ResultRecord::Colour which[3] = {ResultRecord::kRed, ResultRecord::kGreen, ResultRecord::kBlue};
    colour primaries[3] = {result.get(which[0]), result.get(which[1]), result.get(which[2])};
    // Without a chromaticity to divide by, or an inverse, the primaries stay as read.
    for (const colour& c : primaries)
        if (c.y == 0.0) return;
    double m[9];
    for (int k = 0; k < 3; ++k) {
        const colour& c = primaries[k];
        m[k] = c.x / c.y;
        m[3 + k] = 1.0;
        m[6 + k] = (1.0 - c.x - c.y) / c.y;
    }
    bool ok = false;
    const lx::Matrix inverse = lx::Matrix(m).inverse(ok);
    if (!ok) return;
    lx::Matrix w(3, 1);
    w(0, 0) = white.X;
    w(1, 0) = white.Y;
    w(2, 0) = white.Z;
    const lx::Matrix luminances = inverse.multiply(w);
    for (int k = 0; k < 3; ++k) {
        primaries[k].Y = luminances(k, 0);
        Colour_Yxy2XYZ_UsingOneStruct(&primaries[k]);
        result.set(which[k], primaries[k]);
    }
}

// ---- Slot access ----

SlotStore::SlotStore(const MonitorControl& control, SlotInterface slotInterface)
    : serial_(control.getSerial()), product_(control.getProduct()), interface_(slotInterface) {}

void SlotStore::select(const SlotAddress& address) const {
    if (interface_ == SlotInterface::FineContrast)
        VO_CHECK(VoCtrlSetSelfIndex(serial(), product(), address.slot, address.sub));
    else
        VO_CHECK(VoCtrlSetSelfTargetIndex(serial(), product(), address.slot));
}

void SlotStore::selectStandardIfElsewhere() const {
    if (interface_ == SlotInterface::FineContrast) {
        int index = kStandardSlot, sub = 0;
        VO_CHECK(VoCtrlGetSelfIndex(serial(), product(), &index, &sub));
        if (index != kStandardSlot || sub != 0) selectStandard();
    } else {
        int index = 0;
        VO_CHECK(VoCtrlGetSelfTargetIndex(serial(), product(), &index));
        if (index != kStandardSlot) selectStandard();
    }
}

TargetRecord SlotStore::readTarget() const {
    TargetRecord t;
    VO_CHECK(VoCtrlGetSelfCalibrationTargetV3(serial(), product(), t.bytes.data()));
    return t;
}

void SlotStore::writeTarget(const TargetRecord& target) const {
    VO_CHECK(VoCtrlSetSelfCalibrationTargetV3(serial(), product(), target.bytes.data()));
}

ResultRecord SlotStore::readResult() const {
    ResultRecord r;
    VO_CHECK(VoCtrlGetSelfCalibrationResultV4(serial(), product(), r.bytes.data()));
    return r;
}

void SlotStore::writeResult(const ResultRecord& result) const {
    VO_CHECK(VoCtrlSetSelfCalibrationResultV4(serial(), product(), result.bytes.data()));
}

BrightnessContrastSteps SlotStore::readResultSetting() const {
    BrightnessContrastSteps s{};
    VO_CHECK(VoCtrlGetSelfCalibrationResultSetting(serial(), product(), &s));
    return s;
}

void SlotStore::writeResultSetting(const BrightnessContrastSteps& setting) const {
    VO_CHECK(VoCtrlSetSelfCalibrationResultSetting(serial(), product(), &setting));
}

VoDateTime SlotStore::readTime() const {
    VoDateTime t{};
    VO_CHECK(VoCtrlGetSelfCalibrationResultTime(serial(), product(), &t));
    return t;
}

void SlotStore::writeTime(const VoDateTime& time) const {
    VO_CHECK(VoCtrlSetSelfCalibrationResultTime(serial(), product(), &time));
}

int SlotStore::readExecutionTime() const {
    int value = 0;
    VO_CHECK(VoCtrlGetCalibrationExecutionTime(serial(), product(), &value));
    return value;
}

void SlotStore::writeExecutionTime(int value) const {
    VO_CHECK(VoCtrlSetCalibrationExecutionTime(serial(), product(), value));
}

EnableList SlotStore::readEnableList() const {
    EnableList list;
    VO_CHECK(VoCtrlGetEnableSelfCalibrationMode(serial(), product(), list.entries.data(), EnableList::kSize));
    return list;
}

void SlotStore::writeEnableList(const EnableList& list) const {
    VO_CHECK(VoCtrlSetEnableSelfCalibrationMode(serial(), product(), list.entries.data(), EnableList::kSize));
}

void SlotStore::writePairing(const std::vector<int>& pairing) const {
    VO_CHECK(VoCtrlSetSelfTargetPairing(serial(), product(), pairing.data(), static_cast<int>(pairing.size())));
}

void SlotStore::writeSchedule(const lx::SelfCalibrationSchedule& schedule) const {
    if (interface_ == SlotInterface::FineContrast) {
        const SelfCalibrationScheduleRecord record = MakeSelfCalibrationSchedule(schedule);
        VO_CHECK(VoCtrlSetSelfCalibrationSchedule(serial(), product(), record.data()));
    } else {
        const SelfCalibrationScheduleV2Record record = MakeSelfCalibrationScheduleV2(schedule);
        VO_CHECK(VoCtrlSetSelfCalibrationScheduleV2(serial(), product(), record.data()));
    }
}

void SlotStore::clearSchedule() const {
    // The first field is the timing; 0 is no schedule. The kind after it stays as read.
    if (interface_ == SlotInterface::FineContrast) {
        SelfCalibrationScheduleRecord record{};
        VO_CHECK(VoCtrlGetSelfCalibrationSchedule(serial(), product(), record.data()));
        Put(record, 0, int32_t{0});
        VO_CHECK(VoCtrlSetSelfCalibrationSchedule(serial(), product(), record.data()));
    } else {
        SelfCalibrationScheduleV2Record record{};
        VO_CHECK(VoCtrlGetSelfCalibrationScheduleV2(serial(), product(), record.data()));
        Put(record, 0, int32_t{0});
        VO_CHECK(VoCtrlSetSelfCalibrationScheduleV2(serial(), product(), record.data()));
    }
}

std::vector<SlotAddress> TargetSlots(int count) {
    std::vector<SlotAddress> slots;
    for (int j = 0; j < count; ++j) slots.push_back({j, 0});
    return slots;
}

std::vector<int> ModePairing(int targets, int modes) {
    std::vector<int> pairing;
    for (int j = 0; j < targets; ++j) pairing.push_back(j < modes ? j : -1);
    return pairing;
}

VoDateTime ForceExecutionTime(const data::RemoteCommand::Response& command) {
    const Poco::DateTime& d = command.ForceExecutionDate.value;
    return VoDateTime{static_cast<uint16_t>(d.year()), static_cast<uint8_t>(d.month()), static_cast<uint8_t>(d.day()),
                      static_cast<uint8_t>(d.hour()), static_cast<uint8_t>(d.minute())};
}

VoDateTime PresentLocalTime() {
    const Poco::LocalDateTime now;  // the zone's offset in force now, daylight saving included
    return VoDateTime{static_cast<uint16_t>(now.year()), static_cast<uint8_t>(now.month()),
                      static_cast<uint8_t>(now.day()), static_cast<uint8_t>(now.hour()),
                      static_cast<uint8_t>(now.minute())};
}

// ---- Shared steps ----

int GuardWithLine(const MonitorControl& control, const char* line, const std::function<int()>& operation) {
    try {
        return operation();
    } catch (const VoErrorException& e) {
        GetLogStream().error() << Poco::format(std::string(line), control.getProduct(), control.getSerial(), e.code())
                               << std::endl;
        return e.code();
    } catch (...) {
        return kVoFailure;
    }
}

void MarkSkip(std::vector<int>& skip, long long index, unsigned availability) {
    // An index outside the list cannot be marked; the list stays as it is.
    if (index < 0 || static_cast<unsigned long long>(index) >= skip.size()) return;
    skip[static_cast<size_t>(index)] = availability == 0 ? 1 : 0;
}

void ResetStandardSlot(const SlotStore& store, const data::RemoteCommand::Response& command) {
    store.selectStandard();
    store.writeResult(ResultRecord::none());
    store.writeTime(ForceExecutionTime(command));
}

void FinishPreparation(const SlotStore& store, const data::RemoteCommand::Response& command, EnableList enable) {
    enable.set(EnableList::kStandard, true);
    ResetStandardSlot(store, command);
    store.writeEnableList(enable);
    store.writeSchedule(command.MonitorConfiguration.value.SelfCalibrationSchedule.value);
}

void SwitchFineContrast(const MonitorControl& control, int code) {
    VO_CHECK(VoCtrlSetFineContrast(control.getSerial().c_str(), control.getProduct().c_str(), code));
    WaitAfterModeSwitch();
}

void SwitchAndResetUnitGains(MonitorControl& control, int code) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    SwitchFineContrast(control, code);
    double red = 0, green = 0, blue = 0;
    VO_CHECK(control.getGain(&red, &green, &blue, nullptr));
    if (AllNear(red, green, blue, 1.0)) VO_CHECK(VoCtrlReset(s, p, 3));
}

void ApplyFineContrastSetting(MonitorControl& control, int code, const lx::ColorModeSettingsObject& entry) {
    if (entry.Type.value == "Calibration" || !entry.ParameterSetting.isSet) return;
    SwitchFineContrast(control, code);
    VO_CHECK(ApplyColorModeSettings(control, entry.ParameterSetting.value, false));
}

int SetFlavourFor(const MonitorControl& control, const lx::ColorModeSettingsObject& entry) {
    const int wanted = entry.Type.value == "Calibration" ? kFlavourCalibration : kFlavourStandard;
    SetFlavour(control, wanted);
    return wanted;
}

void SetFlavour(const MonitorControl& control, int wanted) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    int flavour = 0;
    VO_CHECK(VoCtrlGetFlavor(s, p, &flavour));
    if (flavour != wanted) {
        VO_CHECK(VoCtrlSetFlavor(s, p, wanted));
        WaitAfterModeSwitch();
    }
}

void DisableMediaEmulation(const MonitorControl& control) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    if (VoCtrlSupportedMediaEmu(s, p) == 0) return;
    int a = 0, b = 0;
    VO_CHECK(VoCtrlGetMediaEmuEnable(s, p, &a, &b));
    if (b != 0) VO_CHECK(VoCtrlSetMediaEmuEnable(s, p, 0, 0));
}

void ClearSixColours(const MonitorControl& control, bool lightness) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    const int32_t zeros[6] = {};
    VO_CHECK(VoCtrlSet6ColorsAllHue2(s, p, zeros));
    VO_CHECK(VoCtrlSet6ColorsAllSaturation2(s, p, zeros));
    if (lightness) VO_CHECK(VoCtrlSet6ColorsAllLightness(s, p, zeros));
}

const lx::ColorModeSettingsObject* FirstEntryOf(const lx::ColorModeSettings& settings, unsigned index) {
    for (const lx::ColorModeSettingsObject& entry : settings.Items)
        if (entry.Index.value == index) return &entry;
    return nullptr;
}

const lx::ColorModeSettingsObject* LastEntryOf(const lx::ColorModeSettings& settings, unsigned index) {
    const lx::ColorModeSettingsObject* found = nullptr;
    for (const lx::ColorModeSettingsObject& entry : settings.Items)
        if (entry.Index.value == index) found = &entry;
    return found;
}

// ---- Status ----

int ReadSelfCalibrationStatus(MonitorControl& control, const SlotStore& store, int* status, int* errorNumber,
                              int* detail) {
    int dummy[3];
    if (!status) status = &dummy[0];
    if (!errorNumber) errorNumber = &dummy[1];
    if (!detail) detail = &dummy[2];
    *status = *errorNumber = *detail = 0;
    return VoGuard([&] {
        uint16_t id = 0;
        if (VoSucceeded(control.getCurrentSelfCalTargetId(id)) && id == kTargetAdopted) {
            *status = kStatusAdopted;
            *detail = kDetailJobAdopted;
            return 0;
        }
        store.selectStandardIfElsewhere();
        const uint16_t code = store.readResult().code();
        if (code == kResultNone) {
            *status = kStatusNoResult;
        } else if (code != 0) {
            *status = kStatusMonitorError;
            *errorNumber = code;
        }
        return 0;
    });
}

bool HasTargetWithId(const SlotStore& store, const std::vector<SlotAddress>& slots, int id, bool all) {
    try {
        for (const SlotAddress& address : slots) {
            store.select(address);
            const bool same = store.readTarget().id() == id;
            if (same && !all) return true;
            if (!same && all) return false;
        }
        return all;
    } catch (...) {
        return false;
    }
}

// ---- Results ----

std::string ResultDate(const VoDateTime& t) {
    if (t.year == 0xFFFF || t.month == 255 || t.day == 255 || t.hour == 255 || t.minute == 255) return "";
    // Not a library failure: the reading fails with 0x80000000 and writes no line.
    if (!Poco::DateTime::isValid(t.year, t.month, t.day, t.hour, t.minute, 0))
        throw Poco::DataFormatException("The result time is no valid date and time.");
    return FormatDateTimeMinutes(t.year, t.month, t.day, t.hour, t.minute);
}

uint32_t ReportedUsageTime(int executionTime) {
    return executionTime == -1 ? 0 : static_cast<uint32_t>(executionTime);
}

data::SelfCalibrationResultObject MakeResultsEntry(const SlotReading& reading) {
    data::SelfCalibrationResultObject entry;
    entry.StandardMode = reading.standard;
    entry.Availability = reading.available ? 1 : 0;
    entry.Date = ResultDate(reading.time);
    entry.UsageTime = ReportedUsageTime(reading.usageTime);
    entry.ResultCode = reading.result.code();
    if (reading.standard) return entry;
    entry.Index = reading.index;
    entry.TargetID = reading.targetId;
    if (reading.result.code() == 0) {
        const ResultRecord& r = reading.result;
        const colour w = r.get(ResultRecord::kWhite), red = r.get(ResultRecord::kRed),
                     green = r.get(ResultRecord::kGreen), blue = r.get(ResultRecord::kBlue);
        entry.MeasurementData.Items = {MakeMeasurementDataObject(255, 255, 255, w.X, w.Y, w.Z),
                                       MakeMeasurementDataObject(255, 0, 0, red.X, red.Y, red.Z),
                                       MakeMeasurementDataObject(0, 255, 0, green.X, green.Y, green.Z),
                                       MakeMeasurementDataObject(0, 0, 255, blue.X, blue.Y, blue.Z)};
        entry.MeasurementData.ItemsSet = true;
    }
    return entry;
}

int ReadSelfCalibrationResults(const MonitorControl& control, data::SelfCalibrationResult& out,
                               const std::vector<SlotAddress>& slots,
                               const std::function<SlotReading(const SlotAddress&)>& read) {
    out.Items.clear();
    return GuardWithLine(control, kResultsFailedLine, [&] {
        for (const SlotAddress& address : slots) {
            out.Items.push_back(MakeResultsEntry(read(address)));
            out.ItemsSet = true;
        }
        return 0;
    });
}

// ---- Cancel ----

int CancelJob(MonitorControl& control, const SlotStore& store, const std::function<CancelPlan()>& makePlan,
              int* detail) {
    int dummy = 0;
    if (!detail) detail = &dummy;
    *detail = 0;
    return VoGuard([&] {
        if (control.hasSelfCalibrationTarget(kTargetAdopted, false)) {
            *detail = kDetailJobAdopted;
            return 0;
        }
        const CancelPlan plan = makePlan();
        if (plan.refuseWhenCalibrated) {
            store.selectStandard();
            if (store.readResult().code() == 0) {
                *detail = kDetailNothingToCancel;
                return 0;
            }
        }
        for (const SlotAddress& address : plan.targets) {
            store.select(address);
            TargetRecord target = store.readTarget();
            const bool marked = target.id() == kTargetCancelled && (!plan.disableTargets || target.enable() == 0);
            if (marked) continue;
            target.setId(kTargetCancelled);
            if (plan.disableTargets) target.setEnable(0);
            store.writeTarget(target);
        }
        store.selectStandard();
        ResultRecord result = store.readResult();
        result.setCode(0);
        store.writeResult(result);
        store.writeTime(PresentLocalTime());
        if (!plan.pairing.empty()) store.writePairing(plan.pairing);
        store.writeEnableList(EnableList{});
        store.clearSchedule();
        return 0;
    });
}

// ---- Post-process ----

void FineContrastPostProcessEntry(MonitorControl& control, const lx::ColorModeSettingsObject& entry,
                                  PostProcessState& state, const std::function<void(int code)>& adopt) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    const int index = static_cast<int>(entry.Index.value);
    const int code = control.indexToFineContrast(index);
    if (code == -1) return;
    MarkSkip(state.skip, index, entry.Availability.value);
    VO_CHECK(control.setColorModeName(entry.Name.value, index));
    if (entry.Type.value == "Calibration" && IsCalibrationCode(code)) {
        adopt(code);
        VO_CHECK(VoCtrlSave(s, p, 0));
    } else {
        ApplyFineContrastSetting(control, code, entry);
    }
    VO_CHECK(VoCtrlSave(s, p, 1));
}

int RunPostProcess(MonitorControl& control, const data::RemoteCommand::Response& command,
                   const PostProcessPlan& plan) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    const lx::MonitorConfiguration& configuration = command.MonitorConfiguration.value;
    return GuardWithLine(control, kPostProcessFailedLine, [&] {
        // Every target adopted already: nothing to do, not even the restorer's reading.
        if (plan.store && control.hasSelfCalibrationTarget(kTargetAdopted, true)) return 0;
        ColorModeRestorer restorer(control);
        PostProcessState state{restorer, {}, {}};
        if (plan.begin) plan.begin(state);
        else if (plan.store) state.enable = plan.store->readEnableList();
        const ModeSkipTable table = ReadModeSkipTable(control.getSerial(), control.getProduct());
        if (table.empty()) VO_FAIL("Error: no mode-skip table.");
        state.skip = table.front();

        const std::vector<lx::ColorModeSettingsObject>& entries = configuration.ColorModeSettings.value.Items;
        for (const lx::ColorModeSettingsObject& entry : entries) plan.entry(entry, state);
        if (plan.afterEntries) plan.afterEntries(entries, state);

        VO_CHECK(WriteModeSkipForAllPorts(control.getSerial(), control.getProduct(), state.skip));
        restorer.leaveSkippedMode(state.skip);
        if (plan.finish) {
            plan.finish(configuration, state);
        } else if (plan.store) {
            plan.store->writeSchedule(configuration.SelfCalibrationSchedule.value);
            state.enable.set(EnableList::kStandard, configuration.StandardModeCalibration.value != 0);
            plan.store->writeEnableList(state.enable);
        }
        const unsigned keyLock = configuration.KeyLock.value;
        VO_CHECK(VoCtrlSetKeyLockState(s, p, keyLock == 1 || keyLock == 2 ? static_cast<int>(keyLock) : 0));
        return 0;
    });
}

// ---- Calibration-mode result ----

void AppendObject(lx::CalibrationModeResult& out, const lx::CalibrationModeResultObject& object) {
    out.Items.push_back(object);
    out.ItemsSet = true;
}

int BuildCalibrationModeResult(MonitorControl& control, const std::function<void()>& build) {
    ColorModeRestorer restorer(control);
    try {
        build();
    } catch (const VoErrorException& e) {
        return e.code();
    }
    return 0;
}

lx::CalibrationModeResultObject StandardModeObject(MonitorControl& control, const lx::ColorModeSettings& settings,
                                                   unsigned index) {
    return StandardModeObject(control, settings.ToXMLString(true), index, "Standard", false);
}

lx::CalibrationModeResultObject StandardModeObject(MonitorControl& control, const std::string& settingsXml,
                                                   unsigned index, const std::string& type, bool syncSignal) {
    lx::CalibrationModeResultObject object;
    object.Type.Set(type);
    object.Index.Set(index);
    std::string name;
    VO_CHECK(control.getColorModeName(name, static_cast<int>(index)));
    object.Name.Set(name);
    const std::string data =
        syncSignal ? GetSyncSignalModeProfileData(control.getSerial(), control.getProduct(), settingsXml, index)
                   : GetStandardModeProfileData(control.getSerial(), control.getProduct(), settingsXml, index);
    lx::ProfileData profile;
    if (!data.empty() && profile.FromXMLString(data)) object.ProfileData.Set(profile);
    return object;
}

void AppendFineContrastStandardModes(MonitorControl& control, const lx::ColorModeSettings& settings,
                                     lx::CalibrationModeResult& out) {
    // All modes but the last three, as many as there are calibration slots.
    const int count = VoCtrlGetFineContrastCount(control.getSerial().c_str(), control.getProduct().c_str());
    for (int i = 0; i + 3 < count; ++i) {
        const unsigned index = static_cast<unsigned>(i);
        const lx::ColorModeSettingsObject* entry = FirstEntryOf(settings, index);
        if (entry == nullptr || entry->Availability.value == 0) continue;
        AppendObject(out, StandardModeObject(control, settings, index));
    }
}

int FineContrastCalibrationModeResult(MonitorControl& control, int sub, const lx::MonitorConfiguration& configuration,
                                      const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                      int* detail, const CalibrationStyle& style) {
    const SlotStore store(control, SlotInterface::FineContrast);
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    return BuildCalibrationModeResult(control, [&] {
        for (int code : kCalibrationCodes) {
            store.select({code, sub});
            const unsigned index = static_cast<unsigned>(control.fineContrastToIndex(code));
            const lx::ColorModeSettingsObject* entry = FirstEntryOf(settings, index);
            if (entry == nullptr || entry->Availability.value == 0) continue;
            const TargetRecord target = store.readTarget();
            if (target.id() != kTargetAdopted) {
                if (detail) *detail = kDetailModeLeftOut;
                continue;
            }
            AppendObject(out, CalibrationModeObject(control, store, {code, sub}, index, target,
                                                    &entry->TargetSetting.value, correlation, style));
        }
        AppendFineContrastStandardModes(control, settings, out);
    });
}

void ClipPrimaries(const lx::TargetSetting* setting, colour& red, colour& green, colour& blue) {
    if (setting == nullptr || setting->Gamut.Clipping == 0) return;
    const lx::TargetSetting::GamutGroup& g = setting->Gamut;
    if (!(g.Red.x && g.Red.y && g.Green.x && g.Green.y && g.Blue.x && g.Blue.y)) return;
    red = ClippedPrimary(g.Red.x / 10000.0, g.Red.y / 10000.0, red.Y);
    green = ClippedPrimary(g.Green.x / 10000.0, g.Green.y / 10000.0, green.Y);
    blue = ClippedPrimary(g.Blue.x / 10000.0, g.Blue.y / 10000.0, blue.Y);
}

colour ClippedPrimary(double x, double y, double measuredY) {
    const double l = y != 0.0 ? measuredY / y : 1.0;
    colour c{};
    c.X = x * l;
    c.Y = y * l;
    c.Z = (1.0 - x - y) * l;
    return c;
}

lx::MeasurementData CalibrationMeasurements(const colour& black, const colour& red, const colour& green,
                                            const colour& blue, const colour& white) {
    lx::MeasurementData m;
    m.Items = {MakeMeasurementDataObject(0, 0, 0, black.X, black.Y, black.Z),
               MakeMeasurementDataObject(255, 0, 0, red.X, red.Y, red.Z),
               MakeMeasurementDataObject(0, 255, 0, green.X, green.Y, green.Z),
               MakeMeasurementDataObject(0, 0, 255, blue.X, blue.Y, blue.Z),
               MakeMeasurementDataObject(255, 255, 255, white.X, white.Y, white.Z)};
    m.ItemsSet = true;
    return m;
}

lx::CalibrationModeResultObject CalibrationModeObject(MonitorControl& control, const SlotStore& store,
                                                      const SlotAddress& address, unsigned index,
                                                      const TargetRecord& target, const lx::TargetSetting* setting,
                                                      const lx::CorrelationInfo& correlation,
                                                      const CalibrationStyle& style) {
    const int i = static_cast<int>(index);
    if (style.switchFirst) SwitchFineContrast(control, address.slot);
    lx::CalibrationModeResultObject object;
    object.Type.Set("Calibration");
    object.Index.Set(index);
    std::string name;
    VO_CHECK(control.getColorModeName(name, i));
    object.Name.Set(name);
    const VoDateTime time = store.readTime();
    object.CalibratedTime.Set(FormatDateTimeMinutes(time.year, time.month, time.day, time.hour, time.minute));

    ResultRecord result = store.readResult();
    if (style.completeResultXYZ) CompleteResultXYZ(result);
    const colour white = result.get(ResultRecord::kWhite);
    colour red = result.get(ResultRecord::kRed), green = result.get(ResultRecord::kGreen),
           blue = result.get(ResultRecord::kBlue);
    const colour black = style.measuredBlack ? result.get(ResultRecord::kBlack) : colour{};

    colour targetWhite{};
    ComputeWhiteXYZ(targetWhite, target.white(), target.luminance(), static_cast<unsigned>(target.temperature()));
    lx::BasicData basic;
    if (store.slotInterface() == SlotInterface::FineContrast)
        VO_CHECK(control.getBasicDataForSelfIndex(static_cast<unsigned>(address.slot), targetWhite, white,
                                                  correlation, basic));
    else
        VO_CHECK(control.getBasicDataForSelfTarget(static_cast<unsigned>(address.slot), targetWhite, white,
                                                   correlation, basic));
    object.BasicData.Set(basic);

    object.MeasurementData.Set(CalibrationMeasurements(black, red, green, blue, white));
    object.HasValidMeasuredBlackValue.Set(style.measuredBlack && (black.X > 0 || black.Y > 0 || black.Z > 0));

    if (style.switchAfterMeasurements) {
        VO_CHECK(control.setColorMode(i));
        WaitAfterModeSwitch();
    }
    const int gamma = result.gammaIndex();
    const bool lstar = style.lstarCurves && gamma == 240;
    lx::MonitorParameter parameter;
    VO_CHECK(control.getMonitorParameter(parameter, static_cast<unsigned>(gamma), style.lstarCurves ? white.Y : 0.0,
                                         style.lstarCurves ? black.Y : 0.0));
    object.MonitorParameter.Set(parameter);

    lx::ProfileData profile;
    profile.Description.Set(ProfileDescription(control, name));
    if (lstar) {
        std::array<double, 256> table{};
        VO_CHECK(Colour_getLSTARLutValue(table.data(), white.Y, black.Y));
        SetLStarTargetCurves(table, profile);
    } else {
        SetFormulaTargetCurves(GammaIndexToValue(gamma), profile);
    }
    if (style.gamutClipping) ClipPrimaries(setting, red, green, blue);
    profile.SetMeasuredXYZ(red, green, blue, white, black);
    object.ProfileData.Set(profile);
    return object;
}

}  // namespace lx::orvane::device
