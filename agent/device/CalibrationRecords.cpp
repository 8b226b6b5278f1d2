// The calibration records of a monitor: monitor parameters, sensor correlation, standard-mode
// results and basic data, and the selection of what the library answers for.
#include "device/CalibrationRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <Poco/Format.h>

#include "colour.h"
#include "device/CalibrationTargets.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"
#include "lx/ProfileData.h"
#include "lx/XML.h"
#include "pyxsen.h"
#include "qadra.h"
#include "base/DateTimeText.h"
#include "base/Version.h"
#include "sondra.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// The scale passed to ToFixedUnsigned for gains and to ScaleXYZToList for the white lists.
constexpr double kScale = 1000000.0;

// The text carries the date to the minute; the record's other fields are not used.
std::string DateText(const VoDateTime& d) {
    return FormatDateTimeMinutes(d.year, d.month, d.day, d.hour, d.minute);
}

// The monitor's brightness and contrast steps, isHDRLUT 0 (Brightness, Contrast, isHDRLUT).
void ReadSteps(const char* s, const char* p, lx::MonitorParameter& parameter) {
    int brightness = 0, contrast = 0;
    VO_CHECK(VoCtrlGetBrightnessForStep(s, p, &brightness));
    VO_CHECK(VoCtrlGetContrastForStep(s, p, &contrast));
    // A negative step is stored as 0 rather than wrapping to a large unsigned value.
    parameter.Brightness = static_cast<uint32_t>(std::max(0, brightness));
    parameter.Contrast = static_cast<uint32_t>(std::max(0, contrast));
    parameter.isHDRLUT = 0;
}

void SetLUTs(lx::MonitorParameter& parameter, const std::vector<double>& red, const std::vector<double>& green,
             const std::vector<double>& blue) {
    parameter.SetRedLUT(red);
    parameter.SetGreenLUT(green);
    parameter.SetBlueLUT(blue);
}

void ClearSixColours(lx::MonitorParameter& parameter) {
    parameter.RedHue = parameter.GreenHue = parameter.BlueHue = 0;
    parameter.CyanHue = parameter.MagentaHue = parameter.YellowHue = 0;
    parameter.RedSaturation = parameter.GreenSaturation = parameter.BlueSaturation = 0;
    parameter.CyanSaturation = parameter.MagentaSaturation = parameter.YellowSaturation = 0;
    parameter.RedLightness = parameter.GreenLightness = parameter.BlueLightness = 0;
    parameter.CyanLightness = parameter.MagentaLightness = parameter.YellowLightness = 0;
    // The set flags are raised so that the zeros count as given values and not as absent ones.
    parameter.HueSet = parameter.SaturationSet = parameter.LightnessSet = true;
}

void SetGains(lx::MonitorParameter& parameter, const double gains[3], const double emulation[9]) {
    parameter.RedGain = ToFixedUnsigned(gains[0], kScale);
    parameter.GreenGain = ToFixedUnsigned(gains[1], kScale);
    parameter.BlueGain = ToFixedUnsigned(gains[2], kScale);
    parameter.SetEmulationMatrix(std::vector<double>(emulation, emulation + 9));
}

lx::MeasurementData MeasurementsOf(const VoSystemChromaticity& r) {
    lx::MeasurementData data;
    // Five patches in a fixed order: white, black, red, green, blue, each tagged with its RGB
    // drive levels.
    data.Items = {MakeMeasurementDataObject(255, 255, 255, r.white.X, r.white.Y, r.white.Z),
                  MakeMeasurementDataObject(0, 0, 0, r.black.X, r.black.Y, r.black.Z),
                  MakeMeasurementDataObject(255, 0, 0, r.red.X, r.red.Y, r.red.Z),
                  MakeMeasurementDataObject(0, 255, 0, r.green.X, r.green.Y, r.green.Z),
                  MakeMeasurementDataObject(0, 0, 255, r.blue.X, r.blue.Y, r.blue.Z)};
    data.ItemsSet = true;
    return data;
}

}  // namespace

// ---- Free functions ----

