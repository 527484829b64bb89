// Font data: its defaults and the repair of stored sizes; the font update
// tracker: which texts hear a font's rebuild, and its subscription to the
// fonts' rebuilds, which lasts exactly while a font is tracked.
#include "managed/corlib/CorlibDelegates.h"
#include "tests/managed/ui/graphics/TextTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// The handlers on Font.textureRebuilt that are the tracker's.
int32_t TrackerSubscriptions()
{
    // The event's handlers hang on one delegate in a static field, so the field is found by name
    // and read at its static address, past the event's add and remove methods.
    KavexField* field = KavexClassGetFieldFromName(gKavexClassSlot<QuarnEngine::Font>, "textureRebuilt");
    auto* handlers = *static_cast<System::Delegate**>(KavexFieldGetStaticAddress(field));
    const KavexMethod* rebuild = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<UI::FontUpdateTracker>, "RebuildForFont", 1);
    int32_t count = 0;
    // Handlers are matched by method alone, so other listeners on the event do not count, and a
    // second subscription of the tracker would show as 2.
    for (int32_t i = 0; i < CorlibDelegateCount(handlers); ++i)
        count += CorlibDelegateGetMethod(CorlibDelegateAt(handlers, i)) == rebuild ? 1 : 0;
    return count;
}
} // namespace

TEST_F(UITest, FontDataRepairsStoredSizesIntoTheirRanges)
{
    // The size is held to 0..300 first, the minimum then to 0..size and the maximum to size..300.
    // In the second row 500 becomes 300, the minimum 400 drops to that 300 and the maximum 20
    // rises to it; in the third, 14 stays and pulls the minimum 20 down to 14.
    const struct
    {
        int32_t size, min, max;
        int32_t repairedSize, repairedMin, repairedMax;
    } cases[] = {
        {500, 10, 20, 300, 10, 300},
        {500, 400, 20, 300, 300, 300},
        {14, 20, 40, 14, 14, 40},
        {-3, -1, 500, 0, 0, 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        UI::FontData* data = UI::FontData::get_defaultFontData();
        data->set_fontSize(c.size);
        data->set_minSize(c.min);
        data->set_maxSize(c.max);
        data->OnAfterDeserialize();
        EXPECT_EQ(data->get_fontSize(), c.repairedSize);
        EXPECT_EQ(data->get_minSize(), c.repairedMin);
        EXPECT_EQ(data->get_maxSize(), c.repairedMax);
    }

    // The last case left 0, 0 and 300 in the data it was given, so 14, 10 and 40 here also show
    // that the getter does not hand out that same object again.
    const UI::FontData* defaults = UI::FontData::get_defaultFontData();
    EXPECT_EQ(defaults->m_Font, nullptr);
    EXPECT_EQ(defaults->m_FontSize, 14);
    EXPECT_EQ(defaults->m_MinSize, 10);
    EXPECT_EQ(defaults->m_MaxSize, 40);
    EXPECT_TRUE(static_cast<bool>(defaults->m_RichText));
    EXPECT_FALSE(static_cast<bool>(defaults->m_BestFit));
    EXPECT_EQ(defaults->m_LineSpacing, 1.0f);
}

TEST_F(TextTest, ARebuildReachesTheTextsOfItsFontOnly)
{
    QuarnEngine::Font* shared = DynamicFont();
    QuarnEngine::Font* other = DynamicFont();
    UI::Text* first = NewText(shared, "Reactor");
    UI::Text* second = NewText(shared, "Core");
    UI::Text* elsewhere = NewText(other, "Pump");
    // Every generator must hold generated text before a rebuild, or the cleared flags checked
    // below would prove nothing.
    for (UI::Text* text : {first, second, elsewhere})
        Populated(text);
    // The other font goes first: while the shared font has not been rebuilt, its two texts must
    // still have their text.
    QuarnEngine::Font::InvokeTextureRebuilt_Internal(other);
    EXPECT_TRUE(first->get_cachedTextGenerator()->m_HasGenerated && second->get_cachedTextGenerator()->m_HasGenerated);
    EXPECT_FALSE(elsewhere->get_cachedTextGenerator()->m_HasGenerated);
    QuarnEngine::Font::InvokeTextureRebuilt_Internal(shared);
    EXPECT_FALSE(first->get_cachedTextGenerator()->m_HasGenerated || second->get_cachedTextGenerator()->m_HasGenerated);
    EXPECT_TRUE(Queued(first) && Queued(second));
}

TEST_F(TextTest, TheTrackerListensToRebuildsExactlyWhileItTracksAFont)
{
    // The counts below are absolute, so a subscription left from an earlier test must stop this
    // one here.
    ASSERT_EQ(TrackerSubscriptions(), 0);
    QuarnEngine::Font* first = DynamicFont();
    QuarnEngine::Font* second = DynamicFont();
    UI::Text* a = NewText(first, "Reactor");
    UI::Text* b = NewText(second, "Core");
    EXPECT_EQ(TrackerSubscriptions(), 1);
    SetEnabled(a, false);
    EXPECT_EQ(TrackerSubscriptions(), 1) << "the second font is still tracked";
    SetEnabled(b, false);
    EXPECT_EQ(TrackerSubscriptions(), 0);
    EXPECT_EQ(UI::FontUpdateTracker::s_Fonts->get_Count(), 0);
    SetEnabled(a, true);
    SetEnabled(b, true);
    EXPECT_EQ(TrackerSubscriptions(), 1);
    EXPECT_TRUE(Tracks(first, a) && Tracks(second, b));

    // Texts without a font, and missing texts, are never tracked.
    UI::FontUpdateTracker::TrackText(NewText(nullptr, "Pump"));
    UI::FontUpdateTracker::TrackText(nullptr);
    UI::FontUpdateTracker::UntrackText(nullptr);
    // The two entries are the fonts of the texts enabled again above; the three calls added no
    // entry for a null font.
    EXPECT_EQ(UI::FontUpdateTracker::s_Fonts->get_Count(), 2);
}
} // namespace UITests
