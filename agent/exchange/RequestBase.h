#pragma once
// The base of every request to the management server: its command name, its XML document, the
// form body "Command=<name>&Param=<encoded document>" and the POST header that carries it.
#include <string>

#include <Poco/Net/HTTPRequest.h>
#include <Poco/SharedPtr.h>
#include <Poco/URI.h>

#include "lx/Optional.h"
#include "lx/XML.h"

namespace lx::orvane {

// The "Accept" field of every request.
extern const char* const kAcceptField;

class RequestBase {
public:
    explicit RequestBase(std::string commandName);
    virtual ~RequestBase();
    RequestBase(const RequestBase&) = delete;
    RequestBase& operator=(const RequestBase&) = delete;

    // The POST header for the URI's path and query ("/" when both are empty) announcing a body of
    // that many bytes; null (and one "<Request> " line) when it cannot be built.
    virtual Poco::SharedPtr<Poco::Net::HTTPRequest> createHTTPRequest(const Poco::URI& uri,
                                                                      const std::string& body);
    // The printed document with its declaration; "" on failure.
    virtual std::string buildXML() = 0;

    // The form body; "" when the document could not be built.
    std::string createPostParameter();
    // Appends "Updated": local time now (daylight saving included) and, as the attribute
    // "TimezoneOffset", the zone's standard offset in minutes, east positive.
    void addReportHeader(lx::XMLElement root);

    const std::string& commandName() const { return commandName_.value; }
    int version() const { return version_.value; }

protected:
    // Starts a "Report" document with its Version attribute; gives the root.
    lx::XMLElement startDocument(lx::XMLDocument& document) const;

private:
    lx::OptionalInt version_{1, true};
    lx::OptionalString commandName_;
};

// Percent-encodes a document as the form body carries it: everything but letters, digits and
// "-_.~#/:=?@" becomes %HH.
std::string EncodeFormValue(const std::string& text);

}  // namespace lx::orvane
