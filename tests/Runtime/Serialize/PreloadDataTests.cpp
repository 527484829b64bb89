// The preload list's stored form: name, assets, dependencies and the layout
// flag with its alignment, alike in the binary and the tolerant transfers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/PreloadData.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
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
    const std::vector<uint8_t> stored = WriteObjectBytes(*preload);

    StoredBytes expected;
    expected.PutString("preload").Put<int32_t>(1).Put<int32_t>(42).Put<int64_t>(0);
    expected.Put<int32_t>(2).PutString("bundle-a").PutString("b");
    expected.Put<uint8_t>(1).Align4();
    EXPECT_EQ(stored, expected.Bytes());

    PreloadData* read = NewRegisteredObject<PreloadData>();
    EXPECT_TRUE(ReadObjectBytes(*read, stored));
    EXPECT_EQ(WriteObjectBytes(*read), stored);

    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*preload, tree, static_cast<int32_t>(sizeof(PreloadData)));
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Assets", "m_Dependencies", "m_ExplicitDataLayout"}));

    PreloadData* tolerated = NewRegisteredObject<PreloadData>();
    ReadObjectTolerant(*tolerated, tree.Root(), stored);
    EXPECT_EQ(WriteObjectBytes(*tolerated), stored);
    EXPECT_TRUE(tolerated->GetExplicitDataLayout());
}
} // namespace
