#pragma once
// A running script domain (the engine's internal calls registered before it
// starts) with the 2D physics image loaded, the 2D physics
// manager and its systems, and the test colliders registered.
#include <gtest/gtest.h>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedTestInternalCalls.h"
#include "tests/Support/ObjectModelTestSupport.h"

class Physics2DManagedTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kPhysics2DModuleImage, 2}});
        CreatePhysicsManager2D();
        GetPhysicsManager2DPtr()->RegisterSystems();
    }
    void TearDown() override
    {
        GetPhysicsManager2DPtr()->UnregisterSystems();
        DestroyPhysicsManager2D();
        ObjectModelTest::TearDown();
    }
};
