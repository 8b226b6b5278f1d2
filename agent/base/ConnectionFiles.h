#pragma once
// Connection.xml (which server, with which connection code and group) and config.xml (the PC's
// registration), each with its process-wide record. The worker thread reads and writes them.
#include <string>

#include "lx/Optional.h"

namespace lx::orvane {

struct ConnectionRecord {
    lx::OptionalBool valid{false, true};
    lx::OptionalUnsigned Version{1, false};
    lx::OptionalString URL;
    lx::OptionalString ConnectionCode;
    lx::OptionalString GroupName;
    lx::OptionalUnsigned GroupID{0, false};
};

struct ConfigRecord {
    lx::OptionalUnsigned Version{1, false};
    lx::OptionalString PCCode;
    lx::OptionalString ConnectionCode;
};

ConnectionRecord& GetConnectionRecord();
ConfigRecord& GetConfigRecord();

// True when the file was read and holds a non-empty URL and connection code; the values read
// before a failure stay in the record.
bool LoadConnectionFile(ConnectionRecord& record, const std::string& path);
// Rewrites the file in place and shares it with every local user. False on any failure.
bool WriteConnectionRecord(const ConnectionRecord& record, const std::string& path);

// True when the file holds both codes and its connection code is the connection record's. A
// file registered under another connection code is deleted.
bool LoadConfigFile(ConfigRecord& record, const std::string& path);
bool WriteConfigFile(const ConfigRecord& record, const std::string& path);
std::string GetDefaultConfigFilePath(bool createFolders);

}  // namespace lx::orvane
