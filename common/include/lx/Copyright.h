#pragma once
// The copyright texts the project's profiles carry: "Copyright (c) Lumivex" for the ICC
// library's demonstration profiles, "Copyright (c) <UTC year> Lumivex" wherever a profile is
// written without a copyright of its own. Header-only, for every library that writes profiles.
#include <ctime>
#include <string>

namespace lx {

constexpr const char* kCopyrightPrefix = "Copyright (c) ";
constexpr const char* kCopyrightHolder = "Lumivex";

// "Copyright (c) <current UTC year> Lumivex".
inline std::string YearCopyright() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return std::string(kCopyrightPrefix) + std::to_string(t.tm_year + 1900) + " " + kCopyrightHolder;
}

}  // namespace lx
