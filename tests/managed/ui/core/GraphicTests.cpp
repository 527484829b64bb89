// The graphic: which changes queue it and in what order the dirty kinds run,
// the graphic pass's rebuild, the default quad and the material hand-over,
// its canvas and registry entry, its hit test and the colour cross-fade.
#include <map>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui/core/ColorTween.h"
#include "managed/ui/core/VertexHelper.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Color;
using QuarnEngine::Vector2;

// A mesh effect that logs "modify T" for either mesh form.
struct LoggingMeshModifier : QuarnEngine::KavexBehaviour
{
    // The quad test gives each modifier a different tag, so the log shows which component ran and
    // in what order.
    KavexString* m_Tag;

    // Both forms write the same text, so the log does not tell which one ran. It does show how
    // many calls were made: a rebuild that used both forms would leave two entries for one
    // modifier.
    void ModifyMesh(QuarnEngine::Mesh*) { UIEventLog().push_back("modify " + Tag()); }
    void ModifyMeshHelper(UI::VertexHelper*) { UIEventLog().push_back("modify " + Tag()); }
    std::string Tag() { return Scripting::ScriptingStringToCoreString(m_Tag).c_str(); }
};

namespace
{
// Compares channel by channel, so a failure names the channel that differs and small rounding
// differences from interpolation are tolerated.
void ExpectColor(Color expected, Color actual)
{
    EXPECT_FLOAT_EQ(expected.r, actual.r);
    EXPECT_FLOAT_EQ(expected.g, actual.g);
    EXPECT_FLOAT_EQ(expected.b, actual.b);
    EXPECT_FLOAT_EQ(expected.a, actual.a);
}
} // namespace

class GraphicDirtTest : public GraphicTest
{
protected:
    // The dirty tests need a graphic that starts with an empty log and outside the rebuild queue;
    // otherwise the "same colour" row, which expects neither an entry nor queuing, could not hold.
    UI::Image* ProbedImage(::GameObject& parent) { return ProbedGraphic<UI::Image>(parent, "Image"); }
};

