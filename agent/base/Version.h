#pragma once
// The agent's version text: the log's start line, the ApplicationVersion default, the reports'
// "OrvaneVersion" and Application::Version.
namespace lx::orvane {

inline constexpr char kOrvaneVersion[] = "1.1.12.0";

}  // namespace lx::orvane
