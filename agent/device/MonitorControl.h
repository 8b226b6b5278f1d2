#pragma once
// The agent's control object for one of the maker's monitors. The factory picks the class from
// the monitor-control library's capability answers; callers use the object without knowing it.
//
// Colour modes are indexes. On monitors with the mode interface the index is the library's
// mode; on the others (the fine-contrast interface) it is the position of the mode's code in
// the list that the library enumerates, asked afresh on every conversion.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <Poco/SharedPtr.h>

#include "colour_record.h"
#include "lx/BasicData.h"
#include "lx/CalibrationModeResult.h"
#include "lx/CandelaMap.h"
#include "lx/CorrelationInfo.h"
#include "lx/MonitorParameter.h"
#include "lx/StandardModeResult.h"
#include "lx/MonitorConfiguration.h"
#include "lx/Optional.h"
#include "lx/orvane/data/Monitor.h"
#include "lx/orvane/data/RemoteCommand.h"
#include "lx/orvane/data/SelfCalibrationResult.h"

namespace lx::orvane::device {

// (x, y) points of a luminance curve.
using LuminanceCurve = std::vector<std::pair<double, double>>;

// Brightness and contrast steps with gain and emulation matrices, as the G5 library's result
// setting holds them (152 bytes).
struct BrightnessContrastSteps {
    int32_t brightness = 0;
    int32_t contrast = 0;
    double gain[9] = {};       // row by row; the gains on the diagonal
    double emulation[9] = {};  // row by row
};
static_assert(sizeof(BrightnessContrastSteps) == 152, "the library's 152-byte record");

class MonitorControl {
public:
    MonitorControl(const std::string& serial, const std::string& product);
    virtual ~MonitorControl();
    MonitorControl(const MonitorControl&) = delete;
    MonitorControl& operator=(const MonitorControl&) = delete;

    // ---- The operations each class may override, in this order ----
    virtual std::string getTypeName() const = 0;
    // Sets the self-calibration clock to the PC's local time (daylight saving included).
    virtual int setSelfCalibrationClock();
    virtual int getSelfCalibrationStatusV5(int* status, int* errorNumber, int* detail);
    // running is touched only on success.
    virtual int getSelfCalibrationState(bool& running);
    virtual int lockSelfCalibration();
    virtual int unlockSelfCalibration();
    virtual int getSelfCalibrationResults(data::SelfCalibrationResult& out) = 0;
    virtual int preProcess(const data::RemoteCommand::Response& command, int* detail);
    virtual int postProcess(const data::RemoteCommand::Response& command);
    virtual int cancel(const data::RemoteCommand::Response& command, int* detail);
    virtual int getSelfCalibrationStatus(int* status, int* errorNumber, int* detail);
    virtual int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                            const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                            int* detail);
    virtual bool hasSelfCalibrationTarget(int targetId, bool all);

    // The control object of a monitor, or an empty pointer when the monitor belongs to no
    // known class.
    static Poco::SharedPtr<MonitorControl> create(const std::string& serial, const std::string& product);

    const std::string& getSerial() const { return serial.value; }
    const std::string& getProduct() const { return product.value; }
    // The type name contains "SelfCalibration".
    bool isSelfCalibrationType() const;
    // The V5 self-calibration class: the type name is "SelfCalibrationSelfV5".
    bool isV5() const;
    // The single-slot G5 self-calibration class: the type name is "SelfCalibrationG5".
    bool isSelfCalibrationG5() const;
    // A self-correction class: the type name contains "SelfCorrection".
    bool isSelfCorrection() const;
    // The monitor numbers its colour modes itself (the mode interface).
    bool hasModeInterface() const;

    // ---- Colour modes; statuses, nothing thrown ----
    // index is touched only on success.
    int getColorMode(int& index);
    // Makes no call when the index is already current.
    int setColorMode(int index);
    // Position of the code in the fine-contrast list; the list's length when it is not listed.
    int fineContrastToIndex(int code);
    // The code at that position; -1 when there is none.
    int indexToFineContrast(int index);
    // The fine-contrast codes in the library's order: up to the first negative status, at most
    // kMaxFineContrastCodes entries.
    std::vector<int> fineContrastList();
    static constexpr int kMaxFineContrastCodes = 256;

    // ---- Facts for the reports ----
    // Name of the colour mode at the index; "Adobe RGB" is stored with 0x01 for the blank.
    int getColorModeName(std::string& name, int index);
    int setColorModeName(const std::string& name, int index);
    // System, Controller and DP from the firmware text "system-controller-dp".
    int getFirmwareVersions(data::Monitor& monitor);
    int getInputPorts(data::Monitor& monitor);
    // KZQPriority, RangeExtension, SuperWhite and KeyLock.
    int getMonitorSettings(data::Monitor& monitor);

    // ---- The monitor-information document kept in the monitor and in backup files ----
    int readAdjustmentData(std::string& text);
    // The same, also giving the document read from the text (data::ReadMonitorStore), so that
    // whoever prints it need not read the text again.
    int readAdjustmentData(std::string& text, std::optional<lx::MonitorInfo>& document);
    int writeAdjustmentData(const std::string& text);
    // Stores the document (an empty MonitorInfo when the text is empty or no MonitorInfo) in
    // MonitorInfoCache under this monitor; gives the document as data::ReadMonitorStore reads it.
    std::optional<lx::MonitorInfo> cacheMonitorInfo(const std::string& text);

