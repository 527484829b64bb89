// The sprite renderer on the null device: its defaults, bounds per draw mode
// and flips, the size kept across a draw-mode change, sprite assignment,
// material properties and slots, the tight-mesh warning, the mask stencil
// states, the tiling-property message, forgetting a destroyed sprite and
// following its atlas binding.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/2D/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace SpriteRendererTests
{
// Shared builders for the tests below. Each test gets a fresh instance, so renderers, sprites and
// textures made in one test body are not reachable through the fixture in the next.
class SpriteRendererTest : public RendererWorldTest
{
protected:
    // The renderer is attached to a game object of its own, reached through the transform that
    // Make returns. Pass transformOut only when the test has to read or change the local scale.
    SpriteRenderer* MakeSpriteRenderer(Transform** transformOut = nullptr)
    {
        Transform* transform = Make("Sprite");
        SpriteRenderer* renderer = NewRegisteredObject<SpriteRenderer>();
        transform->GetGameObject().AddComponentInternal(renderer);
        if (transformOut)
            *transformOut = transform;
        return renderer;
    }
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(texture->InitializeStorage(width, height, 4, 0, 1, 1));
        return texture;
    }
    // A w x h pixel sprite at ppu pixels per unit with the pivot given, drawn from a texture.
    Sprite* MakeSprite(float w, float h, float ppu, Vector2f pivot = Vector2f(0.5f, 0.5f), Vector2f offset = Vector2f(0, 0))
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->SetRect(Rectf(0, 0, w, h));
        sprite->SetPixelsToUnits(ppu);
        sprite->SetPivot(pivot);
        sprite->SetOffset(offset);
        // The texture is 256 x 128 whatever w and h are, so a sprite's rect and its texture differ
        // in size. The texel size tests depend on these two numbers.
        sprite->GetRenderData().texture = PPtr<Texture2D>(MakeTexture(256, 128));
        return sprite;
    }
    // Compares the two corners instead of centre and extent, axis by axis. The tolerance is needed
    // because values such as 0.1 and 1.2 have no exact float form.
    static void ExpectBox(const AABB& box, Vector3f lo, Vector3f hi)
    {
        const Vector3f min = box.GetMin();
        const Vector3f max = box.m_Center + box.m_Extent;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(min[i], lo[i], 1e-5f) << "axis " << i;
            EXPECT_NEAR(max[i], hi[i], 1e-5f) << "axis " << i;
        }
    }

    // Constructed after the RendererWorldTest base and destroyed before it, so the null device is
    // in place for the whole test body.
    ScopedNullGfxDevice m_Scope;
};

TEST_F(SpriteRendererTest, ANewRendererCastsNoShadowsIsWhiteAndHasZeroBounds)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    EXPECT_EQ(renderer->GetShadowCastingMode(), 0u);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetRendererKind(), kRendererSprite);
    EXPECT_EQ(renderer->GetColor(), ColorRGBAf(1, 1, 1, 1));
    // With no sprite even the z extent is zero; the 0.1 depth seen in later tests comes only once
    // a sprite is set.
    ExpectBox(renderer->GetTransformInfo().localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The checks above hold for a renderer that was only constructed; size, threshold and draw
    // mode are read after Reset.
    renderer->Reset();
    EXPECT_EQ(renderer->GetSize(), Vector2f(1, 1));
    EXPECT_EQ(renderer->GetAdaptiveModeThreshold(), 0.5f);
    EXPECT_EQ(renderer->GetDrawMode(), kSpriteDrawModeSimple);
}

