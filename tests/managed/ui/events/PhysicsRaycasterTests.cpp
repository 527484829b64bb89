// The physics hooks and the 3D physics raycaster, over a fake physics
// interface the hook lookup is pointed at.
#include <cmath>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/managed/ui/events/PhysicsRaycasterTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
TEST_F(PhysicsRaycasterTest, HooksAreBoundOnceByNameAndAMissingOneStaysEmptySilently)
{
    // The capture starts before the first binding, so the zero count at the end covers both the
    // fake lookup and the player's own.
    ScopedLogCapture log;
    UI::PhysicsRaycastHooks* hooks = UI::PhysicsRaycastHooks::get_instance();
    EXPECT_EQ(UI::PhysicsRaycastHooks::get_instance(), hooks);
    // FakeLookup always answers for the 3D class, but SetUp has left gFakePhysics2DPresent false,
    // so the 2D hooks come back empty.
    EXPECT_NE(hooks->m_RaycastAll3D, 0);
    EXPECT_NE(hooks->m_RaycastNonAlloc3D, 0);
    EXPECT_EQ(hooks->m_Raycast2D, 0);
    EXPECT_EQ(hooks->m_GetRayIntersectionAll2D, 0);
    const int32_t lookups = gHookLookups;
    UI::PhysicsRaycastHooks::get_instance();
    EXPECT_EQ(gHookLookups, lookups) << "looked up at first use only";

    // The player's own physics modules answer every cast but the 2D one into an array.
    UI::SetPhysicsHookLookupForTests(nullptr);
    // Changing the lookup drops the bound hooks, so the instance has to be fetched again; the
    // earlier pointer belongs to the fake binding.
    hooks = UI::PhysicsRaycastHooks::get_instance();
    for (intptr_t hook : {hooks->m_Raycast3D, hooks->m_RaycastAll3D, hooks->m_Raycast2D, hooks->m_GetRayIntersectionAll2D, hooks->m_RaycastNonAlloc3D})
        EXPECT_NE(hook, 0);
    EXPECT_EQ(hooks->m_GetRayIntersectionNonAlloc2D, 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PhysicsRaycasterTest, WithoutACameraTheRaycasterAnswersItsDefaultsAndHitsNothing)
{
    ::GameObject* owner = NewObject("NoCamera");
    auto* raycaster = AddScript<UI::PhysicsRaycaster>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "PhysicsRaycaster");
    // With a hit on offer, the empty result below can only come from the missing camera.
    AddHit(1.0f);
    EXPECT_EQ(raycaster->get_eventCamera(), nullptr);
    // 16777215 is 2^24 - 1, the depth given when there is no camera to ask; the mask of -1 has
    // every bit set, so it lets all layers through.
    EXPECT_EQ(raycaster->get_depth(), 16777215);
    EXPECT_EQ(raycaster->get_finalEventMask(), -1);
    UI::RaycastResultList* results = NewResults();
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(results->m_Size, 0);
}

TEST_F(PhysicsRaycasterTest, WithoutItsOwnCameraTheRaycasterUsesTheMainCamera)
{
    constexpr uint16_t kMainCameraTagIndex = 5;
    ::GameObject* mainObject = NewObject("Main", nullptr, false);
    auto* mainCamera = NewRegisteredObject<::Camera>();
    mainObject->AddComponentInternal(mainCamera);
    mainCamera->SetPixelRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    // The fraction shows how the depth becomes an integer: 3.75 is cut to 3, where rounding would
    // give 4.
    mainCamera->SetDepth(3.75f);
    mainObject->SetTag(kMainCameraTagIndex);
    // The object is activated last, once its camera, depth and tag are in place.
    mainObject->SetSelfActive(true);

    ::GameObject* owner = NewObject("NoCamera");
    auto* raycaster = AddScript<UI::PhysicsRaycaster>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "PhysicsRaycaster");
    AddHit(1.0f);
    EXPECT_EQ(raycaster->get_eventCamera(), Scripting::ScriptingWrapperFor(mainCamera));
    EXPECT_EQ(raycaster->m_EventCamera, nullptr) << "the main camera is not cached as its own";
    EXPECT_EQ(raycaster->get_depth(), 3);
    UI::RaycastResultList* results = NewResults();
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(results->m_Size, 1);

    // A camera of its own comes first.
    auto* own = NewRegisteredObject<::Camera>();
    // The camera is added after the raycaster has already fallen back to the main one, so this
    // also shows that a failed search for an own camera is not remembered.
    owner->AddComponentInternal(own);
    EXPECT_EQ(raycaster->get_eventCamera(), Scripting::ScriptingWrapperFor(own));
}

TEST_F(PhysicsRaycasterTest, AllHitsComeNearestFirstWithIndicesInOrderUnderTheCombinedMask)
{
    ::Camera* camera = nullptr;
    UI::PhysicsRaycaster* raycaster = NewRaycaster(&camera);
    camera->SetCullingMask(0xFFFFFEFFu); // all but layer 8
    // The event mask is 0x101, layers 0 and 8. The camera's mask lacks bit 8, so the two combined
    // leave 0x001, the 1 expected here and in the query.
    raycaster->set_eventMask(QuarnEngine::LayerMask{(1u << 8) | 1u});
    EXPECT_EQ(raycaster->get_finalEventMask(), 1);
    // The distances are given out of order; sorted they are 1, 3, 5, which is 2 * i + 1 for i = 0,
    // 1, 2.
    for (float distance : {5.0f, 1.0f, 3.0f})
        AddHit(distance);
    UI::RaycastResultList* results = NewResults();
    raycaster->Raycast(PointerAt(100.0f, 50.0f), results);
    ASSERT_EQ(results->m_Size, 3);
    // The fake notes the mask but does not filter by it, so the three results alone would not
    // prove that the right mask was passed.
    EXPECT_EQ(FakePhysics::LastMask(), 1);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const UI::RaycastResult& result = (*results->m_Items)[i];
        EXPECT_EQ(result.distance, float(2 * i + 1));
        EXPECT_EQ(result.index, float(i));
        EXPECT_EQ(result.module, raycaster);
        EXPECT_NE(result.m_GameObject, nullptr);
    }
}

