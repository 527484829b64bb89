// The animator as scripts reach it: triggers set through the managed member
// are kept on the native component until reset.
#include <gtest/gtest.h>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "Modules/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AnimatorScriptTests
{
void RegisterAnimatorScriptTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gAnimatorScriptTestInternalCallsStaticInit(&RegisterAnimatorScriptTestInternalCalls, nullptr, 10);

class AnimatorScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests(
            {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kAnimationModuleImage, 2}});
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        m_Native = NewRegisteredObject<Animator>();
        gameObject->AddComponentInternal(m_Native);
        gameObject->Activate();
        m_Script = reinterpret_cast<QuarnEngine::Animator*>(Scripting::ScriptingWrapperFor(m_Native));
    }

    Animator* m_Native = nullptr;
    QuarnEngine::Animator* m_Script = nullptr;
};

TEST_F(AnimatorScriptTest, TheClassIsRegisteredAsABehaviourAndItsWrapperIsTheModulesClass)
{
    EXPECT_EQ(Animator::GetClassType()->GetPersistentTypeID(), 95);
    EXPECT_TRUE(Animator::GetClassType()->IsDerivedFrom(TypeOf<Behaviour>()));
    ASSERT_NE(m_Script, nullptr);
    EXPECT_EQ(KavexObjectGetClass(m_Script), gKavexClassSlot<QuarnEngine::Animator>);
}

TEST_F(AnimatorScriptTest, ScriptTriggersAreKeptByNameUntilReset)
{
    m_Script->SetTrigger(KavexStringNew("Alarm"));
    m_Script->SetTrigger(KavexStringNew("Alarm"));
    m_Script->SetTrigger(KavexStringNew("Shake"));
    EXPECT_TRUE(m_Native->IsTriggerSet("Alarm"));
    EXPECT_TRUE(m_Native->IsTriggerSet("Shake"));
    EXPECT_FALSE(m_Native->IsTriggerSet("alarm")) << "names are case-sensitive";
    EXPECT_EQ(m_Native->GetTriggerSetCount(), 3);

    m_Native->ResetTrigger("Alarm");
    EXPECT_FALSE(m_Native->IsTriggerSet("Alarm"));
    EXPECT_TRUE(m_Native->IsTriggerSet("Shake"));
}

TEST_F(AnimatorScriptTest, AnAnimatorWithoutItsNativeComponentRaises)
{
    KavexClass* animator = gKavexClassSlot<QuarnEngine::Animator>;
    auto* orphan = static_cast<QuarnEngine::Animator*>(KavexObjectNew(animator));
    EXPECT_EQ(CallManaged(ManagedMethod(animator, "SetTrigger", 1), orphan, {KavexStringNew("Alarm")}).exception,
              "NullReferenceException");
    EXPECT_EQ(m_Native->GetTriggerSetCount(), 0);
}
} // namespace AnimatorScriptTests
