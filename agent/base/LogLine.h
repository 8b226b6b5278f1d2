#pragma once
// Helpers for building log lines.
#include <string>

#include <Poco/Message.h>

namespace Poco {
class Exception;
}

namespace lx::orvane {

// One log line as the log writes it, appended to `line` without its line end: the local time to
// the millisecond with the zone's offset ("2026-12-15 22:46:41.077+0100"), a tab, the priority
// in brackets ("[Information]"), a tab and the text. The zone is looked up again once per second
// of message time, not for every line.
void FormatLogLine(const Poco::Message& message, std::string& line);

// "[Thread_ID: <id>] " followed by the text; with strip, carriage returns and line feeds of the
// text are removed first so that a whole XML document stays one line.
std::string AddThreadIdPrefix(const std::string& text, bool strip = false);

// A text from outside the agent (a server reply, a stored file) as it may appear inside one log
// line: carriage returns and line feeds removed as for XML texts, every other C0 control byte and
// DEL written as '?', so that the text can neither split the line nor imitate another; and what
// lx::ReplaceMisleadingCharacters replaces written as '?' (each byte that begins no well-formed
// UTF-8 sequence, each surrogate, U+FFFE, U+FFFF and bidirectional control), so that the log
// stays valid UTF-8 and shows its text in the order it was written.
std::string OneLineText(const std::string& text);

// A monitor as log lines name it: "product(serial)", each part through OneLineText, so that a
// monitor named by the server cannot split or forge a line.
std::string MonitorName(const std::string& serial, const std::string& product);

// The message of a caught failure as a log line shows it: the bare message for a failure the
// agent raised itself, the exception's name and message for any other POCO failure.
std::string FailureMessage(const Poco::Exception& failure);

// The message of the exception in flight, called inside a catch: FailureMessage for a POCO
// failure, what() for a standard one, `unknown` for anything else.
std::string CurrentFailureMessage(const std::string& unknown);

// The one failure boundary of the exchange and the base layer: called inside a catch, writes the
// exception in flight as "<tag><CurrentFailureMessage>" at the priority given (error unless
// told), or the line `unknown` for an exception that is neither a POCO nor a standard one. Never
// throws.
void LogCurrentFailure(const std::string& tag, const std::string& unknown,
                       Poco::Message::Priority priority = Poco::Message::PRIO_ERROR) noexcept;
// The same inside a catch of std::exception (or of a narrower type), where only POCO and
// standard failures arrive.
void LogCurrentFailure(const std::string& tag, Poco::Message::Priority priority = Poco::Message::PRIO_ERROR) noexcept;

// Applies a level name to the root logger; on a name the logger refuses, keeps the level and
// writes a warning (prefix, then the reason) instead of throwing. True when applied.
bool ApplyLogLevel(const std::string& level, const std::string& tag);

}  // namespace lx::orvane
