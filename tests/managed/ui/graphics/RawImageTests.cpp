// The raw image: the texture's former stored name, the white quad without a
// texture, the UV rect's part of the texture (mirrored when negative), the
// native size and what setting a texture marks.
#include "tests/Support/FormerFieldNames.h"
#include "tests/managed/ui/graphics/ImageTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;

// Checks the quad a raw image generates, the texture it reports and the events its setters log.
// Most tests create a probed image under the canvas, change it through its setters and then either
// fill the shared vertex helper and read the corners back, or take the event log. The white
// texture is static state of Graphic, so a test that replaces it relies on TearDown to reset it
// before the next one.
class RawImageTest : public ImageTest
{
protected:
    void TearDown() override
    {
        // The next graphics take the tests' own white texture again.
        UI::Graphic::s_WhiteTexture = nullptr;
        ImageTest::TearDown();
    }
    UI::RawImage* NewRawImage(float width = 100.0f, float height = 50.0f)
    {
        return ProbedGraphic<UI::RawImage>(ObjectOf(m_Canvas), "RawImage", width, height);
    }
    static QuarnEngine::Texture* Managed(Texture2D* texture)
    {
        return static_cast<QuarnEngine::Texture*>(Scripting::ScriptingWrapperFor(texture));
    }
    // The quad's (x, u) at its four corners, in the helper's order.
    static std::vector<std::pair<float, float>> XAndU(UI::VertexHelper* helper)
    {
        // The helper's corners run lower left, upper left, upper right, lower right, so the left
        // pair comes first and the right pair second.
        std::vector<std::pair<float, float>> corners;
        for (int32_t i = 0; i < helper->get_currentVertCount(); ++i)
            corners.emplace_back(VertexAt(helper, i).position.x, VertexAt(helper, i).uv0.x);
        return corners;
    }
    static UI::VertexHelper* PopulatedRaw(UI::RawImage* image)
    {
        // The helper is shared by graphics, so it is cleared before the image adds its quad. The
        // returned pointer shows this image's mesh only until the helper is filled again.
        UI::VertexHelper* helper = UI::Graphic::s_VertexHelper;
        helper->Clear();
        image->OnPopulateMesh(helper);
        return helper;
    }
};

TEST_F(RawImageTest, TheTextureIsStoredUnderItsFormerNameTooAndWithoutOneAWhiteQuadTakesTheColour)
{
    EXPECT_EQ(FormerFieldNames(gKavexClassSlot<UI::RawImage>, "m_Texture"), std::vector<std::string>{"m_Tex"});
    // The engine's white texture is a texture of its own.
    QuarnEngine::Texture* white = Managed(NewTexture(2, 2));
    // A texture made by the test stands in the static field, so the comparison below can tell the
    // white fallback from other textures.
    KavexGCWriteBarrier(&UI::Graphic::s_WhiteTexture, reinterpret_cast<QuarnEngine::Texture2D*>(white));
    UI::RawImage* image = NewRawImage();
    EXPECT_EQ(image->get_mainTexture(), white);
    EXPECT_FALSE(image->useLegacyMeshGeneration);
    image->set_color(QuarnEngine::Color(1.0f, 0.5f, 0.0f, 1.0f));
    UI::VertexHelper* helper = PopulatedRaw(image);
    ASSERT_EQ(helper->get_currentVertCount(), 4);
    EXPECT_EQ(helper->get_currentIndexCount(), 6);
    // Index 2 is the upper right corner. A 100 x 50 image centred on its pivot has it at (50, 25),
    // with the UV at (1, 1).
    const QuarnEngine::UIVertex corner = VertexAt(helper, 2);
    EXPECT_EQ(corner.position, QuarnEngine::Vector3(50.0f, 25.0f, 0.0f));
    EXPECT_EQ(corner.uv0, Vector2(1.0f, 1.0f));
    EXPECT_EQ(corner.color.r, 255);
    // 0.5 x 255 = 127.5, cut to 127.
    EXPECT_EQ(corner.color.g, 127);
    EXPECT_EQ(corner.color.b, 0);
}

TEST_F(RawImageTest, TheUVRectChoosesThePartOfTheTextureAndANegativeWidthMirrorsIt)
{
    const struct
    {
        const char* what;
        QuarnEngine::Rect uv;
        float left, right;
    } cases[] = {
        {"the whole texture", {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 1.0f},
        {"the right half stretched", {0.5f, 0.0f, 0.5f, 1.0f}, 0.5f, 1.0f},
        {"mirrored", {1.0f, 0.0f, -1.0f, 1.0f}, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        UI::RawImage* image = NewRawImage();
        image->set_texture(Managed(NewTexture(8, 4)));
        image->set_uvRect(c.uv);
        // The left corners take the rect's x and the right ones x plus width: 0.5 + 0.5 = 1 for
        // the right half, and 1 - 1 = 0 when mirrored. The positions stay at -50 and 50 whatever
        // the UV rect is.
        EXPECT_EQ(XAndU(PopulatedRaw(image)),
                  (std::vector<std::pair<float, float>>{{-50.0f, c.left}, {-50.0f, c.left}, {50.0f, c.right}, {50.0f, c.right}}))
            << c.what;
    }
}

TEST_F(RawImageTest, TheNativeSizeIsTheTexturesTimesTheUVRectsWithTheAnchorsCollapsed)
{
    UI::RawImage* image = NewRawImage();
    ::RectTransform& rect = *static_cast<::RectTransform*>(ObjectOf(image).GetTransformPtr());
    // The anchors start apart so that their collapse can be seen. While they are apart, the size
    // delta is relative to the parent's size and is not the rectangle's own size.
    rect.SetAnchorMin(Vector2f(0.2f, 0.3f));
    rect.SetAnchorMax(Vector2f(0.8f, 0.9f));
    image->set_texture(Managed(NewTexture(256, 64)));
    // Half of 256 is 128 and 0.3 of 64 is 19.2, which fixes the expected size below.
    image->set_uvRect(QuarnEngine::Rect(0.0f, 0.0f, 0.5f, 0.3f));
    image->SetNativeSize();
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(128.0f, 19.0f)) << "19.2 rounds to 19";
    // The maximum anchor moved to the minimum one, (0.2, 0.3), so the size delta is now the size
    // itself.
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.2f, 0.3f));
}

TEST_F(RawImageTest, ANewTextureMarksVerticesAndMaterialAndTheSameOneNothing)
{
    UI::RawImage* image = NewRawImage();
    QuarnEngine::Texture* texture = Managed(NewTexture(4, 4));
    image->set_texture(texture);
    // Taking the log also empties it, so the following check sees later events alone.
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"vertices", "material"}));
    image->set_texture(texture);
    // This is the UV rect the image already has, so the setter has nothing to mark.
    image->set_uvRect(QuarnEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(TakeUIEventLog().empty());
    EXPECT_EQ(image->get_mainTexture(), texture);
    // The UV rect affects the vertices but not which texture is drawn, so the material is not
    // marked.
    image->set_uvRect(QuarnEngine::Rect(0.0f, 0.0f, 1.0f, 0.5f));
    EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{"vertices"});
}
} // namespace UITests
