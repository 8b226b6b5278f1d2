// lx_monitor_probe: runs monitor-control operations on the monitors of the LX_SIM_CONFIG world
// and prints their statuses and records, for demos and end-to-end checks.
//
//   lx_monitor_probe apply <serial> <product> <ParameterSetting file> [hlg] -- records <serial> <product> [gammaType]
//
// apply runs ApplyColorModeSettings on the monitor's current colour mode (hlg: with the HLG
// system gamma); records prints the monitor parameters, the correlation, the standard-mode
// result (from an empty stored one) and the standard-mode basic data as XML. Commands are
// separated by "--" and share one simulated world. Exit 0 only when every status succeeded.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "device/Adjustments.h"
#include "device/CalibrationRecords.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"
#include "lx/XML.h"
#include "voctl.h"

namespace {

using namespace lx::orvane;
using namespace lx::orvane::device;

std::string Hex(int status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// Prints "<name>: <status>" and reports whether it succeeded.
bool Report(const std::string& name, int status) {
    std::cout << name << ": " << Hex(status) << "\n";
    return VoSucceeded(status);
}

template <typename Record>
void PrintXML(const Record& record) {
    lx::XMLDocument document;
    record.ToXML(document);
    std::cout << document.Print(false);
}

Poco::SharedPtr<MonitorControl> Control(const std::string& serial, const std::string& product) {
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create(serial, product);
    if (!control) std::cout << "no control class for " << product << "(" << serial << ")\n";
    return control;
}

bool Apply(const std::vector<std::string>& args) {
    if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && args[4] != "hlg")) {
        std::cout << "usage: apply <serial> <product> <ParameterSetting file> [hlg]\n";
        return false;
    }
    std::ifstream in(args[3], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    lx::XMLDocument document;
    lx::ParameterSetting setting;
    if (!in || !document.Parse(text.str()) || !setting.FromXML(document.RootElement())) {
        std::cout << "apply " << args[1] << " " << args[2] << ": unreadable ParameterSetting " << args[3] << "\n";
        return false;
    }
    Poco::SharedPtr<MonitorControl> control = Control(args[1], args[2]);
    if (!control) return false;
    return Report("apply " + args[1] + " " + args[2], ApplyColorModeSettings(*control, setting, args.size() == 5));
}

bool Records(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 4) {
        std::cout << "usage: records <serial> <product> [gammaType]\n";
        return false;
    }
    unsigned gammaType = 0;
    if (args.size() == 4) {
        std::istringstream number(args[3]);
        if (!(number >> gammaType) || !number.eof()) {
            std::cout << "records: gammaType is not a number: " << args[3] << "\n";
            return false;
        }
    }
    Poco::SharedPtr<MonitorControl> control = Control(args[1], args[2]);
    if (!control) return false;
    const std::string& s = args[1];
    const std::string& p = args[2];
    std::cout << "records " << s << " " << p << "\n";
    bool ok = true;

    lx::MonitorParameter parameter;
    ok &= Report("getMonitorParameter", control->getMonitorParameter(parameter, gammaType, 1.0, 0.0));
    PrintXML(parameter);

    lx::CorrelationInfo correlation;
    ok &= Report("getCorrelationInfo", control->getCorrelationInfo(correlation));
    PrintXML(correlation);

    lx::StandardModeResult result;
    ok &= Report("getStandardModeResult", control->getStandardModeResult(lx::StandardModeResult(), correlation, result));
    PrintXML(result);

    // The native white at the monitor's largest luminance.
    VoSystemChromaticity native{};
    double maxCandela = 0;
    VoCtrlGetSystemChromaticity(s.c_str(), p.c_str(), &native);
    VoCtrlGetMaxCandela(s.c_str(), p.c_str(), &maxCandela);
    colour white{};
    ComputeWhiteXYZ(white, native.white, maxCandela, 0);
    lx::BasicData basic;
    ok &= Report("getBasicDataForStandardMode", control->getBasicDataForStandardMode(white, correlation, basic));
    PrintXML(basic);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    VoCtrlFind(0, 0);
    bool ok = true;
    for (const auto& command : commands) {
        if (command.empty()) {
            std::cout << "empty command\n";
            ok = false;
        } else if (command[0] == "apply") {
            ok &= Apply(command);
        } else if (command[0] == "records") {
            ok &= Records(command);
        } else {
            std::cout << "unknown command: " << command[0] << "\n";
            ok = false;
        }
    }
    VoCtrlRelease();
    return ok ? 0 : 1;
}
