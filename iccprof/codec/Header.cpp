/*
 * Builds, reads and writes the 128-byte header one field at a time in file order. read and write
 * visit the same fields with the same widths in the same order (24 bytes of signatures, 12 of
 * date, and so on up to the 28 reserved bytes), so a header that is read and then written gives
 * back the same 128 bytes. The profile id ends up at byte 84, which is where the profile code
 * patches it.
 */
#include "Header.h"

#include "Fixed.h"

namespace iccprof::codec {

// gmtime_r gives UTC fields. Its year counts from 1900 and its month from 0, so both are shifted
// to get the calendar values the header holds.
void Header::setDate(std::time_t now) {
    std::tm t{};
    gmtime_r(&now, &t);
    date[0] = static_cast<uint16_t>(t.tm_year + 1900);
    date[1] = static_cast<uint16_t>(t.tm_mon + 1);
    date[2] = static_cast<uint16_t>(t.tm_mday);
    date[3] = static_cast<uint16_t>(t.tm_hour);
    date[4] = static_cast<uint16_t>(t.tm_min);
    date[5] = static_cast<uint16_t>(t.tm_sec);
}

// clear() runs first, so size, id, reserved and every field not set below are zero. Because the id
// is zero, hasId() is false, and serialising a fresh header leaves the id slot empty.
void Header::init(std::time_t now) {
    clear();
    cmm = sig("SICC");
    version = 0x04000000;
    pcs = sig("Lab ");
    setDate(now);
    magic = kMagic;
    illuminant[0] = dToF(0.9642f);
    illuminant[1] = dToF(1.0f);
    illuminant[2] = dToF(0.8249f);
    creator = sig("SICC");
}

void Header::read(Reader& r) {
    size = r.u32();
    cmm = r.u32();
    version = r.u32();
    deviceClass = r.u32();
    colorSpace = r.u32();
    pcs = r.u32();
    for (auto& d : date) d = r.u16();
    magic = r.u32();
    platform = r.u32();
    flags = r.u32();
    manufacturer = r.u32();
    model = r.u32();
    attributes = r.u64();
    intent = r.u32();
    for (auto& i : illuminant) i = r.s32();
    creator = r.u32();
    r.bytes(id, sizeof id);
    r.bytes(reserved, sizeof reserved);
}

void Header::write(Writer& w) const {
    w.u32(size);
    w.u32(cmm);
    w.u32(version);
    w.u32(deviceClass);
    w.u32(colorSpace);
    w.u32(pcs);
    for (auto d : date) w.u16(d);
    w.u32(magic);
    w.u32(platform);
    w.u32(flags);
    w.u32(manufacturer);
    w.u32(model);
    w.u64(attributes);
    w.u32(intent);
    for (auto i : illuminant) w.s32(i);
    w.u32(creator);
    w.bytes(id, sizeof id);
    w.bytes(reserved, sizeof reserved);
}

// True as soon as any one of the 16 id bytes is non-zero.
bool Header::hasId() const {
    for (auto b : id)
        if (b) return true;
    return false;
}

}  // namespace iccprof::codec
