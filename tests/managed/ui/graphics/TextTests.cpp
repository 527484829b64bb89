// The UI text: its setters, pixels per unit, generation settings and pivots,
// the glyph mesh snapped to the pixel grid, the layout sizes, and rebuilds of
// the font's glyph texture.
#include <cmath>
#include <functional>
#include "tests/managed/ui/graphics/TextTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
std::string TextOf(KavexString* text)
{
    // The returned std::string is built from the pointer before the temporary core string dies at
    // the end of the statement. The copy ends at the first zero character.
    return Scripting::ScriptingStringToCoreString(text).c_str();
}
} // namespace

// Each row runs one setter three times on a fresh text: with the value a new text already holds,
// with another value, and with that other value again. Only the middle call may mark anything. The
// texts have no font, so the marks do not depend on one.
TEST_F(TextTest, FontSettingSettersMarkOnlyChangesVerticesFirst)
{
    using Change = std::function<void(UI::Text*)>;
    // The logs are compared in order, and these setters mark vertices before layout. A new font
    // marks in the opposite order, as the next test shows.
    const std::vector<std::string> both = {"vertices", "layout"};
    struct Case
    {
        // The first setter argument in a row has to equal the default of a new text, such as font
        // size 14 or best fit sizes 10 and 40. If a default changes, that row fails at the first
        // log check.
        const char* name;
        Change same;
        Change change;
        // Reads the value back through the getter, so a setter that marks the text without storing
        // the value fails too.
        std::function<bool(UI::Text*)> stored;
        std::vector<std::string> log;
    } const cases[] = {
        {"richText", [](UI::Text* t) { t->set_richText(true); }, [](UI::Text* t) { t->set_richText(false); },
         [](UI::Text* t) { return !t->get_richText(); }, both},
        {"bestFit", [](UI::Text* t) { t->set_bestFit(false); }, [](UI::Text* t) { t->set_bestFit(true); },
         [](UI::Text* t) { return t->get_bestFit(); }, both},
        {"minSize", [](UI::Text* t) { t->set_minSize(10); }, [](UI::Text* t) { t->set_minSize(12); },
         [](UI::Text* t) { return t->get_minSize() == 12; }, both},
        {"maxSize", [](UI::Text* t) { t->set_maxSize(40); }, [](UI::Text* t) { t->set_maxSize(30); },
         [](UI::Text* t) { return t->get_maxSize() == 30; }, both},
        {"alignment", [](UI::Text* t) { t->set_alignment(0); }, [](UI::Text* t) { t->set_alignment(4); },
         [](UI::Text* t) { return t->get_alignment() == 4; }, both},
        {"alignByGeometry", [](UI::Text* t) { t->set_alignByGeometry(false); }, [](UI::Text* t) { t->set_alignByGeometry(true); },
         [](UI::Text* t) { return t->get_alignByGeometry(); }, {"vertices"}},
        {"fontSize", [](UI::Text* t) { t->set_fontSize(14); }, [](UI::Text* t) { t->set_fontSize(20); },
         [](UI::Text* t) { return t->get_fontSize() == 20; }, both},
        {"horizontalOverflow", [](UI::Text* t) { t->set_horizontalOverflow(0); }, [](UI::Text* t) { t->set_horizontalOverflow(1); },
         [](UI::Text* t) { return t->get_horizontalOverflow() == 1; }, both},
        {"verticalOverflow", [](UI::Text* t) { t->set_verticalOverflow(0); }, [](UI::Text* t) { t->set_verticalOverflow(1); },
         [](UI::Text* t) { return t->get_verticalOverflow() == 1; }, both},
        // Exactly compared: the next float up is a change.
        {"lineSpacing", [](UI::Text* t) { t->set_lineSpacing(1.0f); },
         [](UI::Text* t) { t->set_lineSpacing(std::nextafter(1.0f, 2.0f)); },
         [](UI::Text* t) { return t->get_lineSpacing() > 1.0f; }, both},
        {"fontStyle", [](UI::Text* t) { t->set_fontStyle(0); }, [](UI::Text* t) { t->set_fontStyle(1); },
         [](UI::Text* t) { return t->get_fontStyle() == 1; }, both},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // NewText sets the font and string itself, then empties the rebuild queue and the log, so
        // whatever the checks below find comes from the setter under test.
        UI::Text* text = NewText(nullptr, "Reactor");
        c.same(text);
        EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{});
        EXPECT_FALSE(Queued(text));
        c.change(text);
        EXPECT_TRUE(c.stored(text));
        EXPECT_EQ(TakeUIEventLog(), c.log);
        // This repeat must find the stored value equal. For the line spacing it means the next
        // float above 1 was stored without rounding.
        c.change(text);
        EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{}) << "the same value again";
    }
}

