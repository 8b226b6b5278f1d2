#pragma once
// Where a test program finds the project's test data and the built programs and libraries: the
// LX_TEST_DATA, LX_BIN_DIR and LX_LIB_DIR variables when set, else the folders of the build that
// made the program (compiled in), so a test program run by hand finds them as under ctest.
#include <cstdlib>
#include <filesystem>

namespace lxtest {

namespace paths_detail {
inline std::filesystem::path FromEnvironment(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    return (value && *value) ? value : builtIn;
}
}  // namespace paths_detail

// tests/data of the source tree.
inline std::filesystem::path TestDataRoot() { return paths_detail::FromEnvironment("LX_TEST_DATA", LX_TEST_DATA_DIR); }
// The build's program folder (out/bin) and library folder (out/lib).
inline std::filesystem::path BuiltBinDir() { return paths_detail::FromEnvironment("LX_BIN_DIR", LX_TEST_BIN_DIR); }
inline std::filesystem::path BuiltLibDir() { return paths_detail::FromEnvironment("LX_LIB_DIR", LX_TEST_LIB_DIR); }

}  // namespace lxtest