TEST_F(SpriteRendererTest, BoundsFollowTheDrawModeThePivotTheSizeAndTheFlips)
{
    struct Case
    {
        const char* name;
        Vector2f pivot;
        // In pixels, like the rect: 20 at 100 pixels per unit moves the box by 0.2 units.
        Vector2f offset;
        // Handed straight to GetSpriteBounds, so the bounds of a mode can be asked for without
        // switching the renderer to it.
        int32_t mode;
        bool flipX;
        Vector3f lo;
        Vector3f hi;
    };
    // The sprite is 200 x 100 pixels at 100 per unit, so 2 x 1 units. Simple rows use that and
    // ignore the renderer size of 3 x 2: a centred pivot gives -1..1 by -0.5..0.5, and the offset
    // shifts x to -1.2..0.8. Sliced rows use the renderer size from the pivot, 0..3 by 0..2.
    // Flipping mirrors about the pivot, turning 0..3 into -3..0; the centred box is symmetric and
    // stays the same.
    const Case cases[] = {
        {"simple", {0.5f, 0.5f}, {0, 0}, 0, false, {-1, -0.5f, -0.1f}, {1, 0.5f, 0.1f}},
        {"simple flipped", {0.5f, 0.5f}, {0, 0}, 0, true, {-1, -0.5f, -0.1f}, {1, 0.5f, 0.1f}},
        {"simple offset", {0.5f, 0.5f}, {20, 0}, 0, false, {-1.2f, -0.5f, -0.1f}, {0.8f, 0.5f, 0.1f}},
        {"sliced", {0, 0}, {0, 0}, 1, false, {0, 0, -0.1f}, {3, 2, 0.1f}},
        {"sliced flipped", {0, 0}, {0, 0}, 1, true, {-3, 0, -0.1f}, {0, 2, 0.1f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteRenderer* renderer = MakeSpriteRenderer();
        renderer->SetSprite(MakeSprite(200, 100, 100, c.pivot, c.offset));
        // Must come after SetSprite, because the first sprite assigned sets the size to its own 2
        // x 1.
        renderer->SetSize(Vector2f(3, 2));
        renderer->SetFlipX(c.flipX);
        ExpectBox(renderer->GetSpriteBounds(c.mode), c.lo, c.hi);
    }
}

TEST_F(SpriteRendererTest, WithoutASpriteTheBoundsAreAZeroBox)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    // Mode 1 would take its box from the renderer size, yet without a sprite that size is not
    // used.
    ExpectBox(renderer->GetSpriteBounds(1), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// The scale absorbs the change of box. The simple box is 2 x 1 at scale 2, so 4 x 2 on screen. The
// sliced box is 4 x 2 by itself, so x becomes 2 * 2 / 4 = 1 and y becomes 2 * 1 / 2 = 1.
TEST_F(SpriteRendererTest, SwitchingToSlicedKeepsTheOnScreenSize)
{
    Transform* transform = nullptr;
    SpriteRenderer* renderer = MakeSpriteRenderer(&transform);
    renderer->SetSprite(MakeSprite(200, 100, 100));
    ASSERT_EQ(renderer->GetCachedSprite(), renderer->GetSprite());
    renderer->SetSize(Vector2f(4, 2));
    transform->SetLocalScale(Vector3f(2, 2, 1));
    // The size of 4 x 2 set above has no effect yet: in simple mode the box still comes from the
    // sprite.
    ExpectBox(renderer->GetTransformInfo().localAABB, Vector3f(-1, -0.5f, -0.1f), Vector3f(1, 0.5f, 0.1f));
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    const Vector3f scale = transform->GetLocalScale();
    EXPECT_NEAR(scale.x, 1.0f, 1e-6f);
    EXPECT_NEAR(scale.y, 1.0f, 1e-6f);
    // Both boxes have the same depth, so z needs no correction.
    EXPECT_EQ(scale.z, 1.0f);
    ExpectBox(renderer->GetTransformInfo().localAABB, Vector3f(-2, -1, -0.1f), Vector3f(2, 1, 0.1f));
}

// One flat axis is enough to skip the whole correction. The height alone could be corrected, 2 * 1
// / 2 = 1, but y stays at 2 along with x.
TEST_F(SpriteRendererTest, AFlatNewBoxLeavesTheScaleAlone)
{
    Transform* transform = nullptr;
    SpriteRenderer* renderer = MakeSpriteRenderer(&transform);
    renderer->SetSprite(MakeSprite(200, 100, 100));
    renderer->SetSize(Vector2f(0, 2));
    transform->SetLocalScale(Vector3f(2, 2, 1));
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(2, 2, 1)) << "no division by a zero extent";
}

TEST_F(SpriteRendererTest, AFirstSpriteSetsTheSizeAndAReplacementKeepsIt)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    Sprite* first = MakeSprite(200, 100, 100);
    renderer->SetSprite(first);
    // 200 / 100 by 100 / 100 units.
    EXPECT_EQ(renderer->GetSize(), Vector2f(2, 1));
    renderer->SetSize(Vector2f(5, 5));
    renderer->SetSprite(first);
    EXPECT_EQ(renderer->GetSize(), Vector2f(5, 5)) << "the current sprite changes nothing";
    // This sprite measures 1 x 1 unit, so a size taken from it would show up in the next check.
    renderer->SetSprite(MakeSprite(64, 64, 64));
    EXPECT_EQ(renderer->GetSize(), Vector2f(5, 5));
    EXPECT_TRUE(renderer->GetWasSpriteAssigned());
}

// The renderer keeps a direct pointer to its sprite. Destroying the sprite has to clear that
// pointer and the link, or the renderer would go on using freed memory.
TEST_F(SpriteRendererTest, ADestroyedSpriteIsForgotten)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    Sprite* sprite = MakeSprite(200, 100, 100);
    renderer->SetSprite(sprite);
    ASSERT_EQ(renderer->GetCachedSprite(), sprite);
    DestroySingleObject(sprite);
    EXPECT_EQ(renderer->GetCachedSprite(), nullptr);
    EXPECT_FALSE(renderer->IsLinkedToSprite());
}

