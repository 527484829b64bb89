/*
 * Tests the registry that maps a type and a field's new name to the old names accepted for it. The
 * global registry is shared by the whole process, so the fixture empties it around each test and
 * counts logged messages. IsOldName joins the two lookup steps, Find and then Contains.
 * Registration takes the old name before the new one, while Find takes the type and the new name.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/Support/LogCapture.h"

namespace
{
class TransferNameConversionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting first drops renames registered earlier in the process, which would upset the
        // field counts. The capture starts afterwards, so it holds just the messages of the test.
        ResetTransferNameConversionsForTests();
        m_Capture = std::make_unique<ScopedLogCapture>();
    }
    void TearDown() override
    {
        m_Capture.reset();
        ResetTransferNameConversionsForTests();
    }

    int Errors() const { return static_cast<int>(m_Capture->Count()); }

    std::unique_ptr<ScopedLogCapture> m_Capture;
};

// Find returns null when the type or field is unknown, so this relies on Contains answering false
// for a null set.
bool IsOldName(const TransferNameConversions* registry, const char* type, const char* newName, const char* oldName)
{
    return TransferNameConversions::Contains(TransferNameConversions::Find(registry, type, newName), oldName);
}

TEST_F(TransferNameConversionsTest, OldNamesAreFoundUnderTypeAndNewName)
{
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    RegisterAllowNameConversion("Animation", "m_OnlyVisible", "m_AnimateOnlyIfVisible");
    const TransferNameConversions* global = GetTransferNameConversions();
    ASSERT_NE(nullptr, global);
    // Three renames give two fields, because two of them lead to m_AnimateOnlyIfVisible and share
    // one set.
    EXPECT_EQ(2u, global->GetFieldCount());

    struct Case
    {
        const char* type;
        const char* newName;
        const char* oldName;
        bool expected;
    };
    const Case cases[] = {
        {"Animation", "m_AnimatePhysics", "m_PlayFixedFrameRate", true},
        {"Animation", "m_AnimateOnlyIfVisible", "m_AnimateIfVisible", true},
        {"Animation", "m_AnimateOnlyIfVisible", "m_OnlyVisible", true},
        {"Animation", "m_AnimatePhysics", "m_AnimateIfVisible", false}, // another field's old name
        {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics", false}, // renames have a direction
        {"Camera", "m_AnimatePhysics", "m_PlayFixedFrameRate", false}, // renames belong to their type
        {"animation", "m_AnimatePhysics", "m_PlayFixedFrameRate", false},
        {nullptr, "m_AnimatePhysics", "m_PlayFixedFrameRate", false},
        {"Animation", nullptr, "m_PlayFixedFrameRate", false},
        {"Animation", "m_AnimatePhysics", nullptr, false},
    };
    // The message swaps a null old name for text, since a null C string must not be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsOldName(global, c.type, c.newName, c.oldName)) << (c.oldName ? c.oldName : "null");
    EXPECT_EQ(nullptr, TransferNameConversions::Find(nullptr, "Animation", "m_AnimatePhysics"));
    // Lookups with null arguments are plain misses and log nothing.
    EXPECT_EQ(0, Errors());
}

TEST_F(TransferNameConversionsTest, AnOldNameIsKeptOnce)
{
    TransferNameConversions* global = GetTransferNameConversions();
    ASSERT_NE(nullptr, global);
    EXPECT_TRUE(global->Add("Light", "m_Spot", "m_SpotAngle"));
    // Adding a known pair again counts as success but leaves the set unchanged, so three calls end
    // with two names.
    EXPECT_TRUE(global->Add("Light", "m_Spot", "m_SpotAngle"));
    EXPECT_TRUE(global->Add("Light", "m_Cone", "m_SpotAngle"));
    const TransferNameConversions::NameSet* set = TransferNameConversions::Find(global, "Light", "m_SpotAngle");
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(2u, set->size());
    EXPECT_STREQ("m_Cone", (*set)[0]); // ordered by strcmp
    EXPECT_STREQ("m_Spot", (*set)[1]);
}

TEST_F(TransferNameConversionsTest, InvalidNamesAreRefused)
{
    TransferNameConversions* global = GetTransferNameConversions();
    EXPECT_FALSE(global->Add(nullptr, "a", "b"));
    EXPECT_FALSE(global->Add("Light", "", "b"));
    EXPECT_FALSE(global->Add("Light", "a", nullptr));
    RegisterAllowNameConversion("Light", nullptr, "b");
    // Three refused Add calls and one refused registration log one message apiece. Null and empty
    // names are both refused, and no field is left behind half made.
    EXPECT_EQ(4, Errors());
    EXPECT_EQ(0u, global->GetFieldCount());
}

TEST_F(TransferNameConversionsTest, AnOwningRegistryCopiesItsNames)
{
    // The second argument makes the registry own copies of its names.
    TransferNameConversions local(kMemSerialization, true);
    std::string type = "Light";
    std::string oldName = "m_Spot";
    std::string newName = "m_SpotAngle";
    ASSERT_TRUE(local.Add(type.c_str(), oldName.c_str(), newName.c_str()));
    ASSERT_TRUE(local.Add(type.c_str(), oldName.c_str(), newName.c_str())); // the second copy is freed at once
    // The replacements are as long as the old texts, so they overwrite the same buffers. A
    // registry that had kept the pointers would now see the X's and miss the lookup.
    type.assign("XXXXX");
    oldName.assign("XXXXXX");
    newName.assign("XXXXXXXXXXX");
    EXPECT_TRUE(IsOldName(&local, "Light", "m_SpotAngle", "m_Spot"));
    // A local registry adds nothing to the global one.
    EXPECT_FALSE(IsOldName(GetTransferNameConversions(), "Light", "m_SpotAngle", "m_Spot"));
}

TEST_F(TransferNameConversionsTest, ManyFieldsStaySearchable)
{
    TransferNameConversions local(kMemSerialization, true);
    // Inserted out of order; the lookup must not depend on registration order.
    for (int i = 99; i >= 0; --i)
    {
        // As 37 and 100 share no factor, this yields each number from 0 to 99 once in scattered
        // order, beginning with 63 and 26.
        const std::string name = "m_Field" + std::to_string((i * 37) % 100);
        // The joined old name is a temporary that dies with this statement, so the registry has to
        // own its copies.
        local.Add("Mesh", ("m_Old" + name).c_str(), name.c_str());
    }
    EXPECT_EQ(100u, local.GetFieldCount());
    for (int i = 0; i < 100; ++i)
    {
        const std::string name = "m_Field" + std::to_string(i);
        EXPECT_TRUE(IsOldName(&local, "Mesh", name.c_str(), ("m_Old" + name).c_str())) << name;
    }
    local.Clear();
    EXPECT_EQ(0u, local.GetFieldCount());
    // After Clear a former field is simply unknown, and the registry can still be searched.
    EXPECT_EQ(nullptr, TransferNameConversions::Find(&local, "Mesh", "m_Field1"));
}
} // namespace
