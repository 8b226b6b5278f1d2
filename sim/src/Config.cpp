// The XML description of a simulated world, named by LX_SIM_CONFIG:
//
//   <LxSim strictFoundList="1">
//     <Monitor preset="SelfCalibrationG5" serial="12345678" product="PX3301" keyLock="1" ...>
//              (selfCalibrationDelay="30" selfCalibrationError="0": a job the agent prepares
//               runs by itself 30 s after its last prepared target, with that result code)
//       <Supported name="KZQPriority" value="0"/>
//       <Modes><Mode code="32" name="Adobe\x01RGB" flavour="1"/>...</Modes>
//       <InputPorts>1 3</InputPorts>
//       <Firmware>1.02-2.10-3.0</Firmware>
//       <Signal range="1" first="0" transfer="2"/>
//       <NativeColours d65CrtX="0.3127" d65CrtY="0.329">
//         <System red="0.68 0.31" green="0.205 0.7" blue="0.15 0.055" white="0.3127 0.329 350"/>
//         <All .../>  (each one record of VoCtrlGetSystemChromaticityAll, in order)
//       </NativeColours>
//       <Picture brightnessTop="100" candelaHigh="350" candelaLow="40" maxCandela="350"
//                frontLutPrecision="16" candelaOSDRangeHDR="1000 50"/>
//       <Sensor referenceId="11" referenceSerial="R0001" date="2025-01-15 10:30" setup="0"
//               setupByPriority="0" correlation="0">
//         <Correlation referenceId="11" id="5" matrix="7"/>  (what MDGetCorrelationID finds)
//       </Sensor>
//       <StandardSlot resultTime="2025-02-01 09:00" executionTime="12"/>
//       <FinishedJob error="0" executionTime="120"/>  (calibration modes prepared and their
//                                                       job run at load; executionTime -1 =
//                                                       the usage hours)
//       <StoreBlocks file="/abs/store.bin" first="0"/>  (raw bytes copied into the store blocks)
//     </Monitor>
//     <Screen monitorSerial="12345678" monitorProduct="PX3301" x="0" y="0" width="1920" .../>
//   </LxSim>
//
// Names may carry \xHH escapes for bytes XML cannot hold. Unknown elements and attributes
// are errors, so that a misspelt field is never silently ignored.
#include <sys/stat.h>
#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <functional>
#include <sstream>

#include "ConfigStore.h"
#include "World.h"
#include "lx/platform/RegularFile.h"

namespace lxsim::detail {

namespace {

// Thrown by every parsing helper and caught only in LoadConfigXml, which reports its text as the
// load error.
struct Error {
    std::string text;
};

// Base 0 accepts "0x20" as hex and "010" as octal. Empty text, trailing characters and
// out-of-range values for long all throw.
int ToInt(const char* name, const char* v) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 0);
    if (errno || end == v || *end) throw Error{std::string("attribute ") + name + " is not an integer: \"" + v + "\""};
    return static_cast<int>(n);
}

// The whole text must be consumed, so "1.5x" or an empty value throws.
double ToDouble(const char* name, const char* v) {
    char* end = nullptr;
    double d = std::strtod(v, &end);
    if (end == v || *end) throw Error{std::string("attribute ") + name + " is not a number: \"" + v + "\""};
    return d;
}

// Any nonzero integer is true; words such as "true" throw, since they are not integers.
bool ToBool(const char* name, const char* v) { return ToInt(name, v) != 0; }