TEST_F(SpriteRendererTest, BindingTheSpriteToAnAtlasRefreshesItsRenderers)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    Sprite* sprite = MakeSprite(200, 100, 100);
    // The same 7 is the key of the record added to the atlas below; the sprite finds its page
    // through it.
    sprite->SetAtlasPacking("ui", 7);
    renderer->SetSprite(sprite);
    // Sliced mode makes the renderer use its generated geometry, whose texture is checked at the
    // end.
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    ASSERT_TRUE(renderer->IsLinkedToSprite());
    SpriteAtlas* atlas = NewRegisteredObject<SpriteAtlas>();
    Texture2D* page = MakeTexture(512, 512);
    atlas->AddRenderData(7).texture = PPtr<Texture2D>(page);
    // Only the sprite is told about the atlas. The renderer hears of it through its link to the
    // sprite, so the link is asserted first and the atlas record is filled in before this call.
    sprite->BindToAtlas(atlas);
    const Vector4f* texel = renderer->GetCustomPropertiesForWriting()->FindVector(PropertyIDFromName("_MainTex_TexelSize"));
    ASSERT_NE(texel, nullptr);
    EXPECT_EQ(*texel, Vector4f(1.0f / 512, 1.0f / 512, 512, 512)) << "the material follows the atlas page";
    EXPECT_EQ(renderer->GetGeneratedRenderData().texture.GetInstanceID(), page->GetInstanceID()) << "so does the sliced geometry";
}

// The property only tells whether masking is on: interactions 1 and 2 both give 1. What separates
// them is the stencil state, tested further down.
TEST_F(SpriteRendererTest, TheMaskInteractionSetsTheMaskProperty)
{
    const ShaderPropertyID mask = PropertyIDFromName("_MaskInteractionEnabled");
    const struct
    {
        int32_t interaction;
        float value;
    } cases[] = {{0, 0.0f}, {1, 1.0f}, {2, 1.0f}};
    for (const auto& c : cases)
    {
        // A new renderer for each row, so a value left by the previous row cannot satisfy the
        // check.
        SpriteRenderer* renderer = MakeSpriteRenderer();
        renderer->SetSprite(MakeSprite(200, 100, 100));
        renderer->SetMaskInteraction(c.interaction);
        renderer->UpdateMaterialProperties(false);
        const float* value = renderer->GetCustomPropertiesForWriting()->FindFloat(mask);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.value) << c.interaction;
    }
}

