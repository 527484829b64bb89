// The image: what each setter marks, pixels per unit and layout sizes, the
// alpha hit test through sliced and tiled borders, unreadable textures, the
// images waiting for an atlas, and the repair of stored fill settings.
#include "tests/managed/ui/graphics/ImageTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
using ImageStep = std::function<void(UI::Image*)>;
using Log = std::vector<std::string>;
} // namespace

// These tests drive an image through its setters and read back what it marked dirty, what sizes it
// reports, whether a point hits it and which texture and material it uses. The images come from
// the fixture with a probe that logs each mark, and taking the log empties it, so a test drains it
// right before the step it measures. Hit tests choose the texture's alpha per texel, which lets a
// point's answer show which texel it was mapped to. The atlas test also reads the static list of
// waiting images, and the repair test writes stored fields directly before running the
// deserialization hook.
TEST_F(ImageTest, EachSetterMarksOnlyWhatItsChangeNeeds)
{
    // The sprites below differ from the first in one property each, so a mark in the log can be
    // put down to size or texture alone.
    Texture2D* texture = NewTexture(4, 4);
    Texture2D* otherTexture = NewTexture(4, 4);
    QuarnEngine::Sprite* sprite = NewSprite(30.0f, 30.0f, texture);
    QuarnEngine::Sprite* sameSizeAndTexture = NewSprite(30.0f, 30.0f, texture);
    QuarnEngine::Sprite* otherSize = NewSprite(20.0f, 30.0f, texture);
    QuarnEngine::Sprite* otherTexel = NewSprite(30.0f, 30.0f, otherTexture);
    QuarnEngine::Sprite* textureless = NewSprite(30.0f, 30.0f, nullptr);
    const ImageStep withSprite = [sprite](UI::Image* i) { i->set_sprite(sprite); };
    const ImageStep none = [](UI::Image*) {};
    // Logs are compared whole, so a surplus mark fails a case just as a missing one does. The
    // override row expects a material mark although otherSize has the same texture: setting an
    // override does not take the shortcuts that set_sprite takes.
    const struct
    {
        const char* name;
        ImageStep before;
        ImageStep change;
        Log log;
    } cases[] = {
        {"the same sprite again", withSprite, withSprite, {}},
        {"a sprite of the same size and texture", withSprite, [=](UI::Image* i) { i->set_sprite(sameSizeAndTexture); }, {"vertices"}},
        {"a sprite of another size", withSprite, [=](UI::Image* i) { i->set_sprite(otherSize); }, {"layout", "vertices"}},
        {"a sprite of another texture", withSprite, [=](UI::Image* i) { i->set_sprite(otherTexel); }, {"material", "vertices"}},
        {"the first sprite", none, withSprite, {"layout", "material", "vertices"}},
        {"the first sprite, without a texture", none, [=](UI::Image* i) { i->set_sprite(textureless); }, {"layout", "vertices"}},
        {"no sprite on an image without one", none, [](UI::Image* i) { i->set_sprite(nullptr); }, {}},
        {"an override sprite", withSprite, [=](UI::Image* i) { i->set_overrideSprite(otherSize); }, {"layout", "material", "vertices"}},
        {"type", none, [](UI::Image* i) { i->set_type(UI::kImageTypeSliced); }, {"vertices"}},
        {"the same type", none, [](UI::Image* i) { i->set_type(UI::kImageTypeSimple); }, {}},
        {"preserve aspect", none, [](UI::Image* i) { i->set_preserveAspect(true); }, {"vertices"}},
        {"fill centre", none, [](UI::Image* i) { i->set_fillCenter(false); }, {"vertices"}},
        {"fill amount", none, [](UI::Image* i) { i->set_fillAmount(0.5f); }, {"vertices"}},
        {"fill amount above 1, clamped to the stored 1", none, [](UI::Image* i) { i->set_fillAmount(1.5f); }, {}},
        {"fill clockwise", none, [](UI::Image* i) { i->set_fillClockwise(false); }, {"vertices"}},
        {"fill origin", none, [](UI::Image* i) { i->set_fillOrigin(2); }, {"vertices"}},
        {"sprite mesh", none, [](UI::Image* i) { i->set_useSpriteMesh(true); }, {"vertices"}},
        {"pixels per unit multiplier", none, [](UI::Image* i) { i->set_pixelsPerUnitMultiplier(0.0f); }, {}},
        {"alpha threshold", none, [](UI::Image* i) { i->set_eventAlphaThreshold(0.25f); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::Image* image = NewLoggedImage();
        c.before(image);
        // What the preparing step queued and logged is dropped here, so that only the change under
        // test is seen.
        UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
        TakeUIEventLog();
        c.change(image);
        EXPECT_EQ(TakeUIEventLog(), c.log);
        // set_sprite raises these flags to leave out a mark it doesn't need. One left standing
        // could swallow the mark of a later, unrelated change.
        EXPECT_FALSE(image->m_SkipLayoutUpdate || image->m_SkipMaterialUpdate) << "the shortcuts are used up";
    }

    UI::Image* image = NewLoggedImage();
    image->set_pixelsPerUnitMultiplier(0.0f);
    // The multiplier has a floor of 0.01, which keeps it from becoming a zero divisor.
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnitMultiplier(), 0.01f);
    image->set_eventAlphaThreshold(0.25f);
    // The event threshold is the hit test threshold counted from the other end: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.75f);
    EXPECT_EQ(image->get_overrideSprite(), nullptr);
}

TEST_F(ImageTest, AChangedFillMethodPutsTheOriginBack)
{
    UI::Image* image = NewLoggedImage();
    image->set_fillOrigin(2);
    // A new image already fills by radial 360, so this call changes nothing and the origin must
    // survive it.
    image->set_fillMethod(UI::kFillMethodRadial360);
    EXPECT_EQ(image->get_fillOrigin(), 2) << "the same method";
    TakeUIEventLog();
    image->set_fillMethod(UI::kFillMethodHorizontal);
    EXPECT_EQ(image->get_fillOrigin(), 0);
    // Method and origin both change, yet the vertices are marked only once.
    EXPECT_EQ(TakeUIEventLog(), Log{"vertices"});
}

TEST_F(ImageTest, PixelsPerUnitAndLayoutSizesComeFromTheSpriteAndItsBorder)
{
    UI::Image* image = NewLoggedImage();
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 1.0f) << "100 over the canvas's 100";
    EXPECT_EQ(image->get_preferredWidth(), 0.0f) << "no sprite";
    // The border is left 4, bottom 6, right 8, top 10. At 50 pixels per unit over the canvas's 100
    // the ratio is 0.5, so the preferred size is 64 / 0.5 = 128 by 32 / 0.5 = 64.
    image->set_sprite(NewSprite(64.0f, 32.0f, NewTexture(4, 4), Vector4f(4.0f, 6.0f, 8.0f, 10.0f), 50.0f));
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 0.5f);
    EXPECT_FLOAT_EQ(image->get_preferredWidth(), 128.0f);
    EXPECT_FLOAT_EQ(PreferredWidthAsLayoutAsks(image), 128.0f) << "the layout element's answer";
    EXPECT_FLOAT_EQ(image->get_preferredHeight(), 64.0f);
    // A sliced image asks only for room for its borders: (4 + 8) / 0.5 = 24 across and (6 + 10) /
    // 0.5 = 32 up.
    image->set_type(UI::kImageTypeSliced);
    EXPECT_FLOAT_EQ(image->get_preferredWidth(), 24.0f) << "the borders, the multiplier left out";
    EXPECT_FLOAT_EQ(image->get_preferredHeight(), 32.0f);
    // The canvas's value is the divisor, so lowering it raises the ratio: 50 / 25 = 2.
    m_Canvas->set_referencePixelsPerUnit(25.0f);
    EXPECT_FLOAT_EQ(image->get_pixelsPerUnit(), 2.0f);
    EXPECT_EQ(image->get_minWidth(), 0.0f);
    // A negative value tells the layout system that the image has no flexible width to offer.
    EXPECT_EQ(image->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(image->get_layoutPriority(), 0);

    // This sprite has the default 100 pixels per unit, so the ratio is 100 / 25 = 4 and the native
    // size is 64 / 4 = 16 by 32 / 4 = 8. The type is still sliced, but the native size comes from
    // the sprite's rect.
    image->set_sprite(NewSprite(64.0f, 32.0f, NewTexture(4, 4)));
    image->SetNativeSize();
    const Vector2f size = static_cast<::RectTransform*>(ObjectOf(image).GetTransformPtr())->GetSizeDelta();
    EXPECT_FLOAT_EQ(size.x, 16.0f);
    EXPECT_FLOAT_EQ(size.y, 8.0f);
}

