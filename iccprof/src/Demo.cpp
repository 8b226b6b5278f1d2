// Two fixed demonstration monitor profiles, version 2.2 with ASCII texts and version 4.2 with
// mluc texts. Their values are fixed; only the creation time varies. The results of the single
// steps are not examined.
#include <string>

#include "Internal.h"

namespace iccprof {
namespace {

constexpr uint16_t kEn = 0x656E, kUS = 0x5553;

IccProfError createDemo(int* handle, bool v4) {
    if (!handle) return IccProfErrorFailed;
    if (IccProfCreate(handle) != IccProfNoError) return IccProfErrorFailed;
    const int h = *handle;
    const uint32_t msft = codec::sig("MSFT"), dorv = IccProfStrToSig("Dorv");
    IccProfSetCMMType(h, msft);
    IccProfSetVersion(h, v4 ? 4.2 : 2.2);
    IccProfSetProfClass(h, codec::sig("mntr"));
    IccProfSetColorSpace(h, codec::sig("RGB "));
    IccProfSetPCS(h, codec::sig("XYZ "));
    IccProfSetCurrentDateTime(h);
    IccProfSetPlatform(h, msft);
    IccProfSetFlags(h, 0, 0);
    IccProfSetManufacturer(h, dorv);
    IccProfSetModel(h, 0);
    IccProfSetAttributes(h, 0, 0, 0, 0);
    IccProfSetRenderingIntent(h, 0);
    IccProfSetCreator(h, dorv);
    if (v4) IccProfV4SetDESCtag(h, kEn, kUS, "V4 Dorv ICC Profile");
    else IccProfV2SetDESCtag(h, "V2 Dorv ICC Profile");
    IccProfSetRedXYZtag(h, 0.1, 0.1, 0.1);
    IccProfSetGreenXYZtag(h, 0.2, 0.2, 0.2);
    IccProfSetBlueXYZtag(h, 0.3, 0.3, 0.3);
    IccProfSetRedTRCtagGamma(h, 2.2);
    IccProfSetGreenTRCtagGamma(h, 2.2);
    IccProfSetBlueTRCtagGamma(h, 2.2);
    IccProfSetWTPTtag(h, 1.0, 1.0, 1.0);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    IccProfSetCHADtag(h, identity);
    // A fixed text without a year: the profile's values do not change with time.
    const std::string copyright = std::string(kCopyrightPrefix) + kCopyrightHolder;
    if (v4) IccProfV4SetCPRTtag(h, kEn, kUS, copyright.c_str());
    else IccProfV2SetCPRTtag(h, copyright.c_str());
    IccProfSetLUMItag(h, 0, 0.95, 0);
    return IccProfNoError;
}

}  // namespace
}  // namespace iccprof

extern "C" {

IccProfError IccProfV2CreateDorvProfile(int* handle) {
    return iccprof::guard([&] { return iccprof::createDemo(handle, false); });
}

IccProfError IccProfV4CreateDorvProfile(int* handle) {
    return iccprof::guard([&] { return iccprof::createDemo(handle, true); });
}

}  // extern "C"
