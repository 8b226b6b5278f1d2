#pragma once
// Control of the simulated world of monitors and screens, for tests and demos only: production
// code calls the maker libraries' own functions and never includes this header.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "colour_record.h"
#include "voctl_types.h"

#define LXSIM_API __attribute__((visibility("default")))

namespace lxsim {

// Monitor classes the built-in presets describe.
enum class Preset {
    SelfCalibrationG5,
    SelfCalibrationG5Plus,
    SelfCalibrationG5PlusFlat,
    SelfCalibrationV5,
    SelfCorrectionG5Plus,
    SelfCorrectionFlat,
    UnsupportSelf,
    KVFlatSingle,
    KVFlatMulti,
};

// Preset names as the XML configuration spells them ("SelfCalibrationG5", ...).
LXSIM_API const char* PresetName(Preset preset);
LXSIM_API bool PresetFromName(const std::string& name, Preset* preset);

// One colour mode: on mode-interface monitors the code is the mode's index.
struct ColourMode {
    int code = 0;
    std::string name;  // raw bytes as the monitor holds them ("Adobe\x01RGB")
    int flavour = 1;
};

struct FirmwareState {
    std::vector<std::string> pieces{"1.00", "1.00", "1.00"};  // system, controller, DP
};

struct SelfCalibrationControl {
    int lockOwner = 0;            // 0 = free
    bool heldByOtherProgram = false;
    int running = 0;              // what GetSelfCalibrationState answers
    int lastStateSet = -1;        // the last value given to SetSelfCalibrationState
    VoDateTime clock{0xFFFF, 255, 255, 255, 255};
    int alertTime = -1;
    // A job the agent prepares runs by itself jobDelay seconds after the last target written
    // with the mark 61000, at the first call on the monitor after that, with the result code
    // jobError (World::runSelfCalibration); a target written with 62000 withdraws it.
    // -1 = never.
    int jobDelay = -1;
    int jobError = 0;
    bool jobPending = false;
    std::chrono::steady_clock::time_point jobPreparedAt{};
};

struct StoreWrite {
    int block = 0;
    unsigned length = 0;
    int keyLock = 0;  // the key-lock state at the time of the write
};

struct AdjustmentStore {
    unsigned blockSize = 0;
    std::vector<std::vector<uint8_t>> blocks;  // each of blockSize bytes
    std::vector<StoreWrite> writes;
};

struct SignalInfo {
    int range = 1;
    int firstColourCode = 0;
    int transfer = -1;  // 2 PQ, 3 HLG, -1 none
};

// The panel's native colours as the factory measured them: chromaticities (x, y) of red,
// green, blue, white and black; X, Y, Z stay as configured (0 unless a luminance is given).
struct NativeColours {
    VoSystemChromaticity system{};
    // What VoCtrlGetSystemChromaticityAll answers, record 0 the high-luminance one; kept at
    // systemChromaticityAllCount records (missing ones copy `system`).
    std::vector<VoSystemChromaticity> all;
    double d65CrtX = 0.3127, d65CrtY = 0.3290;  // VoCtrlGetD65CRTColor
};

// The default native colours of every preset: a wide-gamut panel with a D65 white.
LXSIM_API NativeColours DefaultNativeColours();

// The picture settings of one colour mode: what the adjustment setters write and the getters
// read back. The gain sits in the colour matrices (identity to start).
struct PictureState {
    unsigned temperature = 6500;   // kelvin, from VoCtrlSetColorTemperature
    int temperatureCode = -1;      // preset code, from VoCtrlSetColorTemperatureIndex
    double gamma = 2.2;
    int gammaCode = -1;
    int hlgIndex = 0;
    int hlgEnable = 0;
    int hlgClipping = 0;
    int gamutCode = -1;
    int clipping = 0;
    int limited109 = 0;
    int brightnessStep = 50;
    int contrastStep = 50;
    double brightnessFraction = 0.5;  // from VoCtrlSetBrightnessForPercentage
    double candela = 120.0;
    std::vector<std::vector<double>> matrices;  // colourMatrixCount of 9 values each
    std::vector<std::vector<double>> lut;       // channels 1..3, 256 values each
    int frontLutPrecision = 0;
    std::vector<std::vector<double>> frontLut;  // three tables of 1024 values
    int mediaEmuFirst = -1, mediaEmuSecond = -1;
    int mediaEmuEnableA = 0, mediaEmuEnableB = 0;  // VoCtrlGet/SetMediaEmuEnable
    int xyzFormat = 1;                              // VoCtrlSetXYZFormat
    // VoCtrlSet6ColorsAllHue2, ...Saturation2, ...Lightness: the last six values given.
    std::array<int32_t, 6> sixColourHue{}, sixColourSaturation{}, sixColourLightness{};
};

// Ranges and facts of the picture that do not depend on the colour mode.
struct PictureRanges {
    int brightnessTop = 100, brightnessOther = 0;  // VoCtrlGetRangeBrightnessForStep
    double candelaHigh = 350.0, candelaLow = 40.0, candelaThird = 0.0;
    double maxCandela = 350.0;
    int frontLutPrecision = 16;  // 16 or 24
    std::vector<double> asicMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int gainLow = 0, gainHigh = 255;  // VoCtrlGetRangeGain
};

// The V5 result setting of one self-calibration slot.
struct ResultSettingV5 {
    int brightness = 0, contrast = 0;
    std::vector<double> gain{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<double> emulation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int hlgSystemGamma = static_cast<int>(0x80000000u);  // 0x80000000 = off
    int hlgClipping = 0;
    double targetGammaValue = 0.0;  // the target's gamma value (0 unless a formula)
    int targetGammaIndex = 0;       // the target's gamma index
    bool hasLimited109 = false;
    int limited109 = 0;
    std::vector<double> lut[3];  // selfCalLutSize values each once written
};

// The target object of one self-calibration slot (the fields FillSelfCalTargetV5 sets).
struct SelfCalTarget {
    int enable = 0;
    uint16_t id = 0;
    double luminance = 0.0, blackLuminance = 0.0;
    colour white{};
    int temperature = 0;
    int gamut = 0;
    colour red{}, green{}, blue{};
    int gamutClipping = 0;
    double gammaValue = 0.0;
    int gammaIndex = 0;
    std::vector<double> lut;
    int hlgSystemGamma = 0;
    int hlgClipping = 0;
    int calPriority = 0;
    bool hasLimited109Optimization = false;
    int limited109Optimization = 0;
};

// The result of one self-calibration slot, as the 744-byte record (its 16-bit code), the V5
// result object and the self-correction result show it.
struct SelfCalResult {
    int error = -1;  // 0 = calibrated; -1 (0xFFFF in the 16-bit code) = no result yet
    double luminance = 0.0;
    colour white{}, red{}, green{}, blue{}, black{};
    int gammaIndex = 0;
    // Optional values of the V5 result object; absent ones answer 0x80000007.
    bool hasLimited109 = false;
    colour limited109White{}, limited109Red{}, limited109Green{}, limited109Blue{};
    bool hasMeasuredBlackFlag = false;
    int measuredBlack = 0;
};

// One self-calibration slot: its target, when its result was made and how long it ran.
struct SelfCalSlot {
    SelfCalTarget target;
    SelfCalResult result;
    // The 32-byte self-correction target as last written; enable (int32 at byte 0) and ID
    // (u16 at byte 4) are the target's own fields.
    std::array<uint8_t, 32> selfCorrectionTarget{};
    VoDateTime resultTime{0xFFFF, 255, 255, 255, 255};  // never written
    int executionTime = -1;
    ResultSettingV5 resultSetting;
};

// The self-calibration slots and which of them the library answers for. On the G5 family a
// slot is a code 28..30 with a sub-slot below selfIndexCount; on the others an index below
// selfTargetCount. The last slot is the standard one (code or index -1).
struct SelfCalSlotStore {
    int code = -1, sub = 0;  // VoCtrlSetSelfIndex
    int targetIndex = -1;    // VoCtrlSetSelfTargetIndex
    std::vector<SelfCalSlot> slots;
    // VoCtrlGetCalibrationExecutionTimeForG5; a code not listed answers its slot's (sub-slot 0).
    std::map<int, int> executionTimeByCode;
    bool v5Objects = true;  // false: the V5 object calls give no handle
    std::vector<int> enableModes = std::vector<int>(16, 0);  // VoCtrlGet/SetEnableSelfCalibrationMode
    std::vector<int> pairing;  // VoCtrlSetSelfTargetPairing; kept at selfTargetCount entries
    uint16_t targetEnableMask = 0;  // V5: bit i the colour mode i (0..9), bit 15 the standard slot
    std::array<uint8_t, 16> schedule{};    // VoCtrlGet/SetSelfCalibrationSchedule
    std::array<uint8_t, 28> scheduleV2{};  // VoCtrlGet/SetSelfCalibrationScheduleV2
};

// How the monitor's own self-calibration job ends (World::runSelfCalibration).
struct SelfCalibrationOutcome {
    SelfCalibrationOutcome(int error = 0) : error(error) {}
    int error = 0;  // the result code of every slot the job calibrates; 0 = calibrated
    // Result codes of single slots: by code 28..30 on the fine-contrast family, else by target index.
    std::map<int, int> slotErrors;
    int executionTime = -1;  // the execution time written; -1 = the monitor's usage hours
};

// The built-in sensor behind VoCtrlGetHIDHandle, as the measurement-device and sensor
// libraries see it.
struct SensorState {
    int setupStatus = 0;            // PyxSensorSetup
    int setupByPriorityStatus = 0;  // PyxSensorSetupByPriority
    int correlationStatus = 0;      // PyxSensorGetCorrelation
    VoDateTime correlationDate{2025, 1, 15, 10, 30};
    int referenceId = 0;  // 0 = no reference sensor
    std::string referenceSerial;
    // MDGetCorrelationID: reference id -> (correlation id, matrix id); others fail.
    std::map<unsigned, std::pair<int, int>> correlationIds;
    // Addresses that stand for the HID handle, the open device and the sensor.
    char hid = 0, device = 0, sensor = 0;
};

// One simulated monitor; every field may be edited through World::edit.
struct Monitor {
    std::string serial, product;
    Preset preset = Preset::SelfCalibrationG5;
    bool connected = true;
    bool power = true;
    bool failWhenOff = true;  // while off every call but the power and capability queries fails
    int usageHours = 1000;
    int compatibilityMode = 0;
    std::set<std::string> supported;  // "Mode", "SelfCalibration", "KZQPriority", ...
    int sensorFlags = 0;              // 0 = no built-in sensor

