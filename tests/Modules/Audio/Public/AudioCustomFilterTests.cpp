// Script audio filters: a script with OnAudioFilterRead on an active object
// gets a bypassed unit; each block passes the samples through the managed
// array and back; a throwing script is logged against its component and
// leaves the block unwritten; destroying the component while a mixer thread
// plays it ends the script calls; closing and reopening the audio system
// makes a new unit with the bypass it had.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AudioCustomFilterTestSupport
{
// The class registrations, the manager's list of images and each script's Init all use this one
// name; a script is found only if they agree.
constexpr const char kFilterImage[] = "AudioFilterTests.dll";
// A quarter and its double are exact in binary floating point, so the tests may compare samples
// for equality.
constexpr float kInputLevel = 0.25f;

// These are atomic because a mixer thread may run the script while the test thread reads them.
// SetUp resets only the call count; the other two hold what the latest call left.
std::atomic<int> gFilterCalls{0};
std::atomic<uintptr_t> gLastLength{0};
std::atomic<int32_t> gLastChannels{0};

struct DoublingFilter : QuarnEngine::KavexBehaviour
{
    // The samples are changed in place, as the script has no other way to return them. The length
    // counts samples of all channels, not frames.
    void OnAudioFilterRead(KavexArrayOf<float>* data, int32_t channels)
    {
        ++gFilterCalls;
        gLastLength = data->Length();
        gLastChannels = channels;
        for (uintptr_t i = 0; i < data->Length(); ++i)
            (*data)[i] *= 2.0f;
    }
};
struct ThrowingFilter : QuarnEngine::KavexBehaviour
{
    void OnAudioFilterRead(KavexArrayOf<float>* data, int32_t)
    {
        ++gFilterCalls;
        (*data)[0] = 9.0f;
        CorlibRaise("InvalidOperationException", "filter failed");
    }
};

// The registration makes the native struct findable by image, namespace and class name, the same
// three that Make gives its script, and exposes the callback to the lookup by method name.
KX_CLASS(kFilterImage, "AudioFilterTests", "DoublingFilter", DoublingFilter, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnAudioFilterRead)
KX_END()
KX_CLASS(kFilterImage, "AudioFilterTests", "ThrowingFilter", ThrowingFilter, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnAudioFilterRead)
KX_END()

KitResult SteadyInput(KitDSPState*, float*, float* out, uint32_t length, int32_t, int32_t channels)
{
    // The length is in frames and the channels are interleaved, so 64 frames of two channels fill
    // 128 floats.
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(channels); ++i)
        out[i] = kInputLevel;
    return kKitOK;
}

class AudioCustomFilterTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        // The managed domain has to exist before the manager and the script classes are set up on
        // it.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        AudioManagerTest::SetUp();
        gFilterCalls = 0;
        m_Kavex = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kFilterImage, 0}});
        ResetModuleFlagsForTests();
        AudioModuleStartup();
        ASSERT_TRUE(Manager().InitKit(0));
    }
    void TearDown() override
    {
        // The objects go first, while the audio module and the manager that their filters' units
        // depend on still stand.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectUnchecked(gameObject, 0);
        AudioModuleShutdown();
        AudioManagerTest::TearDown();
    }
    // Builds an object with a transform and a behaviour bound to the named script class. The
    // script and the enabled state are set before the object is activated, so activation meets a
    // finished component. The object stays in m_Objects until TearDown destroys it; callers do not
    // own what they get.
    KavexBehaviour* Make(const char* className, bool active = true, bool enabled = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string("AudioFilterTests"), core::string(kFilterImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Kavex->GetScriptList(), script);
        behaviour->SetScript(script);
        if (!enabled)
            behaviour->SetEnabled(false);
        if (active)
            gameObject->SetSelfActive(true);
        m_Objects.push_back(gameObject);
        return behaviour;
    }
    // The filter's unit fed by a steady input, unbypassed.
    KitDSP* Feed(KavexBehaviour* behaviour)
    {
        KitDSP* dsp = static_cast<KitDSP*>(behaviour->GetOrCreateAudioFilterDSP());
        EXPECT_NE(dsp, nullptr);
        KitDSPDescription description{};
        description.read = &SteadyInput;
        Manager().GetKitSystem()->CreateDSP(&description, &m_Input);
        dsp->AddInput(m_Input, nullptr);
        // The bypass is lifted last, once the input is connected, so the script gets the steady
        // level from its first block on. This also holds for a behaviour that was made disabled.
        behaviour->SetAudioFilterBypass(false);
        return dsp;
    }
    const float* Render(KitDSP* dsp, uint64_t block, uint32_t frames)
    {
        // The test thread takes the mixer's place here, so it holds the graph lock while it
        // renders. The samples returned belong to the unit and are not freed by the caller.
        std::lock_guard<std::recursive_mutex> lock(Manager().GetKitSystem()->GraphLock());
        return dsp->Render(block, frames, 2);
    }

    KavexManager* m_Kavex = nullptr;
    KitDSP* m_Input = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace AudioCustomFilterTestSupport
