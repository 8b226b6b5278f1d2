// Getters and setters of the header fields.
#include <cstring>
#include <ctime>

#include "../codec/Fixed.h"
#include "Internal.h"

using namespace iccprof;

namespace {

// Runs f on the header of the profile under the handle, inside guard. An unknown handle makes
// profileOf throw, so the export returns IccProfErrorInvalidHandle and f never runs. Every header
// export below goes through here.
template <class F>
IccProfError withHeader(int handle, F&& f) {
    return guard([&] {
        f(profileOf(handle).header);
        return IccProfNoError;
    });
}

template <class T>
IccProfError getField(int handle, T* out, T codec::Header::*field) {
    // A null output is rejected before the handle is looked up, so a null pointer together with an
    // unknown handle reports IccProfErrorFailed rather than IccProfErrorInvalidHandle.
    if (!out) return IccProfErrorFailed;
    return withHeader(handle, [&](codec::Header& h) { *out = h.*field; });
}

template <class T>
IccProfError setField(int handle, T value, T codec::Header::*field) {
    // Stores the value exactly as given, with no check of its range or meaning.
    return withHeader(handle, [&](codec::Header& h) { h.*field = value; });
}

}  // namespace

extern "C" {

// Defines a Get/Set pair for one uint32_t header member through getField and setField. For
// example, ICCPROF_U32_FIELD(PCS, pcs) gives IccProfGetPCS and IccProfSetPCS, both working on
// codec::Header::pcs.
#define ICCPROF_U32_FIELD(Name, member)                                                             \
    IccProfError IccProfGet##Name(int handle, uint32_t* v) { return getField(handle, v, &codec::Header::member); } \
    IccProfError IccProfSet##Name(int handle, uint32_t v) { return setField(handle, v, &codec::Header::member); }
ICCPROF_U32_FIELD(CMMType, cmm)
ICCPROF_U32_FIELD(ProfClass, deviceClass)
ICCPROF_U32_FIELD(ColorSpace, colorSpace)
ICCPROF_U32_FIELD(PCS, pcs)
ICCPROF_U32_FIELD(Platform, platform)
ICCPROF_U32_FIELD(Manufacturer, manufacturer)
ICCPROF_U32_FIELD(Model, model)
ICCPROF_U32_FIELD(RenderingIntent, intent)
ICCPROF_U32_FIELD(Creator, creator)
#undef ICCPROF_U32_FIELD

IccProfError IccProfGetMagic(int handle, uint32_t* v) { return getField(handle, v, &codec::Header::magic); }

IccProfError IccProfGetVersion(int handle, double* version) {
    if (!version) return IccProfErrorFailed;
    return withHeader(handle, [&](codec::Header& h) {
        uint32_t v = h.version;
        // The top byte holds the major version in two decimal digits: bits 28-31 are the tens and
        // bits 24-27 the units. Bits 20-23 give tenths and bits 16-19 hundredths. For 0x04200000
        // that is 0*10 + 4, then + 2/10 + 0/100 = 4.2. The result passes through float, so it
        // carries float precision.
        double d = static_cast<double>((v >> 24) & 15) + static_cast<double>(v >> 28) * 10;
        d += static_cast<double>((v >> 20) & 15) / 10;
        d += static_cast<double>((v >> 16) & 15) / 100;
        *version = static_cast<double>(static_cast<float>(d));
    });
}

IccProfError IccProfSetVersion(int handle, double version) {
    return guard([&] {
        codec::Header& h = profileOf(handle).header;
        static const struct {
            double value;
            uint32_t word;
        } versions[] = {{2.0, 0x02000000}, {2.1, 0x02100000}, {2.2, 0x02200000}, {4.0, 0x04000000}, {4.2, 0x04200000}};
        for (const auto& v : versions) {
            if (version == v.value) {
                h.version = v.word;
                return IccProfNoError;
            }
        }
        return IccProfErrorUnsupportedValue;
    });
}

// Copies the six stored date slots in the order year, month, day, hours, minutes, seconds, with no
// conversion.
IccProfError IccProfGetDateTime(int handle, IccProfDateTime* dt) {
    if (!dt) return IccProfErrorFailed;
    return withHeader(handle, [&](codec::Header& h) {
        dt->year = h.date[0];
        dt->month = h.date[1];
        dt->day = h.date[2];
        dt->hours = h.date[3];
        dt->minutes = h.date[4];
        dt->seconds = h.date[5];
    });
}

// The fields are stored as given, with no check of their ranges.
IccProfError IccProfSetDateTime(int handle, const IccProfDateTime* dt) {
    if (!dt) return IccProfErrorFailed;
    return withHeader(handle, [&](codec::Header& h) {
        h.date[0] = dt->year;
        h.date[1] = dt->month;
        h.date[2] = dt->day;
        h.date[3] = dt->hours;
        h.date[4] = dt->minutes;
        h.date[5] = dt->seconds;
    });
}

IccProfError IccProfSetCurrentDateTime(int handle) {
    // The current time from std::time is handed to the header's setDate.
    return withHeader(handle, [&](codec::Header& h) { h.setDate(std::time(nullptr)); });
}

// Bit 0 of the flags word is reported as embedded and bit 1 as not independent. Either output may
// be null and is then skipped, so this getter never fails on null.
IccProfError IccProfGetFlags(int handle, int* embedded, int* notIndependent) {
    return withHeader(handle, [&](codec::Header& h) {
        if (embedded) *embedded = (h.flags & 1u) ? 1 : 0;
        if (notIndependent) *notIndependent = (h.flags & 2u) ? 1 : 0;
    });
}

IccProfError IccProfSetFlags(int handle, int embedded, int notIndependent) {
    // The whole flags word is replaced, so any bit other than 0 and 1 ends up cleared. For
    // example, embedded=1 and notIndependent=0 gives flags 1.
    return withHeader(handle, [&](codec::Header& h) { h.flags = (embedded ? 1u : 0u) | (notIndependent ? 2u : 0u); });
}

IccProfError IccProfGetAttributes(int handle, int* b0, int* b1, int* b2, int* b3) {
    return withHeader(handle, [&](codec::Header& h) {
        int* bits[] = {b0, b1, b2, b3};
        // b0 to b3 receive bits 0 to 3 of the attributes word; null outputs are skipped.
        for (int i = 0; i < 4; ++i)
            if (bits[i]) *bits[i] = ((h.attributes >> i) & 1u) ? 1 : 0;
    });
}

IccProfError IccProfSetAttributes(int handle, int b0, int b1, int b2, int b3) {
    return withHeader(handle, [&](codec::Header& h) {
        // Any nonzero argument counts as set. For example, b0=1, b1=0, b2=7, b3=0 gives low = 1 |
        // 4 = 5.
        uint64_t low = (b0 ? 1u : 0u) | (b1 ? 2u : 0u) | (b2 ? 4u : 0u) | (b3 ? 8u : 0u);
        // The upper 32 bits of the 64-bit attributes word are kept. The lower 32 are replaced by
        // the four bits, so bits 4-31 are cleared.
        h.attributes = (h.attributes & 0xFFFFFFFF00000000ull) | low;
    });
}

IccProfError IccProfGetIlluminantXYZ(int handle, double* X, double* Y, double* Z) {
    return withHeader(handle, [&](codec::Header& h) {
        // Each illuminant component is stored in the header's fixed-point form and converted with
        // codec::fToD. A null output is skipped.
        if (X) *X = codec::fToD(h.illuminant[0]);
        if (Y) *Y = codec::fToD(h.illuminant[1]);
        if (Z) *Z = codec::fToD(h.illuminant[2]);
    });
}

IccProfError IccProfGetProfileID(int handle, uint8_t id[16]) {
    if (!id) return IccProfErrorFailed;
    // The caller's buffer must hold 16 bytes; the header's ID is copied as it stands.
    return withHeader(handle, [&](codec::Header& h) { std::memcpy(id, h.id, 16); });
}

}  // extern "C"
