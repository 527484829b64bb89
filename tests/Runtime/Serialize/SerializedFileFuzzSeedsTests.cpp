// The serialized-file fuzz corpus: files named "ok-..." are well-formed files
// of every version and must open; files named "bad-..." are broken in one
// section each and must be refused with a message. The corpus is written by
// this test when QUARN_WRITE_SERIALIZED_FILE_SEEDS names a folder.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SerializedFileWriter.h"
#include "tests/Support/SerializedProbe.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class SerializedFileSeedsTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { RegisterSerializedProbe(); }
};

// Builds the input for a file with one probe type and two objects, pathIDs 1 and 2. The input
// keeps a pointer to the tree, so the tree must live until WriteSerializedFile has run.
SerializedFileWriterInput ProbeFile(uint32_t version, const TypeTree& tree)
{
    SerializedFileWriterInput input;
    input.version = version;
    input.types.push_back({kSerializedProbeClassID, false, -1, &tree});
    for (int i = 0; i < 2; ++i)
    {
        SerializedFileWriterObject object;
        object.pathID = i + 1;
        // From version 16 on an object names its type by index into the type list; before that it
        // gives the class id.
        object.type = version >= 16 ? 0 : kSerializedProbeClassID;
        object.classID = static_cast<int16_t>(kSerializedProbeClassID);
        object.data = WriteProbeData("seed", i, 1.0f);
        input.objects.push_back(object);
    }
    return input;
}