// Only a backslash, "x" and exactly two hex digits form an escape. "A\x01B" gives 'A', byte 1,
// 'B', while "\x4" or "\xg0" stays literal. p += 3 plus the loop's ++p skips all four characters.
std::string Unescape(const char* v) {
    std::string out;
    for (const char* p = v; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
            std::isxdigit(static_cast<unsigned char>(p[3]))) {
            out += static_cast<char>(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

using Setter = std::function<void(const char* name, const char* value)>;

// Setters run in document order. Attributes that are absent leave their fields untouched, so the
// preset or caller defaults survive.
void ReadAttributes(const tinyxml2::XMLElement* e, const std::map<std::string, Setter>& table) {
    for (const auto* a = e->FirstAttribute(); a; a = a->Next()) {
        auto it = table.find(a->Name());
        if (it == table.end())
            throw Error{std::string("unknown attribute ") + a->Name() + " on " + e->Name() + " (line " +
                        std::to_string(e->GetLineNum()) + ")"};
        it->second(a->Name(), a->Value());
    }
}

// The setters capture the target fields by reference, so each table must be used while those
// fields are still in scope, as every call here does.
#define INT_FIELD(key, field) {key, [&](const char* n, const char* v) { field = ToInt(n, v); }}
#define BOOL_FIELD(key, field) {key, [&](const char* n, const char* v) { field = ToBool(n, v); }}
#define DOUBLE_FIELD(key, field) {key, [&](const char* n, const char* v) { field = ToDouble(n, v); }}
#define TEXT_FIELD(key, field) {key, [&](const char*, const char* v) { field = Unescape(v); }}

// "x y" or "x y Y": a chromaticity, with a luminance that also fills X and Z.
colour ReadColour(const char* name, const char* v) {
    std::istringstream in(v);
    std::vector<double> d;
    std::string word;
    while (in >> word) d.push_back(ToDouble(name, word.c_str()));
    if (d.size() != 2 && d.size() != 3)
        throw Error{std::string("attribute ") + name + " needs \"x y\" or \"x y Y\": \"" + v + "\""};
    colour c{};
    c.x = d[0];
    c.y = d[1];
    // X = xY/y and Z = (1 - x - y)Y/y. For "0.3127 0.329 350" this gives X ≈ 332.66 and Z ≈
    // 381.17. With two values, or y not above zero, X, Y and Z stay 0.
    if (d.size() == 3 && d[1] > 0) {
        c.Y = d[2];
        c.X = d[0] * d[2] / d[1];
        c.Z = (1 - d[0] - d[1]) * d[2] / d[1];
    }
    return c;
}

// r is taken by value as the base, so colours the element does not name keep the base's values.
VoSystemChromaticity ReadChromaticity(const tinyxml2::XMLElement* e, VoSystemChromaticity r) {
    auto field = [](colour& target) {
        return [&target](const char* n, const char* v) { target = ReadColour(n, v); };
    };
    ReadAttributes(e, {{"red", field(r.red)}, {"green", field(r.green)}, {"blue", field(r.blue)},
                       {"white", field(r.white)}, {"black", field(r.black)}});
    return r;
}

void ReadNativeColours(const tinyxml2::XMLElement* e, Monitor& m) {
    ReadAttributes(e, {DOUBLE_FIELD("d65CrtX", m.native.d65CrtX), DOUBLE_FIELD("d65CrtY", m.native.d65CrtY)});
    // The first <All> discards the preset's list and later ones append. With no <All>, the
    // preset's list and count stay.
    bool allGiven = false;
    for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string name = c->Name();
        if (name == "System") {
            // Order matters: an <All> before <System> inherits the system colours as read so far,
            // not the ones set later.
            m.native.system = ReadChromaticity(c, m.native.system);
        } else if (name == "All") {
            if (!allGiven) m.native.all.clear();
            allGiven = true;
            m.native.all.push_back(ReadChromaticity(c, m.native.system));
        } else {
            throw Error{"unknown element " + name + " in NativeColours (line " + std::to_string(c->GetLineNum()) + ")"};
        }
    }
    // Monitor attributes are read before its children, so a list given here overrides a
    // systemChromaticityAllCount attribute.
    if (allGiven) m.systemChromaticityAllCount = static_cast<int>(m.native.all.size());
}

// Whitespace-separated values with no count check; empty text gives an empty list.
std::vector<double> ReadDoubles(const char* name, const char* v) {
    std::istringstream in(v);
    std::vector<double> d;
    std::string word;
    while (in >> word) d.push_back(ToDouble(name, word.c_str()));
    return d;
}

// "YYYY-MM-DD HH:MM".
VoDateTime ReadDate(const char* name, const char* v) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char rest = 0;
    // %c catches anything after the minutes, making the count 6 and failing the parse. Fields are
    // only checked to fit their byte, so "2025-13-40 99:99" is accepted.
    if (std::sscanf(v, "%d-%d-%d %d:%d%c", &year, &month, &day, &hour, &minute, &rest) != 5 || year < 0 ||
        year > 0xFFFF || month < 0 || month > 255 || day < 0 || day > 255 || hour < 0 || hour > 255 || minute < 0 ||
        minute > 255)
        throw Error{std::string("attribute ") + name + " needs \"YYYY-MM-DD HH:MM\": \"" + v + "\""};
    return VoDateTime{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                      static_cast<uint8_t>(hour), static_cast<uint8_t>(minute)};
}

void ReadPicture(const tinyxml2::XMLElement* e, Monitor& m) {
    PictureRanges& r = m.ranges;
    // candelaOSDRangeHDR is stored on the monitor itself rather than in its picture ranges.
    ReadAttributes(e, {INT_FIELD("brightnessTop", r.brightnessTop), DOUBLE_FIELD("candelaHigh", r.candelaHigh),
                       DOUBLE_FIELD("candelaLow", r.candelaLow), DOUBLE_FIELD("candelaThird", r.candelaThird),
                       DOUBLE_FIELD("maxCandela", r.maxCandela), INT_FIELD("frontLutPrecision", r.frontLutPrecision),
                       {"candelaOSDRangeHDR",
                        [&](const char* n, const char* v) { m.candelaOsdRangeHdr = ReadDoubles(n, v); }}});
}

void ReadSensor(const tinyxml2::XMLElement* e, Monitor& m) {
    SensorState& s = m.sensor;
    ReadAttributes(e, {INT_FIELD("referenceId", s.referenceId), TEXT_FIELD("referenceSerial", s.referenceSerial),
                       {"date", [&](const char* n, const char* v) { s.correlationDate = ReadDate(n, v); }},
                       INT_FIELD("setup", s.setupStatus), INT_FIELD("setupByPriority", s.setupByPriorityStatus),
                       INT_FIELD("correlation", s.correlationStatus)});
    for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (std::strcmp(c->Name(), "Correlation") != 0)
            throw Error{std::string("unknown element ") + c->Name() + " in Sensor (line " +
                        std::to_string(c->GetLineNum()) + ")"};
        int reference = 0, id = 0, matrix = 0;
        ReadAttributes(c, {INT_FIELD("referenceId", reference), INT_FIELD("id", id), INT_FIELD("matrix", matrix)});
        // A repeated referenceId replaces the earlier entry. A negative id wraps to a large
        // unsigned key.
        s.correlationIds[static_cast<unsigned>(reference)] = {id, matrix};
    }
}

