#pragma once
// A strict XML 1.0 reader for the documents the agent prints and sends: expat refuses what a
// management server's parser refuses (control bytes, bytes that are no UTF-8, U+FFFE), where
// tinyxml2 takes them. Suites that include this link EXPAT::EXPAT.
#include <expat.h>

#include <string>

namespace lxtest {

// Whether the text is one well-formed XML document.
inline bool WellFormedXml(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

}  // namespace lxtest