// A 30 x 30 sprite with a border of 10 whose texture is opaque only in the
// left half of its centre (texels 10..14 across, 10..19 down), drawn 90 x 90:
// a point maps into the sprite's pixels by the image's kind.
TEST_F(ImageTest, TheAlphaTestMapsPointsThroughSlicedAndTiledBorders)
{
    Texture2D* texture = NewTexture(30, 30, [](int32_t x, int32_t y) { return x >= 10 && x < 15 && y >= 10 && y < 20 ? 1.0f : 0.0f; });
    QuarnEngine::Sprite* sprite = NewSprite(30.0f, 30.0f, texture, Vector4f(10.0f, 10.0f, 10.0f, 10.0f));
    // Simple scales the whole sprite: 37.5 / 90 * 30 = 12.5, opaque. Sliced keeps 10 units of
    // border and stretches the centre over 70: 10 + (27.5 - 10) / 70 * 10 = 12.5. Tiled repeats
    // the centre every 10 units: 27.5 lies 7.5 into its second tile, texel 17.5, clear, while 22.5
    // lands on 12.5. At 85 the right border counts back from the edge, 30 - 5 = 25.
    const struct
    {
        int32_t type;
        float x; // from the rect's left, at the middle of its height
        bool hit;
    } cases[] = {
        {UI::kImageTypeSimple, 37.5f, true},  {UI::kImageTypeSimple, 27.5f, false}, {UI::kImageTypeSliced, 27.5f, true},
        {UI::kImageTypeSliced, 62.5f, false}, {UI::kImageTypeSliced, 5.0f, false},  {UI::kImageTypeTiled, 27.5f, false},
        {UI::kImageTypeTiled, 22.5f, true},   {UI::kImageTypeTiled, 85.0f, false},  {UI::kImageTypeFilled, 37.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.x));
        UI::Image* image = NewLoggedImage(90.0f, 90.0f);
        image->set_sprite(sprite);
        image->set_type(c.type);
        // Texels are either 0 or 1, so one half separates them cleanly.
        image->set_alphaHitTestMinimumThreshold(0.5f);
        // The table counts from the left edge but local space has its origin at the pivot, in the
        // centre, hence the shift by half the width.
        const Vector3f world = ObjectOf(image).GetTransformPtr()->TransformPoint(Vector3f(c.x - 45.0f, 0.0f, 0.0f));
        EXPECT_EQ(image->IsRaycastLocationValid(QuarnEngine::Vector2(world.x, world.y), nullptr), c.hit);
    }
}