using namespace AudioCustomFilterTestSupport;

TEST_F(AudioCustomFilterTest, AScriptOnAnActiveObjectGetsAUnitBypassedUnlessEnabledAndNoneWhileInactiveOrAudioIsOff)
{
    for (bool enabled : {false, true})
    {
        KavexBehaviour* behaviour = Make("DoublingFilter", true, enabled);
        KitDSP* dsp = static_cast<KitDSP*>(behaviour->GetOrCreateAudioFilterDSP());
        ASSERT_NE(dsp, nullptr);
        bool bypass = !enabled;
        dsp->GetBypass(&bypass);
        EXPECT_EQ(bypass, !enabled);
        // The plain getter makes nothing; it returns the unit that the call above created.
        EXPECT_EQ(behaviour->GetAudioFilterDSP(), dsp);
        EXPECT_EQ(behaviour->GetAudioCustomFilter()->GetDomain(), Scripting::GetDomain());
    }
    EXPECT_EQ(Make("DoublingFilter", false)->GetOrCreateAudioFilterDSP(), nullptr);

    // Audio is turned off before the behaviour is made, so its activation already happens without
    // audio. The filter object is still created, but it has neither a unit nor a domain.
    Manager().SetDisableAudio(true);
    KavexBehaviour* silent = Make("DoublingFilter");
    EXPECT_EQ(silent->GetOrCreateAudioFilterDSP(), nullptr);
    ASSERT_NE(silent->GetAudioCustomFilter(), nullptr);
    EXPECT_EQ(silent->GetAudioCustomFilter()->GetDomain(), nullptr) << "no domain recorded while audio is off";
    Manager().SetDisableAudio(false);
}

TEST_F(AudioCustomFilterTest, EachBlockPassesItsSamplesThroughTheScriptAndBack)
{
    KitDSP* dsp = Feed(Make("DoublingFilter"));
    // One render of 64 stereo frames must reach the script as a single call with 64 * 2 = 128
    // samples, and each 0.25 comes back as 0.5.
    const float* out = Render(dsp, 0, 64);
    EXPECT_EQ(gFilterCalls.load(), 1);
    EXPECT_EQ(gLastLength.load(), 128u);
    EXPECT_EQ(gLastChannels.load(), 2);
    for (uint32_t i = 0; i < 128; ++i)
        EXPECT_EQ(out[i], 2.0f * kInputLevel) << i;
}

