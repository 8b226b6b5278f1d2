// Profile handles and lifecycle: the handle table, opening, reading from memory,
// serialising, saving and the tag directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "Internal.h"
#include "lx/WholeFile.h"

namespace iccprof {
namespace {

struct HandleTable {
    std::map<int, std::unique_ptr<Profile>> profiles;
    int next = 1;
};

// Never destroyed: the unload hook below empties it, whatever the order of static destruction.
HandleTable& table() {
    static HandleTable* t = new HandleTable;
    return *t;
}

// Frees every profile when the library is unloaded.
struct UnloadHook {
    ~UnloadHook() { IccProfAllClose(); }
} unloadHook;

std::unique_ptr<Profile> newProfile() {
    auto p = std::make_unique<Profile>();
    p->header.init(std::time(nullptr));
    return p;
}

// The whole file in one read where its size is known (a regular file), in chunks otherwise.
bool readFile(const char* path, std::vector<uint8_t>& out) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    struct stat st {};
    size_t expected = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    out.resize(expected + 1);  // one byte more tells a file that grew since
    size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(out.size() * 2 + 65536);
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    out.resize(have);
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Serialises first, then writes the whole profile to a new file beside the target and renames
// it over the target (lx/WholeFile.h): a failed or interrupted save leaves the old file, or
// none. A link at the target is replaced, never followed; a FIFO or a device is written where
// it stands, opened without blocking. Where the folder takes no new file the profile is
// rewritten in place, which a failed save still leaves whole but a kill may not (WholeFile.h).
// The new file gets the mode a plain create gives.
IccProfError save(int handle, const char* path) {
    if (!path) return IccProfErrorFailed;
    return guard([&] {
        Profile& p = profileOf(handle);
        Profile::Image image;
        if (!p.serialise(image)) return IccProfErrorFailed;
        if (!lx::wholefile::Replace(path, image.bytes.data(), image.bytes.size(), lx::wholefile::Rules{}).ok())
            return IccProfErrorFailed;
        p.commit(image);
        return IccProfNoError;
    });
}

IccProfError open(const char* path, int* handle) {
    if (!path || !handle) return IccProfErrorFailed;
    return guard([&] {
        std::vector<uint8_t> bytes;
        if (!readFile(path, bytes)) return IccProfErrorFailed;
        auto p = std::make_unique<Profile>();
        if (!p->read(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)))) return IccProfErrorFailed;
        *handle = issueHandle(std::move(p));
        return IccProfNoError;
    });
}

}  // namespace

Profile* findProfile(int handle) {
    auto& t = table();
    auto it = t.profiles.find(handle);
    return it == t.profiles.end() ? nullptr : it->second.get();
}

Profile& profileOf(int handle) {
    Profile* p = findProfile(handle);
    if (!p) fail(IccProfErrorInvalidHandle);
    return *p;
}

int issueHandle(std::unique_ptr<Profile> profile) {
    auto& t = table();
    int h = t.next;
    t.profiles[h] = std::move(profile);
    ++t.next;
    return h;
}

void replaceTag(Profile& p, uint32_t signature, std::shared_ptr<codec::Tag> tag) {
    if (!p.replace(signature, std::move(tag))) fail(IccProfErrorFailed);
}

}  // namespace iccprof

using namespace iccprof;

extern "C" {

uint32_t ZadErizOziVersion(void) { return 0x01040000; }

IccProfError IccProfCreate(int* handle) {
    if (!handle) return IccProfErrorFailed;
    return guard([&] {
        *handle = issueHandle(newProfile());
        return IccProfNoError;
    });
}

IccProfError IccProfOpen(const char* path, int* handle) { return open(path, handle); }
IccProfError IccProfOpenUTF8(const char* path, int* handle) { return open(path, handle); }

IccProfError IccProfCreateWithBytes(const void* data, int size, int* handle) {
    if (!handle) return IccProfErrorFailed;
    return guard([&] {
        int h = issueHandle(newProfile());
        *handle = h;
        if (!data) return IccProfErrorFailed;
        Profile& p = profileOf(h);
        if (size < 0) {
            p.cleanup();
            return IccProfErrorFailed;
        }
        if (!p.read(static_cast<const uint8_t*>(data), static_cast<size_t>(size))) return IccProfErrorFailed;
        return IccProfNoError;
    });
}

IccProfError IccProfGetBytes(int handle, void* buffer, int size) {
    return guard([&] {
        Profile& p = profileOf(handle);
        if (!buffer) return IccProfErrorFailed;
        Profile::Image image;
        if (!p.serialise(image)) return IccProfErrorFailed;
        if (size < 0 || image.bytes.size() > static_cast<size_t>(size)) return IccProfErrorFailed;
        std::memcpy(buffer, image.bytes.data(), image.bytes.size());
        p.commit(image);
        return IccProfNoError;
    });
}

IccProfError IccProfGetSize(int handle, int* size) {
    if (!size) return IccProfErrorFailed;
    return guard([&] {
        *size = static_cast<int>(profileOf(handle).header.size);
        return IccProfNoError;
    });
}

IccProfError IccProfSave(int handle, const char* path) { return save(handle, path); }
IccProfError IccProfSaveUTF8(int handle, const char* path) { return save(handle, path); }

IccProfError IccProfClose(int handle) {
    auto& t = table();
    auto it = t.profiles.find(handle);
    if (it == t.profiles.end() || !it->second) return IccProfErrorInvalidHandle;
    t.profiles.erase(it);
    return IccProfNoError;
}

IccProfError IccProfAllClose(void) {
    auto& t = table();
    t.profiles.clear();
    t.next = 1;
    return IccProfNoError;
}

IccProfError IccProfGetNumTag(int handle, int* count) {
    if (!count) return IccProfErrorFailed;
    return guard([&] {
        *count = static_cast<int>(profileOf(handle).entries.size());
        return IccProfNoError;
    });
}

IccProfError IccProfGetTagInfo(int handle, int index, uint32_t* signature, uint32_t* type, uint32_t* offset,
                               uint32_t* size) {
    return guard([&] {
        Profile& p = profileOf(handle);
        if (index < 0 || static_cast<size_t>(index) >= p.entries.size()) return IccProfErrorTagNotFound;
        const codec::Entry& e = p.entries[static_cast<size_t>(index)];
        if (signature) *signature = e.signature;
        if (type) *type = e.tag->type();
        if (offset) *offset = e.offset;
        if (size) *size = e.size;
        return IccProfNoError;
    });
}

IccProfError IccProfGetTagTypeByTagIndex(int handle, int index, uint32_t* type) {
    return IccProfGetTagInfo(handle, index, nullptr, type, nullptr, nullptr);
}

IccProfError IccProfGetTagTypeByTagSig(int handle, uint32_t signature, uint32_t* type) {
    if (!type) return IccProfErrorFailed;
    return guard([&] {
        codec::Tag* t = profileOf(handle).find(signature);
        if (!t) return IccProfErrorTagNotFound;
        *type = t->type();
        return IccProfNoError;
    });
}

IccProfError IccProfDeleteTag(int handle, uint32_t signature) {
    return guard([&] {
        profileOf(handle).remove(signature);
        return IccProfNoError;
    });
}

}  // extern "C"
