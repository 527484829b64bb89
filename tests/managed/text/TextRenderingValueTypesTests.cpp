// The text rendering module's value records as the engine finds them through its class slots.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexApi.h"
#include "artifacts/iOS/codegenerator/TextRenderingScriptingClasses.h"
#include "managed/text/TextRenderingModuleTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace TextRenderingValueTypesTests
{
// Checks the text rendering module's value records from two sides: the sizes the runtime reports
// for the classes in the engine's slots, and the values a default vertex holds. The fixture
// creates the runtime domain, then the object model, then starts the script manager with its
// images, and the slot test reads the slots after that. The vertex test needs none of this and
// runs without the fixture.
class TextRenderingValueTypesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {QuarnEngine::kTextRenderingModuleImage, 2}});
    }
};

TEST_F(TextRenderingValueTypesTest, SlotsFindTheRecordsWithTheirUnboxedSizes)
{
    const TextRenderingScriptingClasses* classes = GetTextRenderingScriptingClasses();
    ASSERT_NE(classes, nullptr);
    // The vertex size is the sum of its fields: position 12, normal 12, tangent 16, color 4 and
    // four uv pairs of 8 give 76.
    const struct
    {
        ScriptingClassPtr klass;
        int32_t size;
    } kCases[] = {{classes->UIVertex, 76}, {classes->UICharInfo, 12}, {classes->UILineInfo, 16}};
    for (const auto& row : kCases)
    {
        ASSERT_NE(row.klass, nullptr);
        EXPECT_EQ(KavexClassGetValueSize(row.klass), row.size);
    }
}

TEST(UIVertexTest, DefaultIsAWhiteVertexFacingTheViewer)
{
    const QuarnEngine::UIVertex vertex;
    EXPECT_EQ(vertex.normal.z, -1.0f);
    EXPECT_EQ(vertex.tangent.x, 1.0f);
    EXPECT_EQ(vertex.tangent.w, -1.0f);
    EXPECT_EQ(vertex.color.a, 255);
    EXPECT_EQ(vertex.color.r, 255);
    EXPECT_EQ(vertex.uv3.y, 0.0f);
    EXPECT_EQ(vertex.position.x, 0.0f);
}
} // namespace TextRenderingValueTypesTests