// The vector is (1 / width, 1 / height, width, height) of the whole texture, not of the 200 x 100
// sprite rect. SetSprite alone is enough to write it.
TEST_F(SpriteRendererTest, TheTextureSizeReachesTheMaterialProperties)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    renderer->SetSprite(MakeSprite(200, 100, 100));
    const Vector4f* texel = renderer->GetCustomPropertiesForWriting()->FindVector(PropertyIDFromName("_MainTex_TexelSize"));
    ASSERT_NE(texel, nullptr);
    EXPECT_EQ(*texel, Vector4f(1.0f / 256, 1.0f / 128, 256, 128));
}

TEST_F(SpriteRendererTest, AfterResetOneSlotHoldsTheDefaultSpriteMaterialAndConsistencyKeepsOne)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    renderer->Reset();
    renderer->AfterReset();
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    renderer->SetMaterialCount(2);
    // Brings the two slots back to one.
    renderer->CheckConsistency();
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
}

TEST_F(SpriteRendererTest, SlicingATightMeshWarnsAndStillSwitches)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    Sprite* sprite = MakeSprite(64, 64, 64);
    // Or-ed in so that the other settings bits keep their values.
    sprite->GetRenderData().settingsRaw |= kSpriteTightMeshBit;
    renderer->SetSprite(sprite);
    // Opened after SetSprite, so the count of one covers the draw mode change alone.
    ScopedLogCapture capture;
    renderer->SetDrawMode(kSpriteDrawModeTiled);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Sprite Tiling might not appear correctly because the Sprite used is not generated with Full Rect. "
                                        "To fix this, change the Mesh Type in the Sprite's import setting to Full Rect");
    EXPECT_EQ(capture.Entry(0).instanceID, renderer->GetInstanceID());
    EXPECT_EQ(renderer->GetDrawMode(), kSpriteDrawModeTiled);
}

// The stencil test puts the reference on the left. With reference 1, LessEqual passes where the
// stored value is 1 or more, and Greater passes where it is 0, so states 1 and 2 draw on opposite
// sides of the mask. A write mask of 0 and the keep operation leave the mask unchanged for sprites
// drawn later.
TEST_F(SpriteRendererTest, TheThreeMaskStencilStatesTestAgainstReferenceOne)
{
    const struct
    {
        int32_t interaction;
        uint8_t enable;
        uint8_t writeMask;
        uint8_t compare;
    } cases[] = {{0, 0, 0xff, kFuncAlways}, {1, 1, 0, kFuncLessEqual}, {2, 1, 0, kFuncGreater}};
    for (const auto& c : cases)
    {
        const CachedStencilState* state = GetSpriteMaskStencilState(c.interaction);
        ASSERT_NE(state, nullptr) << c.interaction;
        EXPECT_EQ(state->desc.stencilEnable, c.enable);
        EXPECT_EQ(state->desc.readMask, 0xff);
        EXPECT_EQ(state->desc.writeMask, c.writeMask);
        EXPECT_EQ(state->desc.stencilFuncFront, c.compare);
        EXPECT_EQ(state->desc.stencilFuncBack, c.compare);
        EXPECT_EQ(state->desc.stencilPassOpFront, kStencilOpKeep);
    }
    // An interaction outside 0..2 yields null, so a caller has to check before reading the state.
    EXPECT_EQ(GetSpriteMaskStencilState(3), nullptr);
}

