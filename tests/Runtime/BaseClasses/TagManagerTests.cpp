/*
 * Checks the table of tags, layers and sorting layers: its built-in names, its answer to
 * duplicates, and reading and writing a project's own entries. The fixture makes a fresh manager
 * for each test, resets it to the built-ins and puts it in the slot that GetTagManager reads.
 * Input is built by hand as tags, then layers, then sorting layers, each list led by its count.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/TagManagerData.h"

namespace
{
class TagManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the object model has to be ready before an object can be
        // registered.
        ObjectModelTest::SetUp();
        m_Tags = NewRegisteredObject<TagManager>();
        m_Tags->Reset();
        SetManagerAtIndex(kManagerTagManager, m_Tags);
    }

    void Read(const TagManagerData& data) { data.ReadInto(*m_Tags); }

    TagManager* m_Tags = nullptr;
};

TEST_F(TagManagerTest, BuiltInNames)
{
    EXPECT_EQ(GetTagManager(), m_Tags);
    EXPECT_EQ(m_Tags->TagToName(5), "MainCamera");
    EXPECT_EQ(m_Tags->LayerToName(2), "Ignore Raycast");
    EXPECT_TRUE(m_Tags->TagToName(4).empty());
    EXPECT_TRUE(m_Tags->LayerToName(3).empty());
    EXPECT_EQ(m_Tags->NameToLayer("Water"), 4);
    EXPECT_EQ(m_Tags->NameToLayer("Nothing"), -1);
    EXPECT_TRUE(m_Tags->QueryClassFlag());

    ScopedLogCapture capture;
    // Layers run from 0 to 31, so 32 is the first index past the end: it logs one error and gives
    // an empty name.
    EXPECT_TRUE(m_Tags->LayerToName(32).empty());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Layer index out of bounds");
    EXPECT_EQ(capture.Entry(0).mode & kLogModeError, kLogModeError);
}

TEST_F(TagManagerTest, DuplicatesAreLoggedAsPlainMessagesAndKeepTheFirst)
{
    struct Case
    {
        bool tag;
        int32_t number;
        const char* name;
        const char* message;
    };
    // The cases take turns between a known name under a new number and a taken number with a new
    // name. Player already has tag 6, and tag 5 is MainCamera.
    const Case cases[] = {
        {true, 9, "Player", "Default GameObject Tag: Player already registered"},
        {true, 5, "Camera2", "Default GameObject Tag for name: Camera2 already registered"},
        {false, 9, "Water", "Default GameObject BitMask: Water already registered"},
        {false, 1, "Other", "Default GameObject BitMask for name: Other already registered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ScopedLogCapture capture;
        if (c.tag)
            m_Tags->RegisterDefaultTag(c.number, c.name);
        else
            m_Tags->RegisterDefaultLayer(c.number, c.name);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).mode, kLogModeLog);
    }
    EXPECT_EQ(m_Tags->NameToTag("Player"), 6);
    EXPECT_EQ(m_Tags->TagToName(5), "MainCamera");
    EXPECT_EQ(m_Tags->LayerToName(1), "TransparentFX");
}

TEST_F(TagManagerTest, ReadingTagsLayersAndSortingLayers)
{
    TagManagerData data;
    data.Int(2);
    data.String("Enemy");
    data.String("Pickup");
    data.Int(32);
    // Layer 1 is built in, so its stored name is ignored; 8 is free for the project and takes its
    // name.
    for (int i = 0; i < 32; ++i)
        data.String(i == 1 ? "Renamed" : i == 8 ? "Terrain" : "");
    data.Int(3);
    data.String("Back");
    data.Int(7);
    data.String("Default");
    data.Int(0);
    data.String("Front");
    data.Int(9);
    Read(data);

    EXPECT_EQ(m_Tags->TagToName(20000), "Enemy");
    EXPECT_EQ(m_Tags->TagToName(20001), "Pickup");
    EXPECT_EQ(m_Tags->LayerToName(1), "TransparentFX");
    EXPECT_EQ(m_Tags->LayerToName(8), "Terrain");
    // A sorting layer's value is its place relative to Default: Back at index 0 gives 0 - 1 = -1
    // and Front gives 2 - 1 = 1. A value with no layer, such as 5, gives Default's id 0.
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(7), -1);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(9), 1);
    EXPECT_EQ(m_Tags->GetSortingLayerUniqueIDFromValue(-1), 7u);
    EXPECT_EQ(m_Tags->GetSortingLayerUniqueIDFromValue(5), 0u);
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(9));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(8));

    // Writing gives back exactly the project's part.
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    m_Tags->VirtualTransfer(writer);
    writer.CompleteWriting();
    TagManagerData expected;
    expected.Int(2);
    expected.String("Enemy");
    expected.String("Pickup");
    expected.Int(32);
    const char* builtIn[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int i = 0; i < 32; ++i)
        expected.String(i < 8 ? builtIn[i] : i == 8 ? "Terrain" : "");
    // The sorting layers come back unchanged as the last 48 bytes: 4 for the count, 12 for Back,
    // 16 each for Default and Front, with names padded to four bytes.
    expected.Bytes(data.m_Bytes.data() + data.m_Bytes.size() - 48, 48);
    // The sizes must agree first, or memcmp could read past the shorter array.
    ASSERT_EQ(written.size(), expected.m_Bytes.size());
    EXPECT_EQ(memcmp(written.data(), expected.m_Bytes.data(), written.size()), 0);
}

TEST_F(TagManagerTest, MissingDefaultSortingLayerIsInsertedAtTheFront)
{
    TagManagerData data;
    data.Int(0);
    data.Int(0);
    data.Int(1);
    data.String("Only");
    data.Int(4);
    Read(data);
    // Default goes in at index 0, which moves the stored layer to index 1 and gives it the value
    // 1.
    ASSERT_EQ(m_Tags->GetSortingLayerCount(), 2u);
    EXPECT_EQ(m_Tags->GetSortingLayer(0).name, "Default");
    EXPECT_EQ(m_Tags->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(4), 1);
}

TEST_F(TagManagerTest, TruncatedDataFailsClearlyAndKeepsBuiltIns)
{
    TagManagerData data;
    // A count of a million with nothing after it: the read has to fail, leaving the built-in tags
    // and one sorting layer.
    data.Int(1000000);
    ScopedLogCapture capture;
    Read(data);
    EXPECT_GE(capture.CountContaining("is corrupted"), 1u);
    EXPECT_EQ(m_Tags->TagToName(5), "MainCamera");
    EXPECT_EQ(m_Tags->GetSortingLayerCount(), 1u);
}

TEST_F(TagManagerTest, DestroyingTheTagManagerClearsItsSlot)
{
    DestroySingleObject(m_Tags);
    EXPECT_EQ(GetTagManager(), nullptr);
}
}