// The font update tracker keeps a set of texts for each font. Changing the font has to take the
// text out of the old font's set and put it in the new one's, or it would follow glyph texture
// rebuilds of a font it no longer shows.
TEST_F(TextTest, ANewFontMovesTheTrackingAndMarksEverything)
{
    QuarnEngine::Font* first = DynamicFont();
    QuarnEngine::Font* second = DynamicFont();
    UI::Text* text = NewText(first, "Reactor");
    ASSERT_TRUE(Tracks(first, text));
    // Setting the font it already has must return before any mark is made.
    text->set_font(first);
    EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{});
    text->set_font(second);
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"layout", "material", "vertices"}));
    EXPECT_EQ(text->get_font(), second);
    EXPECT_FALSE(Tracks(first, text));
    EXPECT_TRUE(Tracks(second, text));
}

TEST_F(TextTest, TheDefaultFontIsTheBuiltinArialAndTracked)
{
    QuarnEngine::Font* builtin = DynamicFont();
    LastBuiltinResourceRequest().answer = builtin;
    // The text starts with no font, so the assignment below counts as a change and makes the same
    // three marks as a new font does.
    UI::Text* text = NewText(nullptr, "Reactor");
    text->AssignDefaultFont();
    EXPECT_EQ(LastBuiltinResourceRequest().name, "Arial.ttf");
    // The lookup has to be asked with the system type object of the font class, compared here by
    // identity.
    EXPECT_EQ(LastBuiltinResourceRequest().type, KavexClassGetSystemType(gKavexClassSlot<QuarnEngine::Font>));
    EXPECT_EQ(text->get_font(), builtin);
    EXPECT_TRUE(Tracks(builtin, text));
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"layout", "material", "vertices"}));
}

// On a canvas, a dynamic font or no font gives the canvas's scale factor. A fixed font gives its
// own size divided by the text's font size, so 32 at 16 is 32 / 16 = 2. A font size of 0 gives 1
// instead of a division by zero.
TEST_F(TextTest, PixelsPerUnitComesFromTheCanvasOrAFixedFontsOwnSize)
{
    struct Case
    {
        const char* name;
        bool onCanvas;
        int32_t fixedFontSize; // 0: the dynamic font, -1: no font
        int32_t fontSize;
        float expected;
    } const cases[] = {
        {"no canvas", false, 32, 16, 1.0f},
        {"dynamic font", true, 0, 16, 2.0f},
        {"no font", true, -1, 16, 2.0f},
        {"fixed 32 at 16", true, 32, 16, 2.0f},
        {"fixed 32 at 0", true, 32, 0, 1.0f},
    };
    // A factor other than 1 keeps the canvas's answer apart from the fallback of 1.
    m_Canvas->set_scaleFactor(2.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuarnEngine::Font* font = c.fixedFontSize > 0 ? FixedFont(c.fixedFontSize) : c.fixedFontSize == 0 ? DynamicFont() : nullptr;
        UI::Text* text = NewText(font, "Reactor");
        if (!c.onCanvas)
        {
            // With no parent the text is on no canvas. The hierarchy message is then sent by hand,
            // before the pixels per unit are read.
            static_cast<::RectTransform*>(ObjectOf(text).GetTransformPtr())->SetParent(nullptr, ::Transform::kWorldPositionStays);
            text->OnCanvasHierarchyChanged();
        }
        text->set_fontSize(c.fontSize);
        EXPECT_FLOAT_EQ(text->get_pixelsPerUnit(), c.expected);
    }
}

