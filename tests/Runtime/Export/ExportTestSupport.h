/*
 * Builds a fresh scripting world around each test and offers short helpers to fill it. Set-up
 * brings up the managed domain, then the object model, then the script manager, since each step
 * relies on the one before; tear-down undoes the global changes. Helpers create game objects,
 * attach scripts by class name and return the managed wrapper that a script would hold. Everything
 * is found by name in the core module or the test image.
 */
#pragma once
// The world the script API tests run in: the object model, a scripting
// manager over the core module and the test image, a delayed-call manager and
// a playing world; and calls of managed methods as scripts make them.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Export/ExportTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

// The managed class of the core module or of the test image.
inline KavexClass* CoreModuleClass(const char* name, const char* nameSpace = "QuarnEngine")
{
    return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), nameSpace, name);
}
inline KavexClass* ExportTestClass(const char* name)
{
    return KavexClassFromName(KavexFindImage(ExportTests::kImage), ExportTests::kNamespace, name);
}

class ExportTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // The class tables are process-wide. They are emptied before the manager starts so that it
        // doesn't meet entries from an earlier test.
        ResetScriptingClassesTablesForTests();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {ExportTests::kImage, 0}});
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        // The playing state is global too, so the former value is kept and put back in TearDown.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        ExportTests::gExportCalls.clear();
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        // Unregistered before the base class tears down the object model, so the manager table
        // doesn't keep a pointer into it.
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ObjectModelTest::TearDown();
        ResetScriptingClassesTablesForTests();
        ExportTests::gExportCalls.clear();
    }

    // Makes a new script asset on each call, even for a class that already has one, and adds it to
    // the manager's list.
    KavexScript* Script(const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string(ExportTests::kNamespace), core::string(ExportTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }

    // A named game object with a transform, active when asked.
    static GameObject* MakeGameObject(const char* name = "Thing", bool active = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName(name);
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        // Activated last, so the object already has its name and transform when it becomes active.
        if (active)
            gameObject->SetSelfActive(true);
        return gameObject;
    }

    // The behaviour joins its game object before it gets its script, so SetScript works on a
    // component that already has an owner.
    KavexBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(Script(className));
        return behaviour;
    }

    static KavexObject* Wrapper(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    KavexManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    bool m_WasPlaying = false;
};