    // Colour modes: the mode interface when "Mode" is supported, else fine contrast.
    std::vector<ColourMode> modes;
    int currentMode = 0;          // index into modes
    int currentCalibrationFC = -1;
    // What VoCtrlEnumFineContrast answers past the last mode (a success leaves the code as
    // the caller preset it, so the list never ends).
    int32_t fineContrastEndStatus = VOCTL_E_FAIL;
    int nameSize = 33;            // name buffer size with the NUL
    int fineContrastNameSize = 33;
    int supportedPortCount = 2;
    std::vector<std::vector<int>> skipTable;  // supportedPortCount rows x modes.size() columns
    std::vector<int> inputPorts{1};
    std::map<int, int> saves, resets;  // kind -> number of calls

    FirmwareState firmware;
    int kzqPriority = 1;
    int rangeExtension = 1;
    int rangeExtensionSetting = 1;
    int keyLock = 0;
    int keyLockTimeout = 0;
    int brightRegulator = 0;
    SignalInfo signal;
    SelfCalibrationControl selfCal;
    AdjustmentStore store;

    // Counts the later monitor-control work reads.
    int selfIndexCount = 0;
    int selfTargetCount = 0;
    int selfCalLutSize = 0;
    int nativeLutDepth = 10;
    int colourMatrixCount = 3;
    int systemChromaticityAllCount = 1;
    NativeColours native = DefaultNativeColours();
    std::vector<double> candelaOsdRangeHdr;

