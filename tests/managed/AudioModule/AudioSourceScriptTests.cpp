// The audio source as scripts reach it: the managed members over the audio
// module's internal calls.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include "managed/AudioModule/AudioModuleTypes.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Audio/KitChannel.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AudioSourceScriptTests
{
// The engine's internal calls, registered before the test domain starts as
// the runtime's start-up does.
void RegisterAudioScriptTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// The entry lives at namespace scope, so it is constructed during static initialization, ahead of
// any SetUp that asks for the test domain.
StaticInitCleanupEntry gAudioScriptTestInternalCallsStaticInit(&RegisterAudioScriptTestInternalCalls, nullptr, 10);

// A source of a tone clip over a started kit.
class AudioSourceScriptTest : public AudioToneClipTest
{
protected:
    AudioSourceScriptTest() : AudioToneClipTest("quarn-script-sources") {}
    void SetUp() override
    {
        // The domain has to exist before the base fixture and the manager start. A fatal failure
        // here leaves SetUp early, and gtest then doesn't run the test body, so the tests can use
        // the members without checking them again.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        AudioToneClipTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kAudioModuleImage, 2}});
        // The object is assembled in full before it is activated: transform first, then the
        // source, already holding its clip.
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        m_Native = NewRegisteredObject<AudioSource>();
        // Turned off before Activate, so that activating the object doesn't start the clip. The
        // tests rely on a source that is silent until they call Play.
        m_Native->SetPlayOnAwake(false);
        m_Clip = ToneClip();
        // The source is given the clip's instance ID, not a pointer to it.
        m_Native->SetAudioClip(m_Clip->GetInstanceID());
        gameObject->AddComponentInternal(m_Native);
        gameObject->Activate();
        // The wrapper is asked for last, once the module images are started and the source sits on
        // an active object. From here m_Script and m_Native are two views of one source: what a
        // test sets through the first it can read through the second.
        m_Script = reinterpret_cast<QuarnEngine::AudioSource*>(Scripting::ScriptingWrapperFor(m_Native));
    }

    // The source's internal call of that name, as scripts reach it.
    static KavexMethod* InternalCall(const char* name)
    {
        // A null iterator starts the walk over the class's methods. Each call moves it on, and a
        // null method ends the loop.
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<QuarnEngine::AudioSource>, &iterator))
        {
            // Both conditions are needed: a managed member may have the right name without being
            // an internal call, and it is then passed over. The first match wins.
            if (strcmp(KavexMethodGetName(method), name) == 0 && (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
                return method;
        }
        // ADD_FAILURE records the failure without leaving the function, so a caller that uses the
        // result further has to check for null itself.
        ADD_FAILURE() << "no internal call " << name;
        return nullptr;
    }

    AudioSource* m_Native = nullptr;
    AudioClip* m_Clip = nullptr;
    QuarnEngine::AudioSource* m_Script = nullptr;
};

TEST_F(AudioSourceScriptTest, TheWrapperIsTheModulesClassAndItsMembersReachTheSource)
{
    ASSERT_NE(m_Script, nullptr);
    EXPECT_EQ(KavexObjectGetClass(m_Script), gKavexClassSlot<QuarnEngine::AudioSource>);
    // 0.25 has an exact binary form, so the plain equality below is reliable for a float.
    m_Script->set_volume(0.25f);
    EXPECT_EQ(m_Script->get_volume(), 0.25f);
    // A volume above the range is clamped rather than refused: 4.0 reads back as 1.0, not as the
    // earlier 0.25.
    m_Script->set_volume(4.0f);
    EXPECT_EQ(m_Script->get_volume(), 1.0f);
    // Set through the script and read from the native object, which shows that the value arrived
    // in the source and wasn't merely kept on the managed side.
    m_Script->set_loop(true);
    EXPECT_TRUE(m_Native->GetLoop());
    m_Script->set_playOnAwake(true);
    EXPECT_TRUE(m_Native->GetPlayOnAwake());
    m_Script->set_pitch(1.5f);
    EXPECT_EQ(m_Native->GetPitch(), 1.5f);

    EXPECT_FALSE(m_Script->get_isPlaying());
    m_Script->Play();
    EXPECT_TRUE(m_Script->get_isPlaying());
    m_Script->PlayOneShot(reinterpret_cast<QuarnEngine::AudioClip*>(Scripting::ScriptingWrapperFor(m_Clip)), 1.0f);
    EXPECT_EQ(m_Native->GetOneShotCount(), 1) << "the managed clip's native object plays";
    // At this point both the main clip and the one-shot are playing, so isPlaying can turn false
    // only if Stop ends both.
    m_Script->Stop();
    EXPECT_FALSE(m_Script->get_isPlaying()) << "a script's Stop ends the one-shots too";
}

TEST_F(AudioSourceScriptTest, PlayHelpersDelayCountsSamplesAt44100AndWarnsThatItIsDeprecated)
{
    // Reads the scheduled start of the main channel, which the kit hands out as two 32-bit halves.
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. The channel is looked up on each call, so the lambda also works after the source
    // has been stopped and played again.
    const auto startTick = [this] {
        uint32_t high = 0, low = 0;
        m_Native->GetMainChannel()->GetKitChannel()->GetDelay(kKitDelayTypeDSPClockStart, &high, &low);
        return (uint64_t{high} << 32) | low;
    };
    {
        // This capture has its own scope, so it has ended before the delayed call starts a capture
        // of its own.
        ScopedLogCapture capture;
        m_Script->Play();
        Manager().Update();
        EXPECT_EQ(capture.Count(), 0u) << "Play passes no delay";
        EXPECT_EQ(startTick(), 0u);
    }
    // Ends the undelayed playback, so that the start tick read at the end belongs to the delayed
    // one.
    m_Script->Stop();
    // Kept in a variable because value arguments are passed to a managed call by address, while
    // objects such as m_Script are passed as they are.
    uint64_t delay = 44100;
    ScopedLogCapture capture;
    // The internal call has no target object: the source is its first argument, hence the null
    // before the list.
    EXPECT_EQ(CallManaged(InternalCall("PlayHelper"), nullptr, {m_Script, &delay})
                  .exception,
              "");
    Manager().Update();
    // Fatal on purpose, since the checks after it read entry 0.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_EQ(capture.Entry(0).instanceID, m_Native->GetInstanceID());
    // The delay is given in samples at 44100 per second, while the start tick counts at the output
    // rate. So 44100 samples are one second, which at an output rate of 48000, for instance, is
    // 44100 * 48000 / 44100 = 48000 ticks.
    EXPECT_EQ(startTick(), static_cast<uint64_t>(Manager().GetOutputSampleRate())) << "one second of the audio clock";
}

TEST_F(AudioSourceScriptTest, ScriptPitchesThatAreNotFiniteWarnOnceAndChangeNothing)
{
    struct Case
    {
        float pitch;
        const char* message;
    };
    // Both infinities share one message, while NaN has its own.
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        // A fresh capture for each case makes the count of one mean one warning per call, not one
        // over the whole loop.
        ScopedLogCapture capture;
        m_Script->set_pitch(c.pitch);
        // 1.0 is the pitch from before the call. A stored NaN would fail here too, as NaN compares
        // unequal to everything.
        EXPECT_EQ(m_Native->GetPitch(), 1.0f);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).instanceID, m_Native->GetInstanceID());
    }
    // A negative pitch reaches the source, which refuses it for a compressed stream.
    m_Clip->m_CompressionFormat = 1;
    // The clip is changed only after the loop, so the non-finite cases above ran on the clip as
    // SetUp made it.
    m_Clip->m_LoadType = kStreaming;
    ScopedLogCapture capture;
    m_Script->set_pitch(-1.0f);
    EXPECT_EQ(m_Native->GetPitch(), 1.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("negative"), std::string::npos);
}

