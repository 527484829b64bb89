// The image's meshes: filled quads cut by amount, method and origin, the
// nine-slice grid's borders, the tiled grid's bound on its vertex count and
// its plain quad where tiles have no size, the drawing rect's rounded sprite
// size, and the sprite's own mesh.
#include <cmath>
#include <cstring>
#include "tests/managed/ui/graphics/ImageTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// Each test sets up an image with a sprite, lets it fill the one vertex helper that graphics
// share, then reads vertices back to compare counts, extents and texture coordinates. Two helpers
// walk the finished mesh, one for its extents and one for values that are not finite. Because the
// helper is shared and cleared before a new population, anything needed from an earlier mesh has
// to be copied out first. Two tests call the population the way scripts do, which hands back a
// thrown exception as an object, and one asks for the drawing rect without building a mesh.
struct MeshBounds
{
    // The extents start inside out so that the first vertex replaces both ends. A mesh without
    // vertices keeps x0 at 1e9 and x1 at -1e9. The member order matters too: the case table fills
    // the struct by position, as x0, y0, x1, y1 and then the same for u and v.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    float u0 = 1e9f, v0 = 1e9f, u1 = -1e9f, v1 = -1e9f;
};

MeshBounds BoundsOf(UI::VertexHelper* helper)
{
    MeshBounds b;
    for (int32_t i = 0; i < helper->get_currentVertCount(); ++i)
    {
        QuarnEngine::UIVertex v;
        helper->PopulateUIVertex(v, i);
        b.x0 = std::fmin(b.x0, v.position.x), b.x1 = std::fmax(b.x1, v.position.x);
        b.y0 = std::fmin(b.y0, v.position.y), b.y1 = std::fmax(b.y1, v.position.y);
        b.u0 = std::fmin(b.u0, v.uv0.x), b.u1 = std::fmax(b.u1, v.uv0.x);
        b.v0 = std::fmin(b.v0, v.uv0.y), b.v1 = std::fmax(b.v1, v.uv0.y);
    }
    return b;
}

// BoundsOf can't stand in for this check, since fmin and fmax pass over a NaN and return their
// other argument. An empty mesh counts as finite, so the vertex count has to be checked beside it.
bool AllFinite(UI::VertexHelper* helper)
{
    for (int32_t i = 0; i < helper->get_currentVertCount(); ++i)
    {
        QuarnEngine::UIVertex v;
        helper->PopulateUIVertex(v, i);
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.uv0.x) || !std::isfinite(v.uv0.y))
            return false;
    }
    return true;
}
} // namespace

