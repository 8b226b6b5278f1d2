#pragma once
// The colour data of a sync-signal mode's profile, read from the monitor's current state: the
// white of its colour temperature, the primaries of its gamut and its front LUT. Each failed
// library call throws VoErrorException, as does a temperature or gamut code without a table row.
#include <string>
#include <vector>

#include "colour_record.h"
#include "voctl_types.h"

namespace lx::orvane::device {

// Red, green, blue (GetMonitorGamut), white (GetMonitorWhite), black zero.
VoSystemChromaticity GetMonitorTargetColours(const std::string& serial, const std::string& product);
// The white of the current colour temperature at the monitor's luminance; R, G, B 1.
colour GetMonitorWhite(const std::string& serial, const std::string& product, const VoSystemChromaticity& native);
// Red, green and blue of the current gamut with X, Y, Z; the white place holds the given white.
VoSystemChromaticity GetMonitorGamut(const std::string& serial, const std::string& product,
                                     const VoSystemChromaticity& native, const colour& white);
// x, y of the white the gains make on the native primaries, into white; 0. Equal gain limits
// and a matrix that cannot be made throw VoErrorException (0x80000000).
int WhiteFromGains(const std::string& serial, const std::string& product, const VoSystemChromaticity& native,
                   colour& white);
// The red table of the front LUT at the native depth; exactly its size (2 to 1024) of values.
std::vector<double> GetMonitorFrontLut(const std::string& serial, const std::string& product);

}  // namespace lx::orvane::device
