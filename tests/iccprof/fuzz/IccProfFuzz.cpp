// Fuzz targets: reading a profile from memory and walking every getter, then writing it
// again; and the summary reader over the same bytes written to a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IccProf.h"

namespace {

// The A2B0 and B2A0 LUT tags: sizes from the info getter, then every part read, and one edit
// so the tag is encoded anew when the profile is written.
void walkLuts(int h) {
    // The struct holds one LUT tag's getters so the same walk runs for A2B0 and B2A0; the three
    // curve slots are the A, M and B curve sets.
    struct Family {
        decltype(&IccProfGetAToB0TagInfo) info;
        decltype(&IccProfGetAToB0TagCLUTEntriesInLutType) clut;
        decltype(&IccProfGetAToB0TagCLUTEntryInLutAtoBType) clutEntry;
        decltype(&IccProfGetAToB0TagMatrixInLutAtoBType) matrix;
        decltype(&IccProfGetAToB0TagACurveInfoInLutAtoBType) curveInfo[3];
        decltype(&IccProfGetAToB0TagACurveEntriesInLutAtoBType) curveEntries[3];
        decltype(&IccProfSetAToB0TagMatrixInLutAtoBType) setMatrix;
    } families[] = {
        {IccProfGetAToB0TagInfo, IccProfGetAToB0TagCLUTEntriesInLutType, IccProfGetAToB0TagCLUTEntryInLutAtoBType,
         IccProfGetAToB0TagMatrixInLutAtoBType,
         {IccProfGetAToB0TagACurveInfoInLutAtoBType, IccProfGetAToB0TagMCurveInfoInLutAtoBType,
          IccProfGetAToB0TagBCurveInfoInLutAtoBType},
         {IccProfGetAToB0TagACurveEntriesInLutAtoBType, IccProfGetAToB0TagMCurveEntriesInLutAtoBType,
          IccProfGetAToB0TagBCurveEntriesInLutAtoBType},
         IccProfSetAToB0TagMatrixInLutAtoBType},
        {IccProfGetBToA0TagInfo, IccProfGetBToA0TagCLUTEntriesInLutType, IccProfGetBToA0TagCLUTEntryInLutAtoBType,
         IccProfGetBToA0TagMatrixInLutAtoBType,
         {IccProfGetBToA0TagACurveInfoInLutAtoBType, IccProfGetBToA0TagMCurveInfoInLutAtoBType,
          IccProfGetBToA0TagBCurveInfoInLutAtoBType},
         {IccProfGetBToA0TagACurveEntriesInLutAtoBType, IccProfGetBToA0TagMCurveEntriesInLutAtoBType,
          IccProfGetBToA0TagBCurveEntriesInLutAtoBType},
         IccProfSetBToA0TagMatrixInLutAtoBType},
    };
    for (const auto& f : families) {
        int in = 0, out = 0, points = 0, grid[256] = {};
        uint32_t type = 0, cs = 0;
        // The grid array receives one grid count per input; a tag the info getter refuses skips
        // the rest of its family.
        if (f.info(h, &in, grid, &points, &out, &type) != IccProfNoError) continue;
        // Three spare elements keep the buffer non-empty when points or out is zero.
        std::vector<double> values(size_t(points) * size_t(out) + 3);
        // The whole-table read is skipped once the table needs 4M doubles or more, which bounds
        // the memory per input.
        if (values.size() < (1u << 22)) f.clut(h, &cs, values.data());
        f.clutEntry(h, points - 1, &cs, values.data());
        // The 12 values are the 3 × 3 matrix and three offsets of a lutAtoB matrix element.
        double m[12];
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < 16; ++i) {
                int count = 0;
                uint32_t curveType = 0;
                // Channels are tried from 0 until the first one the getter refuses, at most 16 per
                // curve set.
                if (f.curveInfo[s](h, i, &count, &curveType) != IccProfNoError) break;
                // The extra element keeps the pointer valid for a zero-entry curve.
                std::vector<double> e(size_t(count) + 1);
                f.curveEntries[s](h, i, e.data());
            }
        // Writing the read matrix back marks the tag as changed for the IccProfGetBytes call at
        // the end of walkProfile.
        if (f.matrix(h, m) == IccProfNoError) f.setMatrix(h, m);
    }
}

