#pragma once
// Helpers shared by the ICC library tests.
#include "IccBytes.h"
#include "IccProf.h"

namespace icctest {

// Every test starts from an empty handle table.
class IccTest : public ::testing::Test {
protected:
    void SetUp() override { IccProfAllClose(); }
    void TearDown() override { IccProfAllClose(); }
    int NewProfile() {
        int h = 0;
        EXPECT_EQ(IccProfCreate(&h), IccProfNoError);
        return h;
    }
};

// The profile in file form.
inline std::vector<uint8_t> BytesOf(int handle) {
    std::vector<uint8_t> buf(8u << 20);
    if (IccProfGetBytes(handle, buf.data(), static_cast<int>(buf.size())) != IccProfNoError) return {};
    int size = 0;
    IccProfGetSize(handle, &size);
    buf.resize(static_cast<size_t>(size));
    return buf;
}

}  // namespace icctest
