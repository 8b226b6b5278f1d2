#pragma once
// Helpers for the data-class tests: compact printing of what a class writes, and golden files.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestPaths.h"
#include "lx/DataObject.h"
#include "lx/XML.h"

namespace lxtest {

// The document printed on one line, without reparsing (so <X></X> and <X/> stay apart).
inline std::string Compact(const lx::XMLDocument& doc) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    doc.Node()->ToDocument()->Print(&printer);
    return std::string(printer.CStr());
}

// What the object writes, as a compact document.
inline std::string Written(const lx::DataObject& object) {
    lx::XMLDocument doc;
    object.ToXML(doc);
    return Compact(doc);
}

// Reads the object from the text's root element; the read must succeed.
template <typename T>
T ReadFrom(const std::string& xml, T object = T()) {
    EXPECT_TRUE(object.FromXMLString(xml)) << xml;
    return object;
}

// Reads the text into a fresh object and gives what it writes back.
template <typename T>
std::string Rewritten(const std::string& xml) {
    return Written(ReadFrom<T>(xml));
}

inline std::filesystem::path GoldenPath(const std::string& name) {
    return lxtest::TestDataRoot() / "data_model" / name;
}

inline std::string ReadGolden(const std::string& name) {
    std::ifstream in(GoldenPath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing golden file " << GoldenPath(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with a golden file. With LX_UPDATE_GOLDEN=1 the file is rewritten instead (to be
// reviewed by hand before it is committed).
inline void ExpectGolden(const std::string& name, const std::string& actual) {
    if (const char* update = std::getenv("LX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(GoldenPath(name).parent_path());
        std::ofstream out(GoldenPath(name), std::ios::binary);
        out << actual;
        ASSERT_TRUE(out.flush().good()) << GoldenPath(name);
        return;
    }
    EXPECT_EQ(actual, ReadGolden(name)) << "golden " << name;
}

}  // namespace lxtest
