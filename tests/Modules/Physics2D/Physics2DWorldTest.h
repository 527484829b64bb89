#pragma once
// A fixture with the 2D physics manager, its systems and default scene, the
// test-only colliders, optional 2D physics settings, and helpers that put
// bodies and colliders on active game objects.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "tests/Support/ObjectModelTestSupport.h"

class Physics2DWorldTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        CreatePhysicsManager2D();
        m_Manager = GetPhysicsManager2DPtr();
        m_Manager->RegisterSystems();
    }
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPhysics2DSettings, nullptr);
        m_Manager->UnregisterSystems();
        DestroyPhysicsManager2D();
        ObjectModelTest::TearDown();
    }

    // An active game object at (x, y), turned by degrees about z, under the parent.
    static GameObject& NewObject2D(float x = 0.0f, float y = 0.0f, float degrees = 0.0f, Transform* parent = nullptr)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(parent);
        const float half = 0.5f * degrees * 0.017453292f;
        transform->SetPositionAndRotation(Vector3f(x, y, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
        gameObject->Activate();
        return *gameObject;
    }
    template <class T>
    static T& Add(GameObject& gameObject)
    {
        T* component = NewRegisteredObject<T>();
        gameObject.AddComponentInternal(component);
        return *component;
    }
    // A body of the type on a new active game object.
    static Rigidbody2D& NewBody(int32_t type = kRigidbodyDynamic2D, float x = 0.0f, float y = 0.0f, float degrees = 0.0f,
                                Transform* parent = nullptr)
    {
        Rigidbody2D* body = NewRegisteredObject<Rigidbody2D>();
        body->SetBodyType(type);
        NewObject2D(x, y, degrees, parent).AddComponentInternal(body);
        return *body;
    }
    // A box of the size, the same shape `copies` times, on the game object; live at once on an active one.
    static TestBoxCollider2D& AddBox(GameObject& gameObject, float width = 1.0f, float height = 1.0f, int32_t copies = 1)
    {
        TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
        box->size = Vector2f(width, height);
        box->copies = copies;
        gameObject.AddComponentInternal(box);
        return *box;
    }
    // Fresh 2D physics settings in force until the test ends.
    static Physics2DSettings& UseSettings()
    {
        Physics2DSettings* settings = NewRegisteredObject<Physics2DSettings>();
        settings->Reset();
        SetManagerAtIndex(kManagerPhysics2DSettings, settings);
        return *settings;
    }
    static float FixedStep()
    {
        const TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetFixedDeltaTime() : 0.02f;
    }
    bool Step(float timeStep) { return m_Manager->Simulate(&DefaultScene(), timeStep); }
    PhysicsScene2D& DefaultScene() { return *m_Manager->FindScene(m_Manager->GetDefaultPhysicsSceneHandle()); }

    PhysicsManager2D* m_Manager = nullptr;
};
