#include "base/ConnectionFiles.h"

#include <optional>

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>

#include "lx/XML.h"
#include "lx/orvane/AgentFiles.h"
#include "lx/orvane/Logger.h"
#include "base/DataFolder.h"
#include "base/LogLine.h"
#include "base/TextFile.h"

namespace lx::orvane {
namespace {

const char kConnectionTag[] = "<Connection> ";
const char kConfigTag[] = "<Config> ";

lx::XMLElement ParseRoot(lx::XMLDocument& document, const std::string& path) {
    if (!document.Parse(ReadTextFile(path))) throw Poco::Exception("Cannot parse xml string.");
    lx::XMLElement root = document.RootElement();
    if (root.IsNull()) throw Poco::Exception("Cannot parse xml string.");
    return root;
}

void ReadVersion(const lx::XMLElement& root, lx::OptionalUnsigned& version) {
    uint32_t value = version.value;
    if (!root.GetAttributeUnsigned("Version", value).IsNull()) version = value;
}

// Element present: flag on; its text, when the first child is text, becomes the value.
bool ReadText(const lx::XMLElement& root, const char* name, lx::OptionalString& field) {
    if (root.GetChildText(name, field.value).IsNull()) return false;
    field.isSet = true;
    return true;
}

std::string NotFound(const std::string& name) { return name + " tag is not found."; }

// Printed whole before the file is touched. The connection file is handed to the agent by other
// programs, which may hold write access to the file but not to its folder: it is rewritten where
// it stands. The agent's own configuration file is replaced whole, so that a crash or a full
// disk can never leave it empty.
enum class WriteMode { InPlace, Replace };

void WriteDocument(const lx::XMLDocument& document, const std::string& path, WriteMode how) {
    const std::string text = document.Print(true);
    if (how == WriteMode::Replace) ReplaceTextFile(path, text, 0666);
    else WriteTextFile(path, text, 0644);
    GrantEveryoneAccess(path);
}

// Reads the configuration into the record. A file that is whole but cannot serve (a code
// missing, or a connection code that is not the connection file's, in which case the file is
// removed) gives the reason, an expected condition; nothing when the record is good. A file that
// cannot be read or parsed throws.
std::optional<std::string> ReadConfig(ConfigRecord& record, const std::string& path) {
    lx::XMLDocument document;
    lx::XMLElement root = ParseRoot(document, path);
    ReadVersion(root, record.Version);
    try {
        GetLogStream().information() << kConfigTag << "PC: " << Poco::Environment::nodeName() << std::endl;
    } catch (const Poco::Exception&) {
    }
    if (!ReadText(root, "PCCode", record.PCCode)) return NotFound("PCCode");
    GetLogStream().information() << kConfigTag << "PCCode: " << OneLineText(record.PCCode.value) << std::endl;
    if (!ReadText(root, "ConnectionCode", record.ConnectionCode)) return NotFound("ConnectionCode");
    GetLogStream().information() << kConfigTag << "ConnectionCode: " << OneLineText(record.ConnectionCode.value) << std::endl;
    if (record.ConnectionCode.value != GetConnectionRecord().ConnectionCode.value) {
        Poco::File file(path);
        if (file.exists()) file.remove();
        return std::string("Connection code is different from Connection file.");
    }
    return std::nullopt;
}

}  // namespace

ConnectionRecord& GetConnectionRecord() {
    static ConnectionRecord record;
    return record;
}

ConfigRecord& GetConfigRecord() {
    static ConfigRecord record;
    return record;
}

bool LoadConnectionFile(ConnectionRecord& record, const std::string& path) {
    record = ConnectionRecord();
    try {
        lx::XMLDocument document;
        lx::XMLElement root = ParseRoot(document, path);
        ReadVersion(root, record.Version);
        ReadText(root, "URL", record.URL);
        if (record.URL.value.empty()) throw Poco::Exception(NotFound("URL"));
        ReadText(root, "ConnectionCode", record.ConnectionCode);
        if (record.ConnectionCode.value.empty()) throw Poco::Exception(NotFound("ConnectionCode"));
        ReadText(root, "GroupName", record.GroupName);
        uint32_t groupId = 0;
        if (!root.GetChild("GroupID").GetUnsigned(groupId).IsNull()) record.GroupID = groupId;
        record.valid = true;
        return true;
    } catch (const std::exception&) {
        LogCurrentFailure(kConnectionTag);
    }
    return false;
}

bool WriteConnectionRecord(const ConnectionRecord& record, const std::string& path) {
    try {
        lx::XMLDocument document;
        lx::XMLElement root = document.AddRootElement("Connection");
        root.SetAttributeUnsigned("Version", record.Version.value);
        root.AddChildOptionalText("URL", record.URL);
        root.AddChildOptionalText("ConnectionCode", record.ConnectionCode);
        root.AddChildOptionalText("GroupName", record.GroupName);
        root.AddChildOptionalUnsigned("GroupID", record.GroupID);
        WriteDocument(document, path, WriteMode::InPlace);
        return true;
    } catch (const std::exception&) {
        LogCurrentFailure(kConnectionTag);
    }
    return false;
}

bool WriteConnectionFile(const char* path, const char* url, const char* connectionCode, const char* groupName,
                         unsigned groupId) {
    if (!path || !url || !connectionCode || !groupName) {
        GetLogStream().error() << kConnectionTag << "WriteConnectionFile: a null argument." << std::endl;
        return false;
    }
    ConnectionRecord record;
    record.URL = url;
    record.ConnectionCode = connectionCode;
    record.GroupName = groupName;
    record.GroupID = groupId;
    return WriteConnectionRecord(record, path);
}

bool LoadConfigFile(ConfigRecord& record, const std::string& path) {
    record = ConfigRecord();
    try {
        if (const std::optional<std::string> refused = ReadConfig(record, path)) {
            GetLogStream().warning() << kConfigTag << *refused << std::endl;
            return false;
        }
        GetLogStream().information() << kConfigTag << "Load: " << OneLineText(path) << std::endl;
        return true;
    } catch (const Poco::FileNotFoundException&) {
        LogCurrentFailure(std::string(kConfigTag) + "No config: ", Poco::Message::PRIO_INFORMATION);
    } catch (const std::exception&) {
        LogCurrentFailure(kConfigTag);
    }
    return false;
}

bool WriteConfigFile(const ConfigRecord& record, const std::string& path) {
    try {
        lx::XMLDocument document;
        lx::XMLElement root = document.AddRootElement("Config");
        root.SetAttributeUnsigned("Version", record.Version.value);
        root.AddChildOptionalText("PCCode", record.PCCode);
        root.AddChildOptionalText("ConnectionCode", record.ConnectionCode);
        GetLogStream().information() << kConfigTag << "PCCode: " << OneLineText(record.PCCode.value) << std::endl;
        GetLogStream().information() << kConfigTag << "ConnectionCode: " << OneLineText(record.ConnectionCode.value) << std::endl;
        WriteDocument(document, path, WriteMode::Replace);
        GetLogStream().information() << kConfigTag << "Create: " << OneLineText(path) << std::endl;
        return true;
    } catch (const std::exception&) {
        LogCurrentFailure(kConfigTag);
    }
    return false;
}

std::string GetDefaultConfigFilePath(bool createFolders) { return GetProgramDataFolder(createFolders) + "/config.xml"; }

}  // namespace lx::orvane