    std::vector<PictureState> picture;  // one per colour mode, kept at modes.size()
    PictureRanges ranges;
    SelfCalSlotStore slots;
    SensorState sensor;
};

struct Edid {
    bool present = true;
    bool makersMonitor = true;
    std::string manufacturer = "DRV";
    std::string productName;
    std::string serialNumber;
    int32_t preferredWidth = 0, preferredHeight = 0;
    colour chromaticity[5] = {};  // red, green, blue, white, black
    int32_t dateKind = 1, dateA = 1, dateB = 2024;
};

// One screen of the PC; it shows a monitor when monitorSerial/monitorProduct are set.
struct Screen {
    int id = 0;  // given by World::addScreen
    bool connected = true;
    std::string monitorSerial, monitorProduct;
    int32_t x = 0, y = 0, width = 1920, height = 1080;
    int colorDepth = 32;
    double refreshRate = 60.0;
    int rotation = 0;
    double scaleH = 1.0, scaleV = 1.0;
    int32_t renderWidth = 1920, renderHeight = 1080;
    bool primary = false, mirroring = false;
    bool supportsProfile = true, supportsGamma = true;
    double pixelRatioH = 1.0, pixelRatioV = 1.0;  // 0 is refused (kept at 1)
    Edid edid;
    std::string profilePath;
    bool refuseProfile = false;
};

// One library call as the journal holds it.
struct Call {
    std::string function;
    std::string serial, product;  // empty for calls without identity
    std::string args;             // short text of the other in-arguments
    std::chrono::steady_clock::time_point when;
};

// The process-wide simulated world. Every member takes the world's lock.
class LXSIM_API World {
public:
    // Empties the world: no monitors, screens, failures, journal or found lists; no
    // configuration file is loaded afterwards unless loadConfig is called.
    static void reset();
    // The small built-in set used when LX_SIM_CONFIG is not set.
    static void loadBuiltIn();
    // Replaces the world with the monitors and screens of an XML file. On failure the world
    // is left as it was and *error (when given) says why.
    static bool loadConfig(const std::string& path, std::string* error = nullptr);
    static bool loadConfigText(const std::string& xml, std::string* error = nullptr);
    static std::string lastConfigError();