Monitor ReadMonitor(const tinyxml2::XMLElement* e) {
    const char* presetName = e->Attribute("preset");
    const char* serial = e->Attribute("serial");
    const char* product = e->Attribute("product");
    Preset preset;
    // Preset, serial and product are read first because MakePreset builds the base monitor, which
    // the other attributes then only override.
    if (!presetName || !PresetFromName(presetName, &preset))
        throw Error{"Monitor (line " + std::to_string(e->GetLineNum()) + ") needs a known preset"};
    // These limits match the 8 and 16 character identity sizes of the control library's types.
    if (!serial || !product || !*serial || !*product || std::strlen(serial) > 8 || std::strlen(product) > 16)
        throw Error{"Monitor (line " + std::to_string(e->GetLineNum()) +
                    ") needs a serial of 1 to 8 and a product of 1 to 16 characters"};
    Monitor m = MakePreset(preset, serial, product);
    // Both start from the preset, so the store is reshaped only when an attribute asks for a
    // different shape.
    int blockCount = static_cast<int>(m.store.blocks.size());
    int blockSize = static_cast<int>(m.store.blockSize);
    // Already read above; listing them keeps ReadAttributes from rejecting them as unknown.
    auto ignore = [](const char*, const char*) {};
    ReadAttributes(e, {
        {"preset", ignore}, {"serial", ignore}, {"product", ignore},
        BOOL_FIELD("connected", m.connected), BOOL_FIELD("power", m.power),
        BOOL_FIELD("failWhenOff", m.failWhenOff), INT_FIELD("usageHours", m.usageHours),
        INT_FIELD("compatibilityMode", m.compatibilityMode), INT_FIELD("sensorFlags", m.sensorFlags),
        INT_FIELD("currentMode", m.currentMode), INT_FIELD("currentCalibrationFC", m.currentCalibrationFC),
        INT_FIELD("nameSize", m.nameSize), INT_FIELD("fineContrastNameSize", m.fineContrastNameSize),
        INT_FIELD("supportedPortCount", m.supportedPortCount), INT_FIELD("kzqPriority", m.kzqPriority),
        INT_FIELD("rangeExtension", m.rangeExtension), INT_FIELD("rangeExtensionSetting", m.rangeExtensionSetting),
        INT_FIELD("keyLock", m.keyLock), INT_FIELD("keyLockTimeout", m.keyLockTimeout),
        INT_FIELD("selfIndexCount", m.selfIndexCount), INT_FIELD("selfTargetCount", m.selfTargetCount),
        INT_FIELD("selfCalLutSize", m.selfCalLutSize), INT_FIELD("nativeLutDepth", m.nativeLutDepth),
        INT_FIELD("colourMatrixCount", m.colourMatrixCount), INT_FIELD("running", m.selfCal.running),
        INT_FIELD("systemChromaticityAllCount", m.systemChromaticityAllCount),
        BOOL_FIELD("selfCalibrationLockHeld", m.selfCal.heldByOtherProgram),
        INT_FIELD("blockSize", blockSize), INT_FIELD("blockCount", blockCount),
        INT_FIELD("selfCalibrationDelay", m.selfCal.jobDelay), INT_FIELD("selfCalibrationError", m.selfCal.jobError),
    });
    if (blockSize < 0 || blockCount < 0 || blockSize > (1 << 24) || blockCount > 4096)
        throw Error{"Monitor " + m.serial + ": unusable store shape"};
    // Reshaping replaces every block with zeros. This happens before the children are read, so
    // data loaded later by <StoreBlocks> survives.
    if (blockSize != static_cast<int>(m.store.blockSize) || blockCount != static_cast<int>(m.store.blocks.size())) {
        m.store.blockSize = static_cast<unsigned>(blockSize);
        m.store.blocks.assign(static_cast<size_t>(blockCount), std::vector<uint8_t>(m.store.blockSize, 0));
    }
    // assign(1, ...) below keeps only the last <FinishedJob>. It runs after the whole element is
    // read, so a <FinishedJob> sees every setting whatever its position.
    std::vector<SelfCalibrationOutcome> finishedJob;
    for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string name = c->Name();
        if (name == "Supported") {
            std::string cap;
            // A <Supported> without a value attribute adds the capability.
            bool on = true;
            ReadAttributes(c, {TEXT_FIELD("name", cap), BOOL_FIELD("value", on)});
            if (cap.empty()) throw Error{"Supported needs a name"};
            if (on) m.supported.insert(cap);
            else m.supported.erase(cap);
        } else if (name == "Modes") {
            m.modes.clear();
            for (const auto* mode = c->FirstChildElement(); mode; mode = mode->NextSiblingElement()) {
                if (std::strcmp(mode->Name(), "Mode") != 0) throw Error{std::string("unknown element ") + mode->Name()};
                ColourMode cm;
                // A mode without a code attribute takes its position in the list as its code.
                cm.code = static_cast<int>(m.modes.size());
                ReadAttributes(mode, {INT_FIELD("code", cm.code), TEXT_FIELD("name", cm.name),
                                      INT_FIELD("flavour", cm.flavour)});
                m.modes.push_back(cm);
            }
        } else if (name == "InputPorts") {
            m.inputPorts.clear();
            std::istringstream in(c->GetText() ? c->GetText() : "");
            std::string word;
            while (in >> word) m.inputPorts.push_back(ToInt("InputPorts", word.c_str()));
        } else if (name == "Firmware") {
            m.firmware.pieces.clear();
            std::string text = c->GetText() ? c->GetText() : "";
            // Splits on every dash: "1.02-2.10-3.0" gives three pieces. Empty text gives one empty
            // piece, and a trailing dash adds an empty last piece.
            size_t start = 0;
            for (size_t dash; (dash = text.find('-', start)) != std::string::npos; start = dash + 1)
                m.firmware.pieces.push_back(text.substr(start, dash - start));
            m.firmware.pieces.push_back(text.substr(start));
        } else if (name == "NativeColours") {
            ReadNativeColours(c, m);
        } else if (name == "Picture") {
            ReadPicture(c, m);
        } else if (name == "Sensor") {
            ReadSensor(c, m);
        } else if (name == "StandardSlot") {
            // The slot list is shaped from the attributes read so far before its last slot is
            // taken.
            FixShape(m);
            SelfCalSlot& slot = m.slots.slots.back();
            ReadAttributes(c, {{"resultTime", [&](const char* n, const char* v) { slot.resultTime = ReadDate(n, v); }},
                               INT_FIELD("executionTime", slot.executionTime)});
        } else if (name == "FinishedJob") {
            SelfCalibrationOutcome outcome;
            ReadAttributes(c, {INT_FIELD("error", outcome.error), INT_FIELD("executionTime", outcome.executionTime)});
            finishedJob.assign(1, outcome);
        } else if (name == "StoreBlocks") {
            std::string file;
            int first = 0;
            ReadAttributes(c, {TEXT_FIELD("file", file), INT_FIELD("first", first)});
            // An empty reason means the file's bytes were copied in.
            const std::string why = FillStoreBlocks(m, file, first);
            if (!why.empty()) throw Error{"StoreBlocks (line " + std::to_string(c->GetLineNum()) + "): " + why};
        } else if (name == "Signal") {
            ReadAttributes(c, {INT_FIELD("range", m.signal.range), INT_FIELD("first", m.signal.firstColourCode),
                               INT_FIELD("transfer", m.signal.transfer)});
        } else {
            throw Error{"unknown element " + name + " in Monitor (line " + std::to_string(c->GetLineNum()) + ")"};
        }
    }
    // Called again once all children are read, so the final shape reflects every element.
    FixShape(m);
    for (const SelfCalibrationOutcome& outcome : finishedJob) {
        // The job is prepared before it is run with the configured outcome.
        PrepareSelfCalibration(m);
        RunSelfCalibration(m, outcome);
    }
    return m;
}

