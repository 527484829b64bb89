// The graphic raycaster on an overlay canvas: which graphics a pointer hits
// and in what order, what it reports, and where a ray meets a graphic; on a
// camera canvas, 3D objects nearer than a graphic block it.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "managed/ui/core/GraphicRaycaster.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"
#include "tests/managed/ui/events/PhysicsRaycasterTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// A script's image that answers every raycast itself: it takes the point
// only at its centre's row, and counts the questions.
struct RowImage : QuarnEngine::UI::Image
{
    // Registered as the script's constructor at the end of the file; it has only the base image to
    // set up.
    void ctor() { Image::ctor(); }
    bool Raycast(Vector2 point, QuarnEngine::Camera*)
    {
        // Counted before the answer, so a refused point counts as a question too.
        ++s_Asked;
        // The exact comparison works because the tests pass 300 or 305 as whole numbers; 305 still
        // lies inside the 40 by 40 rectangle, so only this answer can refuse it.
        return point.y == 300.0f;
    }
    static int s_Asked;
};
int RowImage::s_Asked = 0;

class GraphicRaycasterTest : public GraphicTest
{
protected:
    // An overlay canvas at (400, 300) with a raycaster.
    void SetUp() override
    {
        GraphicTest::SetUp();
        m_Canvas = NewCanvas("Canvas");
        // Images are centred on the canvas, so a 40 by 40 one covers x 380 to 420 and y 280 to
        // 320: a pointer at (410, 290) is inside, one at (460, 300) beside it.
        ObjectOf(m_Canvas).GetTransformPtr()->SetPosition(Vector3f(400.0f, 300.0f, 0.0f));
        m_Raycaster = AddScript<UI::GraphicRaycaster>(ObjectOf(m_Canvas), UI::kUIImage, "QuarnEngine.UI", "GraphicRaycaster");
        m_Results = static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
        // The list is referred to only from a native field of the fixture, so a GC handle keeps it
        // alive through the allocations of the test.
        KavexGCHandleNew(m_Results, false);
    }

    UI::Image* Graphic(const char* name, int32_t depth)
    {
        UI::Image* image = NewImage(name, ObjectOf(m_Canvas), 40.0f, 40.0f);
        RendererDepths()[image->get_canvasRenderer()->m_CachedPtr] = depth;
        return image;
    }

    // The names of the hit objects, front-most first.
    std::vector<std::string> Hits(Vector2 position)
    {
        auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
        data->set_position(position);
        // The list is shared by all calls in a test, so it is emptied first. References into it
        // from an earlier call do not outlive this.
        m_Results->Clear();
        m_Raycaster->Raycast(data, m_Results);
        std::vector<std::string> names;
        // m_Size bounds the loop, since the array behind the list can have more slots than there
        // are hits.
        for (int32_t i = 0; i < m_Results->m_Size; ++i)
            names.push_back(static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(
                                                           (*m_Results->m_Items)[i].m_GameObject))
                                ->GetName());
        return names;
    }

    QuarnEngine::Canvas* m_Canvas = nullptr;
    UI::GraphicRaycaster* m_Raycaster = nullptr;
    UI::RaycastResultList* m_Results = nullptr;
};

