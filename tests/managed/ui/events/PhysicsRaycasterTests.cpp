// The physics hooks and the 3D physics raycaster, over a fake physics
// interface the hook lookup is pointed at.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/ui/events/PhysicsRaycaster.h"
#include "managed/ui/events/PhysicsRaycastHooks.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::RaycastHit;

// The physics interface the tests bind the hooks to: it answers with the
// hits it is given and notes what it was asked.
struct FakePhysics : KavexObject
{
    static std::vector<RaycastHit>& Hits()
    {
        static std::vector<RaycastHit> hits;
        return hits;
    }
    static float& LastDistance()
    {
        static float distance = 0.0f;
        return distance;
    }
    static int32_t& LastMask()
    {
        static int32_t mask = 0;
        return mask;
    }
    static KavexArrayOf<RaycastHit>* RaycastAll(QuarnEngine::Ray, float maxDistance, int32_t layerMask)
    {
        LastDistance() = maxDistance;
        LastMask() = layerMask;
        auto* array = static_cast<KavexArrayOf<RaycastHit>*>(KavexArrayNew(gKavexClassSlot<RaycastHit>, Hits().size()));
        for (size_t i = 0; i < Hits().size(); ++i)
            (*array)[i] = Hits()[i];
        return array;
    }
    static int32_t RaycastNonAlloc(QuarnEngine::Ray, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask)
    {
        LastDistance() = maxDistance;
        LastMask() = layerMask;
        const size_t count = std::min<size_t>(Hits().size(), results->Length());
        for (size_t i = 0; i < count; ++i)
            (*results)[i] = Hits()[i];
        return static_cast<int32_t>(count);
    }
};

namespace
{
int32_t gHookLookups = 0;

// The fake's methods for the 3D interface; nothing for the 2D one.
KavexMethod* FakeLookup(const char*, const char* className, const char* method, KavexClass* const*, const bool*, int32_t)
{
    ++gHookLookups;
    if (std::strcmp(className, "Physics") != 0)
        return nullptr;
    void* iterator = nullptr;
    while (KavexMethod* candidate = KavexClassGetMethods(gKavexClassSlot<FakePhysics>, &iterator))
    {
        if (std::strcmp(KavexMethodGetName(candidate), method) == 0)
            return candidate;
    }
    return nullptr;
}
} // namespace

class PhysicsRaycasterTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        FakePhysics::Hits().clear();
        gHookLookups = 0;
        UI::SetPhysicsHookLookupForTests(&FakeLookup);
    }
    void TearDown() override
    {
        UI::SetPhysicsHookLookupForTests(nullptr);
        UITest::TearDown();
    }

    // A raycaster on an object with a 200 x 100 pixel camera looking along +z.
    UI::PhysicsRaycaster* NewRaycaster(::Camera** cameraOut = nullptr)
    {
        ::GameObject* owner = NewObject("Raycaster");
        auto* camera = NewRegisteredObject<::Camera>();
        owner->AddComponentInternal(camera);
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
        if (cameraOut)
            *cameraOut = camera;
        return AddScript<UI::PhysicsRaycaster>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "PhysicsRaycaster");
    }
    // A hit on a new object at the distance.
    void AddHit(float distance)
    {
        RaycastHit hit{};
        hit.m_Distance = distance;
        hit.m_Collider = NewObject("Hit")->GetTransformPtr()->GetInstanceID();
        FakePhysics::Hits().push_back(hit);
    }
    UI::PointerEventData* PointerAt(float x, float y)
    {
        auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
        data->ctor(nullptr);
        data->set_position(QuarnEngine::Vector2(x, y));
        return data;
    }
    static UI::RaycastResultList* NewResults()
    {
        return static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
    }
};