// Each row applies one change to a fresh image on its own canvas, so dirty flags and queue entries
// of one row can't reach the next. The log holds the dirty kinds in the order in which their
// callbacks ran.
TEST_F(GraphicDirtTest, EachChangeMarksItsKindsInOrderAndQueuesOnlyWhenSomethingIsMarked)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing: a row can reach only the image
        // it is given and global state such as the registry.
        void (*change)(UI::Image*);
        std::vector<std::string> log;
        bool queued;
    };
    // An empty log goes with an image that is not queued. Order matters in the others: marking
    // everything runs layout, material, vertices, while a size change marks vertices before
    // layout.
    const Case cases[] = {
        {"same colour", [](UI::Image* g) { g->set_color(Color(1, 1, 1, 1)); }, {}, false},
        {"new colour", [](UI::Image* g) { g->set_color(Color(1, 0, 0, 1)); }, {"vertices"}, true},
        {"all dirty", [](UI::Image* g) { g->SetAllDirty(); }, {"layout", "material", "vertices"}, true},
        {"all dirty, layout skipped once",
         [](UI::Image* g) {
             // The skip flag lasts for one call. The first SetAllDirty uses it up and logs only
             // material and vertices; the second logs all three kinds, which gives the five
             // entries expected below.
             g->m_SkipLayoutUpdate = true;
             g->SetAllDirty();
             g->SetAllDirty();
         },
         {"material", "vertices", "layout", "material", "vertices"}, true},
        {"all dirty, material skipped once",
         [](UI::Image* g) {
             // The material flag works the same way: this one call leaves out the material and
             // still marks layout and vertices.
             g->m_SkipMaterialUpdate = true;
             g->SetAllDirty();
         },
         {"layout", "vertices"}, true},
        {"size change", [](UI::Image* g) { g->OnRectTransformDimensionsChange(); }, {"vertices", "layout"}, true},
        {"size change in the layout pass",
         [](UI::Image* g) {
             // Setting the flag by hand makes the registry look as if its layout pass were
             // running. A size change then marks only the vertices and does not ask for another
             // layout.
             UI::CanvasUpdateRegistry::get_instance()->m_PerformingLayoutUpdate = true;
             g->OnRectTransformDimensionsChange();
             // The registry is shared by all rows, so a flag left set would suppress the layout
             // mark in whatever runs next.
             UI::CanvasUpdateRegistry::get_instance()->m_PerformingLayoutUpdate = false;
         },
         {"vertices"}, true},
        {"inactive",
         [](UI::Image* g) {
             // Deactivation comes first and the log is emptied after it, so only the two later
             // changes are judged. On an inactive graphic neither of them may log or queue
             // anything, even though the colour really differs.
             ObjectOf(g).Deactivate(0);
             UIEventLog().clear();
             g->SetAllDirty();
             g->set_color(Color(0, 0, 1, 1));
         },
         {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
        UI::Image* image = ProbedImage(ObjectOf(canvas));
        c.change(image);
        EXPECT_EQ(TakeUIEventLog(), c.log);
        EXPECT_EQ(Queued(image), c.queued);
        // Holds for all rows: either the flag was never set or SetAllDirty has reset it. A flag
        // that stayed set would swallow a later, unrelated change.
        EXPECT_FALSE(image->m_SkipLayoutUpdate || image->m_SkipMaterialUpdate);
    }
}

// Setters store only what changes; a text change marks its vertices and,
// unless emptied, its layout.
TEST_F(GraphicDirtTest, GraphicSettersMarkDirtyOnlyOnChange)
{
    QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
    UI::Image* image = ProbedImage(ObjectOf(canvas));
    // White is the colour a new image already has, and it has no sprite yet, so both setters
    // receive the value they hold and must leave the log empty.
    image->set_color(Color(1.0f, 1.0f, 1.0f, 1.0f));
    image->set_sprite(nullptr);
    EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{});

    // One text change: the text held before, the value passed to the setter, the text read back
    // and the kinds marked.
    struct TextCase
    {
        const char* before;
        const char* set; // null: a null string
        const char* after;
        std::vector<std::string> log;
    };
    // A null string is stored as an empty one, so null over "" is no change while null over "12"
    // clears the text. Clearing marks only vertices; going from "12" to "13" marks vertices and
    // then layout.
    const TextCase cases[] = {
        {"", nullptr, "", {}},
        {"12", nullptr, "", {"vertices"}},
        {"12", "", "", {"vertices"}},
        {"12", "12", "12", {}},
        {"12", "13", "13", {"vertices", "layout"}},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " -> " + (c.set ? c.set : "null"));
        UI::Text* text = ProbedGraphic<UI::Text>(ObjectOf(canvas), "Text");
        // The starting text goes through the same setter and may mark the graphic itself, so the
        // log is cleared before the change under test.
        text->set_text(KavexStringNew(c.before));
        UIEventLog().clear();
        // The old and the new text come from separate KavexStringNew calls, so the row that sets
        // "12" over "12" depends on comparing contents.
        text->set_text(c.set ? KavexStringNew(c.set) : nullptr);
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(text->get_text()).c_str(), std::string(c.after));
        EXPECT_EQ(TakeUIEventLog(), c.log);
    }
}

