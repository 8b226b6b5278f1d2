// Handles, opening, reading from memory, serialising, saving and the tag directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "IccTest.h"
#include "TempDir.h"
#include "lx/WholeFile.h"

using namespace icctest;

// Adds nothing to IccTest, whose SetUp and TearDown both call IccProfAllClose, so each test here
// sees handle numbering start again at 1.
class Lifecycle : public IccTest {};

namespace {

// The names in the folder, sorted.
std::vector<std::string> Names(const lxtest::TempDir& dir) {
    // Keeps only the file names, not full paths, so the expected vectors below can be plain names.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // Sorting makes comparisons independent of the order directory_iteration happens to yield.
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat so a symbolic link reports itself rather than its target; the result of lstat is not
// checked, so a missing path yields the zero-initialised struct (st_mode 0, st_ino 0).
struct stat LinkStatus(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

}  // namespace

// Handles are numbered in creation order from 1, and a failed open takes no number, so b is 2, not
// 3; a closed number is not handed out again until IccProfAllClose resets the table, after which c
// is 1 again.
TEST_F(Lifecycle, HandlesCountFromOneAndRestartAfterAllClose) {
    lxtest::TempDir dir("icc");
    int a = 0, b = 0, c = 0, missing = 77;
    EXPECT_EQ(IccProfCreate(&a), IccProfNoError);
    EXPECT_EQ(IccProfOpen((dir / "none.icc").c_str(), &missing), IccProfErrorFailed);
    EXPECT_EQ(missing, 77);  // untouched, and no number consumed
    EXPECT_EQ(IccProfCreate(&b), IccProfNoError);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(IccProfClose(a), IccProfNoError);
    // 1 was just closed, 0 and -1 were never valid, and 99 was never issued; all four get the same
    // code.
    for (int h : {1, 0, -1, 99}) EXPECT_EQ(IccProfClose(h), IccProfErrorInvalidHandle) << h;
    EXPECT_EQ(IccProfAllClose(), IccProfNoError);
    EXPECT_EQ(IccProfClose(b), IccProfErrorInvalidHandle);
    EXPECT_EQ(IccProfCreate(&c), IccProfNoError);
    EXPECT_EQ(c, 1);
    // A null output pointer is refused with ErrorFailed, not ErrorInvalidHandle.
    EXPECT_EQ(IccProfCreate(nullptr), IccProfErrorFailed);
    // The version word is compared exactly, so any change to it must be made here too.
    EXPECT_EQ(ZadErizOziVersion(), 0x01040000u);
}

// CreateWithBytes reports failure yet still issues a handle, which the caller owns and must close.
TEST_F(Lifecycle, CreateWithBytesAlwaysIssuesAHandle) {
    uint32_t magic = 1;
    double x = 0;
    int h = 0;
    // null data: the initial header
    EXPECT_EQ(IccProfCreateWithBytes(nullptr, 10, &h), IccProfErrorFailed);
    // The table is empty after SetUp, so the failed call still took number 1.
    EXPECT_EQ(h, 1);
    EXPECT_EQ(IccProfGetMagic(h, &magic), IccProfNoError);
    // With null data the handle holds the header a plain create gives: the acsp magic and the D50
    // illuminant.
    EXPECT_EQ(magic, Sig("acsp"));
    EXPECT_EQ(IccProfGetIlluminantXYZ(h, &x, nullptr, nullptr), IccProfNoError);
    // Exact equality works because 0.964202880859375 is 63190/65536, a value the 16-bit-fraction
    // fixed-point form represents exactly.
    EXPECT_EQ(x, 0.964202880859375);
    // garbage and a negative size: a zeroed header
    std::vector<uint8_t> garbage(300, 0xAB);
    auto good = MakeProfileFile({{Sig("wtpt"), XyzTagBytes(1, 2, 3)}});
    struct Case {
        const void* data;
        int size;
    } cases[] = {{garbage.data(), 300}, {good.data(), -1}, {good.data(), 140}};
    for (const auto& c : cases) {
        // n starts at 5 so that reading 0 proves GetNumTag wrote it.
        int g = 0, n = 5;
        EXPECT_EQ(IccProfCreateWithBytes(c.data, c.size, &g), IccProfErrorFailed);
        ASSERT_GT(g, 0);
        EXPECT_EQ(IccProfGetMagic(g, &magic), IccProfNoError);
        // Unlike null data, these failures leave a zeroed header, so the magic reads 0.
        EXPECT_EQ(magic, 0u);
        EXPECT_EQ(IccProfGetNumTag(g, &n), IccProfNoError);
        EXPECT_EQ(n, 0);
    }
    int ok = 0, n = 0;
    EXPECT_EQ(IccProfCreateWithBytes(good.data(), static_cast<int>(good.size()), &ok), IccProfNoError);
    EXPECT_EQ(IccProfGetNumTag(ok, &n), IccProfNoError);
    EXPECT_EQ(n, 1);
    // A null output pointer fails even when the data is good.
    EXPECT_EQ(IccProfCreateWithBytes(good.data(), 10, nullptr), IccProfErrorFailed);
}

TEST_F(Lifecycle, GetBytesWritesNothingIntoAShortBuffer) {
    int h = NewProfile();
    // A linear VCGT tag gives the profile something to serialise; GetSize reports the size of the
    // last successful write, so it is 0 until one happens.
    ASSERT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);
    int size = -1;
    EXPECT_EQ(IccProfGetSize(h, &size), IccProfNoError);
    EXPECT_EQ(size, 0);  // never written
    auto full = BytesOf(h);
    // Header 128, tag count 4, one 12-byte directory entry, then the 1556-byte VCGT tag.
    ASSERT_EQ(full.size(), 128u + 4 + 12 + 1556);
    // A stale size after an edit that grows the profile, and one byte short.
    ASSERT_EQ(IccProfV2SetDESCtag(h, "grown"), IccProfNoError);
    // The new desc tag adds 94 bytes, so both lengths are short: the stale size, and the new size
    // minus one.
    for (size_t len : {full.size(), full.size() + 94 - 1}) {
        // Sixteen extra 0xEE bytes past len would show an overrun as well as a partial write.
        std::vector<uint8_t> buf(len + 16, 0xEE);
        EXPECT_EQ(IccProfGetBytes(h, buf.data(), static_cast<int>(len)), IccProfErrorFailed);
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(IccProfGetSize(h, &size), IccProfNoError);
        // The failed calls leave GetSize at the last successful write, not the grown size.
        EXPECT_EQ(size, static_cast<int>(full.size()));  // unchanged by the failure
    }
    std::vector<uint8_t> buf(4096);
    EXPECT_EQ(IccProfGetBytes(h, buf.data(), -5), IccProfErrorFailed);
    EXPECT_EQ(IccProfGetBytes(h, nullptr, 4096), IccProfErrorFailed);
    // The handle is checked before the buffer: 99 with a null buffer gives ErrorInvalidHandle, not
    // ErrorFailed.
    EXPECT_EQ(IccProfGetBytes(99, nullptr, 4096), IccProfErrorInvalidHandle);  // handle before buffer
}

TEST_F(Lifecycle, SaveKeepsAnExistingFileWhenTheProfileCannotBeWritten) {
    lxtest::TempDir dir("icc");
    std::string path = (dir / "keep.icc").string();
    // The four known bytes show whether any failing save below touched the file.
    WriteFile(path, {1, 2, 3, 4});
    int h = NewProfile();
    ASSERT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);
    // A file that cannot be opened, a null path (tested before the handle), an unknown handle.
    EXPECT_EQ(IccProfSave(h, (dir / "no/such/dir.icc").c_str()), IccProfErrorFailed);
    // Here the path is checked before the handle, the opposite order to GetBytes, so an unknown
    // handle with a null path gives ErrorFailed.
    EXPECT_EQ(IccProfSave(99, nullptr), IccProfErrorFailed);  // path before handle
    EXPECT_EQ(IccProfSave(99, path.c_str()), IccProfErrorInvalidHandle);
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{1, 2, 3, 4}));

    ASSERT_EQ(IccProfSaveUTF8(h, path.c_str()), IccProfNoError);
    auto saved = ReadFile(path);
    EXPECT_EQ(saved, BytesOf(h));
    int size = 0;
    IccProfGetSize(h, &size);
    // After a save, GetSize matches the length written to disk.
    EXPECT_EQ(size, static_cast<int>(saved.size()));
    int again = 0;
    EXPECT_EQ(IccProfOpenUTF8(path.c_str(), &again), IccProfNoError);
    // Opening a folder fails rather than yielding an empty profile.
    EXPECT_EQ(IccProfOpen(dir.str().c_str(), &again), IccProfErrorFailed);  // a folder
}