colour& ComputeWhiteXYZ(colour& out, const colour& chromaticity, double luminance, unsigned temperature) {
    out = colour{};
    out.Y = luminance;
    // A temperature from 1 to 0x0FFFFFFF supplies the chromaticity; 0, or anything larger, falls
    // back to the given x and y. Y is the luminance in both cases.
    if (temperature >= 1 && temperature <= 0x0FFFFFFF) {
        colour t{};
        t.temperature = static_cast<int32_t>(temperature);
        Colour_tmp2xy(&t);
        out.x = t.x;
        out.y = t.y;
    } else {
        out.x = chromaticity.x;
        out.y = chromaticity.y;
    }
    Colour_Yxy2XYZ_UsingOneStruct(&out);
    return out;
}

int SensorKindCode(const std::string& serial, const std::string& product) {
    int flags = 0;
    // A monitor without a sensor, or a failed query, gives 0.
    if (VoCtrlHasSensor(serial.c_str(), product.c_str(), &flags) == 0) return 0;
    // The flags are tested in this order, so the first match wins; for example, flags 0x30 give
    // 303, because 0x10 is tested before 0x20.
    if (flags & 0x02) return 301;
    if (flags & 0x40) return 305;
    if (flags & 0x10) return 303;
    if (flags & 0x20) return 304;
    return 0;
}

// ---- Monitor parameters ----

int MonitorControl::getMonitorParameter(lx::MonitorParameter& parameter, unsigned gammaType, double a, double b) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        ReadSteps(s, p, parameter);
        std::vector<double> lut;
        // Types 1 to 17 get a power LUT for the index's gamma, and 240 gets an L* LUT from a and
        // b; any other type stores empty LUTs.
        if (gammaType >= 1 && gammaType <= 17) {
            const double gamma = GammaIndexToValue(static_cast<int>(gammaType));
            for (int i = 0; i < 256; ++i) lut.push_back(std::pow(i / 255.0, gamma));
        } else if (gammaType == 240) {
            lut.assign(256, 0.0);
            VO_CHECK(Colour_getLSTARLutValue(lut.data(), a, b));
        }
        SetLUTs(parameter, lut, lut, lut);
        parameter.HLGSystemGamma = 0;
        parameter.HLGClipping = 0;
        ClearSixColours(parameter);

        double gains[3] = {0, 0, 0}, emulation[9] = {};
        VO_CHECK(getGain(&gains[0], &gains[1], &gains[2], emulation));
        // For example, gains {1.2, 1.0, 0.9} with contrast 50 become {1, 0.833, 0.75} and contrast
        // 60 (50 × 1.2, rounded). A largest gain within 0.000001 of 1 is left alone.
        if (isSelfCalibrationG5()) {
            // The largest gain becomes 1; its excess moves into the contrast.
            const double t = std::max({gains[0], gains[1], gains[2]});
            if (!(std::fabs(t - 1.0) < 0.000001) && t > 0) {
                parameter.Contrast = static_cast<uint32_t>(std::trunc(parameter.Contrast.value * t + 0.5));
                for (double& g : gains) g /= t;
            }
        }
        SetGains(parameter, gains, emulation);
        parameter.Limited109Setting = 0;
        return 0;
    });
}

int MonitorControl::getMonitorParameterV5(lx::MonitorParameter& parameter, const double* red, const double* green,
                                          const double* blue, unsigned count, int hlgGammaIndex, int hlgClipping,
                                          bool limited109) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        ReadSteps(s, p, parameter);
        int precision = 16;
        VoCtrlGetFrontLUTPrecision(s, p, &precision);  // the preset stands on failure
        // The front LUT precision decides isHDRLUT: 24 bits sets it, and anything else, including
        // the preset 16 after a failed read, clears it.
        parameter.isHDRLUT = precision == 24 ? 1 : 0;
        // red, green and blue must each hold count values.
        SetLUTs(parameter, std::vector<double>(red, red + count), std::vector<double>(green, green + count),
                std::vector<double>(blue, blue + count));
        // HLG indices 0 to 5 map to 100, 110, ... 150, so index 2 stores 120; any other index
        // stores 0.
        parameter.HLGSystemGamma =
            hlgGammaIndex >= 0 && hlgGammaIndex <= 5 ? static_cast<uint32_t>(100 + 10 * hlgGammaIndex) : 0u;
        parameter.HLGClipping = hlgClipping == 1 ? 1 : 0;
        ClearSixColours(parameter);
        double gains[3] = {0, 0, 0}, emulation[9] = {};
        VO_CHECK(getGain(&gains[0], &gains[1], &gains[2], emulation));
        SetGains(parameter, gains, emulation);
        // A true flag is stored as 2, false as 0.
        parameter.Limited109Setting = limited109 ? 2 : 0;
        return 0;
    });
}

