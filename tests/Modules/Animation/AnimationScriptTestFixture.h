/*
 * Sets up what a test of animation scripts needs and takes it down again. SetUp brings up the test
 * domain, the object model, a script manager that knows the listed images, and a new binding
 * cache, in that order. Tests then create a script by class name, make a game object and attach
 * the script to it. Calls noted by the test classes gather in the global gEventCalls, which is
 * emptied at both ends of a test.
 */
#pragma once
// A scripting domain with the animation module's classes and the tests' own,
// a binding cache, and game objects carrying scripts of the test classes.
#include <gtest/gtest.h>
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Kavex/LazyScriptCache.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/AnimationTestClasses.h"
#include "tests/Modules/Animation/AnimationTestObjects.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

class AnimationScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                               {"QuarnEngine.CoreModule.dll", 2},
                                               {"QuarnEngine.AnimationModule.dll", 0},
                                               {AnimationTests::kImage, 0}});
        LazyScriptCache::Clear();
        CreateGenericAnimationBindingCache();
        gEventCalls.clear();
    }
    void TearDown() override
    {
        // The binding cache goes first, while the objects and scripts of the test still exist.
        DestroyGenericAnimationBindingCache();
        ObjectModelTest::TearDown();
        gEventCalls.clear();
    }

    // The class name must be one registered under the tests' image and namespace. The script is
    // initialised and awakened before it enters the manager's list.
    KavexScript* Script(const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string(AnimationTests::kNamespace), core::string(AnimationTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }

    // An active game object with a transform (under the parent when given).
    static GameObject* MakeGameObject(Transform* parent = nullptr) { return NewActiveGameObject(parent); }

    // The behaviour joins its game object before it gets its script, so it already has an owner
    // when SetScript runs.
    static KavexBehaviour* AddScript(GameObject& gameObject, KavexScript* script)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(script);
        return behaviour;
    }

    // The cast is unchecked: Managed must be the class the behaviour's script names, and the
    // instance must exist.
    template <class Managed>
    static Managed& InstanceOf(KavexBehaviour& behaviour)
    {
        return *reinterpret_cast<Managed*>(behaviour.GetInstance());
    }

    // Usable only between SetUp and TearDown, as it dereferences the global cache.
    static GenericAnimationBindingCache& Cache() { return *GetGenericAnimationBindingCache(); }

    KavexManager* m_Manager = nullptr;
};
