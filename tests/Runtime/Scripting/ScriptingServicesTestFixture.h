/*
 * Builds a fresh scripting world for each test and offers helpers that fill it with game objects
 * and scripts. SetUp starts the runtime domain and the object model first, then the managers that
 * live in it, and last resets the log and the script action. TearDown undoes this, releasing
 * static references and the manager slot before the object model goes down. The helpers rely on
 * m_Manager, so scripts can be made only after SetUp has run.
 */
#pragma once
// The world the scripting-service tests run in: the object model, a scripting
// manager over the test assembly, a delayed-call manager, a playing world.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

using Calls = std::vector<std::string>;

class ScriptingServicesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // Lookup tables are reset here and again in TearDown, so classes found by one test are not
        // carried into another.
        ResetScriptingClassesTablesForTests();
        // The core module is searched by the class lookups' fallback.
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {ServicesTests::kImage, 0}});
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        // Read before the flag is overwritten, so TearDown can put back the state from before the
        // test.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        ServicesTests::gCalls.clear();
        ServicesTests::Pinged::s_Action = ServicesTests::PingAction::kNone;
    }
    void TearDown() override
    {
        // A static field outlives the test. Left set, it would keep a wrapper of this test's world
        // reachable in the next one.
        ServicesTests::Holder::s_Held = nullptr;
        SetIsWorldPlaying(m_WasPlaying);
        // The slot is emptied before the object model is torn down, so nothing can reach the
        // delayed-call manager through it meanwhile.
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ObjectModelTest::TearDown();
        ResetScriptingClassesTablesForTests();
        ServicesTests::gCalls.clear();
    }

    static ScriptingClassPtr Class(const char* name)
    {
        return Scripting::GetClassFromImage(ServicesTests::kImage, ServicesTests::kNamespace, name);
    }
    static ScriptingObjectPtr SystemTypeOf(ScriptingClassPtr klass) { return Scripting::ClassToSystemType(klass); }

    // Makes and registers a new script asset on each call, even for a class name used before: two
    // "AlsoPinged" components get two separate assets.
    KavexScript* Script(const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string(ServicesTests::kNamespace), core::string(ServicesTests::kImage));
        script->AwakeFromLoad(0);
        // Done last, when the script already has its names and has been through AwakeFromLoad.
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }

    // A game object with a transform; active when asked.
    static GameObject* MakeGameObject(bool active = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        if (active)
            gameObject->SetSelfActive(true);
        return gameObject;
    }

    // A game object with a transform and one script component per class name,
    // activated after the scripts are attached when asked.
    GameObject* MakeWithScripts(std::initializer_list<const char*> classNames, bool active = true)
    {
        // Starts inactive whatever the caller asked for, so that activation finds all scripts
        // attached, in the order of classNames.
        GameObject* gameObject = MakeGameObject(false);
        for (const char* name : classNames)
            AddScript(*gameObject, name);
        if (active)
            gameObject->SetSelfActive(true);
        return gameObject;
    }

    KavexBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        // Attached before the script is set, so the behaviour already has its game object when
        // SetScript runs.
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(Script(className));
        return behaviour;
    }

    KavexManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    bool m_WasPlaying = false;
};
