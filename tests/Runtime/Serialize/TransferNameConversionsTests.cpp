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
        TransferNameConversions::Clear();
        m_Capture = std::make_unique<ScopedLogCapture>();
    }
    void TearDown() override
    {
        m_Capture.reset();
        TransferNameConversions::Clear();
    }

    int Errors() const { return static_cast<int>(m_Capture->Count()); }
    std::string LastFile() const { return m_Capture->Count() ? m_Capture->Entry(m_Capture->Count() - 1).file : std::string(); }

    std::unique_ptr<ScopedLogCapture> m_Capture;
};

TEST_F(TransferNameConversionsTest, RegisteredRenameIsFoundByClassAndOldName)
{
    RegisterAllowNameConversion("Transform", "m_LocalRotationOld", "m_LocalRotation");
    RegisterAllowNameConversion("Camera", "m_Color", "m_BackGroundColor");
    RegisterAllowNameConversion("Camera", "m_Aspect", "m_AspectRatio");
    EXPECT_EQ(3u, TransferNameConversions::GetCount());

    struct Case
    {
        const char* className;
        const char* oldName;
        const char* expected;
    };
    const Case cases[] = {
        {"Transform", "m_LocalRotationOld", "m_LocalRotation"},
        {"Camera", "m_Color", "m_BackGroundColor"},
        {"Camera", "m_Aspect", "m_AspectRatio"},
        {"Camera", "m_LocalRotationOld", nullptr}, // renames belong to their class
        {"Transform", "m_Color", nullptr},
        {"camera", "m_Color", nullptr},
        {"Camera", "m_AspectRatio", nullptr}, // new names are not old names
        {nullptr, "m_Color", nullptr},
        {"Camera", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* found = TransferNameConversions::Find(c.className, c.oldName);
        if (!c.expected)
            EXPECT_EQ(nullptr, found) << (c.className ? c.className : "null") << "." << (c.oldName ? c.oldName : "null");
        else
            EXPECT_STREQ(c.expected, found);
    }
    EXPECT_EQ(0, Errors());
}

TEST_F(TransferNameConversionsTest, CallerTextsAreCopied)
{
    std::string className = "Light";
    std::string oldName = "m_Spot";
    std::string newName = "m_SpotAngle";
    RegisterAllowNameConversion(className.c_str(), oldName.c_str(), newName.c_str());
    className.assign("XXXXX");
    oldName.assign("XXXXXX");
    newName.assign("XXXXXXXXXXX");
    EXPECT_STREQ("m_SpotAngle", TransferNameConversions::Find("Light", "m_Spot"));
}

TEST_F(TransferNameConversionsTest, DuplicatesAndInvalidNames)
{
    EXPECT_TRUE(TransferNameConversions::Add("Light", "m_Spot", "m_SpotAngle"));
    EXPECT_TRUE(TransferNameConversions::Add("Light", "m_Spot", "m_SpotAngle"));
    EXPECT_EQ(0, Errors());
    EXPECT_FALSE(TransferNameConversions::Add("Light", "m_Spot", "m_Other"));
    EXPECT_EQ(1, Errors());
    EXPECT_EQ("Runtime/Serialize/TransferNameConversions", LastFile());
    EXPECT_STREQ("m_SpotAngle", TransferNameConversions::Find("Light", "m_Spot"));

    EXPECT_FALSE(TransferNameConversions::Add(nullptr, "a", "b"));
    EXPECT_FALSE(TransferNameConversions::Add("Light", "", "b"));
    EXPECT_FALSE(TransferNameConversions::Add("Light", "a", nullptr));
    EXPECT_EQ(4, Errors());
    EXPECT_EQ(1u, TransferNameConversions::GetCount());
}

TEST_F(TransferNameConversionsTest, ManyRenamesStaySearchable)
{
    // Inserted out of order; the lookup must not depend on registration order.
    for (int i = 99; i >= 0; --i)
    {
        const std::string oldName = "m_Old" + std::to_string((i * 37) % 100);
        TransferNameConversions::Add("Mesh", oldName.c_str(), ("m_New" + oldName).c_str());
    }
    EXPECT_EQ(100u, TransferNameConversions::GetCount());
    for (int i = 0; i < 100; ++i)
    {
        const std::string oldName = "m_Old" + std::to_string(i);
        EXPECT_EQ("m_New" + oldName, TransferNameConversions::Find("Mesh", oldName.c_str()));
    }
}

TEST_F(TransferNameConversionsTest, ClearForgetsEverything)
{
    RegisterAllowNameConversion("Light", "m_Spot", "m_SpotAngle");
    TransferNameConversions::Clear();
    EXPECT_EQ(0u, TransferNameConversions::GetCount());
    EXPECT_EQ(nullptr, TransferNameConversions::Find("Light", "m_Spot"));
}
} // namespace
