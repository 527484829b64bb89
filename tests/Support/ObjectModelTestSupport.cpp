#include "tests/Support/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ObjectModelTest* gCurrentFixture = nullptr;

void RegisterFixtureClasses()
{
    if (gCurrentFixture)
        gCurrentFixture->RegisterTestClassesForSupport();
}
}

void StartObjectModelForTests(RegisterTestClassesFunction registerTestClasses)
{
    CleanupBaseObjectModule();
    InitializeBaseObjectModule();
    // Instance ids start again with the fresh registry: messages logged once
    // per object must not stay silenced for the new objects that reuse them.
    ClearLoggedOnceMessages();
    StartObjectModelClasses(registerTestClasses);
}

void StopObjectModelForTests()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(Object::GetClassType(), ids, true);
    // Named assets go first: their users (renderers of a deleted mesh, say)
    // are told while their game objects are whole. Components destroyed one
    // by one leave their game object's list pointing at them.
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object && object->Is<NamedObject>())
            DestroySingleObject(object);
    }
    for (int32_t id : ids)
        DestroySingleObject(Object::IDToPointer(id));
    // The error shader's runtime form, every shader's default, outlives the
    // shader object; its programs belong to the test's device, which is
    // still the current one here.
    DestroyDefaultRuntimeShader();
    GetMessageHandler().Cleanup();
    TypeManager::Get()->CallCleanupClasses();
    ResetSceneManagerForTests();
    ResetGameManagerTableForTests();
    ResetPersistentManagerForTests();
    SetMessageRestrictionFlags(0);
    SetIsWorldPlaying(false);
    CleanupBaseObjectModule();
    InitializeBaseObjectModule();
}

void ObjectModelTest::SetUp()
{
    gCurrentFixture = this;
    StartObjectModelForTests(&RegisterFixtureClasses);
}

void ObjectModelTest::TearDown()
{
    StopObjectModelForTests();
    gCurrentFixture = nullptr;
}
