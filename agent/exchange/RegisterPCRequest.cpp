/*
 * Builds the RegisterPC request document: a Report root with the host's PC facts and the Updated
 * header, printed as text. A Poco failure is logged and gives an empty string, which
 * createPostParameter turns into an empty body.
 */
#include "exchange/RegisterPCRequest.h"

#include <Poco/Exception.h>

#include "exchange/DebugText.h"
#include "exchange/HostFacts.h"
#include "lx/orvane/Logger.h"
#include "lx/orvane/data/PCInfo.h"
#include "base/LogLine.h"

namespace lx::orvane {

RegisterPCRequest::RegisterPCRequest(data::HostFacts host) : RequestBase("RegisterPC"), host_(std::move(host)) {}

std::string RegisterPCRequest::buildXML() {
    std::string text;
    try {
        lx::XMLDocument document;
        lx::XMLElement root = startDocument(document);
        data::PCInfo(CurrentPCFacts(host_)).WriteXML(root, true, false);
        addReportHeader(root);
        text = document.Print(true);
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<RegisterPCRequest> ");
        text.clear();
    }
    LogDebugDocument("[Request XML data]\n", text);
    return text;
}

}  // namespace lx::orvane