TEST_F(AudioCustomFilterTest, AThrowingScriptIsLoggedAgainstItsComponentAndLeavesTheBlockUnwritten)
{
    KavexBehaviour* behaviour = Make("ThrowingFilter");
    KitDSP* dsp = Feed(behaviour);
    ScopedLogCapture capture;
    const float* out = Render(dsp, 0, 64);
    // Zero tells this result from both others: 9 would mean that the script's array was copied
    // back, and 0.25 that the input was passed through.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[127], 0.0f);
    bool logged = false;
    // The text and the instance id must be found in the same entry; an exception logged without
    // its component does not count.
    for (const CapturedLogEntry& entry : capture.Entries())
        logged = logged || (entry.message.find("filter failed") != std::string::npos && entry.instanceID == behaviour->GetInstanceID());
    EXPECT_TRUE(logged);
    // The block number moves on to 1, so this is a new block to the unit and not a repeat of the
    // one rendered before.
    Render(dsp, 1, 64);
    EXPECT_EQ(gFilterCalls.load(), 2) << "the next block calls the script again";
}

TEST_F(AudioCustomFilterTest, DestroyingTheComponentWhileAMixerThreadPlaysItEndsTheScriptCalls)
{
    KavexBehaviour* behaviour = Make("DoublingFilter");
    KitDSP* dsp = Feed(behaviour);
    KitChannel* voice = nullptr;
    ASSERT_EQ(Manager().GetKitSystem()->PlayDSP(dsp, nullptr, false, &voice), kKitOK);
    std::atomic<bool> stop{false};
    // MixBlock is not told the size of its buffer, so the buffer has to hold whatever one block
    // writes; this gives 16 floats to each frame.
    std::vector<float> block(static_cast<size_t>(Manager().GetDSPBufferLength()) * 2 * 8);
    std::thread mixer([&] {
        while (!stop.load())
            Manager().GetKitSystem()->MixBlock(block.data());
    });
    // Three calls show that the mixer thread is really running the script before the filter is
    // destroyed. The wait has no deadline of its own.
    while (gFilterCalls.load() < 3)
        std::this_thread::yield();
    behaviour->DestroyAudioFilter();
    // The count is read once the destroy has returned, so a script call begun after that makes the
    // two counts differ.
    const int callsAtRelease = gFilterCalls.load();
    // These yields give the mixer thread the chance to mix more blocks without the filter while
    // the test waits.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    stop = true;
    // The thread is joined before the comparison, so the count can no longer change.
    mixer.join();
    EXPECT_EQ(gFilterCalls.load(), callsAtRelease);
    EXPECT_EQ(behaviour->GetAudioFilterDSP(), nullptr);
    Manager().GetKitSystem()->Update();
}

TEST_F(AudioCustomFilterTest, ClosingAndReopeningTheAudioSystemMakesANewUnitWithItsBypass)
{
    KavexBehaviour* behaviour = Make("DoublingFilter");
    // Feeding the filter turns its bypass off, and that is the setting the new unit must take
    // over. The returned unit is not kept, since closing the kit ends it.
    Feed(behaviour);
    Manager().CloseKit();
    EXPECT_EQ(behaviour->GetAudioFilterDSP(), nullptr);
    EXPECT_EQ(behaviour->GetAudioCustomFilter()->GetDomain(), nullptr);
    ASSERT_TRUE(Manager().InitKit(0));
    // Nothing has to be remade by hand after the reopening: asking for the unit is enough to get
    // one, and the filter records its domain again.
    KitDSP* reopened = static_cast<KitDSP*>(behaviour->GetOrCreateAudioFilterDSP());
    ASSERT_NE(reopened, nullptr);
    // This starts as the opposite of what is expected, so the false has to come from the unit
    // itself.
    bool bypass = true;
    reopened->GetBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(behaviour->GetAudioCustomFilter()->GetDomain(), Scripting::GetDomain());
}

