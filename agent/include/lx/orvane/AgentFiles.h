#pragma once
// Files that other programs prepare for the agent, and the flag of a running server exchange.
//
// The agent's data folder is created with mode 0755: a program of another user may rewrite the
// shared files that the agent made writable for everyone, but may not create new files there.
// WriteConnectionFile rewrites the file in place and then makes it readable and writable for
// every local user; WriteProxyFile creates its file readable by its owner only (an existing
// file keeps its mode).
#include "lx/orvane/Export.h"

namespace lx::orvane {

// Writes Connection.xml at path with the server URL, the connection code, the group name and the
// group id. False (and one log line) when an argument is null or the file cannot be written.
LX_ORVANE_API bool WriteConnectionFile(const char* path, const char* url, const char* connectionCode,
                                       const char* groupName, unsigned groupId);

// Writes Proxy.xml at path: host, port (left out when 0), user name and the password encrypted
// under the agent's file cipher key. A null string is left out of the file. False only when a
// file was asked for and could not be written.
LX_ORVANE_API bool WriteProxyFile(const char* path, const char* host, unsigned port, const char* username,
                                  const char* password);

// True while an HTTP exchange with the management server is in progress.
LX_ORVANE_API void SetRunningClientSession(bool running);
LX_ORVANE_API bool GetRunningClientSession();

}  // namespace lx::orvane
