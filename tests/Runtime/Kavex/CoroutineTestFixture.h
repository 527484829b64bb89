#pragma once
// The coroutine tests' world: a script manager with the test assembly, a
// delayed-call manager, script components running the "Host" script, frames
// driven pass by pass, and the finaliser run by hand on every wrapper a test
// was given (the collector's timing is no part of the tests).
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/CoroutineInternalCalls.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/CoroutineTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

class CoroutineTest : public ObjectModelTest
{
public:
    using Steps = CoroutineTests::Steps;

    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        ResetTimeManagerForTests();
        GetTimeManager().SetFrameCount(m_Frame);
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 0}, {CoroutineTests::kImage, 0}});
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        m_BaselineRecords = GetLiveCoroutineCount();
        ResetScriptState();
    }

    void TearDown() override
    {
        ResetScriptState();
        // Pending continuations end first (their clean-ups release the records).
        m_Delayed->ClearAll();
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ObjectModelTest::TearDown();
        FinalizeWrappers();
        EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords);
        ResetTimeManagerForTests();
    }

    static void ResetScriptState()
    {
        gSteps.clear();
        gStepHook = nullptr;
        gOnDisableHook = nullptr;
        CoroutineTests::Host::s_Next = nullptr;
        CoroutineTests::Host::s_Argument = nullptr;
    }

    // A game object named "Holder" with a transform and a Host component.
    KavexBehaviour* MakeHost(bool active = true)
    {
        if (!m_Script)
        {
            m_Script = NewRegisteredObject<KavexScript>();
            m_Script->Init(core::string(), core::string("Host"), core::string("CoroutineTests"),
                           core::string(CoroutineTests::kImage));
            m_Script->AwakeFromLoad(0);
            RegisterScript(m_Manager->GetScriptList(), m_Script);
        }
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName("Holder");
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(m_Script);
        if (active)
            gameObject->SetSelfActive(true);
        return behaviour;
    }

    // An enumerator named `name` that yields the values in order.
    static KavexObject* NewSteps(int32_t name, std::initializer_list<KavexObject*> yields, int32_t throwAt = -1)
    {
        Steps* steps = static_cast<Steps*>(KavexObjectNew(gKavexClassSlot<Steps>));
        auto* array = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, yields.size()));
        uintptr_t index = 0;
        for (KavexObject* value : yields)
            KavexGCWriteBarrier(&(*array)[index++], value);
        KavexGCWriteBarrier(&steps->m_Yields, array);
        steps->m_ThrowAt = throwAt;
        steps->m_Name = name;
        return steps;
    }

    template <class T>
    static KavexObject* New()
    {
        return KavexObjectNew(gKavexClassSlot<T>);
    }

    static KavexObject* NewWaitForSeconds(float seconds)
    {
        auto* wait = static_cast<QuarnEngine::WaitForSeconds*>(New<QuarnEngine::WaitForSeconds>());
        wait->m_WaitSeconds = seconds;
        return wait;
    }

    // Starts from an enumerator and keeps the wrapper for the finaliser.
    KavexObject* Start(KavexBehaviour& behaviour, KavexObject* enumerator)
    {
        return Keep(behaviour.StartCoroutineByEnumerator(enumerator));
    }

    KavexObject* Keep(KavexObject* wrapper)
    {
        if (wrapper)
        {
            m_Wrappers.emplace_back();
            m_Wrappers.back().AcquireStrong(wrapper);
        }
        return wrapper;
    }

    // What the wrapper's finaliser does: the field is read once and cleared.
    static void Finalize(KavexObject* wrapper)
    {
        auto* managed = static_cast<QuarnEngine::Coroutine*>(wrapper);
        void* record = managed->m_NativePtr;
        managed->m_NativePtr = nullptr;
        CoroutineReleaseCoroutine(record);
    }

    void FinalizeWrappers()
    {
        for (ScriptingGCHandle& handle : m_Wrappers)
        {
            if (KavexObject* wrapper = handle.Resolve())
                Finalize(wrapper);
            handle.ReleaseAndClear();
        }
        m_Wrappers.clear();
    }

    // The passes of a frame, one letter each: N begins the next frame (frame
    // count +1, both clocks +20 ms); S start-up, F fixed step, U the Update
    // phase's and L the PostLateUpdate phase's dynamic-rate pass, E end of frame.
    void Pass(char pass)
    {
        TimeManager& time = GetTimeManager();
        switch (pass)
        {
        case 'N':
            time.SetFrameCount(++m_Frame);
            m_Time += 0.02;
            time.SetTime(m_Time);
            break;
        case 'S':
            RunDelayedCallPass(kDelayedStartupPass);
            break;
        case 'F':
            time.SetInFixedStep(true);
            RunDelayedCallPass(kDelayedFixedPass);
            time.SetInFixedStep(false);
            break;
        case 'U':
        case 'L':
            RunDelayedCallPass(kDelayedFramePass);
            break;
        case 'E':
            RunDelayedCallPass(kDelayedEndOfFrame);
            break;
        default:
            ADD_FAILURE() << "unknown pass " << pass;
        }
    }
    void Passes(const char* passes)
    {
        for (const char* pass = passes; *pass; ++pass)
            Pass(*pass);
    }
    // One whole frame.
    void Frame() { Passes("NSFULE"); }

    KavexManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    KavexScript* m_Script = nullptr;
    int32_t m_BaselineRecords = 0;
    int32_t m_Frame = 1;
    double m_Time = 0.0;
    std::vector<ScriptingGCHandle> m_Wrappers;
};

using StepList = std::vector<std::string>;