// Follows one image through the phases: nothing happens before PreRender, nothing happens in
// PreRender while it is culled, and the pending work is done once culling has ended. The dirty
// flags have to survive each skipped rebuild, or the image would appear with an old mesh or
// material.
TEST_F(GraphicTest, RebuildActsOnlyInPreRenderAndNotWhileCulledUntilCullingEndsAndQueuesItAgain)
{
    QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
    UI::Image* image = NewImage("Image", ObjectOf(canvas));
    // The checks below only mean something if both flags are set at the start, so this one stops
    // the test when they are not.
    ASSERT_TRUE(image->m_VertsDirty && image->m_MaterialDirty);
    // PreRender is left out of this list on purpose; it is the one phase tried separately below.
    for (UI::CanvasUpdate phase : {UI::kCanvasUpdatePreLayout, UI::kCanvasUpdateLayout, UI::kCanvasUpdatePostLayout,
                                   UI::kCanvasUpdateLatePreRender})
        image->Rebuild(phase);
    EXPECT_TRUE(image->m_VertsDirty && image->m_MaterialDirty);

    // With the renderer culled, even the right phase leaves both flags set, so the work is
    // postponed and not lost.
    image->get_canvasRenderer()->set_cull(true);
    image->Rebuild(UI::kCanvasUpdatePreRender);
    EXPECT_TRUE(image->m_VertsDirty && image->m_MaterialDirty);
    // Creating the image may already have queued it. Emptying the queue makes the Queued checks
    // below report only what OnCullingChanged does.
    UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
    image->OnCullingChanged();
    EXPECT_FALSE(Queued(image)) << "still culled";

    // Now that the renderer is visible again and the flags are still set, the same notification
    // queues the image, and the PreRender rebuild can clear them.
    image->get_canvasRenderer()->set_cull(false);
    image->OnCullingChanged();
    EXPECT_TRUE(Queued(image));
    image->Rebuild(UI::kCanvasUpdatePreRender);
    EXPECT_FALSE(image->m_VertsDirty || image->m_MaterialDirty);
    EXPECT_EQ(image->get_canvasRenderer()->get_materialCount(), 1);
    // The image has no sprite, so the white texture is what the renderer receives. The table is
    // keyed by the renderer's native pointer, m_CachedPtr.
    EXPECT_EQ(RendererTextures()[image->get_canvasRenderer()->m_CachedPtr],
              reinterpret_cast<QuarnEngine::Texture*>(TestWhiteTexture()));
}