// A dynamic font is asked for the text's size and best fit range, here the defaults 14, 10 and 40.
// A fixed font gets zeros for all three, while style, anchor, scale, extents and pivot are filled
// in for both kinds.
TEST_F(TextTest, AFixedFontIsAskedForNoSizeAndNoBestFitRange)
{
    for (const bool dynamic : {true, false})
    {
        SCOPED_TRACE(dynamic ? "dynamic" : "fixed");
        UI::Text* text = NewText(dynamic ? DynamicFont() : FixedFont(10), "Reactor", 300.0f, 40.0f);
        // Style 2 and anchor 5 differ from the defaults of 0, so a setting that was not passed on
        // would show.
        text->set_fontStyle(2);
        text->set_alignment(5);
        const QuarnEngine::TextGenerationSettings s = text->GetGenerationSettings(Vector2(300.0f, 40.0f));
        EXPECT_EQ(s.font, text->get_font());
        EXPECT_EQ(s.fontSize, dynamic ? 14 : 0);
        EXPECT_EQ(s.bestFitMinSize, dynamic ? 10 : 0);
        EXPECT_EQ(s.bestFitMaxSize, dynamic ? 40 : 0);
        EXPECT_EQ(s.fontStyle, 2) << "the style is always passed on";
        EXPECT_EQ(s.anchor, 5);
        EXPECT_FLOAT_EQ(s.scaleFactor, text->get_pixelsPerUnit());
        EXPECT_FLOAT_EQ(s.extents.x, 300.0f);
        // Anchor 5 has a pivot x of 1 in the next test's table, so 0.5 here shows that the
        // settings' pivot is not taken from the anchor.
        EXPECT_FLOAT_EQ(s.pivot.x, 0.5f);
        EXPECT_FALSE(s.updateBounds || s.generateOutOfBounds);
    }
}

// Anchors 0 to 8 fill a grid of three columns and three rows: x is the column times 0.5 and y is 1
// minus the row times 0.5. Anchor 5 is column 2 of row 1, which gives (1, 0.5). Values outside the
// grid, 9 and -1, give the same zeros as anchor 6.
TEST_F(TextTest, AnchorPivotsRunRowByRowFromTheTopLeftAndOthersAreZero)
{
    const struct
    {
        int32_t anchor;
        float x, y;
    } cases[] = {{0, 0.0f, 1.0f}, {1, 0.5f, 1.0f}, {2, 1.0f, 1.0f},   {3, 0.0f, 0.5f}, {4, 0.5f, 0.5f}, {5, 1.0f, 0.5f},
                 {6, 0.0f, 0.0f}, {7, 0.5f, 0.0f}, {8, 1.0f, 0.0f},   {9, 0.0f, 0.0f}, {-1, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        const Vector2 pivot = UI::Text::GetTextAnchorPivot(c.anchor);
        EXPECT_EQ(pivot.x, c.x) << c.anchor;
        EXPECT_EQ(pivot.y, c.y) << c.anchor;
    }
}

TEST_F(TextTest, WithoutAFontNeitherTheHelperNorTheRenderersMeshIsTouched)
{
    UI::Text* text = NewText(nullptr, "Reactor");
    UI::VertexHelper* helper = UI::Graphic::s_VertexHelper;
    helper->Clear();
    // One vertex serves as a marker: a population that cleared the helper before checking the font
    // would leave 0, and one that added glyphs would leave more than 1.
    helper->AddVert(Vector3(1.0f, 2.0f, 0.0f), QuarnEngine::Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    text->OnPopulateMesh(helper);
    EXPECT_EQ(helper->get_currentVertCount(), 1);

    // The shared work mesh keeps what the last geometry update left in it.
    helper->FillMesh(UI::Graphic::get_workerMesh());
    // NewText cleared this flag. Without setting it again the pre-render rebuild would have no
    // geometry to update, and the check below would prove nothing.
    text->m_VertsDirty = true;
    text->Rebuild(UI::kCanvasUpdatePreRender);
    helper->Clear();
    // A second helper reads the mesh back. The marker vertex copied there by FillMesh must still
    // be the only one, so the rebuild has not written the shared mesh.
    UI::VertexHelper* read = NewUI<UI::VertexHelper>();
    read->ctor(UI::Graphic::get_workerMesh());
    EXPECT_EQ(read->get_currentVertCount(), 1);
}

// An empty string with a font differs from having no font: the population runs, generates nothing
// and still empties the helper. It must also finish in the same state as a full one, ready for the
// next glyph texture rebuild.
TEST_F(TextTest, NoGeneratedVerticesClearTheHelperAndLaterRebuildsStillMarkTheText)
{
    UI::Text* text = NewText(DynamicFont(), "");
    UI::VertexHelper* helper = UI::Graphic::s_VertexHelper;
    // This leftover vertex makes the helper non-empty, so the 0 below can only come from a clear
    // during the population.
    helper->AddVert(Vector3(1.0f, 2.0f, 0.0f), QuarnEngine::Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    text->OnPopulateMesh(helper);
    EXPECT_EQ(helper->get_currentVertCount(), 0);
    // While this flag is set the text ignores rebuilds of the font's texture. If the path without
    // vertices left it on, the text would miss the later ones.
    EXPECT_FALSE(text->m_DisableFontTextureRebuiltCallback);
    // The rebuild is raised on the font here, not on the text, so the marks also show that the
    // font's event reaches its tracked texts.
    QuarnEngine::Font::InvokeTextureRebuilt_Internal(text->get_font());
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"layout", "material", "vertices"}));
}

