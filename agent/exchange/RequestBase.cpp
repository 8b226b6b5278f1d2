#include "exchange/RequestBase.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/HTTPMessage.h>
#include <Poco/Timezone.h>

#include "lx/orvane/Logger.h"
#include "base/LogLine.h"

namespace lx::orvane {

const char* const kAcceptField =
    "text/html, application/xml; q=0.9, application/xhtml+xml, image/png, image/webp, image/jpeg, image/gif, "
    "image/x-xbitmap, */*; q=0.1";

RequestBase::RequestBase(std::string commandName) : commandName_(std::move(commandName), true) {}

RequestBase::~RequestBase() = default;

std::string EncodeFormValue(const std::string& text) {
    std::string encoded;
    Poco::URI::encode(text, "&;+", encoded);
    return encoded;
}

std::string RequestBase::createPostParameter() {
    const std::string xml = buildXML();
    if (xml.empty()) return std::string();
    return Poco::format("%s=%s&%s=%s", std::string("Command"), commandName_.value, std::string("Param"),
                        EncodeFormValue(xml));
}

Poco::SharedPtr<Poco::Net::HTTPRequest> RequestBase::createHTTPRequest(const Poco::URI& uri,
                                                                      const std::string& body) {
    try {
        const std::string pathAndQuery = uri.getPathAndQuery();
        const std::string target = pathAndQuery.empty() ? std::string(1, '/') : pathAndQuery;
        Poco::SharedPtr<Poco::Net::HTTPRequest> request = new Poco::Net::HTTPRequest(
            Poco::Net::HTTPRequest::HTTP_POST, target, Poco::Net::HTTPMessage::HTTP_1_1);
        request->setContentType("application/x-www-form-urlencoded");
        request->setContentLength64(static_cast<Poco::Int64>(body.size()));
        request->set("Accept", kAcceptField);
        request->set("Accept-Encoding", "gzip, deflate");
        request->setKeepAlive(true);
        return request;
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<Request> ");
        return nullptr;
    }
}

void RequestBase::addReportHeader(lx::XMLElement root) {
    Poco::DateTime now;
    now.makeLocal(Poco::Timezone::tzd());
    lx::XMLElement updated =
        root.AddChildText("Updated", Poco::DateTimeFormatter::format(now, "%Y-%m-%d %H:%M:%S"));
    updated.SetAttribute("TimezoneOffset", Poco::format("%?i", Poco::Timezone::utcOffset() / 60));
}

lx::XMLElement RequestBase::startDocument(lx::XMLDocument& document) const {
    lx::XMLElement root = document.AddRootElement("Report");
    root.SetAttributeInt("Version", version_.value);
    return root;
}

}  // namespace lx::orvane