// Each size is rebuilt with two logging modifiers attached, and the result is read from the worker
// mesh. The modifiers must run for the negative width too, where the finished mesh has no
// vertices.
TEST_F(GraphicTest, TheDefaultQuadCoversTheRectWithTruncatedColourAndANegativeRectGivesAnEmptyMeshAfterItsModifiers)
{
    struct Case
    {
        float width, height;
        int32_t vertices;
    };
    // A rect of zero size still produces its four vertices, all at one point; only a negative side
    // drops the quad.
    for (const Case& c : {Case{20.0f, 10.0f, 4}, Case{0.0f, 0.0f, 4}, Case{-4.0f, 10.0f, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
        // The last argument keeps the object inactive, so both modifiers are in place before
        // Activate is called.
        UI::Image* image = NewImage("Image", ObjectOf(canvas), c.width, c.height, false);
        for (const char* tag : {"first", "second"})
        {
            auto* modifier = AddScript<LoggingMeshModifier>(ObjectOf(image), kUITestsImage, "UITests", "LoggingMeshModifier");
            // The tag is a managed reference stored in a managed object, so it is written through
            // the barrier that tells the garbage collector about it.
            KavexGCWriteBarrier(&modifier->m_Tag, KavexStringNew(tag));
        }
        ObjectOf(image).Activate();
        // One channel for each conversion case: 0.5 * 255 = 127.5 is cut to 127 and not rounded to
        // 128, 1.0 gives 255, 2.0 is limited to 255 and -1.0 to 0.
        image->set_color(Color(0.5f, 1.0f, 2.0f, -1.0f));
        UIEventLog().clear();
        image->Rebuild(UI::kCanvasUpdatePreRender);
        // The order is the one in which the components were added, with one call for each
        // modifier.
        EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"modify first", "modify second"}));

        // The worker mesh is static and shared by graphics, so it holds the result of the latest
        // rebuild and has to be read before another graphic is rebuilt.
        QuarnEngine::MeshApi* mesh = QuarnEngine::Api(UI::Graphic::get_workerMesh());
        KavexArrayOf<QuarnEngine::Vector3>* positions = mesh->get_vertices();
        // Stops the test on a wrong count, because the loop below indexes four elements of each
        // array.
        ASSERT_EQ(int32_t(positions->m_Length), c.vertices);
        if (c.vertices == 0)
            continue;
        // The rect is centred on the origin: 20 x 10 gives x from -10 to 10 and y from -5 to 5.
        // The corners run bottom left, top left, top right, bottom right, each with its u and v.
        const float x0 = -c.width / 2, x1 = c.width / 2, y0 = -c.height / 2, y1 = c.height / 2;
        const float expected[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y1, 1, 1}, {x1, y0, 1, 0}};
        KavexArrayOf<Vector2>* uvs = mesh->get_uv();
        KavexArrayOf<QuarnEngine::Color32>* colors = mesh->get_colors32();
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ((*positions)[i].x, expected[i][0]);
            EXPECT_FLOAT_EQ((*positions)[i].y, expected[i][1]);
            EXPECT_FLOAT_EQ((*uvs)[i].x, expected[i][2]);
            EXPECT_FLOAT_EQ((*uvs)[i].y, expected[i][3]);
            EXPECT_EQ((*colors)[i].r, 127);
            EXPECT_EQ((*colors)[i].g, 255);
            EXPECT_EQ((*colors)[i].b, 255);
            EXPECT_EQ((*colors)[i].a, 0);
        }
        KavexArrayOf<int32_t>* indices = mesh->GetIndices(0);
        ASSERT_EQ(int32_t(indices->m_Length), 6);
        // Two triangles that share the diagonal from vertex 0 to vertex 2.
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ((*indices)[i], triangles[i]);
    }
    static const KavexInternalCallSite<int32_t(QuarnEngine::Object*)> hideFlags(
        &gKavexClassSlot<QuarnEngine::Object>, "get_hideFlags", 0);
    EXPECT_EQ(hideFlags(UI::Graphic::get_workerMesh()), 61);
}

// The label is assembled by hand, with its renderer added before the script and activation last.
// Its rebuild must leave no vertices in the shared worker mesh, whatever an earlier graphic put
// there.
TEST_F(GraphicTest, ATextDrawsAnEmptyMesh)
{
    QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
    ::GameObject* gameObject = NewRectObject("Label", &ObjectOf(canvas), 30.0f, 10.0f);
    AddEngineComponent<QuarnEngine::CanvasRenderer>(*gameObject);
    auto* text = AddScript<UI::Text>(*gameObject, UI::kUIImage, "QuarnEngine.UI", "Text");
    gameObject->Activate();
    text->Rebuild(UI::kCanvasUpdatePreRender);
    EXPECT_EQ(QuarnEngine::Api(UI::Graphic::get_workerMesh())->get_vertices()->m_Length, 0u);
}