Screen ReadScreen(const tinyxml2::XMLElement* e) {
    Screen s;
    // Zero means not given; only positive values are applied, to both axes at once.
    double scale = 0, ratio = 0;
    bool edid = true;
    ReadAttributes(e, {
        BOOL_FIELD("connected", s.connected), TEXT_FIELD("monitorSerial", s.monitorSerial),
        TEXT_FIELD("monitorProduct", s.monitorProduct), INT_FIELD("x", s.x), INT_FIELD("y", s.y),
        INT_FIELD("width", s.width), INT_FIELD("height", s.height), INT_FIELD("renderWidth", s.renderWidth),
        INT_FIELD("renderHeight", s.renderHeight), INT_FIELD("colorDepth", s.colorDepth),
        DOUBLE_FIELD("refreshRate", s.refreshRate), INT_FIELD("rotation", s.rotation),
        DOUBLE_FIELD("scale", scale), DOUBLE_FIELD("pixelRatio", ratio), BOOL_FIELD("primary", s.primary),
        BOOL_FIELD("mirroring", s.mirroring), BOOL_FIELD("supportsProfile", s.supportsProfile),
        BOOL_FIELD("supportsGamma", s.supportsGamma), TEXT_FIELD("profile", s.profilePath),
        BOOL_FIELD("refuseProfile", s.refuseProfile), BOOL_FIELD("edid", edid),
        BOOL_FIELD("makersMonitor", s.edid.makersMonitor), TEXT_FIELD("manufacturer", s.edid.manufacturer),
        TEXT_FIELD("productName", s.edid.productName), TEXT_FIELD("serialNumber", s.edid.serialNumber),
    });
    if (scale > 0) s.scaleH = s.scaleV = scale;
    if (ratio > 0) s.pixelRatioH = s.pixelRatioV = ratio;
    // Presence is tested rather than the value, so an explicit renderWidth="0" stays 0.
    if (!e->Attribute("renderWidth")) s.renderWidth = s.width;
    if (!e->Attribute("renderHeight")) s.renderHeight = s.height;
    s.edid.present = edid;
    // EDID names fall back to the monitor's identity; the preferred size is always the screen's
    // own size.
    if (s.edid.productName.empty()) s.edid.productName = s.monitorProduct;
    if (s.edid.serialNumber.empty()) s.edid.serialNumber = s.monitorSerial;
    s.edid.preferredWidth = s.width;
    s.edid.preferredHeight = s.height;
    return s;
}