TEST_F(Lifecycle, SaveReplacesTheFileWholeWithTheModeOfAPlainCreate) {
    lxtest::TempDir dir("icc");
    const std::string path = (dir / "p.icc").string();
    WriteFile(path, {1, 2, 3, 4});
    int h = NewProfile();
    ASSERT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        // The file being replaced stays open, so its inode cannot be handed to the new one.
        const int previous = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(previous, 0);
        struct stat held {};
        ASSERT_EQ(::fstat(previous, &held), 0);
        // The umask is changed only around the save and restored at once, so it does not leak into
        // later steps or tests.
        const mode_t saved = umask(c.umask);
        const IccProfError result = IccProfSave(h, path.c_str());
        umask(saved);
        ::close(previous);
        ASSERT_EQ(result, IccProfNoError);
        EXPECT_EQ(ReadFile(path), BytesOf(h));
        // Masking with 07777 drops the file-type bits, leaving permission and special bits.
        EXPECT_EQ(LinkStatus(path).st_mode & 07777, c.mode);
        EXPECT_NE(LinkStatus(path).st_ino, held.st_ino);  // a new file renamed over the old one
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"p.icc"});  // no temporary file left behind
}

TEST_F(Lifecycle, ASaveThatFailsOrIsKilledMidwayLeavesTheOldProfile) {
    lxtest::TempDir dir("icc");
    const std::string path = (dir / "p.icc").string();
    int old = NewProfile();
    ASSERT_EQ(IccProfV2SetDESCtag(old, "old"), IccProfNoError);
    ASSERT_EQ(IccProfSave(old, path.c_str()), IccProfNoError);
    const std::vector<uint8_t> oldBytes = ReadFile(path);
    // The 1024-byte limit falls between the two sizes: the old file is below it, and h's file,
    // with its 1556-byte VCGT tag, is above it.
    ASSERT_LT(oldBytes.size(), 1024u);
    int h = NewProfile();
    ASSERT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);  // more than 1024 bytes in file form
    const std::string fresh = (dir / "fresh.icc").string();

    // A full disk: the save fails, the old profile stays, no new or temporary file is left.
    {
        // Within this block, writes past 1024 bytes fail, which the save sees as a full disk.
        lxtest::FileSizeLimit limit(1024);
        EXPECT_EQ(IccProfSave(h, path.c_str()), IccProfErrorFailed);
        // A target that did not exist before must not appear after a failed save.
        EXPECT_EQ(IccProfSave(h, fresh.c_str()), IccProfErrorFailed);
    }
    EXPECT_EQ(ReadFile(path), oldBytes);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"p.icc"});

    // A kill in the middle of the write, after the new file was opened: the old profile stays;
    // the cut file is the temporary one, named for its owner to recognise.
    EXPECT_EQ(lxtest::RunKilledPastFileSize(1024, [&] { IccProfSave(h, path.c_str()); }), 1000 + SIGXFSZ);
    EXPECT_EQ(ReadFile(path), oldBytes);
    const std::vector<std::string> names = Names(dir);
    // Two names: the untouched p.icc and the cut temporary file, which sorts after it and so sits
    // at index 1.
    ASSERT_EQ(names.size(), 2u);
    std::string_view target;
    // IsTemporaryName also reports the name of the file the temporary was made for.
    EXPECT_TRUE(lx::wholefile::IsTemporaryName(names[1], &target)) << names[1];
    EXPECT_EQ(target, "p.icc");
}