TEST_F(PhysicsRaycasterTest, APointOutsideTheHalfOpenPixelRectHitsNothing)
{
    UI::PhysicsRaycaster* raycaster = NewRaycaster();
    AddHit(1.0f);
    const struct
    {
        // The rect takes in 0 <= x < 200 and 0 <= y < 100: the corner (0, 0) and (199.5, 99.5)
        // hit, while x = 200 and y = 100 are already outside.
        float x, y;
        int32_t hits;
    } cases[] = {{0.0f, 0.0f, 1}, {199.5f, 99.5f, 1}, {200.0f, 50.0f, 0}, {100.0f, 100.0f, 0}, {-0.5f, 50.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A new list per case keeps the hits of one case out of the next one's count.
        UI::RaycastResultList* results = NewResults();
        raycaster->Raycast(PointerAt(c.x, c.y), results);
        EXPECT_EQ(results->m_Size, c.hits);
    }
}

TEST_F(PhysicsRaycasterTest, ASidewaysCameraCastsAnInfiniteDistance)
{
    ::Camera* camera = nullptr;
    UI::PhysicsRaycaster* raycaster = NewRaycaster(&camera);
    // Looking exactly along +x: the view's x is the world's z, its z the world's -x.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    // The entries are written out rather than made from a rotation, whose rounding could leave a
    // tiny z in the ray's direction and make the distance finite. The world point (5, 0, 0) maps
    // to (0, 0, -5) in the view, straight ahead of the camera.
    worldToCamera.Get(0, 0) = 0.0f;
    worldToCamera.Get(0, 2) = 1.0f;
    worldToCamera.Get(2, 2) = 0.0f;
    worldToCamera.Get(2, 0) = -1.0f;
    camera->SetWorldToCameraMatrix(worldToCamera);
    UI::RaycastResultList* results = NewResults();
    // No hit is needed: the fake notes the distance before it looks at its hits.
    raycaster->Raycast(PointerAt(100.0f, 50.0f), results);
    EXPECT_TRUE(std::isinf(FakePhysics::LastDistance())) << FakePhysics::LastDistance();
}

TEST_F(PhysicsRaycasterTest, TheHitBufferIsReallocatedWhenItsSizeChangesOrAnAllHitsArrayTookItsPlaceAndANegativeSizeHitsNothing)
{
    UI::PhysicsRaycaster* raycaster = NewRaycaster();
    for (float distance : {4.0f, 2.0f, 3.0f})
        AddHit(distance);
    UI::RaycastResultList* results = NewResults();
    raycaster->set_maxRayIntersections(2);
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    KavexArrayOf<RaycastHit>* buffer = raycaster->m_Hits;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Length(), 2u);
    ASSERT_EQ(results->m_Size, 2);
    // The fake fills the two slots with the first two hits given, 4 and 2, and the raycaster sorts
    // only those; the hit at 3 never gets in.
    EXPECT_EQ((*results->m_Items)[0].distance, 2.0f);
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(raycaster->m_Hits, buffer) << "same size, same buffer";
    raycaster->set_maxRayIntersections(3);
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_NE(raycaster->m_Hits, buffer);
    EXPECT_EQ(raycaster->m_Hits->Length(), 3u);

    // The all-hits array takes the buffer's place; a size again gets a buffer of that size.
    raycaster->set_maxRayIntersections(0);
    // The hits are taken away for one cast so that the all-hits array has length 0, which can't be
    // mistaken for the buffer of 3 used before it.
    const std::vector<RaycastHit> hits = FakePhysics::Hits();
    FakePhysics::Hits().clear();
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(raycaster->m_Hits->Length(), 0u);
    FakePhysics::Hits() = hits;
    raycaster->set_maxRayIntersections(3);
    // Earlier casts left their results in the list, so it is emptied for the count to be that of
    // the next cast alone.
    results->Clear();
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(raycaster->m_Hits->Length(), 3u);
    EXPECT_EQ(results->m_Size, 3);

    raycaster->set_maxRayIntersections(-4);
    results->Clear();
    // The array is remembered before the cast because a negative size must neither replace nor
    // drop it.
    KavexArrayOf<RaycastHit>* kept = raycaster->m_Hits;
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(results->m_Size, 0);
    EXPECT_EQ(raycaster->m_Hits, kept) << "nothing allocated";
}
} // namespace UITests

KX_CLASS(UITests::kUITestsImage, "UITests", "FakePhysics", UITests::FakePhysics, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // These names are what FakeMethodOf compares with the method the hooks ask for, so they have
    // to match it exactly.
    KX_STATIC(Raycast)
    KX_STATIC(RaycastAll)
    KX_STATIC(RaycastNonAlloc)
KX_END()