TEST_F(AudioCustomFilterTest, AClipLessSourcePlaysTheFirstFilterAndAListenerBesideItLeavesThatFilterWithAWarning)
{
    KavexBehaviour* behaviour = Make("DoublingFilter");
    GameObject& gameObject = *behaviour->GetGameObjectPtr();
    AudioSource* source = NewRegisteredObject<AudioSource>();
    // Play on awake is off before the source joins the active object, so the only playback is the
    // explicit Play below.
    source->SetPlayOnAwake(false);
    gameObject.AddComponentInternal(source);
    // The source joins an object that is already active; switching it off and on takes it through
    // its enabling before it plays.
    source->SetEnabled(false);
    source->SetEnabled(true);
    source->Play(0.0);
    // No clip was ever set, so this voice can only come from the filter's unit, which the
    // comparison below confirms.
    ASSERT_TRUE(source->GetMainChannel().IsValid());
    KitChannel* channel = source->GetMainChannel()->GetKitChannel();
    KitDSP* played = nullptr;
    channel->GetCurrentDSP(&played);
    EXPECT_EQ(played, behaviour->GetAudioFilterDSP());
    uint32_t mode = 0;
    channel->GetMode(&mode);
    EXPECT_NE(mode & kKitMode3D, 0u) << "the source's loop setting then applies";
    float frequency = 0.0f;
    channel->GetFrequency(&frequency);
    // A unit has no sample rate of its own like a clip's, so its voice runs at the output's rate.
    EXPECT_EQ(frequency, static_cast<float>(Manager().GetOutputSampleRate()));
    // This pointer marks the filter as taken. While it is set, the listener below must leave the
    // filter where it is.
    EXPECT_EQ(behaviour->GetAudioCustomFilter()->m_PlayingSource, source);

    // The capture begins before the listener is added, so the warning is caught whether adding the
    // component or ApplyFilters logs it first.
    ScopedLogCapture capture;
    AudioListener* listener = NewRegisteredObject<AudioListener>();
    gameObject.AddComponentInternal(listener);
    listener->ApplyFilters();
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("remains connected to that"), std::string::npos);
    EXPECT_EQ(capture.Entry(0).instanceID, listener->GetInstanceID());

    // Stopped, the filter is free again and the listener takes it into the effects group.
    source->Stop(true);
    // Stopping clears the mark at once, without an update in between, so the very next
    // ApplyFilters may take the filter.
    EXPECT_EQ(behaviour->GetAudioCustomFilter()->m_PlayingSource, nullptr);
    listener->ApplyFilters();
    KitDSP* head = nullptr;
    // The head of the effects group is now the very unit that the source played, not a second one
    // made for the listener.
    Manager().GetChannelGroup_FX_IgnoreVolume()->GetDSPHead(&head);
    EXPECT_EQ(head, behaviour->GetAudioFilterDSP());
}

TEST_F(AudioCustomFilterTest, AOneShotWithoutAClipMakesNothingAndAPlayedFilterStaysOffTheSourcesOwnChain)
{
    KavexBehaviour* behaviour = Make("DoublingFilter");
    AudioSource* source = NewRegisteredObject<AudioSource>();
    source->SetPlayOnAwake(false);
    behaviour->GetGameObjectPtr()->AddComponentInternal(source);
    source->SetEnabled(false);
    source->SetEnabled(true);
    // Changing the bypass before any play must not bring the group into being as a side effect.
    source->SetBypassEffects(true);
    EXPECT_EQ(source->GetWetGroup(), nullptr) << "nothing is made before a play";
    source->SetBypassEffects(false);
    // The component change is announced while there is still no group, so the chain that Play
    // builds next has to leave out the filter by itself.
    source->OnComponentsChanged();
    source->Play(0.0);
    ASSERT_NE(source->GetWetGroup(), nullptr);
    KitDSP* head = nullptr;
    source->GetWetGroup()->GetDSPHead(&head);
    // A filter that is already the source's voice would process its samples twice if it also stood
    // on that source's chain.
    EXPECT_NE(head, behaviour->GetAudioFilterDSP()) << "the played filter is the source's voice, not on its chain";
}
