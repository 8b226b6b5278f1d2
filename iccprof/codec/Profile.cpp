/*
 * Holds a profile as a header plus a list of tag entries, reads one from bytes, and writes one to
 * an Image. read builds the header and entry list in locals and assigns the members only when
 * everything has parsed; on any exception it calls cleanup and returns false. Entries that share
 * an offset share one Tag object, and serialise writes such a tag once and points every sharing
 * entry at it. serialise is const, so a caller serialises, keeps the bytes, then calls commit with
 * the same Image to copy the size, id, offsets and sizes back into the profile.
 */
#include "Profile.h"

#include <openssl/evp.h>

#include <cstring>
#include <map>

namespace iccprof::codec {

// Returns the first entry with the signature. The pointer is into the vector, so attach or remove
// can invalidate it.
Entry* Profile::findEntry(uint32_t signature) {
    for (auto& e : entries)
        if (e.signature == signature) return &e;
    return nullptr;
}

// Refuses a null tag and a signature that is already present. The offset and size stay 0 until a
// commit.
bool Profile::attach(uint32_t signature, std::shared_ptr<Tag> tag) {
    if (!tag || findEntry(signature)) return false;
    entries.push_back(Entry{signature, 0, 0, std::move(tag)});
    return true;
}

// Erases only the first match.
void Profile::remove(uint32_t signature) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->signature == signature) {
            entries.erase(it);
            return;
        }
    }
}

bool Profile::read(const uint8_t* data, size_t size) {
    try {
        // The bytes are copied into a shared vector that the tags can keep. A bad_alloc from the
        // copy is caught like a parse failure.
        return read(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    } catch (const std::exception&) {
        cleanup();
        return false;
    }
}

bool Profile::read(std::shared_ptr<const std::vector<uint8_t>> source) {
    try {
        Reader r(source->data(), source->size());
        Header h;
        h.read(r);
        if (h.magic != kMagic) throw ParseError("not a profile");
        uint32_t count = r.u32();
        // The table size is checked in 64 bits before the list is allocated. Example: 10 entries
        // need 120 bytes after the count, at bytes 132 to 251.
        if (!r.fits(r.pos(), uint64_t(count) * 12)) throw ParseError("tag table past the end");
        std::vector<Entry> list(count);
        for (auto& e : list) {
            e.signature = r.u32();
            e.offset = r.u32();
            e.size = r.u32();
        }
        // The tags share the source and write themselves back from it while unchanged.
        for (size_t i = 0; i < list.size(); ++i) {
            Entry& e = list[i];
            if (e.tag) continue;  // shared with an earlier entry
            // A tag may not start inside the 128-byte header.
            if (e.offset < kHeaderSize || e.size == 0) throw ParseError("bad tag entry");
            if (!r.fits(e.offset, e.size)) throw ParseError("tag past the end");
            e.tag = readTag(source, e.offset, e.size);
            // Later entries at the same offset get the same Tag whatever their own size says, so
            // they are never decoded again.
            for (size_t j = i + 1; j < list.size(); ++j)
                if (list[j].offset == e.offset) list[j].tag = e.tag;
        }
        header = h;
        entries = std::move(list);
        return true;
    } catch (const std::exception&) {
        cleanup();
        return false;
    }
}

void computeProfileId(const std::vector<uint8_t>& bytes, uint8_t id[16]) {
    std::vector<uint8_t> copy(bytes);
    // The ID is the MD5 of the whole profile with the flags (byte 44), rendering intent (byte 64)
    // and ID (byte 84) fields zeroed. The zeroing is done on a copy, so the output keeps its
    // values.
    std::memset(copy.data() + 44, 0, 4);
    std::memset(copy.data() + 64, 0, 4);
    std::memset(copy.data() + 84, 0, 16);
    unsigned int len = 0;
    unsigned char md[EVP_MAX_MD_SIZE];
    if (EVP_Digest(copy.data(), copy.size(), md, &len, EVP_md5(), nullptr) != 1 || len != 16)
        throw std::runtime_error("MD5 failed");
    std::memcpy(id, md, 16);
}

bool Profile::serialise(Image& image) const {
    try {
        Writer w;
        header.write(w);
        w.u32(static_cast<uint32_t>(entries.size()));
        size_t table = w.pos();
        w.zeros(entries.size() * 12);
        std::vector<std::pair<uint32_t, uint32_t>> placed(entries.size());
        // Keyed by Tag address, so entries that share a tag object get the same offset and length,
        // and the tag is written once.
        std::map<const Tag*, std::pair<uint32_t, uint32_t>> written;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Tag* t = entries[i].tag.get();
            auto it = written.find(t);
            if (it != written.end()) {
                placed[i] = it->second;
                continue;
            }
            size_t start = w.pos();
            if (!t->write(w)) return false;
            // The length is taken before align4, so the padding is not counted in the tag's size.
            size_t length = w.pos() - start;
            if (w.pos() > 0xFFFFFFFFu) return false;
            placed[i] = {static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
            written[t] = placed[i];
            w.align4();
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            w.patch32(table + i * 12, entries[i].signature);
            w.patch32(table + i * 12 + 4, placed[i].first);
            w.patch32(table + i * 12 + 8, placed[i].second);
        }
        if (w.pos() > 0xFFFFFFFFu) return false;
        // The size is patched before the ID is computed, because the ID covers the size field.
        w.patch32(0, static_cast<uint32_t>(w.pos()));
        if (header.hasId()) {
            uint8_t id[16];
            computeProfileId(w.buffer(), id);
            std::memcpy(w.buffer().data() + 84, id, 16);
        }
        // The profile itself is unchanged until commit is called with this Image.
        image.bytes = std::move(w.buffer());
        image.placed = std::move(placed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Profile::commit(const Image& image) {
    Reader r(image.bytes.data(), image.bytes.size());
    // The total size is the first four bytes of the image, and the ID is the 16 bytes at offset
    // 84.
    header.size = r.u32();
    std::memcpy(header.id, image.bytes.data() + 84, 16);
    // The bound on both sizes keeps this from indexing past either list when the Image came from a
    // different entry list.
    for (size_t i = 0; i < entries.size() && i < image.placed.size(); ++i) {
        entries[i].offset = image.placed[i].first;
        entries[i].size = image.placed[i].second;
    }
}

}  // namespace iccprof::codec