// The most a configuration file may hold; a FIFO, a device or a larger file is a broken file.
constexpr std::size_t kMaxConfigBytes = std::size_t{16} << 20;

// Returns -1 when stat fails, so a file that later appears counts as a change. Adding the size
// weighted by 7 usually makes a rewrite that keeps the modification time but changes the length
// change the stamp too.
long long Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec + st.st_size * 7;
}

}  // namespace

// Results are appended to the vectors passed in, and a monitor repeated in the file is caught even
// against entries already in them.
bool LoadConfigXml(const std::string& xml, std::string* error, std::vector<Monitor>* monitors,
                   std::vector<Screen>* screens) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) {
        *error = std::string("not well-formed XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "");
        return false;
    }
    const auto* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "LxSim") != 0) {
        *error = "the root element is not LxSim";
        return false;
    }
    try {
        // Starts from the current global setting, which is written back only after the whole
        // document parses, so a failed load leaves it unchanged.
        bool strict = S().strict;
        ReadAttributes(root, {BOOL_FIELD("strictFoundList", strict)});
        for (const auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (std::strcmp(e->Name(), "Monitor") == 0) {
                Monitor m = ReadMonitor(e);
                for (const auto& other : *monitors)
                    if (other.serial == m.serial && other.product == m.product)
                        throw Error{"Monitor " + m.product + "(" + m.serial + ") is listed twice"};
                monitors->push_back(std::move(m));
            } else if (std::strcmp(e->Name(), "Screen") == 0) {
                screens->push_back(ReadScreen(e));
            } else {
                throw Error{std::string("unknown element ") + e->Name() + " (line " + std::to_string(e->GetLineNum()) + ")"};
            }
        }
        S().strict = strict;
    } catch (const Error& e) {
        *error = e.text;
        return false;
    }
    return true;
}

