// The animator as scripts reach it: triggers set through the managed member
// reach its controller's parameters until reset; parameters by id with the
// warnings of failed calls, the name hash, the controller's parameter list,
// and destroyed animators.
#include <gtest/gtest.h>
#include <zlib.h>
#include <string>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/Animation/NamedControllerFixture.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AnimatorScriptTests
{
// The unused pointer parameter is there to fit the callback type of the entry below.
void RegisterAnimatorScriptTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// An object at namespace scope, so it's constructed during static initialization, before any test
// runs. No cleanup function is given.
StaticInitCleanupEntry gAnimatorScriptTestInternalCallsStaticInit(&RegisterAnimatorScriptTestInternalCalls, nullptr, 10);

// The animator starts without a controller. Tests that need parameters call Drive first; those
// about an unbound animator leave it out.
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
    // Its own controller, with its graph and controller playable.
    void Drive(std::initializer_list<NamedControllerFixture::Parameter> parameters)
    {
        // Each call makes a new controller, so a test chooses its own parameters. The assertion at
        // the end leaves only this helper, not the test that called it.
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        // The order of the parameters counts: the managed parameter list is later read by index in
        // the order given here. Idle, the first state, is the one the animator is expected to
        // start in.
        NamedControllerFixture::Fill(*controller, parameters, {"Idle", "Run"}, nullptr);
        m_Native->SetController(controller);
        ASSERT_TRUE(m_Native->HasControllerPlayable());
    }
    // True only if the lookup succeeds and the value is set. An unknown name and a trigger that
    // isn't set both give false, so a false result doesn't say which it was.
    bool TriggerSet(const char* name) const
    {
        bool set = false;
        return m_Native->GetBoolID(Animator::StringToHash(core::string(name)), set) == kAnimatorParameterSuccess && set;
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

TEST_F(AnimatorScriptTest, ScriptTriggersAreKeptByNameUntilResetAndAnUnknownNameWarns)
{
    Drive({{"Alarm", kAnimatorParameterTrigger}, {"Shake", kAnimatorParameterTrigger}});
    ScopedLogCapture log;
    // Set twice on purpose: triggers aren't counted, so the single reset further down is enough to
    // clear it.
    m_Script->SetTrigger(KavexStringNew("Alarm"));
    m_Script->SetTrigger(KavexStringNew("Alarm"));
    m_Script->SetTrigger(KavexStringNew("Shake"));
    EXPECT_TRUE(TriggerSet("Alarm"));
    EXPECT_TRUE(TriggerSet("Shake"));
    EXPECT_EQ(log.Count(), 0u);
    // The different case gives another hash, so no parameter is found. As the call was made by
    // name, the warning quotes the name and not a hash.
    m_Script->SetTrigger(KavexStringNew("alarm"));
    ASSERT_EQ(log.Count(), 1u) << "names are case-sensitive";
    EXPECT_EQ(log.Entry(0).message, "Parameter 'alarm' does not exist.");
    // The warning is tied to the native animator, not to the managed wrapper.
    EXPECT_EQ(log.Entry(0).instanceID, m_Native->GetInstanceID());

    // Resetting one trigger must leave the other as it was, which is why Shake is checked again.
    m_Script->ResetTrigger(KavexStringNew("Alarm"));
    EXPECT_FALSE(TriggerSet("Alarm"));
    EXPECT_TRUE(TriggerSet("Shake"));
}

TEST_F(AnimatorScriptTest, ATriggerOnAnUnboundAnimatorChangesNothingAndWarnsNothing)
{
    ScopedLogCapture log;
    m_Script->SetTrigger(KavexStringNew("Alarm"));
    // The native call does report that nothing is bound, yet the managed call above logs no
    // warning for it. An unknown name on a bound animator does warn.
    EXPECT_EQ(m_Native->SetTriggerID(Animator::StringToHash(core::string("Alarm"))), kAnimatorParameterNotBound);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AnimatorScriptTest, AnAnimatorWithoutItsNativeComponentRaisesBeforeAnyNativeCall)
{
    KavexClass* animator = gKavexClassSlot<QuarnEngine::Animator>;
    // Allocated without a native component behind it, so each member called on it has to raise
    // before it reaches native code.
    auto* orphan = static_cast<QuarnEngine::Animator*>(KavexObjectNew(animator));
    EXPECT_EQ(CallManaged(ManagedMethod(animator, "SetTrigger", 1), orphan, {KavexStringNew("Alarm")}).exception,
              "NullReferenceException");
    // Serves as the parameter id in the first three cases and as the layer index in the last two.
    // Its value doesn't matter there, since the call raises first.
    int32_t id = Animator::StringToHash(core::string("Speed"));
    float value = 1.0f;
    // The arguments are addresses of the locals above, so those must live as long as the table.
    // The parameter count picks the overload, such as SetFloat with two parameters.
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
    // A null string gives 0 and raises nothing.
    EXPECT_EQ(QuarnEngine::Animator::StringToHash(nullptr), 0);
    // The last text has characters of two and three bytes: 6 characters make 9 bytes in UTF-8.
    // Hashing UTF-16 units or counting characters would give another result.
    for (const char* text : {"", "Alarm", "Base Layer.Idle", "caf\xc3\xa9 \xe2\x82\xac"})
    {
        SCOPED_TRACE(text);
        const uint32_t expected = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
        // The CRC is unsigned and the managed result signed, so values from 0x80000000 upwards
        // appear as negative numbers; 0x80000000 itself becomes -2147483648.
        EXPECT_EQ(QuarnEngine::Animator::StringToHash(KavexStringNew(text)), int32_t(expected));
    }
}

TEST_F(AnimatorScriptTest, ParametersAreReachedByIdAndFailuresWarnWithTheHash)
{
    // Defaults are given as floats whatever the type: 3.0f is read back below as the integer 3,
    // and 1.0f as true.
    Drive({{"Speed", kAnimatorParameterFloat, 0.5f},
           {"Count", kAnimatorParameterInt, 3.0f},
           {"On", kAnimatorParameterBool, 1.0f},
           {"Jump", kAnimatorParameterTrigger}});
    const int32_t speed = Animator::StringToHash(core::string("Speed"));
    const int32_t count = Animator::StringToHash(core::string("Count"));
    const int32_t missing = Animator::StringToHash(core::string("Missing"));
    // Starts after Drive, so only the parameter calls that follow are counted.
    ScopedLogCapture log;
    m_Script->SetFloat(speed, 4.0f);
    EXPECT_FLOAT_EQ(m_Script->GetFloat(speed), 4.0f);
    m_Script->SetInteger(count, 9);
    EXPECT_EQ(m_Script->GetInteger(count), 9);
    EXPECT_TRUE(m_Script->GetBool(Animator::StringToHash(core::string("On"))));
    m_Script->SetTrigger(Animator::StringToHash(core::string("Jump")));
    EXPECT_TRUE(TriggerSet("Jump"));
    EXPECT_EQ(log.Count(), 0u);

    // Three failing calls follow, each of a different kind: an unknown id, an id of another type,
    // and a name of another type. Each adds one warning, in this order.
    EXPECT_FLOAT_EQ(m_Script->GetFloat(missing), 0.0f);
    EXPECT_EQ(m_Script->GetInteger(speed), 0) << "another type answers zero";
    m_Script->SetTrigger(KavexStringNew("Speed"));
    EXPECT_FLOAT_EQ(m_Script->GetFloat(speed), 4.0f) << "a trigger on a float parameter does nothing";
    // Calls by id can only quote the hash, while the call by name quotes the name. Each element
    // copies its text before the temporary made by Format is gone.
    const std::string expected[] = {Format("Parameter 'Hash %d' does not exist.", missing).c_str(),
                                    Format("Parameter type 'Hash %d' does not match.", speed).c_str(),
                                    "Parameter type 'Speed' does not match."};
    // Fatal on purpose, because the loop below reads entries 0 to 2.
    ASSERT_EQ(log.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(log.Entry(i).message, expected[i]);

    KavexArrayOf<QuarnEngine::AnimatorControllerParameter*>* parameters = m_Script->get_parameters();
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(parameters->Length(), 4u);
    // Index 1 is Count, the second parameter given to Drive.
    QuarnEngine::AnimatorControllerParameter* countParameter = (*parameters)[1];
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(countParameter->get_name()), "Count");
    EXPECT_EQ(countParameter->get_type(), int32_t(kAnimatorParameterInt));
    // The list shows the controller's defaults, not the running values: Count was set to 9 above
    // but still answers 3, and Speed answers 0.5 although it now holds 4.
    EXPECT_EQ(countParameter->get_defaultInt(), 3);
    EXPECT_EQ(countParameter->get_nameHash(), count);
    EXPECT_TRUE((*parameters)[2]->get_defaultBool());
    EXPECT_FLOAT_EQ((*parameters)[0]->get_defaultFloat(), 0.5f);
    EXPECT_FALSE(countParameter->Equals((*parameters)[0]));
    EXPECT_TRUE(countParameter->Equals(countParameter));

    EXPECT_TRUE(m_Script->get_hasBoundPlayables());
    EXPECT_FALSE(m_Script->IsInTransition(0));
    // The full path joins the layer name and the state name with a dot before hashing, so it
    // differs from the hash of "Idle" alone.
    EXPECT_EQ(m_Script->GetCurrentAnimatorStateInfo(0).m_FullPath, Animator::StringToHash(core::string("Base.Idle")));
}

// Drive isn't called, so there are no parameters and no states, and each call below must do
// nothing, without a warning.
TEST_F(AnimatorScriptTest, AnUnboundAnimatorAnswersZeroAndAnEmptyParameterList)
{
    ScopedLogCapture log;
    const int32_t speed = Animator::StringToHash(core::string("Speed"));
    m_Script->SetFloat(speed, 4.0f);
    // The value set just before wasn't kept anywhere, so the read gives 0 and not 4.
    EXPECT_FLOAT_EQ(m_Script->GetFloat(speed), 0.0f);
    EXPECT_FALSE(m_Script->get_hasBoundPlayables());
    KavexArrayOf<QuarnEngine::AnimatorControllerParameter*>* parameters = m_Script->get_parameters();
    // Scripts get an empty array rather than null, so they can loop over it without a check.
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->Length(), 0u);
    // Asking for a state on an unbound animator is ignored in silence, as the log count at the end
    // shows.
    m_Script->Play(Animator::StringToHash(core::string("Run")), 0, 0.5f);
    EXPECT_FALSE(m_Script->IsInTransition(0));
    EXPECT_EQ(log.Count(), 0u);
}
} // namespace AnimatorScriptTests