TEST_F(Lifecycle, SaveReplacesALinkAndNeverWaitsForAFifo) {
    lxtest::TempDir dir("icc");
    int h = NewProfile();
    ASSERT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);
    const std::vector<uint8_t> bytes = BytesOf(h);

    // A link, to a file and to nothing: replaced by the profile, what it named is untouched.
    const std::string outside = (dir / "outside.icc").string();
    WriteFile(outside, {9, 9, 9});
    // The first pass links to an existing file, the second to a name that does not exist.
    for (const std::string& named : {outside, (dir / "nothing.icc").string()}) {
        SCOPED_TRACE(named);
        const std::string link = (dir / "link.icc").string();
        // Removes the link from the previous pass, since symlink fails on an existing path.
        std::filesystem::remove(link);
        ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);
        ASSERT_EQ(IccProfSave(h, link.c_str()), IccProfNoError);
        // After the save the path is a regular file: the link itself was replaced, not followed.
        EXPECT_TRUE(S_ISREG(LinkStatus(link).st_mode));
        EXPECT_EQ(ReadFile(link), bytes);
    }
    EXPECT_EQ(ReadFile(outside), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing.icc"));

    // A FIFO is written where it stands, and only when someone reads it: without a reader the
    // save fails at once.
    const std::string fifo = (dir / "fifo.icc").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // With no reader the save returns failure at once; a save that waited would hang the test
    // here.
    EXPECT_EQ(IccProfSave(h, fifo.c_str()), IccProfErrorFailed);
    // O_NONBLOCK lets the read end open without a writer present, so the next save finds a reader.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(IccProfSave(h, fifo.c_str()), IccProfNoError);
    std::vector<uint8_t> received(bytes.size() + 16);
    // The buffer is 16 bytes larger so a longer write would show as a larger count; the profile,
    // about 1.7 KB, is expected in a single read.
    EXPECT_EQ(read(reader, received.data(), received.size()), static_cast<ssize_t>(bytes.size()));
    received.resize(bytes.size());
    EXPECT_EQ(received, bytes);
    close(reader);
    // Still a FIFO: unlike a regular file, it was written in place, not renamed over.
    EXPECT_TRUE(S_ISFIFO(LinkStatus(fifo).st_mode));

    // A folder is no profile.
    EXPECT_EQ(IccProfSave(h, dir.str().c_str()), IccProfErrorFailed);
    // link.icc is now a regular file, nothing.icc was never created, and no temporary file
    // remains.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo.icc", "link.icc", "outside.icc"}));
}

