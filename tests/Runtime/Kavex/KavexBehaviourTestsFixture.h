#pragma once
// The fixture of the script-component tests: a Kavex domain, a KavexManager
// with the test image, a delayed-call manager, and game objects with a script
// component of a test class.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace KavexBehaviourTesting
{
using Calls = std::vector<std::string>;

class KavexBehaviourTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // The core module is searched through the façade, so engine objects get wrappers.
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {KavexTests::kImage, 0}});
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        gScriptCalls.clear();
        KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kNormal;
    }
    void TearDown() override
    {
        KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kNormal;
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ObjectModelTest::TearDown();
        gScriptCalls.clear();
    }

    KavexScript* Script(const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string("KavexTests"), core::string(KavexTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }

    // A game object with a transform and the script component; activated when asked.
    KavexBehaviour* Make(const char* className, bool active = true, bool enabled = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(Script(className));
        if (!enabled)
            behaviour->SetEnabled(false);
        if (active)
            gameObject->SetSelfActive(true);
        return behaviour;
    }

    static void Frame()
    {
        RunDelayedCallPass(kDelayedStartupPass);
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
        RunDelayedCallPass(kDelayedFramePass);
        GetLateBehaviourManager().Update();
    }

    KavexManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
};

// The registered message of that name; null when there is none.
inline const MessageIdentifier* FindMessage(const char* name)
{
    for (const MessageIdentifier* message : GetMessageIdentifierList())
    {
        if (std::string(message->GetName()) == name)
            return message;
    }
    return nullptr;
}
} // namespace KavexBehaviourTesting
