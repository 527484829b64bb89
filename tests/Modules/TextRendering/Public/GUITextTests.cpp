// GUI text: its stored form, the default-font messages and where its text
// block lands for anchors and alignments.
#include <gtest/gtest.h>
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

using TextRenderingPrivate::GUIText;

namespace
{
// Checks a GUIText as a registered object, first through its stored form, then through the font
// lookup and the screen rectangle it computes. Each test gets its text from NewText, which
// registers and resets the object before any setter runs. The placement test also needs a game
// object, whose transform supplies the position. Teardown flushes the static mesh generator before
// the base fixture is torn down, so the generator is flushed while the fixture still stands.
class GUITextTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        TextRendering::TextMeshGenerator::Flush();
        ObjectModelTest::TearDown();
    }
    GUIText* NewText()
    {
        GUIText* text = NewRegisteredObject<GUIText>();
        text->Reset();
        return text;
    }
};
} // namespace

TEST_F(GUITextTest, RegisteredOnTheGUIElementAndRoundTripsItsStoredForm)
{
    EXPECT_EQ(FindTypeByClassIDGlobal(132), GUIText::GetClassType());
    EXPECT_TRUE(GUIText::GetClassType()->IsDerivedFrom(GUIElement::GetClassType()));
    GUIText* source = NewText();
    source->SetText(core::string("Quarn"));
    source->SetAnchor(4);
    source->SetAlignment(2);
    source->SetPixelOffset(Vector2f(3.0f, -4.0f));
    source->SetFontSize(20);
    source->SetColor(ColorRGBA(1, 2, 3, 4));
    // These bytes are both the input of the two reads and the result expected when each copy is
    // written again.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*source, tree, int32_t(sizeof(GUIText)));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
    GUIText* binary = NewText();
    ASSERT_TRUE(ReadObjectBytes(*binary, bytes));
    GUIText* tolerant = NewText();
    ReadObjectTolerant(*tolerant, tree.Root(), bytes);
    for (GUIText* read : {binary, tolerant})
    {
        EXPECT_EQ(read->GetText(), "Quarn");
        // Comparing the rewritten bytes also covers the anchor, alignment, offset, font size and
        // color, which have no check of their own here.
        EXPECT_EQ(WriteObjectBytes(*read), bytes);
    }
}

TEST_F(GUITextTest, WithoutAFontItLogsAndDrawsNothing)
{
    GUIText* text = NewText();
    text->SetText(core::string("Quarn"));
    ScopedLogCapture capture;
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    EXPECT_FALSE(text->ResolveFontAndMaterial(font, material));
    // Counted before GetScreenRect runs, so a message from that call can't disturb the count of
    // one.
    EXPECT_EQ(capture.CountContaining("Couldn't load default font!"), 1u);
    EXPECT_EQ(text->GetScreenRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f)), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(GUITextTest, AnchorAndAlignmentPlaceTheBlockAroundThePosition)
{
    TextRendering::Font* font = MakeFixedTestFont();
    font->SetMaterial(PPtr<Material>(NewRegisteredObject<Material>()));
    GameObject* object = NewRegisteredObject<GameObject>();
    object->Reset();
    Transform* transform = NewRegisteredObject<Transform>();
    object->AddComponentInternal(transform);
    // Half of the 200 by 100 screen puts the position at x 100, y 50.
    transform->SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    GUIText* text = NewText();
    object->AddComponentInternal(text);
    text->SetText(core::string("ABCD"));
    text->SetFont(font);
    struct Case
    {
        int16_t anchor, alignment;
        float x;
    } const cases[] = {{0, 0, 100.0f}, {1, 0, 80.0f}, {2, 2, 60.0f}, {1, 1, 80.0f}};
    // Four glyphs with an advance of 10 make the block 40 wide. Anchor 0 starts it at 100, anchor
    // 1 centres it at 100 - 20 = 80 and anchor 2 ends it there, so it starts at 100 - 40 = 60.
    // Anchor 1 gives 80 under both alignments, because a single line fills its block and leaves no
    // room to shift.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.anchor << " " << c.alignment);
        text->SetAnchor(c.anchor);
        text->SetAlignment(c.alignment);
        const Rectf rect = text->GetScreenRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.width, 40.0f);
        // The edge with the larger y stays on the position for these three anchors, so the block
        // extends from 50 towards smaller y.
        EXPECT_EQ(rect.y + rect.height, 50.0f);
    }
}