// Moves one image through three canvases and checks after each step that it is listed under
// exactly the canvas it reports. An image left in an old list would belong to two canvases at
// once.
TEST_F(GraphicTest, TheNearestActiveEnabledCanvasHoldsTheGraphicUntilItMovesAndTheEntryGoesWithTheLastGraphic)
{
    QuarnEngine::Canvas* outer = NewCanvas("Outer");
    QuarnEngine::Canvas* inner = NewCanvas("Inner", &ObjectOf(outer));
    QuarnEngine::Canvas* other = NewCanvas("Other");
    UI::Image* image = NewImage("Image", ObjectOf(inner));
    QuarnEngine::Canvas* innerWrapper = inner;
    QuarnEngine::Canvas* outerWrapper = outer;
    QuarnEngine::Canvas* otherWrapper = other;
    EXPECT_EQ(image->get_canvas(), innerWrapper);
    ASSERT_EQ(UI::GraphicRegistry::GetGraphicsForCanvas(innerWrapper)->m_Size, 1);

    // Disabling the inner canvas makes the outer one the nearest enabled canvas. The hierarchy
    // notification is what moves the registration from one to the other.
    SetEnabled(inner, false);
    image->OnCanvasHierarchyChanged();
    EXPECT_EQ(image->get_canvas(), outerWrapper);
    // Asking for a canvas that holds no graphics gives an empty list and not null, so the size can
    // be read directly.
    EXPECT_EQ(UI::GraphicRegistry::GetGraphicsForCanvas(innerWrapper)->m_Size, 0);
    EXPECT_EQ(UI::GraphicRegistry::GetGraphicsForCanvas(outerWrapper)->m_Size, 1);

    // The two callbacks enclose the move: the first runs while the old parent is still in place,
    // the second when the new canvas can be found above the image.
    image->OnBeforeTransformParentChanged();
    ObjectOf(image).GetTransformPtr()->SetParent(ObjectOf(other).GetTransformPtr(), ::Transform::kLocalPositionStays);
    image->OnTransformParentChanged();
    EXPECT_EQ(image->get_canvas(), otherWrapper);
    EXPECT_EQ(UI::GraphicRegistry::GetGraphicsForCanvas(outerWrapper)->m_Size, 0);
    EXPECT_EQ(UI::GraphicRegistry::GetGraphicsForCanvas(otherWrapper)->m_Size, 1);
    // Only the canvas that now holds the image has an entry. The empty ones are gone, and asking
    // for their lists above did not create them again.
    EXPECT_EQ(UI::GraphicRegistry::get_instance()->CanvasCount(), 1);

    // Deactivation removes the only registered graphic, and the entry of its canvas goes with it.
    ObjectOf(image).Deactivate(0);
    EXPECT_EQ(UI::GraphicRegistry::get_instance()->CanvasCount(), 0);
}