// ---- Sensor correlation ----

int MonitorControl::getCorrelationInfo(lx::CorrelationInfo& info) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    // G5 products return at once, with info left as it was.
    if (IsG5Product(product.value)) return kVoNotSupported;
    lx::CorrelationInfo record(IsDataFlagModel(product.value));
    MDDevice device = nullptr;
    int status = kVoFailure;
    void* hid = nullptr;
    if (VoSucceeded(VoCtrlGetHIDHandle(s, p, &hid)) && hid) MDOpenWithHIDHandle(hid, &device);
    MDSensor sensor = device ? MDGetHIDHandle(device) : nullptr;
    if (sensor) {
        // The first setup is tried on its own; only when it fails is the priority-based setup
        // tried, with the KZQ priority where the monitor supports it. If reading that priority
        // fails, the first setup's status stays.
        status = PyxSensorSetup(sensor, 3, 0);
        if (!VoSucceeded(status)) {
            if (VoCtrlSupportedKZQPriority(s, p) != 0) {
                int priority = 0;
                if (VoSucceeded(VoCtrlGetKZQPriority(s, p, &priority)))
                    status = PyxSensorSetupByPriority(sensor, 1, priority == 2);
            } else {
                status = PyxSensorSetupByPriority(sensor, 1, 0);
            }
        }
    }
    // With no sensor, status stays kVoFailure, and info still receives the record without
    // correlation fields.
    if (sensor && VoSucceeded(status)) {
        VoDateTime date{};
        int sensorId = 0;
        char text[PYXSEN_SERIAL_SIZE] = {};
        status = PyxSensorGetCorrelation(sensor, &date, &sensorId, text);
        // The correlation fields are filled only for a successful read with a non-zero sensor ID.
        if (VoSucceeded(status) && sensorId != 0) {
            record.ReferenceSensorID = Poco::format("%d", sensorId);
            // The serial is cut at its first NUL, and never takes more than PYXSEN_SERIAL_SIZE - 1
            // characters.
            record.ReferenceSensorSerial = std::string(text, strnlen(text, PYXSEN_SERIAL_SIZE - 1));
            record.CorrelationDate = DateText(date);
        }
    }
    info = record;
    // The device is closed on every path past the G5 check, including when it never opened.
    MDClose(&device);
    return status;
}

// ---- Standard-mode result ----

int MonitorControl::getStandardModeResult(const lx::StandardModeResult& stored, const lx::CorrelationInfo& correlation,
                                          lx::StandardModeResult& out) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    out = lx::StandardModeResult();
    // Monitors without self-calibration only copy the stored fields that are set and read nothing
    // from the monitor.
    if (!isSelfCalibrationType()) {
        if (stored.MeasurementData.isSet) out.MeasurementData = stored.MeasurementData.value;
        if (stored.MaxWhite.isSet) out.MaxWhite = stored.MaxWhite.value;
        if (stored.BasicData.isSet) out.BasicData = stored.BasicData.value;
        return 0;
    }
    return VoGuard([&] {
        std::vector<VoSystemChromaticity> records;
        const int n = VoCtrlGetSystemChromaticityAllCount(s, p);
        // A single chromaticity is read when KZQ priority is supported or the count is not
        // positive; otherwise all are read and at most two kept, the first as primary and the
        // second as secondary.
        if (VoCtrlSupportedKZQPriority(s, p) != 0 || n <= 0) {
            records.resize(1);
            VO_CHECK(VoCtrlGetSystemChromaticity(s, p, &records[0]));
        } else {
            records.resize(static_cast<size_t>(n));
            VO_CHECK(VoCtrlGetSystemChromaticityAll(s, p, records.data(), n));
            records.resize(std::min<size_t>(records.size(), 2));
        }
        for (VoSystemChromaticity& r : records) r = DerivePrimaryXYZ(r);

        out.MeasurementData = MeasurementsOf(records[0]);
        if (records.size() > 1) {
            lx::MeasurementDataSecondary secondary;
            secondary.Items = MeasurementsOf(records[1]).Items;
            secondary.ItemsSet = true;
            out.MeasurementDataSecondary = secondary;
        }
        if (VoCtrlSupportedMaxCandela(s, p) != 0) {
            double value = 0;
            VO_CHECK(VoCtrlGetMaxCandela(s, p, &value));
            // The maximum luminance is stored scaled by 100.
            out.MaxWhite = ToFixedUnsigned(value, 100.0);
        }
        lx::BasicData data;
        // The primary record's white serves as both target and calibrated white.
        VO_CHECK(getBasicDataForStandardMode(records[0].white, correlation, data));
        out.BasicData = data;
        return 0;
    });
}