// Return codes are ignored throughout: each getter runs on whatever the parse accepted, and the
// profile is encoded at the end.
void walkProfile(int h) {
    int n = 0;
    IccProfGetNumTag(h, &n);
    for (int i = 0; i < n; ++i) {
        uint32_t sig, type, off, size;
        IccProfGetTagInfo(h, i, &sig, &type, &off, &size);
    }
    uint32_t u;
    double d, x, y, z;
    IccProfGetVersion(h, &d);
    IccProfGetCMMType(h, &u);
    IccProfGetIlluminantXYZ(h, &x, &y, &z);
    uint8_t id[16];
    IccProfGetProfileID(h, id);
    IccProfDateTime dt;
    IccProfGetDateTime(h, &dt);

    std::vector<char> text(1 << 20);
    // len serves both as the length query's result and as the capacity of the buffered call.
    unsigned len = 0;
    // The narrow getters are given a buffer as large as any text that fits in the input.
    IccProfV2GetDESCtag(h, text.data());
    IccProfV2GetCPRTtag(h, text.data());
    int count = 0;
    IccProfV4GetNumDESCtag(h, &count);
    // Record loops stop at 64, so a large count cannot make one input slow.
    for (int i = 0; i < count && i < 64; ++i) {
        uint16_t l, r;
        len = 0;
        // A null text pointer asks only for the needed length; the next call passes the full
        // buffer's capacity.
        IccProfV4GetDESCtagByIndexUTF8(h, unsigned(i), &l, &r, nullptr, &len);
        len = static_cast<unsigned>(text.size());
        IccProfV4GetDESCtagByIndexUTF8(h, unsigned(i), &l, &r, text.data(), &len);
        IccProfV4GetDESCtagByLang(h, l, r, text.data());
    }
    IccProfV4GetNumCPRTtag(h, &count);
    for (int i = 0; i < count && i < 64; ++i) IccProfV4GetCPRTtagByIndex(h, unsigned(i), nullptr, nullptr, text.data());
    IccProfGetNumDSCMtag(h, &count);
    for (int i = 0; i < count && i < 64; ++i) {
        len = static_cast<unsigned>(text.size());
        IccProfGetDSCMtagByIndexUTF8(h, unsigned(i), nullptr, nullptr, text.data(), &len);
    }

    IccProfGetRedXYZtag(h, &x, &y, &z);
    IccProfGetGreenXYZtag(h, &x, &y, &z);
    IccProfGetBlueXYZtag(h, &x, &y, &z);
    IccProfGetWTPTtag(h, &x, &y, &z);
    IccProfGetBKPTtag(h, &x, &y, &z);
    IccProfGetLUMItag(h, &x, &y, &z);
    double m[9];
    IccProfGetCHADtag(h, m);

    using InfoFn = IccProfError (*)(int, int*, uint32_t*);
    using EntriesFn = IccProfError (*)(int, double*);
    using EntryFn = IccProfError (*)(int, int, double*);
    using ParamsFn = IccProfError (*)(int, short*, double*);
    struct Trc {
        InfoFn info;
        EntriesFn entries, gamma;
        EntryFn entry;
        ParamsFn params;
    } trcs[] = {
        {IccProfGetRedTRCtagInfo, IccProfGetRedTRCtagEntries, IccProfGetRedTRCtagGamma, IccProfGetRedTRCtagEntry,
         IccProfGetRedTRCtagParams},
        {IccProfGetGreenTRCtagInfo, IccProfGetGreenTRCtagEntries, IccProfGetGreenTRCtagGamma,
         IccProfGetGreenTRCtagEntry, IccProfGetGreenTRCtagParams},
        {IccProfGetBlueTRCtagInfo, IccProfGetBlueTRCtagEntries, IccProfGetBlueTRCtagGamma, IccProfGetBlueTRCtagEntry,
         IccProfGetBlueTRCtagParams},
    };
    for (const auto& t : trcs) {
        int c = 0;
        uint32_t type = 0;
        if (t.info(h, &c, &type) != IccProfNoError) continue;
        // Curves of the type in this constant have their entries, last entry and gamma read; other
        // types are read as parameters into room for seven.
        if (type == 0x63757276) {
            // One spare element keeps a zero count valid; c - 1 is then -1.
            std::vector<double> values(static_cast<size_t>(c) + 1);
            t.entries(h, values.data());
            t.entry(h, c - 1, &d);
            t.gamma(h, &d);
        } else {
            short ft;
            double p[7];
            t.params(h, &ft, p);
        }
    }
    walkLuts(h);
    // The output buffer is 4 MiB, four times the largest input accepted.
    std::vector<uint8_t> out(static_cast<size_t>(4) << 20);
    IccProfGetBytes(h, out.data(), static_cast<int>(out.size()));
}

}  // namespace

#ifdef ICCPROF_FUZZ_SUMMARY
// The summary reader takes a path, so each input is written to one temporary file, made once with
// mkstemp and overwritten on each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char name[] = "/tmp/iccfuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    IccProfSummary* s = nullptr;
    if (IccProfSummaryCreate(path.c_str(), &s) != IccProfNoError) return 0;
    IccProfSummaryGetHeader(s);
    unsigned count = 0;
    // A null array asks for the tag count; the second call fills an array of that size.
    IccProfSummaryGetTagInfo(s, nullptr, &count);
    std::vector<IccProfSummaryTagInfo> tags(count);
    IccProfSummaryGetTagInfo(s, tags.data(), &count);
    IccProfSummaryGetV2Desc(s);
    std::vector<char> text(1 << 16);
    // The record count is read again on each pass and the loop is capped at 64.
    for (unsigned i = 0; i < IccProfSummaryGetV4DescNum(s) && i < 64; ++i) {
        unsigned len = static_cast<unsigned>(text.size());
        IccProfSummaryGetV4DescByIndexUTF8(s, i, nullptr, nullptr, text.data(), &len);
    }
    for (unsigned i = 0; i < IccProfSummaryGetDscmNum(s) && i < 64; ++i) {
        unsigned len = static_cast<unsigned>(text.size());
        IccProfSummaryGetDscmByIndex(s, i, nullptr, nullptr, text.data(), &len);
    }
    IccProfSummaryRelease(s);
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 1 MiB are skipped, which keeps the 1 MiB text buffer at least as large as any
    // input.
    if (size > (1u << 20)) return 0;
    int h = 0;
    if (IccProfCreateWithBytes(data, static_cast<int>(size), &h) == IccProfNoError) walkProfile(h);
    IccProfClose(h);
    return 0;
}
#endif
