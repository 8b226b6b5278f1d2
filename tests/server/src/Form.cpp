/*
 * Decodes application/x-www-form-urlencoded bodies into ordered name/value pairs and looks values
 * up in such lists, with exact names for form fields and case-blind names for headers.
 */
#include "lxtest/server/Recorder.h"

#include <strings.h>

namespace lxtest::server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string FormDecode(const std::string& text, bool* ok) {
    std::string out;
    out.reserve(text.size());
    bool clean = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A "%" near the end reads a missing digit as -1, so "%4" at the end is unclean: the
            // "%" is kept and the "4" is copied on the next pass. E.g. "a%2Bb+c" decodes cleanly
            // to "a+b c".
            const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                clean = false;
                out += c;
            }
        } else {
            out += c;
        }
    }
    if (ok) *ok = clean;
    return out;
}

Fields DecodeForm(const std::string& body, bool* ok) {
    Fields fields;
    bool clean = true;
    std::size_t start = 0;
    // The "<=" lets the text after the last "&" (or an empty body) take one pass. Empty pairs from
    // "&&" or a trailing "&" add nothing, so "" gives no fields and "a=1&b" gives (a,1),(b,"").
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            bool nameOk = true, valueOk = true;
            std::string name = FormDecode(pair.substr(0, eq), &nameOk);
            std::string value = eq == std::string::npos ? std::string() : FormDecode(pair.substr(eq + 1), &valueOk);
            clean = clean && nameOk && valueOk;
            fields.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    if (ok) *ok = clean;
    return fields;
}

std::string FindField(const Fields& fields, const std::string& name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

std::string FindHeader(const Fields& headers, const std::string& name) {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

}  // namespace lxtest::server