// The generator places glyphs on whole pixels; the cases put the first
// generated vertex off the grid by editing the generation it keeps.
TEST_F(TextTest, APixelPerfectCanvasMovesTheWholeTextByItsFirstVertexsRoundingOffset)
{
    PixelPerfectCanvases().insert(m_Canvas->m_CachedPtr);
    // The snap takes floor(v + 0.5) at scale 1. For 10.3 that is floor(10.8) = 10, an offset of
    // -0.3, and for 4.6 it is floor(5.1) = 5, an offset of 0.4. A first vertex already on the grid
    // gives no offset.
    const struct
    {
        Vector2 first;
        Vector2 offset;
    } cases[] = {{Vector2(10.3f, 4.6f), Vector2(-0.3f, 0.4f)}, {Vector2(10.0f, 5.0f), Vector2(0.0f, 0.0f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first.x);
        UI::Text* text = NewText(FixedFont(10), "AB", 200.0f, 40.0f);
        // The fixed font of size 10 at font size 10 gives 10 / 10 = 1 pixel per unit, so generated
        // positions and mesh positions differ by the offset alone.
        text->set_fontSize(10);
        // The first population fills the generator's vertex list, which is then edited in place.
        // The second one below asks with the same string and settings, so the generator keeps that
        // list and the edits reach the mesh.
        Populated(text);
        auto* generated = text->get_cachedTextGenerator()->get_verts();
        ASSERT_EQ(generated->m_Size, 8);
        // This has to be a copy. The loop overwrites vertex 0 first, and a reference would then
        // hold the new position and spoil the shift of the other seven.
        const Vector3 from = (*generated->m_Items)[0].position;
        for (int32_t i = 0; i < generated->m_Size; ++i)
        {
            Vector3& p = (*generated->m_Items)[i].position;
            p = Vector3(p.x - from.x + c.first.x, p.y - from.y + c.first.y, 0.0f);
        }
        UI::VertexHelper* helper = Populated(text);
        ASSERT_EQ(helper->get_currentVertCount(), 8);
        // Each vertex has to be moved by the same offset. Rounding vertices one by one would
        // change the shape and spacing of the glyphs.
        for (int32_t i = 0; i < 8; ++i)
        {
            const Vector3 p = PositionAt(helper, i);
            const Vector3 g = (*generated->m_Items)[i].position;
            EXPECT_NEAR(p.x - g.x, c.offset.x, 1e-5f) << i;
            EXPECT_NEAR(p.y - g.y, c.offset.y, 1e-5f) << i;
        }
    }
}

// Population takes whole quads only. Two vertices added to the 8 of "AB" make 10, which holds two
// groups of four, so 8 vertices and 2 * 6 = 12 indices come out.
TEST_F(TextTest, VerticesPastTheLastGroupOfFourAreDropped)
{
    UI::Text* text = NewText(FixedFont(10), "AB", 200.0f, 40.0f);
    Populated(text);
    auto* generated = text->get_cachedTextGenerator()->get_verts();
    ASSERT_EQ(generated->m_Size, 8);
    generated->Add((*generated->m_Items)[0]);
    generated->Add((*generated->m_Items)[1]);
    // String and settings are unchanged, so this population reads the extended list and does not
    // generate a new one.
    UI::VertexHelper* helper = Populated(text);
    EXPECT_EQ(helper->get_currentVertCount(), 8);
    EXPECT_EQ(helper->get_currentIndexCount(), 12);
}

// The outcome depends on the first state that applies. During its own population the text ignores
// the call. An inactive text only invalidates its generator. Inside the graphic rebuild pass it
// generates again at once and makes no marks. Otherwise it invalidates and marks itself for a
// later rebuild.
TEST_F(TextTest, AGlyphTextureRebuildIsIgnoredInvalidatesRegeneratesOrMarksByTheTextsState)
{
    struct Case
    {
        const char* name;
        std::function<void(UI::Text*)> before;
        // Undoes the state set by before. The rebuild pass flag sits in the shared registry, so
        // leaving it on would affect the rows and tests that follow.
        std::function<void(UI::Text*)> after;
        bool invalidated;
        std::vector<std::string> log;
        int32_t regeneratedVertices; // in the shared helper, -1: not regenerated
    } const cases[] = {
        {"during its own population", [](UI::Text* t) { t->m_DisableFontTextureRebuiltCallback = true; },
         [](UI::Text* t) { t->m_DisableFontTextureRebuiltCallback = false; }, false, {}, -1},
        {"inactive", [](UI::Text* t) { ObjectOf(t).Deactivate(0); }, [](UI::Text*) {}, true, {}, -1},
        {"in the graphic rebuild pass",
         [](UI::Text*) { UI::CanvasUpdateRegistry::get_instance()->m_PerformingGraphicUpdate = true; },
         [](UI::Text*) { UI::CanvasUpdateRegistry::get_instance()->m_PerformingGraphicUpdate = false; }, true, {}, 28},
        {"otherwise", [](UI::Text*) {}, [](UI::Text*) {}, true, {"layout", "material", "vertices"}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::Text* text = NewText(DynamicFont(), "Reactor");
        // The population gives the generator something to invalidate. Clearing the shared helper
        // afterwards means that vertices found at the end come from a regeneration, 7 glyphs * 4 =
        // 28.
        Populated(text)->Clear();
        ASSERT_TRUE(text->get_cachedTextGenerator()->m_HasGenerated);
        c.before(text);
        // Drops whatever the state change itself logged, such as the deactivation, so the log
        // below holds only the marks made by the call.
        TakeUIEventLog();
        // As the font update tracker calls it; an inactive text is no longer tracked.
        text->FontTextureChanged();
        c.after(text);
        const bool regenerated = c.regeneratedVertices >= 0;
        // The generator ends up valid if it was never invalidated or if it has generated again. In
        // the last row it stays invalid, because the marks only ask for a later rebuild.
        EXPECT_EQ(text->get_cachedTextGenerator()->m_HasGenerated, !c.invalidated || regenerated);
        EXPECT_EQ(TakeUIEventLog(), c.log);
        EXPECT_EQ(UI::Graphic::s_VertexHelper->get_currentVertCount(), regenerated ? c.regeneratedVertices : 0);
    }
}

TEST_F(TextTest, AGenerationThatRaisesLeavesTheTextFollowingLaterRebuilds)
{
    UI::Text* text = NewText(DynamicFont(), "Reactor");
    // Disposing the generator releases its native object, which makes the next generation raise.
    text->get_cachedTextGenerator()->Dispose();
    KavexObject* exception = PopulateAsScriptsDo(text, UI::Graphic::s_VertexHelper);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ArgumentNullException");
    // The flag has to be cleared on the way out of a raising population as well. Left on, it would
    // make the text ignore later texture rebuilds.
    EXPECT_FALSE(text->m_DisableFontTextureRebuiltCallback);
    TakeUIEventLog();
    text->FontTextureChanged();
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"layout", "material", "vertices"}));
}

