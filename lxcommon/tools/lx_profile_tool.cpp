// lx_profile_tool: the colour-profile library's exports from the command line, for trying the
// library by hand and for end-to-end tests. Several commands run in one process, separated by
// "--", so that they share one monitor world (and, with the simulator, its screen profiles).
//
//   name <product> <serial> <mode name>
//   std-data | sync-data <serial> <product> <colour-mode settings file> <index> [<output file>]
//   make-std <profile path> <profile data file> <policy file> <parameter setting file> <10-bit flag>
//   make-cal <profile path> <profile data file> <policy file> <target setting file> <10-bit flag>
//   apply <serial> <product> <profile path>        current <serial> <product>
//   apply-point <x>x<y> <profile path>             current-point <x>x<y>
//   copy <source> <destination> [<description>]    has-lut <profile path>
//   resolution <serial> <product>                  folder
//
// Each command prints "<command>: <result>" and its text. The exit status is 0 when every
// command succeeded, 1 when one failed, 2 for a command line that cannot be run.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "karto2.h"
#include "lx/profile/MonitorResolution.h"
#include "lx/profile/Profile.h"
#include "voctl.h"

namespace {

using Args = std::vector<std::string>;

struct Outcome {
    bool ok;
    long result;
    std::string text;
};

struct Usage {
    std::string what;
};

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

std::string File(const std::string& path) {
    std::string text;
    if (!ReadFile(path, text)) throw Usage{"cannot read " + path};
    return text;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

unsigned Index(const std::string& text) {
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(text, &used);
        if (used == text.size() && v <= 0xFFFFFFFFul) return static_cast<unsigned>(v);
    } catch (...) {
    }
    throw Usage{"not an index: " + text};
}

int Flag(const std::string& text) {
    if (text == "0" || text == "1") return text == "1";
    throw Usage{"the 10-bit flag is 0 or 1, not " + text};
}

// A text export under the two-call pattern: the size, then a buffer of exactly that size.
template <class Length, class Call>
Outcome TwoCalls(Call call, bool (*succeeded)(long)) {
    Length length = 0;
    long result = call(nullptr, &length);
    if (!succeeded(result)) return {false, result, ""};
    std::string buffer(length, '\0');
    result = call(buffer.data(), &length);
    return {succeeded(result), result, buffer.c_str()};
}

bool IsOne(long r) { return r == 1; }
bool IsZero(long r) { return r == 0; }
bool NonZero(long r) { return r != 0; }

Outcome ProfileData(bool sync, const Args& a) {
    if (a.size() != 4 && a.size() != 5) throw Usage{"std-data and sync-data take 4 or 5 arguments"};
    const std::string settings = File(a[2]);
    const unsigned index = Index(a[3]);
    auto fn = sync ? lx::profile::CreateProfileDataForSyncSignalMode : lx::profile::CreateProfileDataForStandardMode;
    Outcome o = TwoCalls<unsigned long>(
        [&](char* b, unsigned long* l) { return fn(a[0].c_str(), a[1].c_str(), settings.c_str(), index, b, l); }, IsZero);
    if (o.ok && a.size() == 5 && !WriteFile(a[4], o.text)) {
        o.ok = false;
        o.text = "cannot write " + a[4];
    }
    return o;
}

Outcome MakeProfile(bool cal, const Args& a) {
    if (a.size() != 5) throw Usage{"make-std and make-cal take 5 arguments"};
    const std::string data = File(a[1]), policy = File(a[2]), setting = File(a[3]);
    const int tenBit = Flag(a[4]);
    const int r = cal ? lx::profile::CreateICCProfileForCAL(a[0].c_str(), data.c_str(), policy.c_str(), setting.c_str(), tenBit)
                      : lx::profile::CreateICCProfileForSTD(a[0].c_str(), data.c_str(), policy.c_str(), setting.c_str(), tenBit);
    return {r == 0, r, a[0]};
}

void Need(const Args& a, size_t n, const char* command) {
    if (a.size() != n) throw Usage{std::string(command) + " takes " + std::to_string(n) + " arguments"};
}

Outcome Run(const std::string& command, const Args& a) {
    using namespace lx::profile;
    if (command == "name") {
        Need(a, 3, "name");
        return TwoCalls<unsigned long>(
            [&](char* b, unsigned long* l) { return GetProfileNameString(a[0].c_str(), a[1].c_str(), a[2].c_str(), b, l); },
            IsOne);
    }
    if (command == "folder") {
        Need(a, 0, "folder");
        return TwoCalls<unsigned long>([](char* b, unsigned long* l) { return GetDefaultProfileFolderPath(b, l); }, IsOne);
    }
    if (command == "std-data" || command == "sync-data") return ProfileData(command == "sync-data", a);
    if (command == "make-std" || command == "make-cal") return MakeProfile(command == "make-cal", a);
    if (command == "apply") {
        Need(a, 3, "apply");
        const int r = ApplyICCProfileByMonitor(a[0].c_str(), a[1].c_str(), a[2].c_str());
        return {r == 1, r, ""};
    }
    if (command == "current") {
        Need(a, 2, "current");
        return TwoCalls<unsigned>(
            [&](char* b, unsigned* l) { return GetCurrentICCProfileByMonitor(a[0].c_str(), a[1].c_str(), b, l); }, NonZero);
    }
    if (command == "apply-point") {
        Need(a, 2, "apply-point");
        const int r = ApplyICCProfileByScreenID(a[0].c_str(), a[1].c_str());
        return {r != 0, r, ""};
    }
    if (command == "current-point") {
        Need(a, 1, "current-point");
        return TwoCalls<unsigned long>(
            [&](char* b, unsigned long* l) { return GetCurrentICCProfileByScreenID(a[0].c_str(), b, l); }, NonZero);
    }
    if (command == "copy") {
        if (a.size() != 2 && a.size() != 3) throw Usage{"copy takes 2 or 3 arguments"};
        const int r = CopyICCProfile(a[0].c_str(), a[1].c_str(), a.size() == 3 ? a[2].c_str() : nullptr);
        return {r == 1, r, ""};
    }
    if (command == "has-lut") {
        Need(a, 1, "has-lut");
        const int r = HasA2B0TagOrB2A0Tag(a[0].c_str());
        return {true, r, r ? "yes" : "no"};
    }
    if (command == "resolution") {
        Need(a, 2, "resolution");
        unsigned width = 0, height = 0;
        const int r = lx::GetMonitorResolution(a[0].c_str(), a[1].c_str(), &width, &height);
        return {r == 1, r, r == 1 ? std::to_string(width) + "x" + std::to_string(height) : ""};
    }
    throw Usage{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Args> commands(1);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    // The monitors and screens as the agent finds them before it works on their profiles.
    VoCtrlFind(0, 0);
    MiFindScreens();
    bool all = true;
    for (const Args& c : commands) {
        if (c.empty()) {
            std::fprintf(stderr, "lx_profile_tool: an empty command\n");
            return 2;
        }
        try {
            const Outcome o = Run(c[0], Args(c.begin() + 1, c.end()));
            std::printf("%s: %ld%s%s\n", c[0].c_str(), o.result, o.text.empty() ? "" : " ", o.text.c_str());
            all = all && o.ok;
        } catch (const Usage& u) {
            std::fprintf(stderr, "lx_profile_tool: %s\n", u.what.c_str());
            return 2;
        }
    }
    std::fflush(stdout);
    return all ? 0 : 1;
}
