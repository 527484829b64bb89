/*
 * Holds the state that legacy animation tests share and builds their clips. The clock, the
 * world-playing flag and the receiver's hook live outside the fixture object, so a value left by
 * one test would reach the next; the clock and the hook are therefore reset on both sides of a
 * test. A test makes clips with LegacyClip and moves time with SetNow, which sets an absolute time
 * in seconds.
 */
#pragma once
// Legacy animation on a fake clock: a game object with an Animation component
// and an event receiver script, and legacy clips of one position curve and
// some events.
#include <initializer_list>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"

class LegacyAnimationTest : public AnimationScriptTest
{
protected:
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        ResetTimeManagerForTests();
        AnimationTests::EventReceiver::s_OnNoneHook = nullptr;
        m_Object = MakeGameObject();
        m_Animation = NewRegisteredObject<Animation>();
        m_Object->AddComponentInternal(m_Animation);
        AddScript(*m_Object, Script("EventReceiver"));
    }
    void TearDown() override
    {
        AnimationTests::EventReceiver::s_OnNoneHook = nullptr;
        // SetUp leaves this flag alone, so a test that turns playing on is undone here.
        SetIsWorldPlaying(false);
        ResetTimeManagerForTests();
        AnimationScriptTest::TearDown();
    }

    static void SetNow(double seconds) { GetTimeManager().SetTime(seconds); }

    struct EventSpec
    {
        float time;
        const char* function;
        int32_t argument;
    };
    // A legacy clip over [0, length] whose root x moves from 0 to length.
    static AnimationClip* LegacyClip(const char* name, float length, std::initializer_list<EventSpec> events = {}, int32_t wrapMode = 0)
    {
        using AnimationTests::KeySpec;
        AnimationClip* clip = AnimationTests::NewClip(true);
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        // x rises by length over length seconds, a slope of 1, so both keys carry it and the curve
        // is straight: at time 0.5, x is 0.5.
        const Vector3f one(1.0f, 0.0f, 0.0f);
        clip->AddPositionCurve(AnimationTests::MakeCurve<Vector3f>({KeySpec<Vector3f>{0.0f, Vector3f(0.0f, 0.0f, 0.0f), one},
                                                                    KeySpec<Vector3f>{length, Vector3f(length, 0.0f, 0.0f), one}}),
                               core::string(""));
        for (const EventSpec& spec : events)
        {
            AnimationEvent event;
            event.time = spec.time;
            event.functionName = spec.function;
            event.intParameter = spec.argument;
            clip->GetEvents().push_back(event);
        }
        // Events are pushed straight into the clip's own list, so the clip is told of the change
        // once the last one is in.
        clip->NotifyModified(true);
        return clip;
    }

    GameObject* m_Object = nullptr;
    Animation* m_Animation = nullptr;
};
