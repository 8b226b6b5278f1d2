/*
 * Gives tests one call, Post, that sends a URL-encoded form POST over HTTP or HTTPS. It returns
 * the status, response headers, raw body and elapsed time, or the text of a POCO error. FormBody
 * and ReportDocument build the bodies the server expects. Options selects TLS trust, verification,
 * key-exchange groups, proxy and timeout. POCO failures are recorded in Outcome instead of thrown,
 * so a test can assert on success and failure alike.
 */
#pragma once
// A plain POCO client for the local server tests: posts one form body and reports what came back.
#include "lxtest/server/LocalServer.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/URI.h>

#include <chrono>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace lxtest::server::client {

struct Outcome {
    bool failed = false;
    std::string error;        // exception class name and text when failed
    int status = 0;
    Poco::Net::HTTPResponse response;
    std::string body;         // as received, not decoded
    // This is measured over the whole call, connection and failures included.
    std::chrono::milliseconds elapsed{0};
};

// The form body the agent writes: Command=<name>&Param=<document encoded with "&;+" reserved>.
inline std::string FormBody(const std::string& command, const std::string& xml) {
    std::string encoded;
    // Beyond POCO's default escapes, &, ; and + are also escaped, so they cannot be taken as form
    // separators or as spaces when the server decodes the form. The command name is inserted as it
    // is.
    Poco::URI::encode(xml, "&;+", encoded);
    return "Command=" + command + "&Param=" + encoded;
}

// The root is Report with Version="1", plus a Type attribute only when type is non-empty. The
// inner XML is pasted unescaped before a fixed Updated element.
inline std::string ReportDocument(const std::string& type, const std::string& inner = "") {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<Report Version=\"1\"";
    if (!type.empty()) out += " Type=\"" + type + "\"";
    return out + ">\n" + inner + "<Updated TimezoneOffset=\"0\">2025-06-01 12:00:00</Updated>\n</Report>\n";
}

struct Options {
    std::optional<std::string> caLocation;  // HTTPS: verify against this CA file/folder
    bool verify = true;
    std::string groups;  // HTTPS: the key-exchange groups offered, first choice first; empty: POCO's list
    std::optional<Poco::Net::HTTPClientSession::ProxyConfig> proxy;
    // Timespan{5, 0} is five seconds and zero microseconds.
    Poco::Timespan timeout{5, 0};
    std::string path = "/agent";
};

inline Outcome Post(const std::string& url, const std::string& body, const Options& options = {}) {
    Outcome out;
    const auto start = std::chrono::steady_clock::now();
    try {
        const Poco::URI uri(url);
        std::unique_ptr<Poco::Net::HTTPClientSession> session;
        if (uri.getScheme() == "https") {
            Poco::Net::Context::Params params;
            // Default CAs are not loaded, so only caLocation is trusted.
            params.caLocation = options.caLocation.value_or("");
            params.verificationMode =
                options.verify ? Poco::Net::Context::VERIFY_RELAXED : Poco::Net::Context::VERIFY_NONE;
            params.verificationDepth = 9;
            params.loadDefaultCAs = false;
            params.cipherList = "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH";
            params.ecdhCurve = options.groups;
            Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
            session = std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(), context);
        } else {
            session = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
        }
        if (options.proxy) session->setProxyConfig(*options.proxy);
        session->setTimeout(options.timeout);
        // getPathEtc keeps the query and fragment, and a URL with no path posts to "/".
        std::string target = uri.getPathEtc();
        if (target.empty()) target = "/";
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, target, Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentType("application/x-www-form-urlencoded");
        // A known length means the body is sent in one piece, not chunked.
        request.setContentLength64(body.size());
        // Compression is offered, but nothing decodes it here, so body keeps encoded bytes and a
        // test can check what the server actually sent.
        request.set("Accept-Encoding", "gzip, deflate");
        session->sendRequest(request) << body;
        std::istream& in = session->receiveResponse(out.response);
        out.status = out.response.getStatus();
        out.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const Poco::Exception& e) {
        out.failed = true;
        out.error = e.displayText();
    }
    out.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return out;
}

}  // namespace lxtest::server::client