TEST_F(GraphicTest, CanvasGroupsOnTheWayUpDecideTheHitUntilAnOverrideSortingCanvas)
{
    struct Case
    {
        const char* name;
        // The first flag says whether the group lets the hit through, the second whether the
        // groups above it are ignored.
        GroupAnswers near, far;
        bool innerOverrides;
        bool hit;
    };
    // The walk starts at the image, so the near group answers first. With {true, true} it accepts
    // and ends the walk, and the far refusal is never seen. With {false, true} its own refusal
    // decides. In the last row Inner ends the walk before Outer's group is reached.
    const Case cases[] = {
        {"both allow", {true, false}, {true, false}, false, true},
        {"the far group refuses", {true, false}, {false, false}, false, false},
        {"the near group ignores its parents", {true, true}, {false, false}, false, true},
        {"the near group refuses", {false, true}, {true, false}, false, false},
        {"an override-sorting canvas ends the walk", {true, false}, {false, false}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuarnEngine::Canvas* outer = NewCanvas("Outer");
        // The far group sits on the outer canvas and the near one on the panel, so the inner
        // canvas lies between them and can cut the far one off.
        auto* farGroup = AddEngineComponent<QuarnEngine::CanvasGroup>(ObjectOf(outer));
        QuarnEngine::Canvas* inner = NewCanvas("Inner", &ObjectOf(outer));
        inner->set_overrideSorting(c.innerOverrides);
        ::GameObject* panel = NewRectObject("Panel", &ObjectOf(inner), 50.0f, 50.0f);
        auto* nearGroup = AddEngineComponent<QuarnEngine::CanvasGroup>(*panel);
        panel->Activate();
        GroupAnswersByGroup()[farGroup->m_CachedPtr] = c.far;
        GroupAnswersByGroup()[nearGroup->m_CachedPtr] = c.near;
        UI::Image* image = NewImage("Image", *panel);
        EXPECT_EQ(image->Raycast(Vector2(0, 0), nullptr), c.hit);
    }
}

// Within one raycast's scope a later graphic's walk goes no further than an
// ancestor an earlier walk found free of filters, unless a filter body ran in
// between: here a group's answer turns off the override sorting that ended the
// walks, so the next walk goes on to the outer canvas's refusing group.
TEST_F(GraphicTest, AFilterBodyThatLengthensTheWalkIsSeenByTheNextWalkOfTheScope)
{
    QuarnEngine::Canvas* outer = NewCanvas("Outer");
    auto* farGroup = AddEngineComponent<QuarnEngine::CanvasGroup>(ObjectOf(outer));
    GroupAnswersByGroup()[farGroup->m_CachedPtr] = GroupAnswers{false, false};
    QuarnEngine::Canvas* inner = NewCanvas("Inner", &ObjectOf(outer));
    // While this is set, a walk from inside Inner ends there and does not meet the refusing group
    // on Outer.
    inner->set_overrideSorting(true);
    UI::Image* first = NewImage("First", ObjectOf(inner));
    UI::Image* plain = NewImage("Plain", ObjectOf(inner));
    UI::Image* grouped = NewImage("Grouped", ObjectOf(inner));
    // Of the three images only this one has a group, so raycasts on the other two run no filter
    // body as long as Inner ends their walk.
    AddEngineComponent<QuarnEngine::CanvasGroup>(ObjectOf(grouped));
    // Runs when a group is asked for its answer, which places the change in the middle of a walk.
    GroupBlocksSideEffect() = [&] { inner->set_overrideSorting(false); };

    // The scope object has to outlive all four raycasts, since what one walk finds is remembered
    // for the next only while it exists.
    const UI::Graphic::RaycastFilterScope scope;
    EXPECT_TRUE(first->Raycast(Vector2(0, 0), nullptr));
    EXPECT_TRUE(plain->Raycast(Vector2(0, 0), nullptr)) << "the walk stops where the first one found no filters";
    EXPECT_FALSE(grouped->Raycast(Vector2(0, 0), nullptr)) << "its group's answer ended the override sorting";
    // The same image was hit two calls earlier. A miss now shows that the remembered stopping
    // point was dropped once a filter body had run.
    EXPECT_FALSE(plain->Raycast(Vector2(0, 0), nullptr)) << "the outer group refuses now";
}

// A filter body that raycasts, changes the walk and raycasts again sees the change.
TEST_F(GraphicTest, RaycastsThatAFilterBodyStartsSeeWhatTheBodyChangesBetweenThem)
{
    QuarnEngine::Canvas* outer = NewCanvas("Outer");
    auto* farGroup = AddEngineComponent<QuarnEngine::CanvasGroup>(ObjectOf(outer));
    GroupAnswersByGroup()[farGroup->m_CachedPtr] = GroupAnswers{false, false};
    QuarnEngine::Canvas* inner = NewCanvas("Inner", &ObjectOf(outer));
    inner->set_overrideSorting(true);
    UI::Image* first = NewImage("First", ObjectOf(inner));
    UI::Image* second = NewImage("Second", ObjectOf(inner));
    UI::Image* grouped = NewImage("Grouped", ObjectOf(inner));
    AddEngineComponent<QuarnEngine::CanvasGroup>(ObjectOf(grouped));
    std::vector<bool> insideBody;
    // The outer raycast on the grouped image triggers this body, which runs two raycasts of its
    // own with the change between them.
    GroupBlocksSideEffect() = [&] {
        // Once override sorting is off, the second inner raycast reaches the outer group, whose
        // answer can start this body again. The first result is already stored by then, so the
        // nested call returns at once.
        if (!insideBody.empty())
            return;
        insideBody.push_back(first->Raycast(Vector2(0, 0), nullptr));
        inner->set_overrideSorting(false);
        insideBody.push_back(second->Raycast(Vector2(0, 0), nullptr));
    };
    // The body has run by the time this walk goes on past Inner, so it too meets the refusing
    // outer group.
    EXPECT_FALSE(grouped->Raycast(Vector2(0, 0), nullptr));
    EXPECT_EQ(insideBody, (std::vector<bool>{true, false}));
}

// Checks the interpolation by itself first, then a running fade that is stopped, then a fade on an
// inactive object.
TEST_F(GraphicTest, CrossFadesMoveTheRendererColourOnlyAndStopAtTheCurrentColour)
{
    struct Case
    {
        Color start, end;
        int32_t mode;
        float at;
        Color expected;
    };
    // Halfway, the alpha mode keeps the start's red and moves alpha from 1 to 0.5; the RGB mode
    // mixes red and green to 0.5 each and keeps alpha at 1. A position of 2.0 is limited to 1 and
    // gives the end colour.
    const Case cases[] = {
        {Color(1, 0, 0, 1), Color(0, 1, 0, 0), UI::kColorTweenAlpha, 0.5f, Color(1, 0, 0, 0.5f)},
        {Color(1, 0, 0, 1), Color(0, 1, 0, 0), UI::kColorTweenRGB, 0.5f, Color(0.5f, 0.5f, 0, 1)},
        {Color(1, 0, 0, 1), Color(0, 1, 0, 0), UI::kColorTweenAll, 2.0f, Color(0, 1, 0, 0)},
    };
    for (const Case& c : cases)
        ExpectColor(c.expected, UI::ColorTween::Interpolate(c.start, c.end, c.mode, c.at));

    // The time manager is global, so it is reset before the fades and again at the end to leave
    // nothing behind for other tests.
    ResetTimeManagerForTests();
    QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
    UI::Image* image = NewImage("Image", ObjectOf(canvas));
    image->get_canvasRenderer()->SetColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    image->CrossFadeAlpha(0.0f, 1.0f, true);
    ASSERT_NE(image->m_ColorTweenRunner->m_Tween, nullptr);
    // No frame has passed since the alpha fade began, so the renderer still shows the colour set
    // above, and this target equals it.
    image->CrossFadeColor(Color(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, true, true);
    EXPECT_EQ(image->m_ColorTweenRunner->m_Tween, nullptr) << "fading to the current colour stops the fade";

    // An inactive object cannot run a fade over time, so the target alpha of 0.25 is applied at
    // once, even though the duration is one second.
    ObjectOf(image).Deactivate(0);
    image->get_canvasRenderer()->SetColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    image->CrossFadeAlpha(0.25f, 1.0f, true);
    ExpectColor(Color(0.2f, 0.4f, 0.6f, 0.25f), image->get_canvasRenderer()->GetColor());
    // The graphic's own colour stays white: a fade changes what the renderer shows, not the
    // property that marks vertices dirty.
    ExpectColor(Color(1, 1, 1, 1), image->get_color());
    ResetTimeManagerForTests();
}
} // namespace UITests

using namespace UITests;

KX_CLASS(kUITestsImage, "UITests", "DirtyProbe", DirtyProbe, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The three callbacks are registered under their names, one for each dirty kind.
    KX_METHOD(OnLayout)
    KX_METHOD(OnVertices)
    KX_METHOD(OnMaterial)
KX_END()

KX_CLASS(kUITestsImage, "UITests", "LoggingMeshModifier", LoggingMeshModifier, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // Registering the interface marks the component as a mesh modifier for the runtime; declaring
    // the two methods in C++ does not.
    kx.Implements<QuarnEngine::UI::IMeshModifier>();
    KX_FIELD(m_Tag)
    kx.Method<&Self::ModifyMesh>("ModifyMesh", kKavexMethodPublic | kKavexMethodVirtual);
    // Both overloads carry the managed name ModifyMesh and differ in parameter type. Their C++
    // names differ because the address of an overloaded member would be ambiguous as the template
    // argument here.
    kx.Method<&Self::ModifyMeshHelper>("ModifyMesh", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