TEST_F(Lifecycle, TagDirectoryQueries) {
    int h = NewProfile();
    // off and size start at 9 so that zeros read back prove they were written.
    uint32_t sig = 0, type = 0, off = 9, size = 9;
    EXPECT_EQ(IccProfGetTagInfo(h, 0, &sig, &type, &off, &size), IccProfErrorTagNotFound);
    ASSERT_EQ(IccProfSetWTPTtagD50(h), IccProfNoError);
    ASSERT_EQ(IccProfV2SetCPRTtag(h, "c"), IccProfNoError);
    EXPECT_EQ(IccProfGetTagInfo(h, 0, &sig, &type, &off, &size), IccProfNoError);
    EXPECT_EQ(sig, Sig("wtpt"));
    EXPECT_EQ(type, Sig("XYZ "));
    // Offset and size are 0 until the profile has been serialised with this tag in it.
    EXPECT_EQ(off, 0u);  // attached since the last write
    EXPECT_EQ(size, 0u);
    // Serialising fills in the directory offsets and sizes that the next query reads.
    BytesOf(h);
    EXPECT_EQ(IccProfGetTagInfo(h, 0, nullptr, nullptr, &off, &size), IccProfNoError);
    // Header 128, count 4 and two 12-byte entries put the first tag at 156; an XYZ tag of one
    // value is 20 bytes.
    EXPECT_EQ(off, 128u + 4 + 24);
    EXPECT_EQ(size, 20u);
    // Both -1 and 2, one past the two tags, give ErrorTagNotFound, not an index error.
    for (int index : {-1, 2}) EXPECT_EQ(IccProfGetTagInfo(h, index, &sig, nullptr, nullptr, nullptr), IccProfErrorTagNotFound);
    EXPECT_EQ(IccProfGetTagTypeByTagIndex(h, 1, &type), IccProfNoError);
    EXPECT_EQ(type, Sig("text"));
    EXPECT_EQ(IccProfGetTagTypeByTagSig(h, Sig("cprt"), &type), IccProfNoError);
    EXPECT_EQ(IccProfGetTagTypeByTagSig(h, Sig("desc"), &type), IccProfErrorTagNotFound);
    // An unknown handle with a null output gives ErrorFailed here, unlike DeleteTag below.
    EXPECT_EQ(IccProfGetTagTypeByTagSig(99, Sig("desc"), nullptr), IccProfErrorFailed);
    // Deleting a tag that is not there succeeds.
    EXPECT_EQ(IccProfDeleteTag(h, Sig("desc")), IccProfNoError);
    EXPECT_EQ(IccProfDeleteTag(h, Sig("wtpt")), IccProfNoError);
    EXPECT_EQ(IccProfDeleteTag(99, Sig("wtpt")), IccProfErrorInvalidHandle);
    int n = 0;
    EXPECT_EQ(IccProfGetNumTag(h, &n), IccProfNoError);
    // Only cprt is left after deleting wtpt.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(IccProfGetNumTag(99, nullptr), IccProfErrorFailed);
}