// The engine sends the destroy message to playing scripts; the tests are not playing.
TEST_F(TextTest, TheDestroyMessageReleasesTheTextsGenerators)
{
    UI::Text* text = NewText(DynamicFont(), "Reactor");
    Populated(text);
    // Measuring uses a second generator, separate from the one that feeds the mesh. Both have to
    // be in use before the message is sent, so that there are two to release.
    text->get_preferredWidth();
    // Both are fetched before the message because the text drops its own reference, as the last
    // check shows.
    QuarnEngine::TextGenerator* shown = text->get_cachedTextGenerator();
    QuarnEngine::TextGenerator* measuring = text->get_cachedTextGeneratorForLayout();
    text->OnDestroy();
    EXPECT_EQ(shown->m_Ptr, nullptr);
    EXPECT_EQ(measuring->m_Ptr, nullptr);
    EXPECT_EQ(text->m_TextCache, nullptr);
}

// "Reactor" has 7 glyphs, which gives 7 * 4 = 28 vertices and 7 * 6 = 42 indices.
TEST_F(TextTest, TheBuiltinFaceGivesFourVerticesPerGlyphAndLongerTextsPreferMoreWidth)
{
    UI::Text* text = NewText(DynamicFont(), "Reactor", 400.0f, 60.0f);
    UI::VertexHelper* helper = Populated(text);
    EXPECT_EQ(helper->get_currentVertCount(), 28);
    EXPECT_EQ(helper->get_currentIndexCount(), 42);
    // Glyphs run left to right inside the rect, each one's quad taller than wide at most the font size.
    float previousLeft = -1.0e9f;
    for (int32_t glyph = 0; glyph < 7; ++glyph)
    {
        // Within a glyph's four vertices, number 0 is the top left corner and number 2 the bottom
        // right. The rect is 400 wide around its centre, hence the limits of -200 and 200.
        const Vector3 topLeft = PositionAt(helper, 4 * glyph), bottomRight = PositionAt(helper, 4 * glyph + 2);
        EXPECT_GT(topLeft.x, previousLeft) << glyph;
        EXPECT_GE(topLeft.x, -200.0f) << glyph;
        EXPECT_LE(bottomRight.x, 200.0f) << glyph;
        EXPECT_LE(topLeft.y - bottomRight.y, 14.0f * 1.5f) << glyph;
        previousLeft = topLeft.x;
    }

    QuarnEngine::TextGenerator* shown = text->get_cachedTextGenerator();
    // The string is kept by identity. If measuring went through the displayed generator, its last
    // string would become the longer text set below.
    KavexString* shownString = shown->m_LastString;
    const float shortWidth = text->get_preferredWidth();
    text->set_text(KavexStringNew("Reactor cooling at 72 percent"));
    const float longWidth = text->get_preferredWidth();
    // About 0.4 to 1 em per character at size 14, whatever the FreeType version.
    EXPECT_GT(shortWidth, 7 * 14 * 0.4f);
    // The bounds are 7 * 14 * 0.4 = 39.2 and 7 * 14 = 98. The longer text has 29 characters
    // against 7, about four times as many, so a factor of three leaves room for narrow letters and
    // spaces.
    EXPECT_LT(shortWidth, 7 * 14 * 1.0f);
    EXPECT_GT(longWidth, shortWidth * 3.0f);
    EXPECT_TRUE(shown->m_HasGenerated) << "measuring leaves the displayed generation as it was";
    EXPECT_FLOAT_EQ(PreferredWidthAsLayoutAsks(text), longWidth) << "the layout element's answer";
    EXPECT_EQ(shown->m_LastString, shownString);
}

// A single line at size 14 has to lie between 11.2 and 28 units high. The longer text at a width
// of 80 has to come out more than three times as high as that line.
TEST_F(TextTest, ThePreferredHeightWrapsAtTheCurrentWidth)
{
    UI::Text* text = NewText(DynamicFont(), "Reactor", 400.0f, 60.0f);
    const float oneLine = text->get_preferredHeight();
    text->set_text(KavexStringNew("Reactor cooling at 72 percent and rising"));
    // The width is changed after the first measurement, so the second one has to read the rect
    // again.
    static_cast<::RectTransform*>(ObjectOf(text).GetTransformPtr())->SetSizeDelta(Vector2f(80.0f, 60.0f));
    const float wrapped = text->get_preferredHeight();
    EXPECT_GT(oneLine, 14.0f * 0.8f);
    EXPECT_LT(oneLine, 14.0f * 2.0f);
    EXPECT_GT(wrapped, oneLine * 3.0f);
    EXPECT_EQ(TextOf(text->get_text()), "Reactor cooling at 72 percent and rising");
}
} // namespace UITests