// ---- Basic data ----

int MonitorControl::getBasicDataForSelfTarget(unsigned target, const colour& targetWhite,
                                              const colour& calibratedWhite, const lx::CorrelationInfo& correlation,
                                              lx::BasicData& data) {
    return VoGuard([&] {
        // The self target stays selected on the monitor after this call.
        VO_CHECK(VoCtrlSetSelfTargetIndex(serial.value.c_str(), product.value.c_str(), static_cast<int>(target)));
        fillBasicData(targetWhite, calibratedWhite, correlation, data);
        return 0;
    });
}

int MonitorControl::getBasicDataForSelfIndex(unsigned index, const colour& targetWhite, const colour& calibratedWhite,
                                             const lx::CorrelationInfo& correlation, lx::BasicData& data) {
    return VoGuard([&] {
        VO_CHECK(VoCtrlSetSelfIndex(serial.value.c_str(), product.value.c_str(), static_cast<int>(index), 0));
        fillBasicData(targetWhite, calibratedWhite, correlation, data);
        return 0;
    });
}

int MonitorControl::getBasicDataForStandardMode(const colour& white, const lx::CorrelationInfo& correlation,
                                                lx::BasicData& data) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        // Selecting -1 through whichever interface the monitor has, the target index when it
        // reports self targets, the self index otherwise.
        if (VoCtrlGetSelfTargetCount(s, p) != 0) VO_CHECK(VoCtrlSetSelfTargetIndex(s, p, -1));
        else VO_CHECK(VoCtrlSetSelfIndex(s, p, -1, 0));
        fillBasicData(white, white, correlation, data);
        return 0;
    });
}

void MonitorControl::fillBasicData(const colour& targetWhite, const colour& calibratedWhite,
                                   const lx::CorrelationInfo& correlation, lx::BasicData& data) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    int time = 0;
    // Execution time stays 0 when unsupported; G5 products read it for the currently selected self
    // index.
    if (VoCtrlSupportedCalibrationExecutionTime(s, p) != 0) {
        if (IsG5Product(product.value)) {
            int index = -1;
            VO_CHECK(VoCtrlGetSelfIndex(s, p, &index, nullptr));
            VO_CHECK(VoCtrlGetCalibrationExecutionTimeForG5(s, p, index, &time));
        } else {
            VO_CHECK(VoCtrlGetCalibrationExecutionTime(s, p, &time));
        }
    }
    VoDateTime date{};
    VO_CHECK(VoCtrlGetSelfCalibrationResultTime(s, p, &date));
    const std::string executed = DateText(date);

    // Without KZQ priority support, the priority stays 1, which makeBasicData records as 0.
    int priority = 1;
    if (VoCtrlSupportedKZQPriority(s, p) != 0) VO_CHECK(VoCtrlGetKZQPriority(s, p, &priority));

    int correlationId = 0, matrixId = 0;
    // A correlation ID is looked up only when a reference sensor is recorded; a failed lookup
    // leaves both IDs 0 instead of failing the call.
    if (correlation.ReferenceSensorID.isSet) {
        const DateTimeFields fields = ParseDateTimeFields(correlation.CorrelationDate.value);
        const VoDateTime when{fields.year, fields.month, fields.day, fields.hour, fields.minute};
        const int status = MDGetCorrelationID(SensorKindCode(serial.value, product.value), s,
                                              StringToUnsigned(correlation.ReferenceSensorID.value),
                                              correlation.ReferenceSensorSerial.value.c_str(), p, s, &when,
                                              &correlationId, &matrixId);
        if (!VoSucceeded(status)) correlationId = matrixId = 0;
    }
    data = makeBasicData(time, priority, executed, targetWhite, calibratedWhite, correlation, correlationId, matrixId);
}

