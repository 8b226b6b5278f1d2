// File names of a monitor's colour-mode profiles.
#include <string>

#include "HandBack.h"
#include "Internal.h"
#include "lx/profile/Profile.h"

namespace lx::profile {

namespace detail {

// A null product or serial counts as empty, so product "P", serial "S" and name "Mode" give
// "P(S)_LX_Mode", and null product and serial give "()_LX_Mode".
std::string ProfileName(const char* product, const char* serial, const std::string& name) {
    return std::string(product ? product : "") + "(" + (serial ? serial : "") + ")_LX_" + name;
}

}  // namespace detail

int GetProfileNameString(const char* product, const char* serial, const char* name, char* buffer,
                         unsigned long* length) {
    // Adds the extension, so a null name gives "P(S)_LX_.icc"; the result is 1 only when the
    // hand-back succeeds.
    const std::string text = detail::ProfileName(product, serial, name ? name : "") + ".icc";
    return detail::HandBackName(text, buffer, length) ? 1 : 0;
}

// The current mode's file uses the fixed name, giving "P(S)_LX_CurrentColorMode.icc".
int GetCurrentColorModeProfileNameString(const char* product, const char* serial, char* buffer,
                                         unsigned long* length) {
    return GetProfileNameString(product, serial, "CurrentColorMode", buffer, length);
}

}  // namespace lx::profile