TEST_F(ImageTest, ThresholdsDecideAloneWithoutPixelsAndAnUnreadableTextureHitsWithAnError)
{
    UI::Image* image = NewLoggedImage(90.0f, 90.0f);
    const Vector3f centre = ObjectOf(image).GetTransformPtr()->TransformPoint(Vector3f(0.0f, 0.0f, 0.0f));
    const QuarnEngine::Vector2 point(centre.x, centre.y);
    // With each texel clear, a hit can't come from the pixels and must come from the threshold or
    // a fallback.
    Texture2D* clear = NewTexture(4, 4, [](int32_t, int32_t) { return 0.0f; });
    image->set_sprite(NewSprite(4.0f, 4.0f, clear));
    image->set_alphaHitTestMinimumThreshold(1.01f);
    EXPECT_FALSE(image->IsRaycastLocationValid(point, nullptr)) << "above 1 never hits";
    image->set_alphaHitTestMinimumThreshold(0.0f);
    EXPECT_TRUE(image->IsRaycastLocationValid(point, nullptr)) << "0 hits on clear pixels";
    // This miss is the control for the next step: the same point and threshold hit once the pixels
    // can't be read.
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_FALSE(image->IsRaycastLocationValid(point, nullptr));

    clear->MarkNoLongerReadable();
    ScopedLogCapture log;
    EXPECT_TRUE(image->IsRaycastLocationValid(point, nullptr));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entry(0).message.find("not readable"), std::string::npos) << log.Entry(0).message;
    EXPECT_EQ(log.Entry(0).instanceID, static_cast<::Object*>(image->m_CachedPtr)->GetInstanceID());

    // The threshold is still 0.5, so these hits come from the missing sprite and the missing
    // texture.
    image->set_sprite(nullptr);
    EXPECT_TRUE(image->IsRaycastLocationValid(point, nullptr)) << "no sprite";
    image->set_sprite(NewSprite(4.0f, 4.0f, nullptr));
    EXPECT_TRUE(image->IsRaycastLocationValid(point, nullptr)) << "a sprite still waiting for its texture";
}

