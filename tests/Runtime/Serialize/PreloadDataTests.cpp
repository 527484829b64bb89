// The preload list's stored form: name, assets, dependencies and the layout
// flag with its alignment, alike in the binary and the tolerant transfers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
std::vector<uint8_t> WritePreloadData(PreloadData& preload)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    preload.VirtualTransfer(writer);
    writer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class PreloadDataTest : public ObjectModelTest
{
};

TEST_F(PreloadDataTest, TheStoredFormEndsWithTheAlignedLayoutFlagInEveryTransfer)
{
    PreloadData* preload = NewRegisteredObject<PreloadData>();
    preload->SetName("preload");
    preload->GetAssets().push_back(PPtr<Object>::FromInstanceID(42));
    preload->GetDependencies().push_back(core::string("bundle-a"));
    preload->GetDependencies().push_back(core::string("b"));
    preload->SetExplicitDataLayout(true);
    const std::vector<uint8_t> stored = WritePreloadData(*preload);

    StoredBytes expected;
    expected.PutString("preload").Put<int32_t>(1).Put<int32_t>(42).Put<int64_t>(0);
    expected.Put<int32_t>(2).PutString("bundle-a").PutString("b");
    expected.Put<uint8_t>(1).Align4();
    EXPECT_EQ(stored, expected.Bytes());

    PreloadData* read = NewRegisteredObject<PreloadData>();
    BinaryReadTransfer reader(0, stored.data(), stored.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.End(), stored.size());
    EXPECT_EQ(WritePreloadData(*read), stored);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, preload, static_cast<int32_t>(sizeof(PreloadData)));
    preload->VirtualTransfer(builder);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Assets", "m_Dependencies", "m_ExplicitDataLayout"}));

    dynamic_array<uint8_t> data(kMemTempAlloc);
    for (uint8_t byte : stored)
        data.push_back(byte);
    MemoryCacheReader source(data);
    SafeBinaryRead tolerant;
    tolerant.Init(tree.Root(), 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
    PreloadData* tolerated = NewRegisteredObject<PreloadData>();
    tolerated->VirtualTransfer(tolerant);
    EXPECT_EQ(WritePreloadData(*tolerated), stored);
    EXPECT_TRUE(tolerated->GetExplicitDataLayout());
}
} // namespace
