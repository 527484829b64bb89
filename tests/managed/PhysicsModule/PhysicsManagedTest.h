#pragma once
// A running script domain with the 3D physics image and the test scripts'
// image loaded, a physics manager, and helpers for physics objects and their
// managed wrappers.
#include <gtest/gtest.h>
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

// The image of the test scripts (tests/managed/PhysicsModule).
inline constexpr const char kPhysicsTestScriptsImage[] = "PhysicsModuleTests.dll";

class PhysicsManagedTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                               {"QuarnEngine.CoreModule.dll", 2},
                                               {QuarnEngine::kPhysicsModuleImage, 2},
                                               {kPhysicsTestScriptsImage, 0}});
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    }
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }

    // A component of class T on a new active game object at the position, on the layer.
    template <class T>
    static T* NewAt(const Vector3f& position, uint32_t layer = 0)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        transform->SetPosition(position);
        gameObject->SetLayer(layer);
        T* component = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(component);
        gameObject->Activate();
        return component;
    }

    template <class Managed>
    static Managed* Script(Object* object)
    {
        return reinterpret_cast<Managed*>(Scripting::ScriptingWrapperFor(object));
    }

    KavexManager* m_Manager = nullptr;
};
