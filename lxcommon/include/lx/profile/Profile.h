#pragma once
// Exports of the colour-profile library: profile file names, ICC profiles of a monitor's colour
// modes, their profile data, and the profiles of the monitor's screens.
//
// Text results go into a buffer that the caller owns.
// - Names and the folder: when length is given it receives the text's length plus one; when
//   buffer is given the text and its NUL are copied. When both are given, *length on entry is
//   the buffer's size: a smaller size gets the needed size back, nothing is copied and the
//   result is 0.
// - Profile data: length must be given (else 1). A null buffer gets the needed size (the
//   length plus one, 0 for an empty text) in *length and the result 0. A buffer whose size
//   *length is below that gives 1 and nothing is copied; otherwise the text is copied, the rest
//   of the buffer is filled with NULs and *length is left as it was.
// - Screen profiles: the screen library's own convention and result.
//
// Monitor exports take the serial first; the two name exports take the product first. The
// library keeps no state between calls and never throws.
#include "lx/profile/Export.h"

namespace lx::profile {

// product "(" serial ")" "_LX_" name ".icc"; always 1 unless a short buffer was given.
LX_PROFILE_API int GetProfileNameString(const char* product, const char* serial, const char* name, char* buffer,
                                        unsigned long* length);
// The same with the name "CurrentColorMode".
LX_PROFILE_API int GetCurrentColorModeProfileNameString(const char* product, const char* serial, char* buffer,
                                                        unsigned long* length);

// The system's colour-profile folder. No folder: nothing is stored, result 0.
LX_PROFILE_API int GetDefaultProfileFolderPath(char* buffer, unsigned long* length);

// The ICC profile of a calibration mode (its target setting) or of a standard or sync-signal
// mode (its parameter setting), from the mode's profile data and profile policy; an
// IccProfError value (0: the file is written; no file is written after a failure).
LX_PROFILE_API int CreateICCProfileForCAL(const char* path, const char* profileData, const char* profilePolicy,
                                          const char* targetSetting, int nativeLut10Bit);
LX_PROFILE_API int CreateICCProfileForSTD(const char* path, const char* profileData, const char* profilePolicy,
                                          const char* parameterSetting, int nativeLut10Bit);

// The printed profile data of the colour mode with this index among the colour-mode settings:
// computed from the monitor's native colours for a standard mode; only the profile name for a
// sync-signal mode. An IccProfError value.
LX_PROFILE_API int CreateProfileDataForStandardMode(const char* serial, const char* product,
                                                    const char* colorModeSettings, unsigned index, char* buffer,
                                                    unsigned long* length);
LX_PROFILE_API int CreateProfileDataForSyncSignalMode(const char* serial, const char* product,
                                                      const char* colorModeSettings, unsigned index, char* buffer,
                                                      unsigned long* length);

// Sets the profile on every screen that shows the monitor, one second apart; 1 when at least
// one screen took it.
LX_PROFILE_API int ApplyICCProfileByMonitor(const char* serial, const char* product, const char* path);
// The profile of the monitor's first screen; 0 when it has none.
LX_PROFILE_API int GetCurrentICCProfileByMonitor(const char* serial, const char* product, char* buffer,
                                                 unsigned* length);
// The same for the screen that holds a point given as "<x>x<y>" ("1920x0").
LX_PROFILE_API int ApplyICCProfileByScreenID(const char* screenId, const char* path);
LX_PROFILE_API int GetCurrentICCProfileByScreenID(const char* screenId, char* buffer, unsigned long* length);

// Copies a profile, with a new description when one is given; 1 on success.
LX_PROFILE_API int CopyICCProfile(const char* source, const char* destination, const char* description);
// 1 when the profile carries an 'A2B0' or a 'B2A0' tag.
LX_PROFILE_API int HasA2B0TagOrB2A0Tag(const char* path);

}  // namespace lx::profile
