// Snapshot classes and entry records behind the flat interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PobraApplicationEntry {
    std::string name;
    std::string version;
};

struct PobraApplicationWindowEntry {
    std::string title;
    std::string processName;
    std::string localizedName;
    bool active = false;
    std::string className;
};

struct PobraPrinterEntry {
    std::string name;
    std::string driverName;
    std::string driverVersion;
    bool isDefault = false;
};

struct PobraProcessEntry {
    std::string name;
    // -1 marks a value that was not set. The entry getters also return -1 for a null entry.
    int32_t pid = -1;
    std::string command;
};

struct PobraUSBDeviceEntry {
    std::string name;
    int32_t vendorId = -1;
    int32_t productId = -1;
    int32_t release = -1;
};

struct PobraKEXTEntry {
    std::string name;
    std::string version;
};

// Handed out from a pool in the facts cache rather than from a snapshot, so PobraReleaseSnapshot
// never frees it.
struct PobraVGAEntry {
    std::string name;
    std::string vendor;
    std::string driverName;
    std::string driverVersion;
    uint64_t memoryBytes = 0;
    std::vector<std::string> childKeys;
    std::string locationId;

    // Compares every field, and the pool uses this to reuse an equal record.
    bool operator==(const PobraVGAEntry&) const = default;
};

// The virtual destructor lets PobraReleaseSnapshot delete any snapshot through this base. It also
// makes the type polymorphic, so EnumOf can check the kind with dynamic_cast.
class PobraSnapshot {
public:
    virtual ~PobraSnapshot() = default;
};

// One ordered list of owned entries.
template <class Entry>
class PobraSnapshotOf : public PobraSnapshot {
public:
    explicit PobraSnapshotOf(std::vector<std::unique_ptr<Entry>> entries) : entries_(std::move(entries)) {}
    // An index out of range gives nullptr. The entries are owned, so a returned pointer stays
    // valid while the snapshot lives.
    const Entry* at(unsigned index) const { return index < entries_.size() ? entries_[index].get() : nullptr; }
    size_t size() const { return entries_.size(); }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Each kind is its own final class, so dynamic_cast can tell snapshots apart.
class PobraApplicationSnapshot final : public PobraSnapshotOf<PobraApplicationEntry> {
    using PobraSnapshotOf::PobraSnapshotOf;
};
class PobraApplicationWindowSnapshot final : public PobraSnapshotOf<PobraApplicationWindowEntry> {
    using PobraSnapshotOf::PobraSnapshotOf;
};
class PobraPrinterSnapshot final : public PobraSnapshotOf<PobraPrinterEntry> {
    using PobraSnapshotOf::PobraSnapshotOf;
};
class PobraProcessSnapshot final : public PobraSnapshotOf<PobraProcessEntry> {
    using PobraSnapshotOf::PobraSnapshotOf;
};
class PobraUSBSnapshot final : public PobraSnapshotOf<PobraUSBDeviceEntry> {
    using PobraSnapshotOf::PobraSnapshotOf;
};
class PobraKEXTSnapshot final : public PobraSnapshotOf<PobraKEXTEntry> {
    using PobraSnapshotOf::PobraSnapshotOf;
};
