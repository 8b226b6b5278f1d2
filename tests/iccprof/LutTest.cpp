// The LUT tag families: every operation over all seven tags, with its table of result codes;
// writing and reading each of the four types; files whose sizes do not add up.
#include <dlfcn.h>

#include <cmath>
#include <string>
#include <vector>

#include "IccTest.h"

using namespace icctest;

namespace {

// Tag type and colour space signatures used throughout.
const uint32_t kMft1 = Sig("mft1"), kMft2 = Sig("mft2"), kMAB = Sig("mAB "), kMBA = Sig("mBA "), kLab = Sig("Lab "),
               kXYZ = Sig("XYZ "), kRGB = Sig("RGB ");

// The ten operations on one curve set (A, M or B); every family and set shares the AToB0 A-set
// signatures.
struct Curves {
    decltype(&IccProfGetAToB0TagACurveInfoInLutAtoBType) info;
    decltype(&IccProfGetAToB0TagACurveGammaInLutAtoBType) gamma;
    decltype(&IccProfGetAToB0TagACurveEntryInLutAtoBType) entry;
    decltype(&IccProfGetAToB0TagACurveEntriesInLutAtoBType) entries;
    decltype(&IccProfGetAToB0TagACurveParamInLutAtoBType) param;
    decltype(&IccProfGetAToB0TagACurveParamsInLutAtoBType) params;
    decltype(&IccProfSetAToB0TagACurveIdentityInLutAtoBType) setIdentity;
    decltype(&IccProfSetAToB0TagACurveGammaInLutAtoBType) setGamma;
    decltype(&IccProfSetAToB0TagACurveEntriesInLutAtoBType) setEntries;
    decltype(&IccProfSetAToB0TagACurveParamInLutAtoBType) setParam;
};

// Every LUT operation for one tag signature, so each test can run the same checks across all seven
// families.
struct Family {
    const char* name;
    uint32_t sig;
    decltype(&IccProfGetAToB0TagInfo) info;
    decltype(&IccProfSetAToB0TagBasic) basic;
    decltype(&IccProfGetAToB0TagMatrixInLutType) getMatrix;
    decltype(&IccProfSetAToB0TagMatrixInLutType) setMatrix;
    decltype(&IccProfGetAToB0TagNumInputChannelEntriesInLutType) numEntries[2];  // input, output
    decltype(&IccProfGetAToB0TagInputChannelEntryInLutType) entry[2];
    decltype(&IccProfGetAToB0TagInputChannelEntriesInLutType) entries[2];
    decltype(&IccProfSetAToB0TagInputChannelInLutType) setTable[2];
    // Index 0 holds the InLutType name and index 1 the InLutAtoBType name of the same operation;
    // the tests call both.
    decltype(&IccProfGetAToB0TagCLUTEntryInLutType) clutEntry[2];  // both names
    decltype(&IccProfGetAToB0TagCLUTEntriesInLutType) clutEntries[2];
    decltype(&IccProfSetAToB0TagCLUTEntryInLutType) setClutEntry[2];
    decltype(&IccProfSetAToB0TagCLUTEntriesInLutType) setClutEntries[2];
    Curves curves[3];  // A, M, B
    decltype(&IccProfGetAToB0TagMatrixInLutAtoBType) getMatrixAB;
    decltype(&IccProfSetAToB0TagMatrixInLutAtoBType) setMatrixAB;
    // The families are told apart by the first letter of the name: the gamut family is neither
    // AToB nor BToA.
    bool aToB() const { return name[0] == 'A'; }
    bool bToA() const { return name[0] == 'B'; }
};

// Pastes the family name N and the curve set letter S into each of the ten function names.
#define CURVES(N, S)                                                                                             \
    {                                                                                                            \
        IccProfGet##N##Tag##S##CurveInfoInLutAtoBType, IccProfGet##N##Tag##S##CurveGammaInLutAtoBType,           \
            IccProfGet##N##Tag##S##CurveEntryInLutAtoBType, IccProfGet##N##Tag##S##CurveEntriesInLutAtoBType,    \
            IccProfGet##N##Tag##S##CurveParamInLutAtoBType, IccProfGet##N##Tag##S##CurveParamsInLutAtoBType,     \
            IccProfSet##N##Tag##S##CurveIdentityInLutAtoBType, IccProfSet##N##Tag##S##CurveGammaInLutAtoBType,   \
            IccProfSet##N##Tag##S##CurveEntriesInLutAtoBType, IccProfSet##N##Tag##S##CurveParamInLutAtoBType     \
    }
// Builds a Family from the family name N and tag signature S, filling each two-element array with
// the input and output forms, or the two names.
#define FAMILY(N, S)                                                                                             \
    Family {                                                                                                     \
        #N, Sig(S), IccProfGet##N##TagInfo, IccProfSet##N##TagBasic, IccProfGet##N##TagMatrixInLutType,          \
            IccProfSet##N##TagMatrixInLutType,                                                                   \
            {IccProfGet##N##TagNumInputChannelEntriesInLutType, IccProfGet##N##TagNumOutputChannelEntriesInLutType}, \
            {IccProfGet##N##TagInputChannelEntryInLutType, IccProfGet##N##TagOutputChannelEntryInLutType},       \
            {IccProfGet##N##TagInputChannelEntriesInLutType, IccProfGet##N##TagOutputChannelEntriesInLutType},   \
            {IccProfSet##N##TagInputChannelInLutType, IccProfSet##N##TagOutputChannelInLutType},                 \
            {IccProfGet##N##TagCLUTEntryInLutType, IccProfGet##N##TagCLUTEntryInLutAtoBType},                    \
            {IccProfGet##N##TagCLUTEntriesInLutType, IccProfGet##N##TagCLUTEntriesInLutAtoBType},                \
            {IccProfSet##N##TagCLUTEntryInLutType, IccProfSet##N##TagCLUTEntryInLutAtoBType},                    \
            {IccProfSet##N##TagCLUTEntriesInLutType, IccProfSet##N##TagCLUTEntriesInLutAtoBType},                \
            {CURVES(N, A), CURVES(N, M), CURVES(N, B)}, IccProfGet##N##TagMatrixInLutAtoBType,                   \
            IccProfSet##N##TagMatrixInLutAtoBType                                                                \
    }

const Family kFamilies[] = {FAMILY(AToB0, "A2B0"), FAMILY(AToB1, "A2B1"), FAMILY(AToB2, "A2B2"),
                            FAMILY(BToA0, "B2A0"), FAMILY(BToA1, "B2A1"), FAMILY(BToA2, "B2A2"),
                            FAMILY(Gamut, "gamt")};
// A handle number above anything the tests using it issue, since each test starts from an empty
// table.
constexpr int kBadHandle = 999;

// A profile whose transform tags are all XYZ tags (a type the LUT operations refuse).
int ProfileWithXyzTags() {
    // One XYZ tag under each of the seven signatures, so every family finds a tag of the wrong
    // type.
    std::vector<TestTag> tags;
    for (const auto& f : kFamilies) tags.push_back({f.sig, XyzTagBytes(1, 2, 3)});
    auto file = MakeProfileFile(tags);
    int h = 0;
    EXPECT_EQ(IccProfCreateWithBytes(file.data(), static_cast<int>(file.size()), &h), IccProfNoError);
    return h;
}

class Lut : public IccTest {
protected:
    // A tag of `type` under the family's signature: 3 inputs, grid 2 (mAB/mBA: 2, 3, 4 or none), 3 outputs.
    int Make(const Family& f, uint32_t type, bool clut = true) {
        int h = NewProfile();
        // PCS Lab and data colour space RGB; these decide which space the CLUT entries report in
        // the CLUT tests.
        IccProfSetPCS(h, kLab);
        IccProfSetColorSpace(h, kRGB);
        // lut8 and lut16 get one grid size for all inputs ({2}); the lutAtoB and lutBtoA types get
        // a size per input, or null for no CLUT.
        const int grid[3] = {2, 3, 4}, lutGrid[1] = {2};
        EXPECT_EQ(f.basic(h, 3, type == kMft1 || type == kMft2 ? lutGrid : (clut ? grid : nullptr), 3, type, 2),
                  IccProfNoError);
        return h;
    }
    // An 'mBA ' tag (3 inputs, grid 2, 3, 4 or no CLUT, 3 outputs) under the family's signature;
    // the gamut tag gets one through a file, as the lutAtoB/lutBtoA form makes none for it.
    int MakeAB(const Family& f, bool clut = true) {
        if (f.aToB() || f.bToA()) return Make(f, kMBA, clut);
        int h = NewProfile();
        IccProfSetColorSpace(h, kRGB);
        const int grid[3] = {2, 3, 4};
        EXPECT_EQ(IccProfSetBToA0TagBasic(h, 3, clut ? grid : nullptr, 3, kMBA, 2), IccProfNoError);
        auto bytes = BytesOf(h);
        Bytes b{bytes};
        // Offset 132 is the signature of the first directory entry, which is the only tag in this
        // profile.
        b.put32(132, f.sig);
        int g = 0;
        EXPECT_EQ(IccProfCreateWithBytes(b.b.data(), static_cast<int>(b.b.size()), &g), IccProfNoError);
        return g;
    }
    // Returns 0 both when the tag is missing and when the query fails for another reason.
    uint32_t TypeOf(int h, uint32_t sig) {
        uint32_t t = 0;
        return IccProfGetTagTypeByTagSig(h, sig, &t) == IccProfNoError ? t : 0;
    }
};

}  // namespace

TEST_F(Lut, EveryFamilyNameIsExported) {
    const char* parts[] = {"AToB0", "AToB1", "AToB2", "BToA0", "BToA1", "BToA2", "Gamut"};
    // Six operations of their own, four per side, eight CLUT operations over both names, and ten
    // per curve set over three sets: 6 + 8 + 8 + 30 = 52.
    std::vector<std::string> ops = {"GetTagInfo", "SetTagBasic", "GetTagMatrixInLutType", "SetTagMatrixInLutType",
                                    "GetTagMatrixInLutAtoBType", "SetTagMatrixInLutAtoBType"};
    for (const char* side : {"Input", "Output"}) {
        ops.push_back(std::string("GetTagNum") + side + "ChannelEntriesInLutType");
        ops.push_back(std::string("GetTag") + side + "ChannelEntryInLutType");
        ops.push_back(std::string("GetTag") + side + "ChannelEntriesInLutType");
        ops.push_back(std::string("SetTag") + side + "ChannelInLutType");
    }
    for (const char* form : {"InLutType", "InLutAtoBType"})
        for (const char* op : {"GetTagCLUTEntry", "GetTagCLUTEntries", "SetTagCLUTEntry", "SetTagCLUTEntries"})
            ops.push_back(std::string(op) + form);
    for (const char* set : {"A", "M", "B"}) {
        for (const char* op : {"Info", "Gamma", "Entry", "Entries", "Param", "Params"})
            ops.push_back(std::string("GetTag") + set + "Curve" + op + "InLutAtoBType");
        for (const char* op : {"Identity", "Gamma", "Entries", "Param"})
            ops.push_back(std::string("SetTag") + set + "Curve" + op + "InLutAtoBType");
    }
    ASSERT_EQ(ops.size(), 52u);
    for (const char* part : parts)
        for (const auto& op : ops) {
            // Inserts the family after Get or Set: GetTagInfo with AToB0 gives
            // IccProfGetAToB0TagInfo; 7 families times 52 operations are looked up.
            std::string name = "IccProf" + op.substr(0, 3) + part + op.substr(3);
            EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name;
        }
}

TEST_F(Lut, TagInfo) {
    int xyz = ProfileWithXyzTags();
    for (const auto& f : kFamilies) {
        SCOPED_TRACE(f.name);
        uint32_t type = 0;
        int in = 0, points = 0, out = 0, grid[16] = {};
        int h = Make(f, kMft2);
        // The type pointer is required even when the other outputs are given.
        EXPECT_EQ(f.info(h, &in, grid, &points, &out, nullptr), IccProfErrorFailed);
        EXPECT_EQ(f.info(kBadHandle, &in, grid, &points, &out, &type), IccProfErrorInvalidHandle);
        // A fresh profile has no tag under any family signature.
        EXPECT_EQ(f.info(NewProfile(), &in, grid, &points, &out, &type), IccProfErrorTagNotFound);
        EXPECT_EQ(f.info(xyz, &in, grid, &points, &out, &type), IccProfErrorFailed);
        // For the XYZ tag the type is written out before the type test fails the call.
        EXPECT_EQ(type, kXYZ);  // written before the type test
        ASSERT_EQ(f.info(h, &in, grid, &points, &out, &type), IccProfNoError);
        EXPECT_EQ(type, kMft2);
        EXPECT_EQ(in, 3);
        EXPECT_EQ(out, 3);
        // The lut form's single grid size of 2 applies to all three inputs: 2 cubed is 8 points,
        // and grid[2] is 2.
        EXPECT_EQ(points, 8);
        EXPECT_EQ(grid[0], 2);
        EXPECT_EQ(grid[2], 2);
        // All outputs other than the type may be null.
        EXPECT_EQ(f.info(h, nullptr, nullptr, nullptr, nullptr, &type), IccProfNoError);
        {
            int ab = MakeAB(f);
            ASSERT_EQ(f.info(ab, &in, grid, &points, &out, &type), IccProfNoError);
            // Per-input grid sizes 2, 3 and 4 give 24 points.
            EXPECT_EQ(points, 24);
            EXPECT_EQ(grid[1], 3);
            EXPECT_EQ(grid[2], 4);
            int none = MakeAB(f, false);
            ASSERT_EQ(f.info(none, &in, grid, &points, &out, &type), IccProfNoError);
            // Without a CLUT there are no points and the grid sizes read 0.
            EXPECT_EQ(points, 0);
            EXPECT_EQ(grid[0], 0);
        }
    }
}

TEST_F(Lut, SetTagBasic) {
    // g17 is a single lut-form grid size; g2 and big give sixteen per-input sizes each.
    const int g17[1] = {17}, g0[1] = {0}, g2[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    const int big[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    struct Case {
        const char* what;
        int in;
        const int* grid;
        int out;
        uint32_t type;
        int precision;
        IccProfError result;
        bool made;
    } cases[] = {
        {"lut16", 3, g17, 3, kMft2, 0, IccProfNoError, true},
        {"lut8", 3, g17, 3, kMft1, 0, IccProfNoError, true},
        {"another type", 3, g17, 3, Sig("curv"), 2, IccProfErrorFailed, false},
        {"precision 3", 3, g2, 3, kMAB, 3, IccProfErrorUnsupportedValue, false},
        {"no inputs", 0, g17, 3, kMft2, 0, IccProfErrorUnsupportedValue, false},
        {"256 inputs (8 bits: 0)", 256, g17, 3, kMft1, 0, IccProfErrorUnsupportedValue, false},
        {"17 inputs", 17, g2, 3, kMft2, 0, IccProfErrorUnsupportedValue, false},
        {"no outputs", 3, g17, 0, kMft2, 0, IccProfErrorUnsupportedValue, false},
        {"grid 0", 3, g0, 3, kMft2, 0, IccProfErrorUnsupportedValue, false},
        {"grid total over 32 bits", 16, big, 3, kMBA, 2, IccProfErrorUnsupportedValue, false},
        {"lut grid total over 32 bits", 5, big, 3, kMft2, 0, IccProfErrorUnsupportedValue, false},
        {"null grid (lut form)", 3, nullptr, 3, kMft1, 0, IccProfErrorFailed, false},
        {"null grid (no CLUT)", 3, nullptr, 3, kMBA, 1, IccProfNoError, true},
        {"16 inputs", 16, g2, 1, kMAB, 1, IccProfNoError, true},
    };
    for (const auto& f : kFamilies) {
        // An unknown handle is refused before any argument is looked at.
        EXPECT_EQ(f.basic(kBadHandle, 3, g17, 3, kMft2, 0), IccProfErrorInvalidHandle);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            // Every call removes the old lut16 tag first, so a failed call leaves no tag under the
            // signature and TypeOf returns 0.
            int h = Make(f, kMft2);  // an old tag, which every call removes first
            bool ab = c.type == kMAB || c.type == kMBA;
            // The gamut tag gets nothing in the lutAtoB/lutBtoA form, before its sizes are looked at.
            bool gamutAB = ab && !f.aToB() && !f.bToA() && (c.precision == 1 || c.precision == 2);
            EXPECT_EQ(f.basic(h, c.in, c.grid, c.out, c.type, c.precision), gamutAB ? IccProfNoError : c.result);
            // The type of these forms follows the family, not the argument: AToB families get mAB
            // and BToA families mBA whichever was asked for, and the gamut family gets none.
            uint32_t expected = ab ? (f.aToB() ? kMAB : f.bToA() ? kMBA : 0) : c.type;
            EXPECT_EQ(TypeOf(h, f.sig), c.made ? expected : 0u);
        }
    }
}

TEST_F(Lut, MatrixInLutType) {
    int xyz = ProfileWithXyzTags();
    for (const auto& f : kFamilies) {
        SCOPED_TRACE(f.name);
        double m[9] = {};
        // 40000 exceeds the fixed-point range, so the last element reads back clamped to 32767;
        // the first eight values are exact in that form.
        const double set[9] = {0.5, 0.25, -2, 3, 1, 0, 0, 0, 40000};
        int h = Make(f, kMft2), ab = MakeAB(f), none = NewProfile();
        struct Case {
            int handle;
            bool null;
            IccProfError get, set;
        } cases[] = {{kBadHandle, false, IccProfErrorInvalidHandle, IccProfErrorInvalidHandle},
                     {none, false, IccProfErrorTagNotFound, IccProfErrorTagNotFound},
                     {xyz, false, IccProfErrorTagNotFound, IccProfErrorFailed},
                     {h, true, IccProfErrorFailed, IccProfErrorFailed},
                     {h, false, IccProfNoError, IccProfNoError}};
        {
            // An mBA tag has no lut-form matrix: the getter says TagNotFound, the setter
            // ErrorFailed.
            EXPECT_EQ(f.getMatrix(ab, m), IccProfErrorTagNotFound);
            EXPECT_EQ(f.setMatrix(ab, set), IccProfErrorFailed);
        }
        for (const auto& c : cases) {
            EXPECT_EQ(f.getMatrix(c.handle, c.null ? nullptr : m), c.get);
            EXPECT_EQ(f.setMatrix(c.handle, c.null ? nullptr : set), c.set);
        }
        // The loop above ended by setting the matrix on h, which is what reads back here.
        ASSERT_EQ(f.getMatrix(h, m), IccProfNoError);
        for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(m[i], set[i]);
        EXPECT_DOUBLE_EQ(m[8], 32767);
        // The setter writes the single-precision form too, which the writer uses.
        double m12[12];
        ASSERT_EQ(f.getMatrixAB(h, m12), IccProfNoError);
        EXPECT_DOUBLE_EQ(m12[1], 0.25);
        // Calling the basic setter again rebuilds the tag, which resets the matrix to identity.
        ASSERT_EQ(f.basic(h, 3, std::vector<int>{2}.data(), 3, kMft2, 0), IccProfNoError);
        ASSERT_EQ(f.getMatrix(h, m), IccProfNoError);
        EXPECT_EQ(std::vector<double>(m, m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    }
}

TEST_F(Lut, ChannelTables) {
    int xyz = ProfileWithXyzTags();
    for (const auto& f : kFamilies) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(f.name) + (side ? " output" : " input"));
            int h16 = Make(f, kMft2), h8 = Make(f, kMft1), ab = MakeAB(f), none = NewProfile();
            int count = 0;
            // 4096 doubles fit the largest table set below.
            double v = 0, all[4096] = {};
            // Fresh tables: lut16 0.0, 1.0; lut8 the 256-entry ramp.
            ASSERT_EQ(f.numEntries[side](h16, 2, &count), IccProfNoError);
            EXPECT_EQ(count, 2);
            ASSERT_EQ(f.entries[side](h16, 0, all), IccProfNoError);
            EXPECT_EQ(all[0], 0.0);
            EXPECT_EQ(all[1], 1.0);
            ASSERT_EQ(f.numEntries[side](h8, 0, &count), IccProfNoError);
            EXPECT_EQ(count, 256);
            // Entry 51 of the lut8 ramp is 51/255, 0.2; entries are held as float, so the expected
            // value is 0.2f widened.
            ASSERT_EQ(f.entry[side](h8, 1, 51, &v), IccProfNoError);
            EXPECT_EQ(v, static_cast<double>(0.2f));
            ASSERT_EQ(f.entry[side](h8, 1, 255, &v), IccProfNoError);
            EXPECT_EQ(v, 1.0);

            // The entry getter on an mBA tag gives a different code per side: TagNotFound for
            // input tables, ErrorFailed for output ones.
            IccProfError typeForEntry = side == 0 ? IccProfErrorTagNotFound : IccProfErrorFailed;
            struct Case {
                const char* what;
                IccProfError got, expected;
            } cases[] = {
                {"count, bad handle", f.numEntries[side](kBadHandle, 0, &count), IccProfErrorInvalidHandle},
                {"count, no tag", f.numEntries[side](none, 0, &count), IccProfErrorTagNotFound},
                {"count, mAB", f.numEntries[side](ab, 0, &count), IccProfErrorTagNotFound},
                {"count, XYZ", f.numEntries[side](xyz, 0, &count), IccProfErrorTagNotFound},
                {"count, null", f.numEntries[side](h16, 0, nullptr), IccProfErrorFailed},
                {"count, channel 3", f.numEntries[side](h16, 3, &count), IccProfErrorIndexOutOfRange},
                {"count, channel -1", f.numEntries[side](h16, -1, &count), IccProfErrorIndexOutOfRange},
                {"entry, mAB", f.entry[side](ab, 0, 0, &v), typeForEntry},
                {"entry, null", f.entry[side](h16, 0, 0, nullptr), IccProfErrorFailed},
                {"entry, channel 3", f.entry[side](h16, 3, 0, &v), IccProfErrorIndexOutOfRange},
                {"entry, index 2", f.entry[side](h16, 0, 2, &v), IccProfErrorIndexOutOfRange},
                {"entries, mAB", f.entries[side](ab, 0, all), IccProfErrorFailed},
                {"entries, null", f.entries[side](h16, 0, nullptr), IccProfErrorFailed},
                {"entries, channel 3", f.entries[side](h16, 3, all), IccProfErrorIndexOutOfRange},
                {"set, bad handle", f.setTable[side](kBadHandle, 0, 2, all), IccProfErrorInvalidHandle},
                {"set, no tag", f.setTable[side](none, 0, 2, all), IccProfErrorTagNotFound},
                {"set, mAB", f.setTable[side](ab, 0, 2, all), IccProfErrorFailed},
                {"set, null", f.setTable[side](h16, 0, 2, nullptr), IccProfErrorFailed},
                {"set, lut8 255 entries", f.setTable[side](h8, 0, 255, all), IccProfErrorUnsupportedValue},
                {"set, lut16 -1 entries", f.setTable[side](h16, 0, -1, all), IccProfErrorUnsupportedValue},
                {"set, channel 3", f.setTable[side](h16, 3, 2, all), IccProfErrorIndexOutOfRange},
                {"set, lut16 4096 entries", f.setTable[side](h16, 1, 4096, all), IccProfNoError},
            };
            // All calls in the array ran during its initialisation, in order, so the 4096-entry
            // table on channel 1 is in place before this check and the replacement below.
            for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
            // A second table replaces the first.
            const double three[3] = {0.1, 0.5, 0.9};
            ASSERT_EQ(f.setTable[side](h16, 1, 3, three), IccProfNoError);
            ASSERT_EQ(f.numEntries[side](h16, 1, &count), IccProfNoError);
            EXPECT_EQ(count, 3);
            ASSERT_EQ(f.entry[side](h16, 1, 2, &v), IccProfNoError);
            // As with lut8 entries, 0.9 comes back as its float value.
            EXPECT_EQ(v, static_cast<double>(0.9f));
        }
    }
}

TEST_F(Lut, ClutEntries) {
    int xyz = ProfileWithXyzTags();
    for (const auto& f : kFamilies) {
        for (int name = 0; name < 2; ++name) {
            SCOPED_TRACE(std::string(f.name) + (name ? " (AtoB name)" : " (Lut name)"));
            uint32_t cs = 0;
            // 72 doubles hold three outputs for each of the 24 points of the per-input grid.
            double v[3] = {}, all[3 * 24] = {};
            int h16 = Make(f, kMft2), h8 = Make(f, kMft1), none = NewProfile();
            // Make set PCS Lab and colour space RGB, so A2B tags report Lab and the other families
            // RGB.
            uint32_t space = f.aToB() ? kLab : kRGB;  // PCS for A2B, data colour space otherwise
            // A fresh lut16 CLUT holds zeros.
            ASSERT_EQ(f.clutEntry[name](h16, 7, &cs, v), IccProfNoError);
            EXPECT_EQ(cs, space);
            if (f.aToB()) {
                EXPECT_DOUBLE_EQ(v[0], 0);
                // Zeroed 16-bit words decoded as version 2 Lab give L* 0 and a* -128; decoded as
                // RGB they give 0.
                EXPECT_DOUBLE_EQ(v[1], -128);
            } else {
                EXPECT_EQ(v[2], 0.0);
            }
            struct Case {
                const char* what;
                IccProfError got, expected;
            } cases[] = {
                {"get, bad handle", f.clutEntry[name](kBadHandle, 0, &cs, v), IccProfErrorInvalidHandle},
                {"get, no tag", f.clutEntry[name](none, 0, &cs, v), IccProfErrorTagNotFound},
                {"get, null space", f.clutEntry[name](h16, 0, nullptr, v), IccProfErrorFailed},
                {"get, XYZ tag", f.clutEntry[name](xyz, 0, &cs, v), IccProfErrorTagNotFound},
                {"get, null values", f.clutEntry[name](h16, 0, &cs, nullptr), IccProfErrorFailed},
                {"get, index N", f.clutEntry[name](h16, 8, &cs, v), IccProfErrorIndexOutOfRange},
                {"get, index -1", f.clutEntry[name](h16, -1, &cs, v), IccProfErrorIndexOutOfRange},
                {"get all, null values", f.clutEntries[name](h16, &cs, nullptr), IccProfErrorFailed},
                {"get all, XYZ tag", f.clutEntries[name](xyz, &cs, all), IccProfErrorTagNotFound},
                {"set, bad handle", f.setClutEntry[name](kBadHandle, kRGB, 0, v), IccProfErrorInvalidHandle},
                {"set, no tag", f.setClutEntry[name](none, kRGB, 0, v), IccProfErrorTagNotFound},
                {"set, XYZ tag", f.setClutEntry[name](xyz, kRGB, 0, v), IccProfErrorFailed},
                {"set, null values", f.setClutEntry[name](h16, kRGB, 0, nullptr), IccProfErrorFailed},
                {"set, index N", f.setClutEntry[name](h16, kRGB, 8, v), IccProfErrorIndexOutOfRange},
                {"set all, XYZ tag", f.setClutEntries[name](xyz, kRGB, all), IccProfErrorFailed},
            };
            for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

            // The encodings: lut16 Lab is the version 2 16-bit form, lut8 the 8-bit form.
            const double lab[3] = {100, 0, 0};
            // Both spaces are set to Lab so that entries are decoded as Lab whichever family this
            // is.
            IccProfSetPCS(h16, kLab);
            IccProfSetColorSpace(h16, kLab);
            IccProfSetColorSpace(h8, kLab);
            IccProfSetPCS(h8, kLab);
            ASSERT_EQ(f.setClutEntry[name](h16, kLab, 3, lab), IccProfNoError);
            ASSERT_EQ(f.clutEntry[name](h16, 3, &cs, v), IccProfNoError);
            EXPECT_NEAR(v[0], 100, 1e-4);
            EXPECT_NEAR(v[1], 0, 1e-4);
            // The space passed to the setter decides the encoding, not the profile's; Lab is
            // written again on the next line so the check below sees Lab words.
            ASSERT_EQ(f.setClutEntry[name](h16, kRGB, 3, lab), IccProfNoError);  // the colour space given wins
            ASSERT_EQ(f.setClutEntry[name](h16, kLab, 3, lab), IccProfNoError);
            // Reading as RGB exposes the stored words: L* 100 is 65280 and a* 0 is 32768 in the
            // version 2 16-bit Lab form.
            IccProfSetPCS(h16, kRGB);
            IccProfSetColorSpace(h16, kRGB);
            ASSERT_EQ(f.clutEntry[name](h16, 3, &cs, v), IccProfNoError);
            EXPECT_FLOAT_EQ(v[0], 65280.0f / 65535.0f);
            EXPECT_FLOAT_EQ(v[1], 32768.0f / 65535.0f);
            // In lut8 the 8-bit Lab form stores L* 100 as 255 and a* 0 as 128, read back as RGB as
            // 1.0 and 128/255.
            ASSERT_EQ(f.setClutEntry[name](h8, kLab, 1, lab), IccProfNoError);
            IccProfSetPCS(h8, kRGB);
            IccProfSetColorSpace(h8, kRGB);
            ASSERT_EQ(f.clutEntry[name](h8, 1, &cs, v), IccProfNoError);
            EXPECT_FLOAT_EQ(v[0], 1.0f);
            EXPECT_FLOAT_EQ(v[1], 128.0f / 255.0f);

            // The whole table in grid order, and XYZ in the u1Fixed15 form of lutAtoB.
            {
                int ab = MakeAB(f);
                // Values i/72 in grid order, so each entry is distinct and any reordering would
                // show.
                for (int i = 0; i < 72; ++i) all[i] = i / 72.0;
                ASSERT_EQ(f.setClutEntries[name](ab, kXYZ, all), IccProfNoError);
                IccProfSetPCS(ab, kXYZ);
                IccProfSetColorSpace(ab, kXYZ);
                double back[72] = {};
                ASSERT_EQ(f.clutEntries[name](ab, &cs, back), IccProfNoError);
                for (int i = 0; i < 72; ++i) EXPECT_NEAR(back[i], i / 72.0, 1e-6);
                const double white[3] = {1, 1, 1};
                // In u1Fixed15 XYZ 1.0 is 32768, which read as RGB over 65535 gives the expected
                // third value.
                ASSERT_EQ(f.setClutEntry[name](ab, kXYZ, 23, white), IccProfNoError);
                IccProfSetPCS(ab, kRGB);
                IccProfSetColorSpace(ab, kRGB);
                ASSERT_EQ(f.clutEntry[name](ab, 23, &cs, v), IccProfNoError);
                EXPECT_FLOAT_EQ(v[2], 32768.0f / 65535.0f);
                int noClut = MakeAB(f, false);
                // A tag without a CLUT reports TagNotFound to both the getter and the whole-table
                // setter.
                EXPECT_EQ(f.clutEntry[name](noClut, 0, &cs, v), IccProfErrorTagNotFound);
                EXPECT_EQ(f.setClutEntries[name](noClut, kRGB, all), IccProfErrorTagNotFound);
            }
        }
    }
}

TEST_F(Lut, CurveOperations) {
    int xyz = ProfileWithXyzTags();
    const uint32_t curv = Sig("curv"), para = Sig("para");
    for (const auto& f : kFamilies) {
        for (int s = 0; s < 6; ++s) {
            // s 0 to 2 run the A, M and B sets on an mBA tag; 3 to 5 run the same sets on a lut16
            // tag.
            bool lutForm = s >= 3;
            SCOPED_TRACE(std::string(f.name) + " " + "AMB"[s % 3] + (lutForm ? " lut16" : ""));
            const Curves& c = f.curves[s % 3];
            int ab = lutForm ? Make(f, kMft2) : MakeAB(f);
            int none = NewProfile();
            int count = -1;
            uint32_t type = 0;
            uint16_t ft = 99;
            double v = 0, vals[8] = {};
            const double five[5] = {2.4, 0.9, 0.1, 0.08, 0.04}, bad[2] = {0.0, 1.5};
            struct Case {
                const char* what;
                IccProfError got, expected;
            } cases[] = {
                {"info, null type", c.info(ab, 0, &count, nullptr), IccProfErrorFailed},
                {"info, bad handle", c.info(kBadHandle, 0, &count, &type), IccProfErrorInvalidHandle},
                {"info, no tag", c.info(none, 0, &count, &type), IccProfErrorTagNotFound},
                {"info, XYZ tag", c.info(xyz, 0, &count, &type), IccProfErrorTagTypeMismatch},
                {"info, index 3", c.info(ab, 3, &count, &type), IccProfErrorIndexOutOfRange},
                {"gamma, null", c.gamma(ab, 0, nullptr), IccProfErrorFailed},
                {"entries, null", c.entries(ab, 0, nullptr), IccProfErrorFailed},
                {"set entries, count -1", c.setEntries(kBadHandle, 0, -1, vals), IccProfErrorUnsupportedValue},
                {"set entries, 1.5 (before the handle)", c.setEntries(kBadHandle, 0, 2, bad), IccProfErrorUnsupportedValue},
                {"set param, type 5", c.setParam(kBadHandle, 0, 5, five), IccProfErrorUnsupportedValue},
                {"set identity, bad handle", c.setIdentity(kBadHandle, 0), IccProfErrorInvalidHandle},
                {"set gamma, no tag", c.setGamma(none, 0, 2.2), IccProfErrorTagNotFound},
                {"set param, XYZ tag", c.setParam(xyz, 0, 0, five), IccProfErrorTagTypeMismatch},
                {"set identity, index 3", c.setIdentity(ab, 3), IccProfErrorIndexOutOfRange},
            };
            // Among the cases, both entry and param setters on handle 999 give UnsupportedValue,
            // so values are checked before the handle; the curve operations give TagTypeMismatch
            // for an XYZ tag.
            for (const auto& k : cases) EXPECT_EQ(k.got, k.expected) << k.what;
            if (lutForm) {
                // lut16: B are the input tables, A the output tables; there are no M curves.
                if (s == 4) {
                    EXPECT_EQ(c.info(ab, 0, &count, &type), IccProfErrorTagTypeMismatch);
                    EXPECT_EQ(c.setIdentity(ab, 0), IccProfErrorTagTypeMismatch);
                    continue;
                }
                ASSERT_EQ(c.info(ab, 0, &count, &type), IccProfNoError);
                EXPECT_EQ(type, curv);
                // The fresh lut16 tables read as curv curves of two entries.
                EXPECT_EQ(count, 2);
            } else {
                // A fresh mBA tag has no curves, which is reported as a type mismatch.
                EXPECT_EQ(c.info(ab, 0, &count, &type), IccProfErrorTagTypeMismatch);  // no curves yet
            }
            // Identity.
            ASSERT_EQ(c.setIdentity(ab, 0), IccProfNoError);
            ASSERT_EQ(c.info(ab, 0, &count, &type), IccProfNoError);
            EXPECT_EQ(type, curv);
            // An identity is a curv of 0 entries: gamma and param find nothing, entries succeeds
            // with nothing to write, and entry 0 is out of range.
            EXPECT_EQ(count, 0);
            EXPECT_EQ(c.gamma(ab, 0, &v), IccProfErrorTagNotFound);
            EXPECT_EQ(c.entries(ab, 0, vals), IccProfNoError);
            EXPECT_EQ(c.entry(ab, 0, 0, &v), IccProfErrorIndexOutOfRange);
            EXPECT_EQ(c.param(ab, 0, 0, &ft, &v), IccProfErrorTagNotFound);
            // Other slots of a new set stay empty.
            EXPECT_EQ(c.info(ab, 1, &count, &type), lutForm ? IccProfNoError : IccProfErrorTagTypeMismatch);
            // Gamma, which replaces the identity.
            ASSERT_EQ(c.setGamma(ab, 0, 2.2), IccProfNoError);
            ASSERT_EQ(c.info(ab, 0, &count, &type), IccProfNoError);
            // A gamma is a curv of one entry, which the gamma and entry getters both read.
            EXPECT_EQ(count, 1);
            ASSERT_EQ(c.gamma(ab, 0, &v), IccProfNoError);
            EXPECT_NEAR(v, 2.2, 1e-5);
            ASSERT_EQ(c.entry(ab, 0, 0, &v), IccProfNoError);
            EXPECT_NEAR(v, 2.2, 1e-5);
            EXPECT_EQ(c.entry(ab, 0, 1, &v), IccProfErrorIndexOutOfRange);
            const double three = 3.0;
            // A table of one entry also becomes a gamma, here 3.0.
            ASSERT_EQ(c.setEntries(ab, 0, 1, &three), IccProfNoError);
            ASSERT_EQ(c.entries(ab, 0, vals), IccProfNoError);
            EXPECT_NEAR(vals[0], 3.0, 1e-5);
            // A table.
            const double table[4] = {0, 0.25, 0.5, 1};
            ASSERT_EQ(c.setEntries(ab, 2, 4, table), IccProfNoError);
            ASSERT_EQ(c.entry(ab, 2, 1, &v), IccProfNoError);
            EXPECT_EQ(v, 0.25);
            // Parametric.
            ASSERT_EQ(c.setParam(ab, 1, 3, five), IccProfNoError);
            ASSERT_EQ(c.info(ab, 1, &count, &type), IccProfNoError);
            EXPECT_EQ(type, para);
            EXPECT_EQ(count, 5);
            ASSERT_EQ(c.params(ab, 1, &ft, vals), IccProfNoError);
            EXPECT_EQ(ft, 3);
            for (int i = 0; i < 5; ++i) EXPECT_NEAR(vals[i], five[i], 1e-4);
            // Five parameters use indices 0 to 4.
            EXPECT_EQ(c.param(ab, 1, 5, &ft, &v), IccProfErrorIndexOutOfRange);
            EXPECT_EQ(c.gamma(ab, 1, &v), IccProfErrorTagNotFound);
            EXPECT_EQ(c.entry(ab, 1, 0, &v), IccProfErrorTagNotFound);
            const double big = 40000;
            // Type 0 is a gamma-only function, so the gamma getter reads it; 40000 comes back
            // clamped to 32767.
            ASSERT_EQ(c.setParam(ab, 1, 0, &big), IccProfNoError);
            ASSERT_EQ(c.gamma(ab, 1, &v), IccProfNoError);
            EXPECT_EQ(v, 32767);
            // The function type output may be null.
            ASSERT_EQ(c.param(ab, 1, 0, nullptr, &v), IccProfNoError);
            EXPECT_EQ(v, 32767);
        }
    }
}

TEST_F(Lut, CurveSetSizesFollowTheMatrixSide) {
    // B2A0 lutBtoA with 3 inputs and 1 output: B and M have 3 slots, A has 1; A2B0 the other way.
    int h = NewProfile();
    // Although mAB is asked for, the B2A0 tag is made as mBA, as the SetTagBasic test shows.
    ASSERT_EQ(IccProfSetBToA0TagBasic(h, 3, nullptr, 1, kMAB, 2), IccProfNoError);
    // The A set has one slot here, so index 1 is out of range.
    EXPECT_EQ(IccProfSetBToA0TagACurveIdentityInLutAtoBType(h, 1), IccProfErrorIndexOutOfRange);
    EXPECT_EQ(IccProfSetBToA0TagACurveIdentityInLutAtoBType(h, 0), IccProfNoError);
    // The M set has three slots, so index 2 is the last valid one.
    EXPECT_EQ(IccProfSetBToA0TagMCurveIdentityInLutAtoBType(h, 2), IccProfNoError);
    ASSERT_EQ(IccProfSetAToB0TagBasic(h, 3, nullptr, 1, kMBA, 2), IccProfNoError);
    // For the A2B0 tag the slots swap: A has three, B one.
    EXPECT_EQ(IccProfSetAToB0TagACurveIdentityInLutAtoBType(h, 2), IccProfNoError);
    EXPECT_EQ(IccProfSetAToB0TagBCurveIdentityInLutAtoBType(h, 1), IccProfErrorIndexOutOfRange);
}

TEST_F(Lut, MatrixWithOffsets) {
    int xyz = ProfileWithXyzTags();
    for (const auto& f : kFamilies) {
        SCOPED_TRACE(f.name);
        int h = MakeAB(f), h8 = Make(f, kMft1);
        double m8[12];
        // The centre of the identity matrix is element 4.
        ASSERT_EQ(f.getMatrixAB(h8, m8), IccProfNoError);  // lut8 and lut16 always have a matrix
        EXPECT_EQ(m8[4], 1.0);
        double m[12];
        // A 3-by-3 matrix followed by three offsets.
        const double set[12] = {1.5, 0, 0.25, 0, 1, 0, -0.5, 0, 1, 0.1, 0.2, 0.3};
        EXPECT_EQ(f.getMatrixAB(h, nullptr), IccProfErrorFailed);
        EXPECT_EQ(f.getMatrixAB(kBadHandle, m), IccProfErrorInvalidHandle);
        EXPECT_EQ(f.getMatrixAB(NewProfile(), m), IccProfErrorTagNotFound);
        EXPECT_EQ(f.getMatrixAB(xyz, m), IccProfErrorTagTypeMismatch);
        EXPECT_EQ(f.setMatrixAB(xyz, set), IccProfErrorTagTypeMismatch);
        // A fresh mBA tag has no matrix, reported as a type mismatch rather than TagNotFound.
        EXPECT_EQ(f.getMatrixAB(h, m), IccProfErrorTagTypeMismatch);
        ASSERT_EQ(f.setMatrixAB(h, set), IccProfNoError);
        ASSERT_EQ(f.getMatrixAB(h, m), IccProfNoError);
        // Values are held as float, so each reads back as its float rounding; 0.1 is not exact.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], static_cast<double>(static_cast<float>(set[i])));
    }
}

// Every form written and read back: counts, tables, curves, matrix and CLUT survive.
TEST_F(Lut, WrittenTagsReadBack) {
    for (uint32_t type : {kMft1, kMft2, kMAB, kMBA}) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&type), 4));
        int h = NewProfile();
        IccProfSetPCS(h, kRGB);
        IccProfSetColorSpace(h, kRGB);
        const int lutGrid[1] = {3}, grid[3] = {2, 3, 4};
        bool lut = type == kMft1 || type == kMft2;
        // mBA goes into B2A1; the other types into A2B1.
        auto basic = type == kMBA ? IccProfSetBToA1TagBasic : IccProfSetAToB1TagBasic;
        // Precision 1 gives the mBA CLUT 8-bit steps, hence its wider tolerance below; the other
        // types use precision 2.
        ASSERT_EQ(basic(h, 3, lut ? lutGrid : grid, 3, type, type == kMBA ? 1 : 2), IccProfNoError);
        // The lut grid of 3 gives 3 cubed, 27 points; the per-input grid 2 by 3 by 4 gives 24.
        int points = lut ? 27 : 24;
        std::vector<double> values(static_cast<size_t>(points) * 3);
        // Multiples of 1/16 in [0, 1]; e.g. i = 20 gives 3/16.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 17) / 16.0;
        if (type == kMBA) {
            // The InLutType CLUT name also works on an mBA tag.
            ASSERT_EQ(IccProfSetBToA1TagCLUTEntriesInLutType(h, kRGB, values.data()), IccProfNoError);
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(IccProfSetBToA1TagBCurveGammaInLutAtoBType(h, c, 1.8), IccProfNoError);
                ASSERT_EQ(IccProfSetBToA1TagMCurveIdentityInLutAtoBType(h, c), IccProfNoError);
                const double p[3] = {2.0, 1.0, 0.0};
                // Function type 1 with parameters {2, 1, 0}; the first, 2.0, is checked after the
                // read.
                ASSERT_EQ(IccProfSetBToA1TagACurveParamInLutAtoBType(h, c, 1, p), IccProfNoError);
            }
            // Element 4 is 0.5 and offset element 10 is 0.25, both checked after the read.
            const double m[12] = {1, 0, 0, 0, 0.5, 0, 0, 0, 1, 0, 0.25, 0};
            ASSERT_EQ(IccProfSetBToA1TagMatrixInLutAtoBType(h, m), IccProfNoError);
        } else {
            ASSERT_EQ(IccProfSetAToB1TagCLUTEntriesInLutAtoBType(h, kRGB, values.data()), IccProfNoError);
            if (type == kMAB) {
                for (int c = 0; c < 3; ++c) {
                    const double t[3] = {0, 0.3, 1};
                    ASSERT_EQ(IccProfSetAToB1TagACurveEntriesInLutAtoBType(h, c, 3, t), IccProfNoError);
                    ASSERT_EQ(IccProfSetAToB1TagBCurveIdentityInLutAtoBType(h, c), IccProfNoError);
                }
            } else {
                const double m[9] = {0.5, 0, 0, 0, 1, 0, 0, 0, 1};
                ASSERT_EQ(IccProfSetAToB1TagMatrixInLutType(h, m), IccProfNoError);
            }
        }
        auto bytes = BytesOf(h);
        ASSERT_FALSE(bytes.empty());
        int back = 0;
        ASSERT_EQ(IccProfCreateWithBytes(bytes.data(), static_cast<int>(bytes.size()), &back), IccProfNoError);
        int in = 0, out = 0, n = 0, g[3] = {};
        uint32_t t = 0, cs = 0;
        auto info = type == kMBA ? IccProfGetBToA1TagInfo : IccProfGetAToB1TagInfo;
        ASSERT_EQ(info(back, &in, g, &n, &out, &t), IccProfNoError);
        EXPECT_EQ(t, type);
        EXPECT_EQ(n, points);
        // The lut grid size repeats for every input; the third input of the per-input grid is 4.
        EXPECT_EQ(g[2], lut ? 3 : 4);
        std::vector<double> got(values.size());
        auto entries = type == kMBA ? IccProfGetBToA1TagCLUTEntriesInLutType : IccProfGetAToB1TagCLUTEntriesInLutType;
        ASSERT_EQ(entries(back, &cs, got.data()), IccProfNoError);
        // 8-bit storage, lut8 and the precision-1 mBA CLUT, is allowed just over half a step;
        // 16-bit storage 1e-5.
        double tolerance = type == kMft1 || type == kMBA ? 0.51 / 255 : 1e-5;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], values[i], tolerance) << i;
        double v = 0;
        uint16_t ft = 0;
        if (type == kMBA) {
            ASSERT_EQ(IccProfGetBToA1TagBCurveGammaInLutAtoBType(back, 2, &v), IccProfNoError);
            EXPECT_NEAR(v, 1.8, 1e-3);
            ASSERT_EQ(IccProfGetBToA1TagACurveParamInLutAtoBType(back, 0, 0, &ft, &v), IccProfNoError);
            EXPECT_EQ(ft, 1);
            EXPECT_EQ(v, 2.0);
            double m[12];
            ASSERT_EQ(IccProfGetBToA1TagMatrixInLutAtoBType(back, m), IccProfNoError);
            EXPECT_EQ(m[4], 0.5);
            EXPECT_EQ(m[10], 0.25);
        } else if (type == kMAB) {
            ASSERT_EQ(IccProfGetAToB1TagACurveEntryInLutAtoBType(back, 1, 1, &v), IccProfNoError);
            EXPECT_NEAR(v, 0.3, 1e-4);
            int count = -1;
            ASSERT_EQ(IccProfGetAToB1TagBCurveInfoInLutAtoBType(back, 0, &count, &t), IccProfNoError);
            // The identity B curve reads back as a curv of 0 entries.
            EXPECT_EQ(count, 0);
            double m12[12];
            // The mAB tag was given no matrix, so reading one is a type mismatch.
            EXPECT_EQ(IccProfGetAToB1TagMatrixInLutAtoBType(back, m12), IccProfErrorTagTypeMismatch);
        } else {
            double m[9];
            ASSERT_EQ(IccProfGetAToB1TagMatrixInLutType(back, m), IccProfNoError);
            EXPECT_EQ(m[0], 0.5);
            int count = 0;
            ASSERT_EQ(IccProfGetAToB1TagNumInputChannelEntriesInLutType(back, 2, &count), IccProfNoError);
            // lut8 input tables are the 256-entry ramp; the lut16 ones stay at two entries.
            EXPECT_EQ(count, type == kMft1 ? 256 : 2);
        }
    }
}

// What the lut8 and lut16 formats cannot hold fails the write instead of writing a cut tag.
TEST_F(Lut, UnwritableTablesFailTheWrite) {
    struct Case {
        const char* what;
        uint32_t type;
        void (*spoil)(int h);
    } cases[] = {
        {"lut16 input tables of unequal counts", kMft2,
         [](int h) {
             const double t[3] = {0, 0.5, 1};
             // Channel 1 gets three entries while the others keep two.
             IccProfSetAToB0TagInputChannelInLutType(h, 1, 3, t);
         }},
        {"lut16 output table of one entry", kMft2,
         [](int h) {
             // In lut16 the A curves are the output tables; a gamma leaves each with one entry.
             for (int c = 0; c < 3; ++c) IccProfSetAToB0TagACurveGammaInLutAtoBType(h, c, 2.2);
         }},
        {"para curve in lut8", kMft1,
         [](int h) {
             const double g = 2.2;
             // The B curves of lut8 are its input tables, here given a parametric curve.
             IccProfSetAToB0TagBCurveParamInLutAtoBType(h, 0, 0, &g);
         }},
        {"lut8 table of 100 entries", kMft1,
         [](int h) {
             std::vector<double> t(100, 0.5);
             // lut8 tables hold exactly 256 entries.
             IccProfSetAToB0TagACurveEntriesInLutAtoBType(h, 0, 100, t.data());
         }},
        {"lutAtoB set with an empty slot", kMAB, [](int h) { IccProfSetAToB0TagBCurveIdentityInLutAtoBType(h, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int h = NewProfile();
        const int grid[3] = {2, 2, 2};
        ASSERT_EQ(IccProfSetAToB0TagBasic(h, 3, grid, 3, c.type, 2), IccProfNoError);
        EXPECT_FALSE(BytesOf(h).empty());  // writable as made
        c.spoil(h);
        // The 64 KiB buffer is ample for these profiles, so the failure comes from the tag, not
        // the buffer size.
        std::vector<uint8_t> buf(1 << 16, 0xAB);
        EXPECT_EQ(IccProfGetBytes(h, buf.data(), static_cast<int>(buf.size())), IccProfErrorFailed);
        // The failed write leaves even the first byte of the buffer untouched.
        EXPECT_EQ(buf[0], 0xAB);
    }
}

// Files whose counts do not fit their bytes, or pass 32 bits, fail the read.
TEST_F(Lut, MalformedLutTagsFailTheRead) {
    // Builds a lut16 tag: type, reserved word, input and output counts, grid, a pad byte, nine
    // matrix words with 0x10000 on the diagonal (i = 0, 4, 8), the table entry counts, then
    // bodyBytes of zeros; the well-formed case needs 1*2*2 input bytes, 2^1*1*2 CLUT bytes and
    // 1*2*2 output bytes, 12 in all.
    auto lut16 = [](uint8_t in, uint8_t out, uint8_t grid, uint16_t inEntries, size_t bodyBytes) {
        Bytes t;
        t.u32(kMft2).u32(0).u8(in).u8(out).u8(grid).u8(0);
        for (int i = 0; i < 9; ++i) t.u32(i % 4 == 0 ? 0x10000 : 0);
        t.u16(inEntries).u16(2).zeros(bodyBytes);
        return t.b;
    };
    // Builds an mAB tag with three outputs: a 12-byte start and five offsets, where only the CLUT
    // offset, 32, is set, pointing just past them; then sixteen grid bytes, the precision, three
    // pad bytes and 64 bytes of CLUT data.
    auto lutAB = [](uint8_t in, uint8_t precision, uint8_t grid) {
        Bytes t;
        t.u32(kMAB).u32(0).u8(in).u8(3).u16(0).u32(0).u32(0).u32(0).u32(32).u32(0);
        for (int i = 0; i < 16; ++i) t.u8(grid);
        t.u8(precision).zeros(3).zeros(64);
        return t.b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> tag;
        bool readable;
    } cases[] = {
        {"well formed lut16", lut16(1, 1, 2, 2, 2 * 2 + 2 * 2 + 2 * 2), true},
        {"lut16 CLUT past the tag", lut16(3, 3, 17, 2, 100), false},
        {"lut16 grid total over 32 bits", lut16(15, 3, 255, 2, 100), false},
        {"lut16 tables past the tag", lut16(3, 3, 2, 4096, 100), false},
        {"lutAtoB CLUT of 17 dimensions", lutAB(17, 1, 1), false},
        {"lutAtoB CLUT precision 3", lutAB(1, 3, 2), false},
        {"lutAtoB CLUT past the tag", lutAB(3, 2, 16), false},
        {"lutAtoB grid total over 32 bits", lutAB(16, 1, 255), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is the only tag, under A2B0, in a file of its own.
        auto file = MakeProfileFile({{Sig("A2B0"), c.tag}});
        int h = 0;
        EXPECT_EQ(IccProfCreateWithBytes(file.data(), static_cast<int>(file.size()), &h),
                  c.readable ? IccProfNoError : IccProfErrorFailed);
    }
}

// A LUT tag whose directory size cuts it anywhere short of its end: the open fails and the handle
// it leaves holds no tag, so every getter finds none; the whole tag opens and reads.
TEST_F(Lut, TruncatedLutTagFailsTheOpen) {
    for (uint32_t type : {kMft1, kMft2, kMAB, kMBA}) {
        // mBA belongs in B2A0, index 3 of kFamilies; the other types in A2B0, index 0.
        const Family& f = kFamilies[type == kMBA ? 3 : 0];
        const int name = type == kMft1 || type == kMft2 ? 0 : 1;
        auto file = BytesOf(Make(f, type));
        // The first directory entry starts at 132: its signature here, its size at 140.
        ASSERT_EQ(Be32(file, 132), f.sig);
        const uint32_t size = Be32(file, 140);
        // Every size from 1 byte to the whole tag; only the whole size may open.
        for (uint32_t cut = 1; cut <= size; ++cut) {
            SCOPED_TRACE(std::to_string(type) + " cut to " + std::to_string(cut) + " of " + std::to_string(size));
            Bytes b{file};
            // Only the directory size shrinks; the tag bytes themselves stay in the file.
            b.put32(140, cut);
            int h = 0, in = 0, points = 0, out = 0, grid[16] = {};
            uint32_t t = 0, cs = 0;
            double all[3 * 24] = {};
            const bool whole = cut == size;
            ASSERT_EQ(IccProfCreateWithBytes(b.b.data(), static_cast<int>(b.b.size()), &h),
                      whole ? IccProfNoError : IccProfErrorFailed);
            // A failed open leaves a handle holding no tag, so both getters report TagNotFound.
            const IccProfError got = whole ? IccProfNoError : IccProfErrorTagNotFound;
            ASSERT_EQ(f.info(h, &in, grid, &points, &out, &t), got);
            ASSERT_EQ(f.clutEntries[name](h, &cs, all), got);
            IccProfClose(h);
        }
    }
}
