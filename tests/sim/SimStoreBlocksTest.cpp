// Store blocks filled from a file of raw bytes through the XML configuration.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempDir.h"
#include "lxsim/Control.h"

using lxsim::World;

namespace {

// Each test gets a temporary folder for byte files and a one-monitor configuration with 3 blocks
// of 4 bytes, so the store holds 12 bytes in all.
class SimStoreBlocks : public ::testing::Test {
protected:
    // World state is process-wide, so it is reset after each test to keep this configuration from
    // leaking into later tests.
    void TearDown() override { World::reset(); }
    // Writes in binary mode so embedded zero bytes reach the file unchanged, and returns the full
    // path for the file attribute.
    std::string File(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Config(const std::string& storeBlocks) {
        return "<LxSim><Monitor preset=\"SelfCalibrationV5\" serial=\"V1\" product=\"PX3306\" blockSize=\"4\" "
               "blockCount=\"3\">" + storeBlocks + "</Monitor></LxSim>";
    }
    lxtest::TempDir dir_{"sim-store"};
};

}  // namespace

TEST_F(SimStoreBlocks, BytesFillTheBlocksInOrderFromTheFirstOne) {
    // The explicit length 7 keeps the embedded zero and drops the 'G', so the file holds 'A' to
    // 'F' and then one zero byte.
    const std::string path = File("store.bin", std::string("ABCDEF\0G", 7));
    ASSERT_TRUE(World::loadConfigText(Config("<StoreBlocks file=\"" + path + "\" first=\"1\"/>")))
        << World::lastConfigError();
    lxsim::Monitor m;
    ASSERT_TRUE(World::monitor("V1", "PX3306", &m));
    // With first="1", block 0 stays zero-filled. The 7 bytes fill block 1 with ABCD and block 2
    // with E, F and the file's zero byte, and the last byte of block 2 stays zero.
    EXPECT_EQ(m.store.blocks[0], std::vector<uint8_t>(4, 0));
    EXPECT_EQ(m.store.blocks[1], (std::vector<uint8_t>{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(m.store.blocks[2], (std::vector<uint8_t>{'E', 'F', 0, 0}));
}

TEST_F(SimStoreBlocks, AFileThatDoesNotFitOrIsMissingBreaksTheConfiguration) {
    struct Case {
        const char* name;
        std::string child;
    };
    // 13 bytes exceed the 12 that three blocks hold, first="3" names a block past the last index
    // 2, and a missing path and a folder cannot be read as a file.
    const std::vector<Case> cases = {
        {"more bytes than the blocks hold", "<StoreBlocks file=\"" + File("big.bin", std::string(13, 'x')) + "\"/>"},
        {"no such block", "<StoreBlocks file=\"" + File("one.bin", "x") + "\" first=\"3\"/>"},
        {"no such file", "<StoreBlocks file=\"" + (dir_ / "missing.bin").string() + "\"/>"},
        {"a folder", "<StoreBlocks file=\"" + dir_.str() + "\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Every case must fail and give an error that names the StoreBlocks element.
        EXPECT_FALSE(World::loadConfigText(Config(c.child), &error));
        EXPECT_NE(error.find("StoreBlocks"), std::string::npos) << error;
    }
}