TEST_F(GraphicRaycasterTest, OnlyGraphicsThatTakeRaycastsUnderThePointerAreHitTheLaterDrawnFirst)
{
    using Setup = void (*)(GraphicRaycasterTest&, UI::Image*);
    struct Case
    {
        const char* name;
        Setup setup; // applied to the graphic "Top" (depth 2) above "Bottom" (depth 1)
        bool ignoreReversed;
        Vector2 pointer;
        std::vector<std::string> hits;
    };
    // Both graphics lie on the same spot, so a case that changes "Top" shows whether it drops out
    // while "Bottom" stays. The quaternion (0, 1, 0, 0) is a half turn about y, which turns
    // forward from (0, 0, 1) to (0, 0, -1), away from the unturned graphics.
    const Case cases[] = {
        {"overlapping", nullptr, true, Vector2(400, 300), {"Top", "Bottom"}},
        {"beside both", nullptr, true, Vector2(460, 300), {}},
        {"outside the screen", nullptr, true, Vector2(-10, 300), {}},
        {"raycast target off", [](GraphicRaycasterTest&, UI::Image* g) { g->set_raycastTarget(false); }, true,
         Vector2(400, 300), {"Bottom"}},
        {"culled", [](GraphicRaycasterTest&, UI::Image* g) { g->get_canvasRenderer()->set_cull(true); }, true,
         Vector2(400, 300), {"Bottom"}},
        {"no depth yet", [](GraphicRaycasterTest&, UI::Image* g) { RendererDepths()[g->get_canvasRenderer()->m_CachedPtr] = -1; },
         true, Vector2(400, 300), {"Bottom"}},
        {"turned about y, reversed ignored",
         [](GraphicRaycasterTest& t, UI::Image* g) { t.ObjectOf(g).GetTransformPtr()->SetRotation(Quaternionf(0, 1, 0, 0)); },
         true, Vector2(400, 300), {"Bottom"}},
        {"turned about y, reversed kept",
         [](GraphicRaycasterTest& t, UI::Image* g) { t.ObjectOf(g).GetTransformPtr()->SetRotation(Quaternionf(0, 1, 0, 0)); },
         false, Vector2(400, 300), {"Top", "Bottom"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new canvas and raycaster, so a cull flag, rotation or depth of one case
        // cannot reach the next. The calls stay paired with the framework's own SetUp before the
        // test and TearDown after it.
        TearDown();
        SetUp();
        Graphic("Bottom", 1);
        UI::Image* top = Graphic("Top", 2);
        if (c.setup)
            c.setup(*this, top);
        m_Raycaster->set_ignoreReversedGraphics(c.ignoreReversed);
        EXPECT_EQ(Hits(c.pointer), c.hits);
    }
}

TEST_F(GraphicRaycasterTest, AnOverlayCanvasIgnoresBlockingReportsDistanceZeroAndSortsByItsOrders)
{
    Graphic("Only", 3);
    m_Raycaster->set_blockingObjects(UI::kBlockingAll);
    // An assertion, not an expectation, because the next line reads item 0 of the list.
    ASSERT_EQ(Hits(Vector2(410, 290)), std::vector<std::string>{"Only"});
    const UI::RaycastResult& hit = (*m_Results->m_Items)[0];
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.depth, 3);
    EXPECT_EQ(hit.module, m_Raycaster);
    EXPECT_EQ(hit.index, 0.0f);
    EXPECT_FLOAT_EQ(hit.screenPosition.x, 410.0f);
    // The graphic is not turned, so its normal points along negative z, against its forward
    // direction.
    EXPECT_FLOAT_EQ(hit.worldNormal.z, -1.0f);
    m_Canvas->set_sortingOrder(7);
    EXPECT_EQ(m_Raycaster->get_sortOrderPriority(), 7);
    // The render order is asked of the root canvas, while the sorting order above was set on the
    // canvas itself.
    EXPECT_EQ(m_Raycaster->get_renderOrderPriority(), m_Canvas->get_rootCanvas()->get_renderOrder());
    EXPECT_EQ(m_Raycaster->get_eventCamera(), nullptr);
    // The stored mode replaces the default 0, the overlay. The sorting order is still 7, but away
    // from an overlay the priority falls to INT32_MIN.
    CanvasRenderModes()[m_Canvas->m_CachedPtr] = 2;
    EXPECT_EQ(m_Raycaster->get_sortOrderPriority(), INT32_MIN);
}

// The graphics of one raycast share their ancestors' filters; each raycast
// sees the filters as they are then: one added since, an answer changed, the
// image's own test.
TEST_F(GraphicRaycasterTest, EveryRaycastSeesTheSharedFiltersAsTheyAreThen)
{
    ::GameObject* panel = NewRectObject("Panel", &ObjectOf(m_Canvas), 100.0f, 100.0f);
    panel->Activate();
    std::vector<UI::Image*> images;
    for (const char* name : {"Left", "Right"})
    {
        images.push_back(NewImage(name, *panel, 40.0f, 40.0f));
        // Both images get the same depth, so the expected "Left", "Right" also fixes the order
        // among equals: the one made first comes first.
        RendererDepths()[images.back()->get_canvasRenderer()->m_CachedPtr] = 1;
    }
    const std::vector<std::string> both = {"Left", "Right"};
    EXPECT_EQ(Hits(Vector2(400, 300)), both);

    // The group arrives after a first raycast has already walked the panel, so an ancestor list
    // kept from that raycast would miss it and still report both images.
    auto* group = AddEngineComponent<QuarnEngine::CanvasGroup>(*panel);
    GroupAnswersByGroup()[group->m_CachedPtr] = GroupAnswers{false, false};
    EXPECT_EQ(Hits(Vector2(400, 300)), std::vector<std::string>{});
    // Only the stored answer changes here, not the hierarchy, so an answer remembered from the
    // raycast before would keep both images out.
    GroupAnswersByGroup()[group->m_CachedPtr] = GroupAnswers{true, false};
    EXPECT_EQ(Hits(Vector2(400, 300)), both);
    // A threshold above 1 never lets a point through.
    images[0]->set_alphaHitTestMinimumThreshold(2.0f);
    EXPECT_EQ(Hits(Vector2(400, 300)), std::vector<std::string>{"Right"});
}

// A group's answer that raycasts again, as a script's filter may: both raycasts
// report their own hits, with their depths.
TEST_F(GraphicRaycasterTest, ARaycastStartedByAFilterLeavesTheRaycastThatAskedItWhole)
{
    ::GameObject* panel = NewRectObject("Panel", &ObjectOf(m_Canvas), 100.0f, 100.0f);
    panel->Activate();
    // "Front" is made last and has the greater depth. With 1 and 4 here and 2 for "Aside", each
    // depth tells which raycast a hit belongs to.
    for (const auto& [name, depth] : {std::pair<const char*, int32_t>{"Back", 1}, {"Front", 4}})
        RendererDepths()[NewImage(name, *panel, 40.0f, 40.0f)->get_canvasRenderer()->m_CachedPtr] = depth;
    // "Aside" covers x 580 to 620, out of reach of the outer pointer at 400 and under the nested
    // one at 600. It hangs on the canvas, not the panel, so hitting it does not ask the group.
    ObjectOf(Graphic("Aside", 2)).GetTransformPtr()->SetPosition(Vector3f(600.0f, 300.0f, 0.0f));
    AddEngineComponent<QuarnEngine::CanvasGroup>(*panel);

    auto* nested = static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
    KavexGCHandleNew(nested, false);
    // Asked once for each panel image: the second time one hit is already kept.
    int groupAnswers = 0;
    // The effect captures locals of this test by reference, so it must not run after the test
    // ends; TearDown resets it.
    GroupBlocksSideEffect() = [&] {
        // The count rises before the nested raycast starts, so the effect could not start another
        // even if that raycast asked the group again.
        if (++groupAnswers != 2)
            return;
        auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
        data->set_position(Vector2(600, 300));
        m_Raycaster->Raycast(data, nested);
    };
    EXPECT_EQ(Hits(Vector2(400, 300)), (std::vector<std::string>{"Front", "Back"}));
    ASSERT_EQ(m_Results->m_Size, 2);
    EXPECT_EQ((*m_Results->m_Items)[0].depth, 4);
    EXPECT_EQ((*m_Results->m_Items)[1].depth, 1);
    // Exactly two questions: one for each panel image in the outer raycast, and none from the
    // nested one.
    EXPECT_EQ(groupAnswers, 2);
    ASSERT_EQ(nested->m_Size, 1);
    EXPECT_EQ((*nested->m_Items)[0].depth, 2);
}

// A camera 10 units before the canvas's plane sees the graphic straight
// ahead; what the physics module reports on the ray decides the hit.
TEST_F(GraphicRaycasterTest, OnACameraCanvasA3DObjectNearerThanTheGraphicBlocksItAndOneBeyondDoesNot)
{
    ::GameObject* eye = NewObject("Eye");
    eye->GetTransformPtr()->SetPosition(Vector3f(400.0f, 300.0f, -10.0f));
    auto* camera = NewRegisteredObject<::Camera>();
    eye->AddComponentInternal(camera);
    // With an 800 by 600 view the pointer (400, 300) is the centre, so the ray runs straight along
    // z from the camera to the graphic at z = 0.
    camera->SetPixelRect(Rectf(0.0f, 0.0f, 800.0f, 600.0f));
    CanvasWorldCameras()[m_Canvas->m_CachedPtr] = Scripting::ScriptingWrapperFor(camera);
    CanvasRenderModes()[m_Canvas->m_CachedPtr] = 1;
    // The lookup is global, so the raycaster finds the fake physics only from here until it is set
    // back to null at the end of the test.
    UI::SetPhysicsHookLookupForTests(&FakeLookup);
    Graphic("Graphic", 1);
    struct Case
    {
        const char* name;
        int32_t blocking;
        std::vector<float> blockers;
        std::vector<std::string> hits;
    } const cases[] = {
        {"nothing on the ray", UI::kBlocking3D, {}, {"Graphic"}},
        {"a 3D object nearer", UI::kBlocking3D, {5.0f}, {}},
        {"a 3D object beyond", UI::kBlocking3D, {50.0f}, {"Graphic"}},
        {"blocking off", UI::kBlockingNone, {5.0f}, {"Graphic"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fake keeps its hits between raycasts, so those of the previous case go first.
        FakePhysics::Hits().clear();
        for (float distance : c.blockers)
        {
            QuarnEngine::RaycastHit hit{};
            hit.m_Distance = distance;
            FakePhysics::Hits().push_back(hit);
        }
        m_Raycaster->set_blockingObjects(c.blocking);
        EXPECT_EQ(Hits(Vector2(400, 300)), c.hits);
    }
    // The last case still holds: blocking is off, so the graphic is hit although an object at
    // distance 5 is on the ray.
    ASSERT_EQ(Hits(Vector2(400, 300)).size(), 1u);
    EXPECT_NEAR((*m_Results->m_Items)[0].distance, 10.0f - camera->GetNear(), 1e-3f) << "along the ray from the near plane";
    UI::SetPhysicsHookLookupForTests(nullptr);
    FakePhysics::Hits().clear();
}

TEST_F(GraphicRaycasterTest, AGraphicsOverriddenRaycastDecidesWhetherItIsHit)
{
    Graphic("Plain", 1);
    ::GameObject* gameObject = NewRectObject("Row", &ObjectOf(m_Canvas), 40.0f, 40.0f);
    AddEngineComponent<QuarnEngine::CanvasRenderer>(*gameObject);
    auto* row = AddScript<RowImage>(*gameObject, kUITestsImage, "UITests", "RowImage");
    gameObject->Activate();
    RendererDepths()[row->get_canvasRenderer()->m_CachedPtr] = 2;
    // The counter is static and outlives a test, so it starts from zero here.
    RowImage::s_Asked = 0;
    EXPECT_EQ(Hits(Vector2(400, 300)), (std::vector<std::string>{"Row", "Plain"}));
    EXPECT_EQ(Hits(Vector2(400, 305)), (std::vector<std::string>{"Plain"}));
    // Two raycasts, one question each: the override is asked once per raycast, also when it
    // refuses.
    EXPECT_EQ(RowImage::s_Asked, 2);
}

TEST(GraphicRaycasterDistance, ARayMeetsAGraphicAheadAndNeverOneEdgeOnOrBehind)
{
    struct Case
    {
        const char* name;
        Vector3 forward, position, origin, direction;
        bool met;
        float distance;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A ray meets the graphic's plane at dot(forward, position - origin) / dot(forward,
    // direction): 10 / 1 = 10 ahead and -10 / 1 = -10 behind. Edge-on the divisor is 0, giving 0 /
    // 0 in the plane and 5 / 0 beside it; neither these nor NaN may count as a meeting.
    const Case cases[] = {
        {"ahead", Vector3(0, 0, 1), Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 0, 1), true, 10.0f},
        {"behind", Vector3(0, 0, 1), Vector3(0, 0, -10), Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0.0f},
        {"edge-on, in its plane", Vector3(1, 0, 0), Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0.0f},
        {"edge-on, beside its plane", Vector3(1, 0, 0), Vector3(5, 0, 10), Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0.0f},
        {"a NaN position", Vector3(0, 0, 1), Vector3(0, 0, nan), Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float distance = -1.0f;
        EXPECT_EQ(UI::GraphicRaycaster::DistanceAlongRay(c.forward, c.position, QuarnEngine::Ray(c.origin, c.direction), distance),
                  c.met);
        // The distance is compared only for a meeting; what a miss leaves in it is not fixed by
        // this test.
        if (c.met)
        {
            EXPECT_FLOAT_EQ(distance, c.distance);
        }
    }
}
} // namespace UITests

KX_CLASS(UITests::kUITestsImage, "UITests", "RowImage", UITests::RowImage, QuarnEngine::UI::Image)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    // The virtual flag and the base method's name let this Raycast take the place of the image's
    // own when the raycaster asks the graphic.
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
