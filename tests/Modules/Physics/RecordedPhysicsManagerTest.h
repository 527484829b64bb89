#pragma once
// A fixture with the recording kit installed before the object model starts
// (so the physics class initialises over it) and a fresh PhysicsManager in
// slot 9 for the test's length.
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/RecordingPhysicsKit.h"

class RecordedPhysicsManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Manager = NewRegisteredObject<PhysicsManager>();
        SetManagerAtIndex(kManagerPhysicsManager, m_Manager);
    }
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }

    RecordingPhysicsKit m_Kit;
    PhysicsManager* m_Manager = nullptr;
};