TEST_F(PhysicsRaycasterTest, HooksAreBoundOnceByNameAndAMissingOneStaysEmptySilently)
{
    ScopedLogCapture log;
    UI::PhysicsRaycastHooks* hooks = UI::PhysicsRaycastHooks::get_instance();
    EXPECT_EQ(UI::PhysicsRaycastHooks::get_instance(), hooks);
    EXPECT_NE(hooks->m_RaycastAll3D, 0);
    EXPECT_NE(hooks->m_RaycastNonAlloc3D, 0);
    EXPECT_EQ(hooks->m_Raycast2D, 0);
    EXPECT_EQ(hooks->m_GetRayIntersectionAll2D, 0);
    const int32_t lookups = gHookLookups;
    UI::PhysicsRaycastHooks::get_instance();
    EXPECT_EQ(gHookLookups, lookups) << "looked up at first use only";

    // The player's own physics interface has none of the list casts.
    UI::SetPhysicsHookLookupForTests(nullptr);
    hooks = UI::PhysicsRaycastHooks::get_instance();
    for (intptr_t hook : {hooks->m_Raycast3D, hooks->m_RaycastAll3D, hooks->m_Raycast2D, hooks->m_GetRayIntersectionAll2D,
                          hooks->m_GetRayIntersectionNonAlloc2D, hooks->m_RaycastNonAlloc3D})
        EXPECT_EQ(hook, 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PhysicsRaycasterTest, WithoutACameraTheRaycasterAnswersItsDefaultsAndHitsNothing)
{
    ::GameObject* owner = NewObject("NoCamera");
    auto* raycaster = AddScript<UI::PhysicsRaycaster>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", "PhysicsRaycaster");
    AddHit(1.0f);
    EXPECT_EQ(raycaster->get_eventCamera(), nullptr);
    EXPECT_EQ(raycaster->get_depth(), 16777215);
    EXPECT_EQ(raycaster->get_finalEventMask(), -1);
    UI::RaycastResultList* results = NewResults();
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(results->m_Size, 0);
}

TEST_F(PhysicsRaycasterTest, AllHitsComeNearestFirstWithIndicesInOrderUnderTheCombinedMask)
{
    ::Camera* camera = nullptr;
    UI::PhysicsRaycaster* raycaster = NewRaycaster(&camera);
    camera->SetCullingMask(0xFFFFFEFFu); // all but layer 8
    raycaster->set_eventMask(QuarnEngine::LayerMask{(1u << 8) | 1u});
    EXPECT_EQ(raycaster->get_finalEventMask(), 1);
    for (float distance : {5.0f, 1.0f, 3.0f})
        AddHit(distance);
    UI::RaycastResultList* results = NewResults();
    raycaster->Raycast(PointerAt(100.0f, 50.0f), results);
    ASSERT_EQ(results->m_Size, 3);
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
        float x, y;
        int32_t hits;
    } cases[] = {{0.0f, 0.0f, 1}, {199.5f, 99.5f, 1}, {200.0f, 50.0f, 0}, {100.0f, 100.0f, 0}, {-0.5f, 50.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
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
    worldToCamera.Get(0, 0) = 0.0f;
    worldToCamera.Get(0, 2) = 1.0f;
    worldToCamera.Get(2, 2) = 0.0f;
    worldToCamera.Get(2, 0) = -1.0f;
    camera->SetWorldToCameraMatrix(worldToCamera);
    UI::RaycastResultList* results = NewResults();
    raycaster->Raycast(PointerAt(100.0f, 50.0f), results);
    EXPECT_TRUE(std::isinf(FakePhysics::LastDistance())) << FakePhysics::LastDistance();
}

TEST_F(PhysicsRaycasterTest, TheHitBufferIsReallocatedOnlyWhenItsSizeChangesAndANegativeSizeHitsNothing)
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
    EXPECT_EQ((*results->m_Items)[0].distance, 2.0f);
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(raycaster->m_Hits, buffer) << "same size, same buffer";
    raycaster->set_maxRayIntersections(3);
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_NE(raycaster->m_Hits, buffer);
    EXPECT_EQ(raycaster->m_Hits->Length(), 3u);

    raycaster->set_maxRayIntersections(-4);
    results->Clear();
    KavexArrayOf<RaycastHit>* kept = raycaster->m_Hits;
    raycaster->Raycast(PointerAt(10.0f, 10.0f), results);
    EXPECT_EQ(results->m_Size, 0);
    EXPECT_EQ(raycaster->m_Hits, kept) << "nothing allocated";
}
} // namespace UITests

KX_CLASS(UITests::kUITestsImage, "UITests", "FakePhysics", UITests::FakePhysics, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    KX_STATIC(RaycastAll)
    KX_STATIC(RaycastNonAlloc)
KX_END()