lx::BasicData MonitorControl::makeBasicData(int executionTime, int priority, const std::string& executedDate,
                                            const colour& targetWhite, const colour& calibratedWhite,
                                            const lx::CorrelationInfo& correlation, int correlationId, int matrixId) {
    lx::BasicData d;
    const bool correlated = correlation.ReferenceSensorID.isSet;
    const int kind = SensorKindCode(serial.value, product.value);
    d.Software = std::string(kOrvaneVersion);
    // Negative times are stored as 0.
    d.UsageHours = static_cast<uint32_t>(std::max(0, executionTime));  // -1: never executed
    d.UsageMinutes = 0;
    d.KZQPriority = priority != 1 ? 1u : 0u;
    d.ColorSensorID = static_cast<uint32_t>(kind);
    d.ColorSensorName = GetSensorTypeName(kind);
    // The sensor serial recorded is the monitor's own serial.
    d.ColorSensorSerial = serial.value;
    d.ColorSensorCorrection = 0;
    d.ExCorrectionID = 0;
    const uint32_t reference = correlated ? StringToUnsigned(correlation.ReferenceSensorID.value) : 0;
    d.ReferenceColorSensorID = reference;
    if (correlated) d.ReferenceColorSensorName = GetSensorTypeName(static_cast<int>(reference));
    d.ReferenceColorSensorSerial = correlated ? correlation.ReferenceSensorSerial.value : std::string();
    if (correlated) d.ColorSensorCorrelationDate = correlation.CorrelationDate.value;
    d.ColorSensorCorrelationID = static_cast<uint32_t>(correlationId);
    d.ColorSensorCorrelationMatrixID = static_cast<uint32_t>(matrixId);
    // The matrix is marked as used whenever the lookup returned a non-zero matrix ID.
    d.UseColorSensorCorrelationMatrix = std::string(matrixId != 0 ? "true" : "false");
    d.CorrelationTargetWhite = ScaleXYZToList(targetWhite, kScale);
    d.JustCalibratedWhite = ScaleXYZToList(calibratedWhite, kScale);
    d.executedDate = executedDate;
    d.Executor = std::string("LX");
    d.BackLightLightingTime = 60;
    return d;
}

// ---- Selection of the current target ----

int MonitorControl::getCurrentSelfCalTargetId(uint16_t& id) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    int status = 0;
    // The selection is moved to target index 0, or to self index 28 with sub-index 0, unless it is
    // already there; the selection is left changed afterwards.
    if (VoCtrlGetSelfTargetCount(s, p) != 0) {
        int index = 0;
        status = VoCtrlGetSelfTargetIndex(s, p, &index);
        if (!VoSucceeded(status)) return status;
        if (index != 0) status = VoCtrlSetSelfTargetIndex(s, p, 0);
    } else {
        int index = -1, sub = 0;
        status = VoCtrlGetSelfIndex(s, p, &index, &sub);
        if (!VoSucceeded(status)) return status;
        if (!(index == 28 && sub == 0)) status = VoCtrlSetSelfIndex(s, p, 28, 0);
    }
    if (!VoSucceeded(status)) return status;
    const VoHandle h = VoCtrlGetCurrentSelfCalTargetV5(s, p);
    // Without a current target handle, the selection's status is returned and id is left
    // unchanged.
    if (!h) return status;
    uint16_t value = 0;
    const int idStatus = VoCtrlSelfCalTargetV5GetIDInt16(h, &value);
    // id changes only on a successful read; the read's status is returned either way, after the
    // handle is released.
    if (VoSucceeded(idStatus)) id = value;
    VoCtrlReleaseSelfCalTargetV5(h);
    return idStatus;
}

}  // namespace lx::orvane::device
