/*
 * Maps preset names to the monitor-control library's constants through linear tables and converts
 * gamma indexes and the self-calibration enable mask. It also reads the current colour-mode index
 * and checks products against two fixed lists. A lookup returns the value of the first matching
 * entry and 0 for an unknown name; no table entry has the value 0.
 */
#include "device/ColorVocabulary.h"

#include <array>
#include <utility>

#include "device/MonitorControl.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

struct Entry {
    const char* name;
    int value;
};

template <size_t N>
int Lookup(const Entry (&table)[N], const std::string& name) {
    for (const Entry& entry : table)
        if (name == entry.name) return entry.value;
    return 0;
}

constexpr Entry kColorTemperatures[] = {
    {"Adobe RGB", 0x1000FFD0}, {"sRGB", 0x1000FFD1},     {"EBU", 0x1000FFD2},      {"REC709", 0x1000FFD3},
    {"SMPTE-C", 0x1000FFD5},   {"DCI", 0x1000FFD6},      {"REC1886", 0x1000FFD4},  {"Native", 0x10000000},
    {"User", 0x1000FFFD},      {"Standard", 0x1000FFFE}, {"REC2020", 0x1000FFD7},  {"D50", 0x1000FFD8},
    {"D65", 0x1000FFD9},       {"D65_CRT", 0x1000FFDA},
};

constexpr Entry kGammas[] = {
    {"Adobe RGB", 256}, {"sRGB", 257},     {"EBU", 258},   {"REC709", 259},  {"SMPTE-C", 261},
    {"DCI", 262},       {"REC1886", 260},  {"User", 254},  {"Standard", 253}, {"Paper", 263},
    {"REC2020", 264},   {"HLG", 273},
};

constexpr Entry kPqClippings[] = {
    {"PQ_300", 268}, {"PQ_500", 269}, {"PQ_1000", 270}, {"PQ_4000", 271}, {"PQ_10000", 272},
};

constexpr Entry kGamuts[] = {
    {"Adobe RGB", 2}, {"sRGB", 3},    {"EBU", 4},    {"REC709", 5}, {"SMPTE-C", 7},
    {"DCI", 8},       {"REC1886", 6}, {"Native", 1}, {"REC2020", 9},
};

// Written out, so that each value is the double nearest its decimal.
constexpr double kGammaValues[17] = {1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2,
                                     2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9, 3.0};

const char* const kDataFlagModels[] = {"PX3304", "PX3302", "PX3305", "PX3306", "PX3307S", "PX3308X"};
const char* const kModeDataOnlyModels[] = {"KV1105", "KV1104", "KV1104-Z", "KV1106S", "KV1107R"};

template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& product) {
    for (const char* name : list)
        if (product == name) return true;
    return false;
}

}  // namespace

int ColorTemperatureNameToIndex(const std::string& name) { return Lookup(kColorTemperatures, name); }

int GammaNameToIndex(const std::string& name, const std::string& clipping) {
    // "PQ" stands between "REC2020" and "HLG" in the table; no other name can equal it.
    if (name == "PQ") return Lookup(kPqClippings, clipping);
    return Lookup(kGammas, name);
}

int GamutNameToIndex(const std::string& name) { return Lookup(kGamuts, name); }

// Index 1 is the first entry, so 9 gives 2.2, while 0 or 18 gives 0.0.
double GammaIndexToValue(int index) {
    if (index < 1 || index > 17) return 0.0;
    return kGammaValues[index - 1];
}

uint16_t PackSelfTargetEnable(const std::vector<int>& flags) {
    uint16_t mask = 0;
    // Entries past index 10 are ignored. Flags of 1 at 0, 2 and 10 give 0x0001 | 0x0004 | 0x8000 =
    // 0x8005, and an entry of 2 counts as unset.
    for (size_t k = 0; k < flags.size() && k <= 10; ++k) {
        if (flags[k] != 1) continue;
        mask = static_cast<uint16_t>(mask | (k == 10 ? 0x8000u : (1u << k)));
    }
    return mask;
}

void UnpackSelfTargetEnable(uint16_t mask, std::vector<int>& flags) {
    // Bits 10 to 14 match no entry and are never read.
    for (size_t k = 0; k < 10 && k < flags.size(); ++k)
        if (mask & (1u << k)) flags[k] = 1;
    if ((mask & 0x8000u) && flags.size() > 10) flags[10] = 1;
}

int GetCurrentColorModeIndex(const std::string& serial, const std::string& product, unsigned& index) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    return VoGuard([&] {
        // A monitor with mode support reports the index directly. Otherwise the monitor reports a
        // fine-contrast code, and the index is that code's position in the library's enumeration.
        if (VoCtrlSupportedMode(s, p) != 0) {
            int mode = 0;
            VO_CHECK(VoCtrlGetMode(s, p, &mode));
            index = static_cast<unsigned>(mode);
            return 0;
        }
        int code = -1;
        VO_CHECK(VoCtrlGetFineContrast(s, p, &code));
        unsigned position = 0;
        // The loop stops at the first enumeration failure or at the current code. With listed
        // codes 5, 7 and 9 and a current code of 7, the index is 1. A code that is never listed
        // gives the number of codes enumerated.
        for (int i = 0; i < MonitorControl::kMaxFineContrastCodes; ++i) {
            int listed = -1;
            if (VoCtrlEnumFineContrast(s, p, i, &listed) < 0) break;
            if (listed == code) break;
            ++position;
        }
        index = position;
        return 0;
    });
}

bool IsModeDataModel(const std::string& product) {
    return Listed(kDataFlagModels, product) || Listed(kModeDataOnlyModels, product);
}

bool IsDataFlagModel(const std::string& product) { return Listed(kDataFlagModels, product); }

}  // namespace lx::orvane::device
