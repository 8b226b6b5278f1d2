/*
 * Reads and writes the per-port mode-skip table through the monitor-control library, which takes
 * the table as an array of row pointers. It also fetches mode profile data with a call for the
 * length followed by a call for the text. Row pointers are gathered only after every row has its
 * final size, so they stay valid during the library call.
 */
#include "device/ColorModeTables.h"

#include "lx/profile/Profile.h"
#include "voctl.h"

namespace lx::orvane::device {

ModeSkipTable ReadModeSkipTable(const std::string& serial, const std::string& product) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    // The columns are the modes in both interfaces.
    const int columns = VoCtrlGetFineContrastCount(s, p);
    const int rows = VoCtrlGetSupportedInputPortCount(s, p);
    if (columns <= 0 || rows <= 0) return {};
    // Rows are ports and columns are modes. Every entry starts at 0, so an entry the library
    // leaves unfilled reads as 0.
    ModeSkipTable table(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns), 0));
    std::vector<int*> pointers;
    for (std::vector<int>& row : table) pointers.push_back(row.data());
    // Any negative status, the success warning included, gives no table.
    if (VoCtrlGetModeSkipAll(s, p, pointers.data(), rows, columns) < 0) return {};
    return table;
}

int WriteModeSkipTable(const std::string& serial, const std::string& product, const ModeSkipTable& table) {
    if (table.empty()) return kVoInvalidTable;
    const size_t columns = table.front().size();
    // The library is handed one length for every row.
    for (const std::vector<int>& row : table)
        if (row.empty() || row.size() != columns) return kVoInvalidTable;
    // The library takes non-const row pointers, so it gets a copy and the caller's table is never
    // written.
    ModeSkipTable copy = table;
    std::vector<int*> pointers;
    for (std::vector<int>& row : copy) pointers.push_back(row.data());
    return VoCtrlSetModeSkipAll(serial.c_str(), product.c_str(), pointers.data(), static_cast<int>(copy.size()),
                                static_cast<int>(columns));
}

int WriteModeSkipForAllPorts(const std::string& serial, const std::string& product, const std::vector<int>& skip) {
    const int ports = VoCtrlGetSupportedInputPortCount(serial.c_str(), product.c_str());
    // With no port the table is empty, and an empty skip list makes empty rows. Both end as
    // kVoInvalidTable without any library call.
    const ModeSkipTable table(ports > 0 ? static_cast<size_t>(ports) : 0, skip);
    return WriteModeSkipTable(serial, product, table);
}

namespace {

using ProfileDataExport = int (*)(const char*, const char*, const char*, unsigned, char*, unsigned long*);

// The two-call pattern of the profile-data exports: the length, then the text; 0 is success.
std::string ProfileDataText(ProfileDataExport make, const std::string& serial, const std::string& product,
                            const std::string& colorModeSettingsXml, unsigned index) {
    unsigned long length = 0;
    if (make(serial.c_str(), product.c_str(), colorModeSettingsXml.c_str(), index, nullptr, &length) != 0 ||
        length == 0)
        return "";
    // The buffer has the reported length. The text is cut at its first NUL, or kept whole when
    // there is none, and a failing second call gives "".
    std::string buffer(length, '\0');
    if (make(serial.c_str(), product.c_str(), colorModeSettingsXml.c_str(), index, buffer.data(), &length) != 0)
        return "";
    return buffer.substr(0, buffer.find('\0'));
}

}  // namespace

std::string GetStandardModeProfileData(const std::string& serial, const std::string& product,
                                       const std::string& colorModeSettingsXml, unsigned index) {
    return ProfileDataText(lx::profile::CreateProfileDataForStandardMode, serial, product, colorModeSettingsXml,
                           index);
}

std::string GetSyncSignalModeProfileData(const std::string& serial, const std::string& product,
                                         const std::string& colorModeSettingsXml, unsigned index) {
    return ProfileDataText(lx::profile::CreateProfileDataForSyncSignalMode, serial, product, colorModeSettingsXml,
                           index);
}

}  // namespace lx::orvane::device
