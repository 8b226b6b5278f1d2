// named_mutex_probe: holds named mutexes for the cross-process tests, one command a line:
//   wait NAME MS|inf   -> Acquired | Timeout | Failed
//   release NAME       -> true | false
//   spawn              -> the pid of a new "sleep 60" child (started with exec)
// It exits at the end of its input.
#include <spawn.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "lx/platform/NamedMutex.h"

extern char** environ;

namespace {

const char* Text(lx::platform::WaitResult r) {
    switch (r) {
        case lx::platform::WaitResult::Acquired: return "Acquired";
        case lx::platform::WaitResult::Timeout: return "Timeout";
        case lx::platform::WaitResult::Failed: return "Failed";
    }
    return "?";
}

}  // namespace

int main() {
    using lx::platform::NamedMutexHandle;
    std::map<std::string, NamedMutexHandle> handles;
    auto handleOf = [&](const std::string& name) -> NamedMutexHandle& {
        auto& h = handles[name];
        if (!h) h = NamedMutexHandle::Open(name);
        return h;
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, name, ms;
        in >> command >> name >> ms;
        if (command == "wait") {
            const std::uint32_t timeout = ms == "inf" ? lx::platform::kWaitInfinite : std::stoul(ms);
            std::cout << Text(handleOf(name).Wait(timeout)) << std::endl;
        } else if (command == "release") {
            std::cout << (handleOf(name).Release() ? "true" : "false") << std::endl;
        } else if (command == "spawn") {
            pid_t pid = -1;
            char sleepName[] = "sleep", seconds[] = "60";
            char* argv[] = {sleepName, seconds, nullptr};
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
            std::cout << pid << std::endl;
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    return 0;
}