TEST_F(SpriteRendererTest, TheTilingPropertyRecordCarriesTheSpriteInUnits)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    EXPECT_EQ(renderer->MakeTilingProperty().spriteSize, Vector2f(0, 0)) << "without a sprite all but the mode is zero";
    Sprite* sprite = MakeSprite(64, 64, 64, Vector2f(0.25f, 0.5f));
    // Borders are given in pixels and reported in units: 16 / 64 = 0.25, 8 / 64 = 0.125, 32 / 64 =
    // 0.5. The pivot is already a fraction and passes through undivided.
    sprite->SetBorder(Vector4f(16, 8, 16, 32));
    renderer->SetSprite(sprite);
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    renderer->SetSize(Vector2f(3, 2));
    const SpriteTilingProperty record = renderer->MakeTilingProperty();
    EXPECT_EQ(record.border, Vector4f(0.25f, 0.125f, 0.25f, 0.5f));
    EXPECT_EQ(record.pivot, Vector2f(0.25f, 0.5f));
    // The sprite's own 64 / 64 units; the renderer's 3 x 2 is carried separately in size.
    EXPECT_EQ(record.spriteSize, Vector2f(1, 1));
    EXPECT_EQ(record.size, Vector2f(3, 2));
    EXPECT_EQ(record.drawMode, kSpriteDrawModeSliced);
    EXPECT_FALSE(record.adaptive);
    EXPECT_EQ(record.adaptiveThreshold, 0.5f);
}

TEST_F(SpriteRendererTest, EveryRendererKeepsOneGeneratedRecordUntilItIsDestroyed)
{
    // The count is shared by all renderers, so the test compares against a starting value instead
    // of expecting 1.
    const size_t before = GetGeneratedSpriteRenderDataCount();
    SpriteRenderer* renderer = MakeSpriteRenderer();
    EXPECT_EQ(GetGeneratedSpriteRenderDataCount(), before + 1);
    // Destroying the game object takes the renderer with it; the pointer must not be used after
    // this line.
    DestroyObjectUnchecked(&renderer->GetGameObject(), 0);
    EXPECT_EQ(GetGeneratedSpriteRenderDataCount(), before);
}
// Field order is part of the stored layout, so moving or renaming a field breaks this test. The
// values set here differ from the defaults, so a field that was not read back would be noticed.
TEST_F(SpriteRendererTest, TheStoredFieldsFollowTheRendererInOrderAndReadBackEqual)
{
    SpriteRenderer* renderer = MakeSpriteRenderer();
    Sprite* sprite = MakeSprite(200, 100, 100);
    renderer->SetSprite(sprite);
    renderer->SetColor(ColorRGBAf(0.5f, 0.25f, 1, 0.75f));
    renderer->SetFlipY(true);
    renderer->SetSize(Vector2f(3, 4));
    renderer->SetMaskInteraction(2);
    renderer->SetSpriteSortPoint(1);

    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*renderer, tree, sizeof(SpriteRenderer));
    std::vector<std::string> names;
    // Walks the direct children only, so the parts of a vector or colour do not appear among the
    // names.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    const std::vector<std::string> own = {"m_Sprite", "m_Color", "m_FlipX", "m_FlipY", "m_DrawMode", "m_Size",
                                          "m_AdaptiveModeThreshold", "m_SpriteTileMode", "m_WasSpriteAssigned", "m_MaskInteraction",
                                          "m_SpriteSortPoint"};
    // Guards the subtraction below, which would step before the start of a shorter list. Only the
    // tail is compared, since the inherited fields come first.
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - own.size(), names.end()), own);

    const std::vector<uint8_t> bytes = WriteObjectBytes(*renderer);
    SpriteRenderer* copy = MakeSpriteRenderer();
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    // Called after the read, so the checks see the state as it is once loading has finished.
    copy->AwakeFromLoad(0);
    // The stored reference leads back to the same live sprite, not to a duplicate.
    EXPECT_EQ(copy->GetSprite(), sprite);
    EXPECT_EQ(copy->GetColor(), ColorRGBAf(0.5f, 0.25f, 1, 0.75f));
    EXPECT_TRUE(copy->GetFlipY());
    EXPECT_EQ(copy->GetSize(), Vector2f(3, 4)) << "an assigned sprite keeps the stored size";
    EXPECT_EQ(copy->GetMaskInteraction(), 2);
    EXPECT_EQ(copy->GetSpriteSortPoint(), 1);
}
} // namespace SpriteRendererTests