// A 100 x 100 image around its centre with a sprite of its whole 4 x 4 texture.
TEST_F(ImageTest, FilledImagesAreCutByAmountMethodAndOrigin)
{
    QuarnEngine::Sprite* sprite = NewSprite(4.0f, 4.0f, NewTexture(4, 4));
    // An amount of 0.5 from the right keeps x from 50 - 100 * 0.5 = 0 up to 50, and u from 0.5 to
    // 1. The radial 90 cut at one half runs along the diagonal, so the remaining triangle still
    // touches three corners and its bounds stay those of the whole rect.
    const struct
    {
        const char* name;
        int32_t method, origin;
        float amount;
        int32_t vertices;
        MeshBounds bounds; // checked when there are vertices
    } cases[] = {
        {"below the visible amount", UI::kFillMethodRadial360, 0, 0.0005f, 0, {}},
        {"radial 90, whole", UI::kFillMethodRadial90, 0, 1.0f, 4, {-50, -50, 50, 50, 0, 0, 1, 1}},
        {"radial 180, whole", UI::kFillMethodRadial180, 0, 1.0f, 4, {-50, -50, 50, 50, 0, 0, 1, 1}},
        {"radial 360, whole", UI::kFillMethodRadial360, 0, 1.0f, 4, {-50, -50, 50, 50, 0, 0, 1, 1}},
        {"radial 360, a quarter from the bottom", UI::kFillMethodRadial360, 0, 0.25f, 4, {-50, -50, 0, 0, 0, 0, 0.5f, 0.5f}},
        {"horizontal half from the right", UI::kFillMethodHorizontal, 1, 0.5f, 4, {0, -50, 50, 50, 0.5f, 0, 1, 1}},
        {"vertical half from the bottom", UI::kFillMethodVertical, 0, 0.5f, 4, {-50, -50, 50, 0, 0, 0, 1, 0.5f}},
        {"radial 180, half from the bottom", UI::kFillMethodRadial180, 0, 0.5f, 4, {-50, -50, 0, 50, 0, 0, 0.5f, 1}},
        {"radial 90, an origin past the corners names corner 3", UI::kFillMethodRadial90, 7, 0.5f, 4, {-50, -50, 50, 50, 0, 0, 1, 1}},
        {"an unknown method", 9, 0, 0.5f, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::Image* image = NewLoggedImage(100.0f, 100.0f);
        image->set_sprite(sprite);
        image->set_type(UI::kImageTypeFilled);
        image->set_fillMethod(c.method);
        // The origin has to follow the method, because a change of method puts the origin back to
        // 0.
        image->set_fillOrigin(c.origin);
        // Written straight to the field, the amount reaches the mesh without passing through the
        // setter.
        image->m_FillAmount = c.amount;
        UI::VertexHelper* helper = Populated(image);
        ASSERT_EQ(helper->get_currentVertCount(), c.vertices);
        // With no vertices the bounds are still inside out and there is nothing to compare.
        if (c.vertices == 0)
            continue;
        const MeshBounds b = BoundsOf(helper);
        EXPECT_FLOAT_EQ(b.x0, c.bounds.x0);
        EXPECT_FLOAT_EQ(b.y0, c.bounds.y0);
        EXPECT_FLOAT_EQ(b.x1, c.bounds.x1);
        EXPECT_FLOAT_EQ(b.y1, c.bounds.y1);
        EXPECT_FLOAT_EQ(b.u0, c.bounds.u0);
        EXPECT_FLOAT_EQ(b.v0, c.bounds.v0);
        EXPECT_FLOAT_EQ(b.u1, c.bounds.u1);
        EXPECT_FLOAT_EQ(b.v1, c.bounds.v1);
    }
}

TEST_F(ImageTest, SlicedBordersShrinkInProportionWhereTheRectIsNarrowerThanThey)
{
    // Borders 30 left and 10 right in a 20 wide rect: 15 and 5.
    UI::Image* image = NewLoggedImage(20.0f, 100.0f);
    // The two borders want 30 + 10 = 40 units where there are 20, so both are scaled by 20 / 40.
    // The rect runs from -10 to 10, which puts both inner edges at x = 5.
    image->set_sprite(NewSprite(60.0f, 60.0f, NewTexture(4, 4), Vector4f(30.0f, 10.0f, 10.0f, 10.0f)));
    image->set_type(UI::kImageTypeSliced);
    UI::VertexHelper* helper = Populated(image);
    // Nine pieces of four vertices. The centre column is counted as well, although it has no width
    // here.
    ASSERT_EQ(helper->get_currentVertCount(), 36);
    // The pieces run column by column: the second column starts at piece 3.
    const float centreLeft = VertexAt(helper, 12).position.x, centreRight = VertexAt(helper, 14).position.x;
    EXPECT_FLOAT_EQ(centreLeft, -10.0f + 15.0f);
    EXPECT_FLOAT_EQ(centreRight, 10.0f - 5.0f);
    EXPECT_FLOAT_EQ(centreRight - centreLeft, 0.0f) << "the centre column has no width";

    image->set_fillCenter(false);
    // Only the centre piece goes: 8 * 4 = 32.
    EXPECT_EQ(Populated(image)->get_currentVertCount(), 32);
    image->set_sprite(NewSprite(60.0f, 60.0f, NewTexture(4, 4)));
    helper = Populated(image);
    EXPECT_EQ(helper->get_currentVertCount(), 4) << "without a border, one simple quad";
    EXPECT_FLOAT_EQ(BoundsOf(helper).x0, -10.0f);
}

TEST_F(ImageTest, TiledImagesKeepWithinOneMeshAndRepeatingTexturesUseOneQuad)
{
    // 1 x 1 pixel tiles over 300 x 300: 360000 vertices would be needed.
    Texture2D* clamped = NewTexture(1, 1);
    clamped->SetWrapMode(1);
    UI::Image* image = NewLoggedImage(300.0f, 300.0f);
    // One pixel at 100 pixels per unit on a canvas of 100 makes a tile one unit wide, hence 300 *
    // 300 tiles of four vertices.
    image->set_sprite(NewSprite(1.0f, 1.0f, clamped));
    image->set_type(UI::kImageTypeTiled);
    {
        // The capture lives only in this block, so it holds what the clamped population logs and
        // nothing from the repeating one below.
        ScopedLogCapture log;
        UI::VertexHelper* helper = Populated(image);
        // The grid is cut down to 127 tiles each way, 64516 vertices. At 128 each way it would
        // already take 65536.
        EXPECT_EQ(helper->get_currentVertCount(), 127 * 127 * 4);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entry(0).message.find("\"Image\""), std::string::npos) << log.Entry(0).message;
        // The log entry carries the ID of the native object behind the image, which ties the
        // message to this one image and not just to its name.
        EXPECT_EQ(log.Entry(0).instanceID, static_cast<::Object*>(image->m_CachedPtr)->GetInstanceID());
    }

    // The texture repeats by itself: one quad, its texture coordinates 300 times over.
    Texture2D* repeating = NewTexture(1, 1);
    repeating->SetWrapMode(0);
    image->set_sprite(NewSprite(1.0f, 1.0f, repeating));
    UI::VertexHelper* helper = Populated(image);
    ASSERT_EQ(helper->get_currentVertCount(), 4);
    // The rect is 300 units wide and a tile is 1, so u runs to 300 / 1 and the wrap mode does the
    // repeating.
    EXPECT_FLOAT_EQ(BoundsOf(helper).u1, 300.0f);
}