    // A monitor of a preset class; it starts connected. An existing identity is replaced.
    static void addMonitor(Preset preset, const std::string& serial, const std::string& product);
    static void removeMonitor(const std::string& serial, const std::string& product);
    static void connect(const std::string& serial, const std::string& product, bool connected = true);
    static void disconnect(const std::string& serial, const std::string& product) { connect(serial, product, false); }
    static void setPower(const std::string& serial, const std::string& product, bool on);
    static void setKeyLock(const std::string& serial, const std::string& product, int state);
    static void holdSelfCalibrationLock(const std::string& serial, const std::string& product, bool held);
    static void setRunning(const std::string& serial, const std::string& product, int running);
    // Runs fn on the monitor under the lock; false when there is no such monitor.
    static bool edit(const std::string& serial, const std::string& product, const std::function<void(Monitor&)>& fn);
    // A copy of the monitor; false when there is none.
    static bool monitor(const std::string& serial, const std::string& product, Monitor* out);
    // Whether calls on monitors outside the last VoCtrlFind fail (the default) or not.
    static void setStrictFoundList(bool strict);

    static int addScreen(const Screen& screen);  // returns the screen's id
    static void removeScreen(int id);
    static bool editScreen(int id, const std::function<void(Screen&)>& fn);
    static bool screen(int id, Screen* out);
    static void setScreenSupport(bool supported);  // what MiSupportsScreen answers

    // Failure injection: the next count calls of function (on the monitor with this serial, or
    // any when empty) answer status (count, size and truth queries 0, handle functions 0).
    static void failNext(const std::string& function, int32_t status, int count = 1, const std::string& serial = "");
    static void failAlways(const std::string& function, int32_t status, const std::string& serial = "");
    static void clearFailures();

    static std::vector<Call> journal();
    static void clearJournal();
    static int liveHandles();

    // The monitor's own self-calibration job, as the monitor runs it after a prepared job:
    // every enabled target that carries the prepared mark 61000 (on the G5 family the
    // enable-list entry of its code and sub-slot 0 on G5, sub-slot 1 on G5Plus; on V5 the
    // enable-mask bit of slots 0..9; on G5PlusFlat the target's enable flag), and on
    // self-correction monitors every enabled target whatever its ID, gets a result with the
    // outcome's code, measurements when the code is 0 (derived from the native colours and the
    // target; on G5 the chromaticities and the white luminance only), the target's gamma index,
    // a result setting (steps, gain and emulation matrices; on every class also the V5 values:
    // target gamma, HLG choices, three tables of selfCalLutSize values), the present local time
    // and an execution time. V5 results also carry a measured black and, when the target asks
    // for the Limited109 optimisation, Limited109 records. The standard slot gets the outcome's
    // error, or else the first slot error that is not 0, with the same times; the running flag
    // drops to 0. Returns the number of slots calibrated, -1 when there is no such monitor.
    static int runSelfCalibration(const std::string& serial, const std::string& product,
                                  const SelfCalibrationOutcome& outcome = {});
};

}  // namespace lxsim