TEST_F(ImageTest, AnImageWithATexturelessSpriteWaitsOnceUntilAnAtlasCanBindIt)
{
    QuarnEngine::Sprite* sprite = NewSprite(30.0f, 30.0f, nullptr);
    // The number 7 is what the atlases below are matched by.
    NativeSprite(sprite)->SetAtlasPacking("ui", 7);
    UI::Image* image = NewLoggedImage();
    image->set_sprite(sprite);
    // Switching off and on and marking everything dirty each give the image another chance to join
    // the waiting list, which must hold it once.
    SetEnabled(image, false);
    SetEnabled(image, true);
    image->SetAllDirty();
    ASSERT_NE(UI::Image::s_TrackedTexturelessImages, nullptr);
    EXPECT_EQ(UI::Image::s_TrackedTexturelessImages->m_Size, 1);
    EXPECT_TRUE(image->m_Tracked);

    SpriteAtlas* other = NewRegisteredObject<SpriteAtlas>();
    other->AddRenderData(8);
    SpriteAtlas* atlas = NewRegisteredObject<SpriteAtlas>();
    atlas->AddRenderData(7);
    TakeUIEventLog();
    // An atlas without data for key 7 neither marks the image nor takes it off the list.
    QuarnEngine::U2D::SpriteAtlasManager::PostRegisteredAtlas(
        static_cast<QuarnEngine::U2D::SpriteAtlas*>(Scripting::ScriptingWrapperFor(other)));
    EXPECT_EQ(TakeUIEventLog(), Log{});
    EXPECT_EQ(UI::Image::s_TrackedTexturelessImages->m_Size, 1);
    QuarnEngine::U2D::SpriteAtlasManager::PostRegisteredAtlas(
        static_cast<QuarnEngine::U2D::SpriteAtlas*>(Scripting::ScriptingWrapperFor(atlas)));
    // The sprite can now draw with a texture, so all three marks are due and the image stops
    // waiting.
    EXPECT_EQ(TakeUIEventLog(), (Log{"layout", "material", "vertices"}));
    EXPECT_EQ(UI::Image::s_TrackedTexturelessImages->m_Size, 0);
}

TEST_F(ImageTest, StoredFillOriginsOutOfRangeAndAmountsOutsideZeroToOneAreRepaired)
{
    // Horizontal and vertical fills have origins 0 and 1, the radial ones 0 to 3. An origin
    // outside goes to 0 and not to the nearest valid one: vertical 3 becomes 0, while radial 90
    // keeps its 3. Amounts are clamped instead, so 1.5 becomes 1.
    const struct
    {
        int32_t method, origin;
        float amount;
        int32_t repairedOrigin;
        float repairedAmount;
    } cases[] = {
        {UI::kFillMethodVertical, 3, 1.5f, 0, 1.0f},     {UI::kFillMethodHorizontal, 1, 0.5f, 1, 0.5f},
        {UI::kFillMethodRadial90, 3, -0.5f, 3, 0.0f},    {UI::kFillMethodRadial360, 4, 0.25f, 0, 0.25f},
        {UI::kFillMethodRadial180, -1, 0.25f, 0, 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.origin));
        UI::Image* image = NewUI<UI::Image>();
        // Direct writes stand in for loaded data. The setters would clamp the amount and reset the
        // origin before the repair could be seen.
        image->m_FillMethod = c.method;
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->get_fillOrigin(), c.repairedOrigin);
        EXPECT_EQ(image->get_fillAmount(), c.repairedAmount);
    }
}

TEST_F(ImageTest, TheSpritesTextureIsTheMainTextureAndWithoutASpriteTheWhiteOne)
{
    UI::Image* image = NewLoggedImage();
    EXPECT_EQ(image->get_mainTexture(), UI::Graphic::s_WhiteTexture);
    Texture2D* texture = NewTexture(4, 4);
    image->set_sprite(NewSprite(4.0f, 4.0f, texture));
    // The getter returns the managed wrapper, so its native pointer is what can be compared with
    // the texture made here.
    EXPECT_EQ(image->get_mainTexture()->m_CachedPtr, texture);
    EXPECT_EQ(image->get_material(), UI::Graphic::get_defaultGraphicMaterial());
}
} // namespace UITests