TEST_F(ImageTest, ATiledImageWhoseSpriteWaitsForItsTextureTilesWithoutIt)
{
    UI::Image* image = NewLoggedImage(40.0f, 40.0f);
    image->set_sprite(NewSprite(20.0f, 20.0f, nullptr));
    image->set_type(UI::kImageTypeTiled);
    // A null result means that the population threw nothing, although the sprite has no texture to
    // read a size or wrap mode from.
    EXPECT_EQ(PopulateAsScriptsDo(image, UI::Graphic::s_VertexHelper), nullptr);
    EXPECT_EQ(UI::Graphic::s_VertexHelper->get_currentVertCount(), 4 * 4) << "two by two tiles";
}

TEST_F(ImageTest, TilesWithoutASizeDrawOneSimpleQuad)
{
    Texture2D* clamped = NewTexture(4, 4);
    // A repeating texture would get a single quad even with proper tiles, and the count of 4 would
    // then prove nothing.
    clamped->SetWrapMode(1);
    const struct
    {
        const char* name;
        float spriteSize, pixelsPerUnit, rectWidth;
    } cases[] = {
        {"a sprite of size 0", 0.0f, 100.0f, 50.0f},
        {"0 pixels per unit", 4.0f, 0.0f, 50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::Image* image = NewLoggedImage(50.0f, 50.0f);
        // A zero in either value turns the tile size or the number of tiles into a division by
        // zero. Both must end in the plain quad, without infinity or NaN reaching a vertex.
        image->set_sprite(NewSprite(c.spriteSize, c.spriteSize, clamped, Vector4f(0, 0, 0, 0), c.pixelsPerUnit));
        image->set_type(UI::kImageTypeTiled);
        UI::VertexHelper* helper = Populated(image);
        EXPECT_EQ(helper->get_currentVertCount(), 4);
        EXPECT_TRUE(AllFinite(helper));
    }
}

TEST_F(ImageTest, TheDrawingRectUsesTheSpriteSizeRoundedToWholePixels)
{
    // A 2.5 x 3.5 sprite with 1 pixel of padding on the left and on top:
    // the sprite counts as 2 x 4, so half the width and a quarter of the height go.
    QuarnEngine::Sprite* sprite = NewSprite(2.5f, 3.5f, NewTexture(4, 4));
    // This is a reference to the sprite's own data, so the edits below change the sprite that the
    // image draws.
    SpriteRenderData& data = NativeSprite(sprite)->GetRenderData();
    data.textureRect = Rectf(0.0f, 0.0f, 1.5f, 2.5f);
    data.textureRectOffset = Vector2f(1.0f, 0.0f);
    UI::Image* image = NewLoggedImage(100.0f, 100.0f);
    image->set_sprite(sprite);
    // The result holds left, bottom, right and top. Halves round to the even number, so 2.5 gives
    // 2 and 3.5 gives 4. Left is -50 + 100 * 1/2 = 0 and top is -50 + 100 * 3/4 = 25, while the
    // right and bottom sides have no padding and stay at the rect's edges.
    const QuarnEngine::Vector4 drawn = image->GetDrawingDimensions(false);
    EXPECT_FLOAT_EQ(drawn.x, 0.0f);
    EXPECT_FLOAT_EQ(drawn.y, -50.0f);
    EXPECT_FLOAT_EQ(drawn.z, 50.0f);
    EXPECT_FLOAT_EQ(drawn.w, 25.0f);

    // A size of 0.4 rounds to 0, which must not end up as the divisor of the padding.
    NativeSprite(sprite)->SetRect(Rectf(0.0f, 0.0f, 0.4f, 0.4f));
    const QuarnEngine::Vector4 tiny = image->GetDrawingDimensions(false);
    EXPECT_TRUE(std::isfinite(tiny.x) && std::isfinite(tiny.w)) << "a sprite below half a pixel";
}

TEST_F(ImageTest, TheSpriteMeshIsScaledToTheRectAndStopsAtAnIncompleteTriangle)
{
    // 40 pixels at 100 per unit are 0.4 units, so the triangle below, from -0.2 to 0.2, spans the
    // sprite's bounds exactly.
    QuarnEngine::Sprite* sprite = NewSprite(40.0f, 40.0f, NewTexture(4, 4));
    SharedMeshData* geometry = NativeSprite(sprite)->GetRenderData().AcquireUniqueData();
    SetSpriteVertexCount(*geometry, 3);
    const Vector3f positions[3] = {Vector3f(-0.2f, -0.2f, 0.0f), Vector3f(0.2f, -0.2f, 0.0f), Vector3f(0.0f, 0.2f, 0.0f)};
    const Vector2f uvs[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.5f, 1)};
    SetSpriteChannelData(*geometry, kShaderChannelPosition, positions, 3);
    SetSpriteChannelData(*geometry, kShaderChannelTexCoord0, uvs, 3);
    // Five indices make one whole triangle and two left over. The count comes before the copy
    // because the buffer must have room for the 10 bytes written into it.
    SetSpriteIndexCount(*geometry, 5);
    const uint16_t indices[5] = {0, 1, 2, 2, 1};
    memcpy(geometry->GetIndexBuffer().data(), indices, sizeof(indices));
    // Gives back the reference taken by AcquireUniqueData once the geometry is written.
    geometry->Release();

    UI::Image* image = NewLoggedImage(80.0f, 80.0f);
    image->set_sprite(sprite);
    image->set_useSpriteMesh(true);
    UI::VertexHelper* helper = UI::Graphic::s_VertexHelper;
    helper->Clear();
    KavexObject* exception = PopulateAsScriptsDo(image, helper);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "IndexOutOfRangeException");
    // The vertices go in before the triangles, and the first triangle is complete before the
    // missing sixth index is asked for. A failure halfway therefore leaves 3 vertices and 3
    // indices behind.
    ASSERT_EQ(helper->get_currentVertCount(), 3) << "what was made before stays";
    EXPECT_EQ(helper->get_currentIndexCount(), 3);
    // The top vertex lies at 0.2 of 0.4 units, half the sprite's height, and half of the 80 unit
    // rect is 40.
    EXPECT_FLOAT_EQ(VertexAt(helper, 2).position.y, 40.0f) << "the sprite's bounds scaled to the rect";
}
} // namespace UITests