    // ---- Picture adjustments; statuses, nothing thrown ----
    // The gains are the row sums of the middle colour matrix, the emulation matrix (9 values)
    // that matrix with each row divided by its gain (a row of gain 0 as read). Null outputs are
    // skipped.
    int getGain(double* red, double* green, double* blue, double* emulation);
    // The middle matrix diag(gains) x emulation, the identity at every other index. A gain not
    // above 0 writes a warning and answers 0 without a call.
    int setGain(double red, double green, double blue, const double* emulation);
    // A power-law LUT on the three channels and a save, for 1.5 < gamma < 3.0 only.
    int setGammaLUT(double gamma);
    // An L* LUT between the two luminances on the three channels and a save.
    int setLStarLUT(double whiteY, double blackY);
    int setBrightnessContrastSteps(const BrightnessContrastSteps& record);
    // The monitor's current V5 result setting; its handle is given back exactly once.
    int applySelfCalResultSettingV5();
    // The server's luminance curves: a list of fewer than six values leaves its curve.
    void setCandelaMap(const lx::CandelaMap& map);
    const LuminanceCurve& getUniformityCurve() const { return uniformityCurve; }
    const LuminanceCurve& getBrightnessCurve() const { return brightnessCurve; }

    // ---- Calibration records; statuses, nothing thrown ----
    // gammaType 1..17 a power-law LUT, 240 an L* LUT between a and b, others no LUT.
    int getMonitorParameter(lx::MonitorParameter& parameter, unsigned gammaType, double a, double b);
    int getMonitorParameterV5(lx::MonitorParameter& parameter, const double* red, const double* green,
                              const double* blue, unsigned count, int hlgGammaIndex, int hlgClipping,
                              bool limited109);
    // The sensor path's failure is returned with the empty record (and its model flag) handed back.
    int getCorrelationInfo(lx::CorrelationInfo& info);
    int getStandardModeResult(const lx::StandardModeResult& stored, const lx::CorrelationInfo& correlation,
                              lx::StandardModeResult& out);
    // Each selects what the library answers for, then fills the basic data.
    int getBasicDataForSelfTarget(unsigned target, const colour& targetWhite, const colour& calibratedWhite,
                                  const lx::CorrelationInfo& correlation, lx::BasicData& data);
    int getBasicDataForSelfIndex(unsigned index, const colour& targetWhite, const colour& calibratedWhite,
                                 const lx::CorrelationInfo& correlation, lx::BasicData& data);
    int getBasicDataForStandardMode(const colour& white, const lx::CorrelationInfo& correlation, lx::BasicData& data);
    // Selects the first target (or slot 28/0) and reads its ID; id is untouched without a V5 target.
    int getCurrentSelfCalTargetId(uint16_t& id);

protected:
    lx::OptionalString serial;
    lx::OptionalString product;
    LuminanceCurve uniformityCurve;
    LuminanceCurve brightnessCurve;

private:
    // Throw VoErrorException on a failed call.
    void fillBasicData(const colour& targetWhite, const colour& calibratedWhite, const lx::CorrelationInfo& correlation,
                       lx::BasicData& data);
    lx::BasicData makeBasicData(int executionTime, int priority, const std::string& executedDate,
                                const colour& targetWhite, const colour& calibratedWhite,
                                const lx::CorrelationInfo& correlation, int correlationId, int matrixId);

    int ReadSingleBlock(std::vector<uint8_t>& block);
    int WriteSingleBlock(const std::vector<uint8_t>& compressed);
    int readSingleBlockDocument(std::string& text);
    int readMultiBlockDocument(std::string& text);
    int writeMultiBlockDocument(const std::string& text);
};

// Whether the product is one of the eight flat models (exact, case-sensitive).
bool IsKVFlatModel(const std::string& product);
// Whether the product is one of the two G5 products, PX3301 and PX3303 (exact, case-sensitive).
bool IsG5Product(const std::string& product);
// Whether the product is the PX3302, which has neither self-calibration nor self-correction
// (exact, case-sensitive): it is given the class that refuses every self-calibration operation,
// and the report round sends no monitor report for it.
bool IsUnsupportSelfProduct(const std::string& product);

// Puts a monitor back into the colour mode it had when the guard was made.
class ColorModeRestorer {
public:
    explicit ColorModeRestorer(MonitorControl& control);
    ~ColorModeRestorer();
    ColorModeRestorer(const ColorModeRestorer&) = delete;
    ColorModeRestorer& operator=(const ColorModeRestorer&) = delete;

    // When the saved mode is marked as skipped (entry non-zero), switches to the nearest usable
    // mode above it, else below it, passing over modes the monitor refuses as not supported;
    // a switch that succeeds ends the restoring. Other failures throw VoErrorException.
    void leaveSkippedMode(const std::vector<int>& skip);

    int savedIndex() const { return saved_; }
    bool willRestore() const { return restore_; }

private:
    MonitorControl& control_;
    int saved_ = 0;
    bool restore_ = false;
};

}  // namespace lx::orvane::device
