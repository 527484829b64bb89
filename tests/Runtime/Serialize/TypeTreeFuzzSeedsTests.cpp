// The type-tree fuzz seeds are well-formed trees of every stored form: each
// must still read, so that fuzzing starts from inputs that pass the checks.
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/Serialize/TypeTree.h"

namespace
{
TEST(TypeTreeFuzzSeeds, CommittedSeedsRead)
{
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds/TypeTreeFuzzer";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no source tree beside the test";
    int read = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(item.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 2u) << item.path();
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = bytes.data() + 2;
        EXPECT_TRUE(tree.Read(cursor, bytes.data() + bytes.size(), bytes[0], (bytes[1] & 1) != 0)) << item.path();
        EXPECT_EQ(bytes.data() + bytes.size(), cursor) << item.path();
        ++read;
    }
    EXPECT_GE(read, 20);
}
}
