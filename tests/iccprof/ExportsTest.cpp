// Every exported name resolves from the shared library at run time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestPaths.h"

TEST(Exports, EveryNameResolves) {
    void* lib = dlopen(ICCPROF_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    std::ifstream list(lxtest::TestDataRoot() / "iccprof" / "exports.txt");
    ASSERT_TRUE(list.good());
    std::string name;
    int count = 0;
    while (std::getline(list, name)) {
        if (name.empty() || name[0] == '#') continue;
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
        ++count;
    }
    EXPECT_GT(count, 0);
    // Internal operations and the codec stay hidden.
    EXPECT_EQ(dlsym(lib, "_ZN7iccprof9SetXYZtagEijddd"), nullptr);
    dlclose(lib);
}
