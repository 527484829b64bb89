// The animator as scripts reach it: triggers set through the managed member
// are kept on the native component until reset; parameters by id, the
// name hash, the controller's parameter list, and destroyed animators.
#include <gtest/gtest.h>
#include <zlib.h>
#include <string>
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
#include "tests/Support/LogCapture.h"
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

TEST_F(AnimatorScriptTest, AnAnimatorWithoutItsNativeComponentRaisesBeforeAnyNativeCall)
{
    KavexClass* animator = gKavexClassSlot<QuarnEngine::Animator>;
    auto* orphan = static_cast<QuarnEngine::Animator*>(KavexObjectNew(animator));
    EXPECT_EQ(CallManaged(ManagedMethod(animator, "SetTrigger", 1), orphan, {KavexStringNew("Alarm")}).exception,
              "NullReferenceException");
    EXPECT_EQ(m_Native->GetTriggerSetCount(), 0);
    int32_t id = Animator::StringToHash(core::string("Speed"));
    float value = 1.0f;
    struct Case
    {
        const char* method;
        int32_t parameters;
        std::initializer_list<void*> arguments;
    };
    const Case cases[] = {
        {"SetFloat", 2, {&id, &value}},
        {"GetFloat", 1, {&id}},
        {"GetInteger", 1, {&id}},
        {"GetCurrentAnimatorStateInfo", 1, {&id}},
        {"GetAnimatorTransitionInfo", 1, {&id}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(CallManaged(ManagedMethod(animator, c.method, c.parameters), orphan, c.arguments).exception, "NullReferenceException");
    }
}

TEST_F(AnimatorScriptTest, StringToHashIsTheCrc32OfTheUtf8BytesAsASignedValue)
{
    EXPECT_EQ(QuarnEngine::Animator::StringToHash(nullptr), 0);
    for (const char* text : {"", "Alarm", "Base Layer.Idle", "caf\xc3\xa9 \xe2\x82\xac"})
    {
        SCOPED_TRACE(text);
        const uint32_t expected = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
        EXPECT_EQ(QuarnEngine::Animator::StringToHash(KavexStringNew(text)), int32_t(expected));
    }
}

TEST_F(AnimatorScriptTest, ParametersAreReachedByIdAndFailuresAreSilent)
{
    m_Native->AddParameter(core::string("Speed"), kAnimatorParameterFloat, 0.5f);
    m_Native->AddParameter(core::string("Count"), kAnimatorParameterInt, 0.0f, 3);
    m_Native->AddParameter(core::string("On"), kAnimatorParameterBool, 0.0f, 0, true);
    m_Native->AddParameter(core::string("Driven"), kAnimatorParameterFloat, 2.0f);
    m_Native->AddParameter(core::string("Jump"), kAnimatorParameterTrigger);
    const int32_t speed = Animator::StringToHash(core::string("Speed"));
    const int32_t driven = Animator::StringToHash(core::string("Driven"));
    m_Native->SetParameterControlledByCurve(driven, true);
    ScopedLogCapture log;
    m_Script->SetFloat(speed, 4.0f);
    EXPECT_FLOAT_EQ(m_Script->GetFloat(speed), 4.0f);
    m_Script->SetInteger(Animator::StringToHash(core::string("Count")), 9);
    EXPECT_EQ(m_Script->GetInteger(Animator::StringToHash(core::string("Count"))), 9);
    EXPECT_TRUE(m_Script->GetBool(Animator::StringToHash(core::string("On"))));
    m_Script->SetFloat(driven, 7.0f);
    EXPECT_FLOAT_EQ(m_Script->GetFloat(driven), 2.0f) << "a curve drives it";
    EXPECT_FLOAT_EQ(m_Script->GetFloat(Animator::StringToHash(core::string("Missing"))), 0.0f);
    EXPECT_EQ(m_Script->GetInteger(speed), 0) << "another type answers zero";
    m_Script->SetTrigger(KavexStringNew("Speed"));
    EXPECT_FALSE(m_Native->IsTriggerSet(speed)) << "a trigger on a float parameter does nothing";
    EXPECT_FLOAT_EQ(m_Script->GetFloat(speed), 4.0f);
    m_Script->SetTrigger(Animator::StringToHash(core::string("Jump")));
    EXPECT_TRUE(m_Native->IsTriggerSet("Jump"));
    EXPECT_EQ(log.Count(), 0u);

    KavexArrayOf<QuarnEngine::AnimatorControllerParameter*>* parameters = m_Script->get_parameters();
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(parameters->Length(), 5u);
    QuarnEngine::AnimatorControllerParameter* count = (*parameters)[1];
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(count->get_name()), "Count");
    EXPECT_EQ(count->get_type(), int32_t(kAnimatorParameterInt));
    EXPECT_EQ(count->get_defaultInt(), 3);
    EXPECT_EQ(count->get_nameHash(), Animator::StringToHash(core::string("Count")));
    EXPECT_TRUE((*parameters)[2]->get_defaultBool());
    EXPECT_FLOAT_EQ((*parameters)[0]->get_defaultFloat(), 0.5f);
    EXPECT_FALSE(count->Equals((*parameters)[0]));
    EXPECT_TRUE(count->Equals(count));

    m_Script->Play(Animator::StringToHash(core::string("Run")), 0, 0.5f);
    EXPECT_EQ(m_Native->GetLastPlayedStateHash(), Animator::StringToHash(core::string("Run")));
    EXPECT_FALSE(m_Script->get_hasBoundPlayables());
    EXPECT_FALSE(m_Script->IsInTransition(0));
}
} // namespace AnimatorScriptTests
