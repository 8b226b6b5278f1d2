#pragma once
// A profile: the header and the tag directory. Directory entries may share one tag object
// (tags stored once and listed under several signatures).
#include <cstdint>
#include <memory>
#include <vector>

#include "Header.h"
#include "Tag.h"

namespace iccprof::codec {

struct Entry {
    uint32_t signature = 0;
    uint32_t offset = 0;  // as last read or written; 0 for a tag attached since
    uint32_t size = 0;
    std::shared_ptr<Tag> tag;
};

class Profile {
public:
    Header header;
    std::vector<Entry> entries;

    // The first entry with the signature, or null; its tag may not be decoded yet.
    Entry* findEntry(uint32_t signature);
    // The tag of the first entry with the signature, its content decoded, or null.
    Tag* find(uint32_t signature) {
        Entry* e = findEntry(signature);
        if (!e) return nullptr;
        e->tag->load();
        return e->tag.get();
    }
    // Appends an entry; refuses a signature that is already listed.
    bool attach(uint32_t signature, std::shared_ptr<Tag> tag);
    // Removes the first entry with the signature; the object lives on while others share it.
    void remove(uint32_t signature);
    // Removes the tag, then attaches the replacement at the end.
    bool replace(uint32_t signature, std::shared_ptr<Tag> tag) {
        remove(signature);
        return attach(signature, std::move(tag));
    }
    // Zeroed header, no tags.
    void cleanup() {
        header.clear();
        entries.clear();
    }

    // Reads a whole profile; on failure the profile is left empty (cleanup) and false returned.
    // The header and directory are read and every tag's content checked; a tag's content is
    // decoded when it is first found.
    bool read(const uint8_t* data, size_t size);
    // The same over bytes the profile may keep.
    bool read(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // The profile in file form, with the layout it was written in.
    struct Image {
        std::vector<uint8_t> bytes;
        std::vector<std::pair<uint32_t, uint32_t>> placed;  // offset and size per entry
    };
    // Serialises the profile; false when a tag cannot be encoded or the file would be too big.
    // A profile whose stored ID is not zero gets its ID computed anew in the image.
    bool serialise(Image& image) const;
    // Takes over the size, ID, offsets and sizes of an image once it has been delivered.
    void commit(const Image& image);
};

// MD5 profile ID over a serialised profile, with flags, rendering intent and ID counted as 0.
void computeProfileId(const std::vector<uint8_t>& bytes, uint8_t id[16]);

}  // namespace iccprof::codec