TEST_F(AudioSourceScriptTest, MissingSourcesAndClipsAreReported)
{
    // A one-shot without a clip warns in the managed member and plays nothing.
    {
        ScopedLogCapture capture;
        m_Script->PlayOneShot(nullptr);
        EXPECT_FALSE(m_Script->get_isPlaying());
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    }
    KavexClass* source = gKavexClassSlot<QuarnEngine::AudioSource>;
    // The internal call reached with a null clip or one whose native object is
    // gone, and any member of a source whose native object is gone, raise
    // NullReferenceException.
    KavexMethod* helper = InternalCall("PlayOneShotHelper");
    ASSERT_NE(helper, nullptr);
    float scale = 1.0f;
    // Going straight to the internal call bypasses the managed member, which answers a missing
    // clip with a warning. At this level the same null raises instead.
    EXPECT_EQ(CallManaged(helper, nullptr, {m_Script, nullptr, &scale}).exception, "NullReferenceException");
    // Allocated without a native clip behind it, which gives the state of a wrapper whose native
    // object is gone.
    auto* orphanClip = static_cast<QuarnEngine::AudioClip*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::AudioClip>));
    EXPECT_EQ(CallManaged(helper, nullptr, {m_Script, orphanClip, &scale}).exception, "NullReferenceException");
    // The calls that raised left no one-shot behind on the live source.
    EXPECT_EQ(m_Native->GetOneShotCount(), 0);
    auto* orphan = static_cast<QuarnEngine::AudioSource*>(KavexObjectNew(source));
    // Play is an instance member, so the orphan is the target here and not an argument. The 0
    // picks the overload without parameters.
    EXPECT_EQ(CallManaged(ManagedMethod(source, "Play", 0), orphan).exception, "NullReferenceException");
    EXPECT_FALSE(m_Script->get_isPlaying());
}
} // namespace AudioSourceScriptTests