TEST_F(Lifecycle, ReplacingSetterMovesTheTagToTheEndAndInPlaceEditsStay) {
    int h = NewProfile();
    // Five tags in this order; each step below acts on the result of the one before.
    ASSERT_EQ(IccProfV2SetDESCtag(h, "one"), IccProfNoError);
    ASSERT_EQ(IccProfSetRedXYZtag(h, 0.4, 0.2, 0.0), IccProfNoError);
    ASSERT_EQ(IccProfV2SetCPRTtag(h, "c"), IccProfNoError);
    ASSERT_EQ(IccProfSetDSCMtag(h, 0x656E, 0x5553, "x"), IccProfNoError);
    ASSERT_EQ(IccProfSetWTPTtagD50(h), IccProfNoError);
    struct Step {
        const char* what;
        std::function<IccProfError()> call;
        std::vector<uint32_t> order;
    } steps[] = {
        {"desc text in place", [&] { return IccProfV2SetDESCtag(h, "two"); },
         {Sig("desc"), Sig("rXYZ"), Sig("cprt"), Sig("dscm"), Sig("wtpt")}},
        {"cprt text in place", [&] { return IccProfV2SetCPRTtag(h, "d"); },
         {Sig("desc"), Sig("rXYZ"), Sig("cprt"), Sig("dscm"), Sig("wtpt")}},
        {"mluc record replaced in place", [&] { return IccProfSetDSCMtag(h, 0x656E, 0x5553, "y"); },
         {Sig("desc"), Sig("rXYZ"), Sig("cprt"), Sig("dscm"), Sig("wtpt")}},
        {"XYZ replaced", [&] { return IccProfSetRedXYZtag(h, 0.5, 0.2, 0.0); },
         {Sig("desc"), Sig("cprt"), Sig("dscm"), Sig("wtpt"), Sig("rXYZ")}},
        {"desc of another type replaced", [&] { return IccProfV4SetDESCtag(h, 0x656E, 0x5553, "v4"); },
         {Sig("cprt"), Sig("dscm"), Sig("wtpt"), Sig("rXYZ"), Sig("desc")}},
    };
    // After each call, the signatures are read by index, which gives the directory order.
    for (const auto& s : steps) {
        ASSERT_EQ(s.call(), IccProfNoError) << s.what;
        int n = 0;
        IccProfGetNumTag(h, &n);
        std::vector<uint32_t> order;
        for (int i = 0; i < n; ++i) {
            uint32_t sig = 0;
            IccProfGetTagInfo(h, i, &sig, nullptr, nullptr, nullptr);
            order.push_back(sig);
        }
        EXPECT_EQ(order, s.order) << s.what;
    }
}
