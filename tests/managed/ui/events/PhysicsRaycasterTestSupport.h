#pragma once
// The physics raycaster tests' set-up: fake 3D and 2D physics interfaces the
// hook lookup is pointed at, and raycasters on objects with a camera.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/ui/events/PhysicsRaycaster.h"
#include "managed/ui/events/PhysicsRaycastHooks.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::RaycastHit;
using QuarnEngine::RaycastHit2D;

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
    // The nearest hit given, as the single-hit query answers it.
    static bool Raycast(QuarnEngine::Ray, RaycastHit* hit, float maxDistance, int32_t layerMask)
    {
        LastDistance() = maxDistance;
        LastMask() = layerMask;
        if (Hits().empty())
            return false;
        *hit = Hits()[0];
        return true;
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

// The 2D interface the tests bind the 2D hooks to, when they ask for it:
// it answers every query with the hits it is given.
struct FakePhysics2D : KavexObject
{
    static std::vector<RaycastHit2D>& Hits()
    {
        static std::vector<RaycastHit2D> hits;
        return hits;
    }
    static KavexArrayOf<RaycastHit2D>* GetRayIntersectionAll(QuarnEngine::Ray, float, int32_t)
    {
        auto* array = static_cast<KavexArrayOf<RaycastHit2D>*>(KavexArrayNew(gKavexClassSlot<RaycastHit2D>, Hits().size()));
        for (size_t i = 0; i < Hits().size(); ++i)
            (*array)[i] = Hits()[i];
        return array;
    }
    static int32_t GetRayIntersectionNonAlloc(QuarnEngine::Ray, KavexArrayOf<RaycastHit2D>* results, float, int32_t)
    {
        const size_t count = std::min<size_t>(Hits().size(), results->Length());
        for (size_t i = 0; i < count; ++i)
            (*results)[i] = Hits()[i];
        return static_cast<int32_t>(count);
    }
};

inline int32_t gHookLookups = 0;
// Whether the lookup offers the 2D fake; the 3D one it always offers.
inline bool gFakePhysics2DPresent = false;

inline KavexMethod* FakeMethodOf(KavexClass* klass, const char* method)
{
    void* iterator = nullptr;
    while (KavexMethod* candidate = KavexClassGetMethods(klass, &iterator))
    {
        if (std::strcmp(KavexMethodGetName(candidate), method) == 0)
            return candidate;
    }
    return nullptr;
}

inline KavexMethod* FakeLookup(const char*, const char* className, const char* method, KavexClass* const*, const bool*, int32_t)
{
    ++gHookLookups;
    if (std::strcmp(className, "Physics") == 0)
        return FakeMethodOf(gKavexClassSlot<FakePhysics>, method);
    if (std::strcmp(className, "Physics2D") == 0 && gFakePhysics2DPresent)
        return FakeMethodOf(gKavexClassSlot<FakePhysics2D>, method);
    return nullptr;
}

class PhysicsRaycasterTest : public UITest
{
protected:
    // The 2D hits name colliders; the product has no concrete 2D collider.
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        UITest::SetUp();
        FakePhysics::Hits().clear();
        FakePhysics2D::Hits().clear();
        gHookLookups = 0;
        gFakePhysics2DPresent = false;
        UI::SetPhysicsHookLookupForTests(&FakeLookup);
    }
    void TearDown() override
    {
        UI::SetPhysicsHookLookupForTests(nullptr);
        UITest::TearDown();
    }

    // A raycaster on an object with a 200 x 100 pixel camera looking along +z.
    template <class Raycaster = UI::PhysicsRaycaster>
    Raycaster* NewRaycaster(::Camera** cameraOut = nullptr, const char* className = "PhysicsRaycaster")
    {
        ::GameObject* owner = NewObject("Raycaster");
        auto* camera = NewRegisteredObject<::Camera>();
        owner->AddComponentInternal(camera);
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
        if (cameraOut)
            *cameraOut = camera;
        return AddScript<Raycaster>(*owner, UI::kUIImage, "QuarnEngine.EventSystems", className);
    }
    // A hit on the box collider of a new object at the distance (a hit names its collider).
    void AddHit(float distance)
    {
        RaycastHit hit{};
        hit.m_Distance = distance;
        const Type* boxCollider = FindTypeByNameGlobal("BoxCollider");
        auto* collider = static_cast<::Component*>(Object::Produce(boxCollider, boxCollider, 0, kMemBaseObject, kCreateRegistered));
        NewObject("Hit")->AddComponentInternal(collider);
        hit.m_Collider = collider->GetInstanceID();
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
} // namespace UITests
