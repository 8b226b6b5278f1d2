#pragma once
// The agent library's one log: a root logger with a console and a rotating file channel, and a
// log stream into which every module writes its lines. Each thread gets a stream of its own, so
// a line always reaches the log whole and the priority set by a writer sticks to its thread.
#include <string>

#include <Poco/LogStream.h>

#include "lx/orvane/Export.h"

namespace lx::orvane {

// Builds the channel tree (console when asked; the file when the path is not empty, rotated past
// 10 MB into lx_orvane.log.0 ... .4) and puts it in place of any earlier one; level information.
// A path where something other than a regular file stands gets no file channel: one error line
// on standard error says so.
LX_ORVANE_API void SetupLogger(const std::string& logFile, bool async, bool console);
// The calling thread's log stream on the root logger.
LX_ORVANE_API Poco::LogStream& GetLogStream();
// Sets the root level from a level name or a number 1 to 8. Throws Poco::InvalidArgumentException
// for any other text; the level then stays as it was.
LX_ORVANE_API void SetLogLevel(const std::string& level);
// Detaches the channel tree: later lines are dropped until SetupLogger runs again.
LX_ORVANE_API void ReleaseLogger();

}  // namespace lx::orvane
