// Seeds of the tolerant-reader fuzz corpus whose stored bytes and stored tree
// disagree: data longer than the tree, and a trailing field whose count runs
// past the data. Each seed is the tree's format version, the swap flag, the
// tree and the data. With QUARN_WRITE_SAFE_BINARY_READ_SEEDS set to a folder
// this writes them there; always, it checks the committed ones still read to
// the stored end they were made for.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/SerializedFileWriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kSeedVersion = 17;

struct Seed
{
    Bytes bytes;
    int64_t storedEnd; // -1: runs out of the data
};

Seed MakeSeed(StoredTreeBuilder& tree, const StoredBytes& data, int64_t storedEnd)
{
    Seed seed{{static_cast<uint8_t>(kSeedVersion), 0}, storedEnd};
    const Bytes stored = WriteStoredTypeTree(tree.Tree(), kSeedVersion, false);
    seed.bytes.insert(seed.bytes.end(), stored.begin(), stored.end());
    seed.bytes.insert(seed.bytes.end(), data.Bytes().begin(), data.Bytes().end());
    return seed;
}

std::map<std::string, Seed> MakeTolerantReadSeeds()
{
    std::map<std::string, Seed> seeds;
    StoredTreeBuilder pair;
    pair.Open("Base", "Thing").Leaf("a", "int", 4).String("s").Close();
    seeds["tolerant-data-longer-than-tree"] = MakeSeed(pair, StoredBytes().Put<int32_t>(11).PutString("xy").Put<int32_t>(7), 12);
    StoredTreeBuilder trailing;
    trailing.Open("Base", "Thing").Leaf("a", "int", 4).String("s").String("t").Close();
    seeds["tolerant-trailing-field-runs-past-data"] = MakeSeed(trailing, StoredBytes().Put<int32_t>(11).PutString("xy").Put<int32_t>(1000), -1);
    // A class's own layout, its names and types as classes spell them.
    StoredTreeBuilder sample;
    sample.Open("Base", "Sample").Leaf("m_Id", "int", 4);
    sample.Open("m_Position", "Vector3f").Leaf("x", "float", 4).Leaf("y", "float", 4).Leaf("z", "float", 4).Close();
    sample.String("m_Name").Open("m_Weights", "vector").OpenArray().Leaf("data", "float", 4).Close().Close().Align();
    sample.Leaf("m_Flags", "unsigned int", 4).Close();
    StoredBytes sampleData;
    sampleData.Put<int32_t>(42).Put<float>(1).Put<float>(2).Put<float>(3).PutString("name").Put<int32_t>(3);
    sampleData.Put<float>(0.5f).Put<float>(1.5f).Put<float>(2.5f).Put<uint32_t>(7);
    seeds["tolerant-class-layout"] = MakeSeed(sample, sampleData, static_cast<int64_t>(sampleData.Bytes().size()));
    return seeds;
}

TEST(SafeBinaryReadFuzzSeeds, CommittedSeedsEndWhereTheirTreesSay)
{
    const std::map<std::string, Seed> seeds = MakeTolerantReadSeeds();
    if (const char* folder = std::getenv("QUARN_WRITE_SAFE_BINARY_READ_SEEDS"))
    {
        std::filesystem::create_directories(folder);
        for (const auto& [name, seed] : seeds)
            std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    }
    const std::filesystem::path committed = std::filesystem::path(__FILE__).parent_path() / "../../../../fuzz/seeds/SafeBinaryReadFuzzer";
    if (!std::filesystem::is_directory(committed))
        GTEST_SKIP() << "no source tree beside the test";
    for (const auto& [name, seed] : seeds)
    {
        std::ifstream in(committed / name, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 2u) << name;
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = bytes.data() + 2;
        ASSERT_TRUE(tree.Read(cursor, bytes.data() + bytes.size(), bytes[0], (bytes[1] & 1) != 0)) << name;
        dynamic_array<uint8_t> data(kMemSerialization);
        data.resize(static_cast<uint64_t>(bytes.data() + bytes.size() - cursor));
        std::copy(cursor, bytes.data() + bytes.size(), data.begin());
        MemoryCacheReader source(data);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
        ScopedLogCapture capture;
        EXPECT_EQ(reader.GetStoredObjectEnd(), seed.storedEnd) << name;
        reader.GetCachedReader().End();
    }
}
} // namespace
