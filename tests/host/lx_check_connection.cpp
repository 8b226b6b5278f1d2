// lx_check_connection: asks a management server whether it accepts a server URL, a proxy and a
// connection code, through nothing but the agent library's exported interface, as a set-up
// program would.
//
//   lx_check_connection URL [--certificate FILE] [--no-verify] [--timeout SECONDS]
//                       [--proxy HOST:PORT [USER PASSWORD]] [--code CODE]
//
// Prints the status number and its name ("0 Connectable") and exits 0; a usage error exits 2.
// The certificate and the verification go through Application::setOption, the time-outs (which
// only the settings file and the command line carry) as "-ConnectTimeout ..." arguments of
// initWithArgs; applyConfig sends the check's lines to the agent's log below LX_PROGRAMDATA.
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "lx/orvane/Application.h"
#include "lx/orvane/ConnectabilityChecker.h"
#include "ToolArguments.h"

namespace {

using lxtest::ParseUnsigned;

const char* const kStatusNames[] = {"Connectable", "NotConnectable", "Aborted",       "NotSupported", "InvalidResponse",
                                    "Timeout",     "HostNotFound",   "NetworkError", "EmptyResponse"};

int Usage(const std::string& problem) {
    std::cerr << "lx_check_connection: " << problem << "\n"
              << "usage: lx_check_connection URL [--certificate FILE] [--no-verify] [--timeout SECONDS]\n"
                 "                           [--proxy HOST:PORT [USER PASSWORD]] [--code CODE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]).rfind("--", 0) == 0) return Usage("the URL comes first");
    const std::string url = argv[1];
    std::string certificate, timeout, proxyHost, proxyUser, proxyPassword, code;
    unsigned long proxyPort = 0;
    bool verify = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--certificate" && hasValue) {
            certificate = argv[++i];
        } else if (arg == "--no-verify") {
            verify = false;
        } else if (arg == "--timeout" && hasValue) {
            unsigned long seconds = 0;
            if (!ParseUnsigned(argv[++i], 86400, seconds) || seconds == 0) return Usage("bad time-out");
            timeout = std::to_string(seconds);
        } else if (arg == "--proxy" && hasValue) {
            const std::string hostPort = argv[++i];
            const std::string::size_type colon = hostPort.rfind(':');
            if (colon == std::string::npos || colon == 0 || !ParseUnsigned(hostPort.substr(colon + 1), 65535, proxyPort))
                return Usage("the proxy is HOST:PORT");
            proxyHost = hostPort.substr(0, colon);
            if (i + 2 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
                proxyUser = argv[++i];
                proxyPassword = argv[++i];
            }
        } else if (arg == "--code" && hasValue) {
            code = argv[++i];
        } else {
            return Usage("unknown or incomplete option " + arg);
        }
    }

    std::vector<std::string> arguments = {argv[0]};
    if (!timeout.empty()) {
        for (const char* key : {"-ConnectTimeout", "-ConnectTimeoutRetry", "-SendTimeout", "-ReceiveTimeout"}) {
            arguments.push_back(key);
            arguments.push_back(timeout);
        }
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());

    lx::orvane::Application application;
    application.initWithArgs(static_cast<int>(pointers.size()), pointers.data());
    if (!certificate.empty()) application.setOption("CertificateFile", certificate.c_str());
    if (!verify) application.setOption("HttpsVerification", "false");
    application.applyConfig();

    lx::orvane::ConnectabilityChecker* checker =
        application.newConnectabilityChecker(url.c_str(), proxyHost.c_str(), static_cast<unsigned>(proxyPort),
                                             proxyUser.c_str(), proxyPassword.c_str(), code.c_str());
    if (!checker) {
        std::cerr << "lx_check_connection: the agent library gave no checker\n";
        return 1;
    }
    const int status = checker->check();
    application.deleteConnectabilityChecker(checker);
    const bool known = status >= 0 && status < static_cast<int>(std::size(kStatusNames));
    std::cout << status << ' ' << (known ? kStatusNames[status] : "Unknown") << std::endl;
    return 0;
}