// Maps file names to contents. The prefix of a name is what CommittedSeedsOpenOrAreRefused goes
// by, so a new seed must start with "ok-" if it is to open.
std::map<std::string, Bytes> MakeSeeds()
{
    std::map<std::string, Bytes> seeds;
    TypeTree tree(kMemTypeTree);
    BuildProbeTree(tree);
    for (uint32_t version = 2; version <= 20; ++version)
        seeds["ok-v" + std::to_string(version) + "-le"] = WriteSerializedFile(ProbeFile(version, tree));
    for (uint32_t version : {9u, 14u, 17u, 20u})
    {
        SerializedFileWriterInput input = ProbeFile(version, tree);
        input.bigEndian = true;
        seeds["ok-v" + std::to_string(version) + "-be"] = WriteSerializedFile(input);
    }
    {
        SerializedFileWriterInput input = ProbeFile(20, tree);
        // A second type of class 114 uses script 0, and the second object uses that type. The
        // script's file number 1 names the first external added below.
        input.types.push_back({114, false, 0, &tree});
        input.objects[1].type = 1;
        input.scripts.push_back({1, 12000});
        input.externals.push_back({"library/quarn default resources", {0, 0, 14, 0}, 0});
        input.externals.push_back({"sharedassets0.assets", {}, 0});
        input.refTypes.push_back({-1, false, -1, &tree});
        input.userText = "seed";
        seeds["ok-v20-scripts-externals-reftypes"] = WriteSerializedFile(input);
        // The same input written again without trees, so the scripts, externals and text stay as
        // they were.
        input.hasTypeTrees = false;
        seeds["ok-v20-no-trees"] = WriteSerializedFile(input);
    }
    {
        // Opens; its objects are read as defaults with a message.
        SerializedFileWriterInput input = ProbeFile(20, tree);
        input.types[0].treeWithoutNodes = true;
        seeds["ok-v20-tree-without-nodes"] = WriteSerializedFile(input);
    }

    // The writer reports where it put each field of the base file. The offsets hold for these
    // bytes alone, so each patch below starts from a copy of them.
    SerializedFileLayout layout;
    const Bytes base = WriteSerializedFile(ProbeFile(20, tree), &layout);
    // Header numbers are patched as big-endian even though the file is little-endian; the metadata
    // after the header uses the file's own order.
    auto patched = [&](uint64_t offset, uint32_t value, bool bigEndian) {
        Bytes bytes = base;
        PatchU32(bytes, offset, value, bigEndian);
        return bytes;
    };
    auto cut = [&](uint64_t size) { return Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(size)); };
    // The first type's stored tree: after its class id, stripped byte,
    // script index and type hash.
    const uint64_t treeAt = layout.typeCountField + 4 + 4 + 1 + 2 + 16;
    seeds["bad-truncated-header"] = cut(12);
    // The metadata size counts from the end of the 20-byte header, so a cut at file offset x is
    // stored as x - 20. Here the metadata ends 20 bytes into the tree.
    seeds["bad-truncated-types"] = patched(0, uint32_t(treeAt + 20 - 20), true);
    // Ends the metadata just before the second object's byte start.
    seeds["bad-truncated-objects"] = patched(0, uint32_t(layout.byteStartFields[1] - 20), true);
    // Leaves 2 of the 4 bytes of the external count.
    seeds["bad-truncated-externals"] = patched(0, uint32_t(layout.externalCountField + 2 - 20), true);
    // The header still states the full size, so the file ends before it should.
    seeds["bad-truncated-data"] = cut(base.size() - 4);
    // With the 20 header bytes on top, this size reaches 20 bytes past the end of the file.
    seeds["bad-metadata-size"] = patched(0, uint32_t(base.size()), true);
    seeds["bad-file-size"] = patched(4, uint32_t(base.size() + 1), true);
    seeds["bad-data-offset-in-metadata"] = patched(12, uint32_t(20 + layout.metadataSize - 4), true);
    seeds["bad-data-offset-past-file"] = patched(12, uint32_t(base.size() + 8), true);
    seeds["bad-type-count"] = patched(layout.typeCountField, 0x7FFFFFFF, false);
    seeds["bad-negative-type-count"] = patched(layout.typeCountField, 0xFFFFFFFF, false);
    seeds["bad-object-count"] = patched(layout.objectCountField, 0x00FFFFFF, false);
    // Adding the data offset to this start passes 2^32, so a 32-bit sum would wrap to a small,
    // valid-looking position.
    seeds["bad-byte-start"] = patched(layout.byteStartFields[1], 0xFFFFFFF8, false);
    seeds["bad-byte-size"] = patched(layout.byteSizeFields[1], 0x7FFFFFFF, false);
    seeds["bad-script-count"] = patched(layout.scriptCountField, 0x40000000, false);
    seeds["bad-external-count"] = patched(layout.externalCountField, 0x40000000, false);
    seeds["bad-tree-node-count"] = patched(treeAt, 0x10000000, false);
    seeds["bad-tree-string-size"] = patched(treeAt + 4, 0x10000000, false);
    {
        Bytes bytes = base;
        // The 8 bytes are the node count and the string size, and 32 is the first node. The third
        // byte of the next node is its level.
        bytes[treeAt + 8 + 32 + 2] = 3; // the second node three levels below the root
        seeds["bad-tree-depth-jump"] = bytes;
    }
    {
        SerializedFileWriterInput input = ProbeFile(20, tree);
        // There is one type, so the one valid index is 0.
        input.objects[1].type = 4;
        seeds["bad-type-index"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        input.types[0].scriptIndex = 2;
        input.scripts.push_back({0, 3});
        seeds["bad-script-index"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        // The index is valid here, but the script itself names file 3 and the input lists no
        // externals.
        input.types[0].scriptIndex = 0;
        input.scripts.push_back({3, 3});
        seeds["bad-script-file"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        // Both objects now have pathID 2; the ids must rise strictly.
        input.objects[0].pathID = 2;
        seeds["bad-path-order"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        input.metadataTail = {1, 2};
        seeds["bad-spare-bytes"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        input.targetPlatform = 13;
        seeds["bad-target"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        input.engineVersion = std::string(6000, '9');
        seeds["bad-long-text"] = WriteSerializedFile(input);
        // Version 15 needs type information even with no objects, while version 16 opens without
        // it.
        input = ProbeFile(15, tree);
        input.types.clear();
        input.objects.clear();
        seeds["bad-v15-no-types"] = WriteSerializedFile(input);
        input = ProbeFile(20, tree);
        input.version = 21;
        seeds["bad-newer"] = WriteSerializedFile(input);
    }
    {
        // Old recursive trees: one nested 60 levels deep, one node with too many children.
        StoredTreeBuilder deep;
        deep.Open("Base", "Deep");
        for (int i = 0; i < 60; ++i)
            deep.Open("m_Inner", "Inner");
        deep.Leaf("m_Value", "int", 4);
        // One Close for each of the 60 inner nodes and one for the root, 61 in all.
        for (int i = 0; i <= 60; ++i)
            deep.Close();
        SerializedFileWriterInput input = ProbeFile(9, tree);
        input.types[0].tree = &deep.Tree();
        seeds["bad-tree-too-deep"] = WriteSerializedFile(input);
        // The root's child count: after its two names and five numbers.
        SerializedFileLayout oldLayout;
        Bytes wide = WriteSerializedFile(ProbeFile(9, tree), &oldLayout);
        // sizeof counts the end byte of each name, so the offset past the type count field is 4 +
        // 4 + 16 + 5 + 20 = 49.
        const uint64_t rootChildCount = oldLayout.typeCountField + 4 + 4 + sizeof("SerializedProbe") + sizeof("Base") + 5 * 4;
        PatchU32(wide, rootChildCount, 5001, false);
        seeds["bad-tree-too-many-children"] = wide;
    }
    return seeds;
}

// Built from the path the test was compiled from, so the folder is missing where the source tree
// is not present. The test that reads it then skips.
std::filesystem::path SeedFolder()
{
    return std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds/SerializedFileFuzzer";
}

TEST_F(SerializedFileSeedsTest, WritesTheCorpusWhenAsked)
{
    const char* target = std::getenv("QUARN_WRITE_SERIALIZED_FILE_SEEDS");
    if (!target)
        GTEST_SKIP() << "set QUARN_WRITE_SERIALIZED_FILE_SEEDS to a folder to rewrite the corpus";
    std::filesystem::create_directories(target);
    for (const auto& [name, bytes] : MakeSeeds())
    {
        std::ofstream out(std::filesystem::path(target) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Runs each stored seed through InitializeRead. The seeds come from disk, not from MakeSeeds, so a
// change there has no effect here until the corpus is rewritten.
TEST_F(SerializedFileSeedsTest, CommittedSeedsOpenOrAreRefused)
{
    const std::filesystem::path folder = SeedFolder();
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no source tree beside the test";
    int seen = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(item.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = item.path().filename().string();
        // The reader works on the bytes of this iteration, so the file is released at the end of
        // the loop body, before either goes away.
        ExternalMemoryCacheReader reader(bytes.data(), bytes.size());
        SerializedFile* file = SerializedFile::Create(kMemSerialization);
        ScopedLogCapture capture;
        const int32_t result = file->InitializeRead(&reader, name.c_str(), 0);
        if (name.rfind("ok-", 0) == 0)
        {
            EXPECT_EQ(kSerializedFileOpened, result) << name;
            // The ok seeds all hold two objects, with or without trees.
            EXPECT_EQ(2u, file->GetTables().m_Objects.size()) << name;
        }
        else
        {
            EXPECT_NE(kSerializedFileOpened, result) << name;
            EXPECT_GE(capture.Count(), 1u) << name;
        }
        file->Release();
        ++seen;
    }
    // Fails when the folder is there but mostly empty, where the loop alone would pass. MakeSeeds
    // builds 56 seeds.
    EXPECT_GE(seen, 40);
}
} // namespace