// State changes only on success. A failure records configError and keeps the previous monitors and
// screens.
bool InstallConfigText(const std::string& xml, std::string* error) {
    State& s = S();
    std::vector<Monitor> monitors;
    std::vector<Screen> screens;
    std::string why;
    if (!LoadConfigXml(xml, &why, &monitors, &screens)) {
        s.configError = why;
        if (error) *error = why;
        return false;
    }
    // The found lists are cleared below because they name monitors of the previous set.
    s.monitors.assign(std::move(monitors));
    s.screens.clear();
    for (auto& sc : screens) {
        // Ids continue from nextScreenId, so a reload never reuses an earlier screen's id.
        sc.id = s.nextScreenId++;
        s.screens.push_back(sc);
    }
    s.found.clear();
    s.foundScreens.clear();
    s.configError.clear();
    return true;
}

bool LoadConfigFile(const std::string& path, std::string* error) {
    State& s = S();
    // The stamp is taken first, so that a broken file is not retried until it changes.
    s.configPath = path;
    // Set even when the read fails, so ReloadIfChanged does not retry a broken file until its
    // stamp changes.
    s.configStamp = Stamp(path);
    std::string text;
    int readError = 0;
    std::string why;
    using lx::platform::FileReadResult;
    switch (lx::platform::ReadRegularFile(path, kMaxConfigBytes, true, text, &readError)) {
    case FileReadResult::Read: return InstallConfigText(text, error);
    case FileReadResult::NotFound:
    // A missing file and one that cannot be opened share the errno text.
    case FileReadResult::CannotOpen: why = std::string("cannot open: ") + std::strerror(readError); break;
    case FileReadResult::NotRegular: why = "cannot open: not a regular file"; break;
    case FileReadResult::TooLarge: why = "cannot read: larger than " + std::to_string(kMaxConfigBytes) + " bytes"; break;
    case FileReadResult::CannotRead: why = std::string("cannot read: ") + std::strerror(readError); break;
    }
    s.configError = why;
    if (error) *error = why;
    return false;
}

void ReloadIfChanged() {
    State& s = S();
    EnsureLoaded();
    // Changes are detected only by the stamp, so an unchanged file is never parsed again.
    if (s.configPath.empty() || Stamp(s.configPath) == s.configStamp) return;
    // A monitor listed before that the new file still holds, connected, has not gone away: it
    // stays listed, as a real library keeps a monitor whose screen changed.
    const FoundList listed = s.found;
    std::string error;
    // On failure the old monitor set stays, but the stamp is already the new file's, so the same
    // broken file is not retried.
    if (!LoadConfigFile(s.configPath, &error)) {
        std::cerr << "lxsim: cannot load the configuration " << s.configPath << ": " << error
                  << "; the monitor set is kept\n";
        return;
    }
    // Only monitors the new file still holds, and that are connected, are listed again, in their
    // earlier order.
    for (size_t i = 0; i < listed.size(); ++i) {
        const auto& [serial, product] = listed[i];
        const Monitor* m = s.monitors.find(serial, product);
        if (m && m->connected && !s.found.contains(serial, product)) s.found.add(serial, product);
    }
}

}  // namespace lxsim::detail
