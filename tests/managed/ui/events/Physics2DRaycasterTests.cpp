// The 2D physics raycaster over a fake 2D physics interface the hook lookup
// is pointed at.
#include <cmath>
#include "managed/ui/events/Physics2DRaycaster.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "tests/managed/ui/events/PhysicsRaycasterTestSupport.h"

namespace UITests
{
namespace
{
// A 2D hit at the point on a box collider of the object, facing up.
RaycastHit2D NewHit2D(::GameObject* object, QuarnEngine::Vector2 point)
{
    RaycastHit2D hit{};
    hit.m_Point = point;
    hit.m_Normal = QuarnEngine::Vector2(0.0f, 1.0f);
    // The hit names its collider by instance ID, not by pointer, so the collider must be attached
    // to the object for the raycaster to get from the hit back to that object.
    auto* collider = NewRegisteredObject<TestBoxCollider2D>();
    object->AddComponentInternal(collider);
    hit.m_Collider = collider->GetInstanceID();
    return hit;
}
} // namespace

TEST_F(PhysicsRaycasterTest, The2DRaycasterKeepsTheQueryOrderTakesSortingValuesFromTheSpriteRendererAndReusesItsBuffer)
{
    // Two hits are given in every case. Size 0 asks for the all-hits array, 4 leaves two slots of
    // the buffer unfilled, 1 cuts off the second hit and -1 yields none.
    const struct
    {
        const char* name;
        bool hooksPresent;
        int32_t maxRayIntersections;
        int32_t results;
    } cases[] = {
        {"all intersections", true, 0, 2},
        {"into a buffer", true, 4, 2},
        {"into a short buffer", true, 1, 1},
        {"negative size", true, -1, 0},
        {"no 2D physics", false, 0, 0},
        {"no 2D physics, buffer", false, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hits are static and SetUp clears them once per test, not per case; without this they
        // would grow by two with every case.
        FakePhysics2D::Hits().clear();
        gFakePhysics2DPresent = c.hooksPresent;
        // Bound hooks are kept after first use, so the lookup is set again after the flag changes;
        // that makes the next use bind afresh and see this case's hooksPresent.
        UI::SetPhysicsHookLookupForTests(&FakeLookup);
        ::Camera* camera = nullptr;
        auto* raycaster = NewRaycaster<UI::Physics2DRaycaster>(&camera, "Physics2DRaycaster");
        camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, -12.0f));
        raycaster->set_maxRayIntersections(c.maxRayIntersections);
        ::GameObject* sprite = NewObject("Sprite");
        auto* renderer = NewRegisteredObject<::SpriteRenderer>();
        sprite->AddComponentInternal(renderer);
        renderer->SetSortingOrder(-7);
        // The farther hit goes in first, 13 units from the camera against 12, so a sort by
        // distance would swap the two and show up below.
        FakePhysics2D::Hits().push_back(NewHit2D(sprite, QuarnEngine::Vector2(3.0f, 4.0f)));
        FakePhysics2D::Hits().push_back(NewHit2D(NewObject("Plain"), QuarnEngine::Vector2(0.0f, 0.0f)));

        UI::RaycastResultList* results = NewResults();
        raycaster->Raycast(PointerAt(100.0f, 50.0f), results);
        ASSERT_EQ(results->m_Size, c.results);
        // The 2D raycaster has an m_Hits of its own that hides the base's, hence the qualified
        // name here and the plain one below.
        EXPECT_EQ(raycaster->UI::PhysicsRaycaster::m_Hits, nullptr) << "the 3D hit array is not used";
        if (c.maxRayIntersections > 0 && c.hooksPresent)
        {
            KavexArrayOf<RaycastHit2D>* buffer = raycaster->m_Hits;
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(buffer->Length(), uintptr_t(c.maxRayIntersections));
            // The second cast gets its own list, so the results checked further down stay those of
            // the first cast.
            raycaster->Raycast(PointerAt(100.0f, 50.0f), NewResults());
            EXPECT_EQ(raycaster->m_Hits, buffer) << "same size, same buffer";
        }
        else if (c.maxRayIntersections != 0 || !c.hooksPresent)
        {
            EXPECT_EQ(raycaster->m_Hits, nullptr) << "nothing allocated";
        }
        if (c.results == 0)
            continue;
        const UI::RaycastResult& first = (*results->m_Items)[0];
        EXPECT_EQ(first.m_GameObject, Managed(sprite));
        EXPECT_EQ(first.module, raycaster);
        // The camera is at (0, 0, -12), so the distance is sqrt(3*3 + 4*4 + 12*12) = sqrt(169) =
        // 13.
        EXPECT_FLOAT_EQ(first.distance, 13.0f) << "from the camera to the point on the plane z = 0";
        EXPECT_EQ(first.worldPosition, QuarnEngine::Vector3(3.0f, 4.0f, 0.0f));
        EXPECT_EQ(first.worldNormal, QuarnEngine::Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(first.screenPosition, QuarnEngine::Vector2(100.0f, 50.0f));
        EXPECT_EQ(first.sortingOrder, -7);
        EXPECT_EQ(first.sortingLayer, 0);
        EXPECT_EQ(first.index, 0.0f);
        if (c.results < 2)
            continue;
        const UI::RaycastResult& second = (*results->m_Items)[1];
        EXPECT_FLOAT_EQ(second.distance, 12.0f) << "nearer, yet after: 2D hits keep the query's order";
        EXPECT_EQ(second.sortingOrder, 0) << "no sprite renderer";
        EXPECT_EQ(second.sortingLayer, 0);
        EXPECT_EQ(second.index, 1.0f);
    }
}

} // namespace UITests

KX_CLASS(UITests::kUITestsImage, "UITests", "FakePhysics2D", UITests::FakePhysics2D, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // FakeMethodOf finds the methods by comparing these names, so a method left out here stays an
    // empty hook.
    KX_STATIC(GetRayIntersectionAll)
    KX_STATIC(GetRayIntersectionNonAlloc)
KX_END()
