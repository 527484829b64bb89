#pragma once
// A physics manager for each test, and the test's objects destroyed at its end.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

class PhysicsObjectsTest : public ObjectModelTest
{
public:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectUnchecked(gameObject, 0);
        ClearDeferredPhysicsMessages();
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }

protected:
    // An inactive object on the layer with a transform at the position, kept
    // for destruction at the test's end.
    GameObject* NewPhysicsObject(const Vector3f& position, uint32_t layer = 0)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        transform->SetPosition(position);
        gameObject->SetLayer(layer);
        m_Objects.push_back(gameObject);
        return gameObject;
    }
    // A rigid body added to the object, with gravity unless told otherwise.
    static Rigidbody* AddBody(GameObject* gameObject, bool gravity)
    {
        Rigidbody* body = NewRegisteredObject<Rigidbody>();
        gameObject->AddComponentInternal(body);
        body->SetUseGravity(gravity);
        return body;
    }

    std::vector<GameObject*> m_Objects;
};
