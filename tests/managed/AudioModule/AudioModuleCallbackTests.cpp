// The audio module's managed callbacks as the engine reaches them: a script
// clip's PCM delegates (also as the mixer plays the clip into the WAV sink),
// the configuration-changed event raised by the audio
// manager, the sample provider's events, disposal and finalizer, and the
// equality of the audio playables.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Platform/Shell/ShellClock.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Modules/Audio/Public/ScriptBindings/AudioSampleProviderBindings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace AudioModuleCallbackTests
{
using ManagedProvider = QuarnEngine::Experimental::Audio::AudioSampleProvider;
constexpr const char kRecorderImage[] = "AudioModuleCallbackTests.dll";

void RegisterAudioCallbackTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gAudioCallbackTestInternalCallsStaticInit(&RegisterAudioCallbackTestInternalCalls, nullptr, 10);

// What the subscribed script methods heard, in order.
std::vector<std::string> gHeard;
// Kept outside the recorder so tests can read it directly. It outlives a single test, so SetUp
// clears it together with the list.
ManagedProvider* gHeardProvider = nullptr;

// Stands in for a user's script. Its methods become delegate targets through Handler, which finds
// them by name and parameter count.
struct AudioCallbackRecorder : KavexObject
{
    // Fills the whole array with one constant and notes its length, so a test sees both how the
    // reading was split and whether the samples arrived.
    void Fill(KavexArrayOf<float>* data)
    {
        for (uintptr_t i = 0; i < data->Length(); ++i)
            (*data)[i] = 0.5f;
        gHeard.push_back("read " + std::to_string(data->Length()));
    }
    void Seek(int32_t position) { gHeard.push_back("seek " + std::to_string(position)); }
    // The two texts tell the cases apart: a false argument is heard as "configuration changed".
    void Changed(bool deviceWasChanged) { gHeard.push_back(deviceWasChanged ? "device changed" : "configuration changed"); }
    // Used for both the available and the overflow event, so their entries differ only in count
    // and order.
    void Frames(ManagedProvider* provider, uint32_t count)
    {
        gHeardProvider = provider;
        gHeard.push_back("frames " + std::to_string(count));
    }
};

// Each test gets a new recorder and an empty list of what was heard, on top of the audio folder
// fixture.
class AudioModuleCallbackTest : public AudioClipFolderTest
{
protected:
    AudioModuleCallbackTest() : AudioClipFolderTest("quarn-audio-callbacks") {}
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        AudioClipFolderTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kAudioModuleImage, 2}});
        gHeard.clear();
        gHeardProvider = nullptr;
        m_Recorder = static_cast<AudioCallbackRecorder*>(KavexObjectNew(gKavexClassSlot<AudioCallbackRecorder>));
    }

    // Builds a delegate of the requested type that is bound to this test's recorder. The parameter
    // count has to match the method registered at the end of the file.
    template <class Delegate>
    Delegate* Handler(const char* method, int32_t parameterCount)
    {
        return static_cast<Delegate*>(CorlibDelegateCreate(
            gKavexClassSlot<Delegate>, m_Recorder, QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<AudioCallbackRecorder>, method, parameterCount)));
    }

    // A managed provider wrapping a new native one, which knows it as its wrapper.
    ManagedProvider* WrappedProvider(uint32_t* id)
    {
        *id = AudioSampleProvider::Create(1, 1000);
        // Allocation runs no constructor, so both links are made by hand: m_Id leads from the
        // wrapper to the native provider, and the scripting pointer leads back.
        auto* managed = static_cast<ManagedProvider*>(KavexObjectNew(gKavexClassSlot<ManagedProvider>));
        managed->m_Id = *id;
        AudioSampleProviderBindings::InternalSetScriptingPtr(*id, managed);
        return managed;
    }
    // The pointer stays null if no provider has that id, so callers must check it. A provider that
    // is returned has been acquired and must be released by the caller.
    static AudioSampleProvider* Native(uint32_t id)
    {
        AudioSampleProvider* reference = nullptr;
        AudioSampleProvider::Acquire(id, &reference);
        return reference;
    }

    AudioCallbackRecorder* m_Recorder = nullptr;
};

TEST_F(AudioModuleCallbackTest, AClipsPCMCallbacksReachItsDelegatesAndAClipWithoutThemIgnoresTheCalls)
{
    auto* clip = static_cast<QuarnEngine::AudioClip*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::AudioClip>));
    // Four floats that start at zero, so a changed element shows that a delegate wrote to the
    // array.
    auto* samples = reinterpret_cast<KavexArrayOf<float>*>(
        Scripting::NewScriptingArray(GetScriptingManager()->GetCommonClasses().single, sizeof(float), 4));
    // Invokes the method by name on the clip, with either the sample array or the position 4410,
    // and expects no managed exception. The fatal assertion leaves only this lambda.
    const auto invoke = [&](const char* method, bool withArray) {
        ScriptingInvocation invocation(clip, method);
        ASSERT_NE(invocation.GetMethod(), nullptr);
        if (withArray)
            invocation.Arguments().AddArray(reinterpret_cast<ScriptingArrayPtr>(samples));
        else
            invocation.Arguments().AddInt(4410);
        ScriptingExceptionPtr exception = nullptr;
        invocation.InvokeChecked(&exception);
        EXPECT_EQ(exception, nullptr);
    };
    // No delegates are set yet, so both calls must return quietly and leave the samples at zero.
    invoke("InvokePCMReaderCallback_Internal", true);
    invoke("InvokePCMSetPositionCallback_Internal", false);
    EXPECT_TRUE(gHeard.empty());
    EXPECT_EQ((*samples)[0], 0.0f);

    // The delegates are written straight into the clip's fields, which is enough for the same two
    // calls to reach them now.
    clip->m_PCMReaderCallback = Handler<QuarnEngine::AudioClip::PCMReaderCallback>("Fill", 1);
    clip->m_PCMSetPositionCallback = Handler<QuarnEngine::AudioClip::PCMSetPositionCallback>("Seek", 1);
    invoke("InvokePCMReaderCallback_Internal", true);
    invoke("InvokePCMSetPositionCallback_Internal", false);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"read 4", "seek 4410"}));
    // The last element is checked, so the whole array must have come back filled.
    EXPECT_EQ((*samples)[3], 0.5f);
}

TEST_F(AudioModuleCallbackTest, AScriptClipsReaderFillsItsSoundInBlocksOfTheReadArray)
{
    AudioClip* native = Clip();
    auto* clip = static_cast<QuarnEngine::AudioClip*>(Scripting::ScriptingWrapperFor(native));
    ASSERT_NE(clip, nullptr);
    // The delegate has to be in place before the first read, since the native callback reaches the
    // reader through the clip's wrapper.
    clip->m_PCMReaderCallback = Handler<QuarnEngine::AudioClip::PCMReaderCallback>("Fill", 1);
    ASSERT_TRUE(native->CreateUserSound(44100, 1, 44100, true));
    EXPECT_TRUE(gHeard.empty()) << "a streamed clip is read as it plays";
    // More than one block: 5000 samples are read as 4096 and then the remaining 904, which are the
    // two entries expected below.
    std::vector<float> samples(5000, 0.0f);
    // The length is given in bytes: 5000 floats make 20000.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(native->GetSound()->GetSound(), samples.data(), 5000 * sizeof(float)), kKitOK);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"read 4096", "read 904"}));
    EXPECT_EQ(samples.front(), 0.5f);
    // The last sample lies in the second, shorter block, so this proves that block was copied to
    // its place behind the first.
    EXPECT_EQ(samples.back(), 0.5f);
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(nullptr, samples.data(), 4), kKitErrFileEOF) << "no clip's sound";
}

TEST_F(AudioModuleCallbackTest, AScriptClipPlaysWhatItsReaderMakesIntoTheWavSink)
{
    const std::filesystem::path wav = m_Folder / "script-clip.wav";
    // The choice of output takes effect when the audio system is initialized again, so both this
    // switch and the one back to the default are followed by a reinitialization.
    SetKitAutomaticOutput(false, wav.c_str());
    Manager().ReinitializeAudioSystem();
    AudioClip* native = Clip();
    auto* clip = static_cast<QuarnEngine::AudioClip*>(Scripting::ScriptingWrapperFor(native));
    clip->m_PCMReaderCallback = Handler<QuarnEngine::AudioClip::PCMReaderCallback>("Fill", 1);
    // Uses the manager's own output rate, so the clip and the mixer run at the same rate whatever
    // the output was opened with.
    ASSERT_TRUE(native->CreateUserSound(Manager().GetOutputSampleRate(), 1, Manager().GetOutputSampleRate(), true));
    ASSERT_TRUE(native->CreateChannel(false, 0).IsValid());
    const int32_t blocks = 4;
    // The clock is moved by hand by the length of four buffers. With 1024 frames at 48000 Hz that
    // is 4096 / 48000, about 0.085 seconds. The cast makes the division a floating-point one; an
    // integer division would give 0.
    ShellClockAdvance(blocks * Manager().GetDSPBufferLength() / static_cast<double>(Manager().GetOutputSampleRate()));
    Manager().GetKitSystem()->Update();
    // The default output is restored before the file is read, so later tests don't write into this
    // sink.
    SetKitAutomaticOutput(false, nullptr);
    Manager().ReinitializeAudioSystem();
    EXPECT_FALSE(gHeard.empty()) << "the mixer read the clip";

    std::FILE* file = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Two floats per frame, left and right: four buffers of 1024 frames would make 8192 values.
    std::vector<float> mix(static_cast<size_t>(blocks * Manager().GetDSPBufferLength()) * 2);
    // Skips the 44 bytes of header in front of the samples.
    std::fseek(file, 44, SEEK_SET);
    const size_t read = std::fread(mix.data(), sizeof(float), mix.size(), file);
    std::fclose(file);
    // A short file would leave zeros at the end of the vector and spoil the level taken from its
    // last value, so this stops the test.
    ASSERT_EQ(read, mix.size());
    // The reader's 0.5 reaches both sides equally, the same in every frame after the voice started.
    const float level = mix.back();
    // The exact gain isn't fixed here, only that more than half of the reader's 0.5 arrives.
    EXPECT_GT(level, 0.25f);
    EXPECT_EQ(mix[mix.size() - 2], level);
    // Counts single nonzero values, so a stereo frame adds two. Zeros are allowed because the
    // voice may start late, but at least half of all values must carry the signal: 4096 of 8192,
    // for example.
    size_t frames = 0;
    for (size_t i = 0; i < mix.size(); ++i)
        if (mix[i] != 0.0f)
        {
            EXPECT_EQ(mix[i], level) << i;
            ++frames;
        }
    EXPECT_GE(frames, mix.size() / 2);
}

TEST_F(AudioModuleCallbackTest, TheAudioManagersConfigurationChangeRaisesTheSettingsEventWhileSubscribed)
{
    using Handler_t = QuarnEngine::AudioSettings::AudioConfigurationChangeHandler;
    KavexClass* settings = gKavexClassSlot<QuarnEngine::AudioSettings>;
    Handler_t* handler = Handler<Handler_t>("Changed", 1);
    // The event is static, so there is no instance to pass.
    EXPECT_EQ(CallManaged(ManagedMethod(settings, "add_OnAudioConfigurationChanged", 1), nullptr, {handler}).exception, "");
    Manager().ReinitializeAudioSystem();
    EXPECT_EQ(gHeard, (std::vector<std::string>{"configuration changed"}));
    // The same delegate is taken off again. As the event belongs to the class and not to an
    // object, a handler left on it would still be called after this test.
    EXPECT_EQ(CallManaged(ManagedMethod(settings, "remove_OnAudioConfigurationChanged", 1), nullptr, {handler}).exception, "");
    Manager().ReinitializeAudioSystem();
    EXPECT_EQ(gHeard.size(), 1u) << "no handler is left to call";
}

TEST_F(AudioModuleCallbackTest, AWrappedProviderRaisesItsEventsWithItselfAndTheFrameCounts)
{
    uint32_t id = 0;
    ManagedProvider* managed = WrappedProvider(&id);
    KavexClass* klass = gKavexClassSlot<ManagedProvider>;
    using FramesHandler = ManagedProvider::SampleFramesHandler;
    // Both events go to the same method, so the expected list further down has to tell them apart
    // by their frame counts.
    CallManaged(ManagedMethod(klass, "add_sampleFramesAvailable", 1), managed, {Handler<FramesHandler>("Frames", 2)});
    CallManaged(ManagedMethod(klass, "add_sampleFramesOverflow", 1), managed, {Handler<FramesHandler>("Frames", 2)});
    AudioSampleProvider* native = Native(id);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetScriptingObject(), managed);

    // One second holds 1000 frames; the threshold is crossed by the second write.
    native->SetFreeFrameLowThreshold(200);
    const std::vector<float> frames(900, 0.1f);
    // Leaves 500 of the 1000 frames free, still above the threshold of 200.
    native->QueueSampleFrames(frames.data(), 500);
    EXPECT_TRUE(gHeard.empty());
    // Now 900 frames are queued and 100 are free, which is below 200, but managed events are still
    // off.
    native->QueueSampleFrames(frames.data(), 400);
    EXPECT_TRUE(gHeard.empty()) << "available frames are raised only while managed events are on";
    native->SetRaiseManagedEvents(true);
    native->SetFreeFrameLowThreshold(150);
    {
        ScopedLogCapture capture;
        // Only 100 of these 150 frames fit. That fills the provider to 1000, which the available
        // event reports, and the overflow event reports the other 50.
        native->QueueSampleFrames(frames.data(), 150);
        EXPECT_EQ(capture.Count(), 1u) << "the overflow warning";
    }
    // 1000 frames held with the fade-in still pending; 50 of the 150 offered were dropped.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"frames 1000", "frames 50"}));
    // The sender is the very wrapper the test made, not a second managed object for the same
    // provider.
    EXPECT_EQ(gHeardProvider, managed);
    // The reference taken by Native is given back before the wrapper is disposed.
    native->Release();
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "Dispose", 0), managed).exception, "");
}

TEST_F(AudioModuleCallbackTest, DisposalAndTheFinalizerLetGoOfTheProviderAndRemoveItUnlessAnOwnerDoes)
{
    KavexClass* klass = gKavexClassSlot<ManagedProvider>;
    auto* owner = static_cast<QuarnEngine::Object*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Object>));
    // The last field is the expected answer of Exists after the call. An owner keeps the provider
    // registered through Dispose but not through the finalizer.
    struct Case
    {
        const char* name;
        const char* method;
        bool owned;
        bool staysRegistered;
    };
    const Case cases[] = {
        {"dispose without an owner", "Dispose", false, false},
        {"dispose with an owner", "Dispose", true, true},
        {"the finalizer with an owner", "Finalize", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Kept apart from the wrapper's own id, which the call sets to 0, because the checks below
        // still need the original.
        uint32_t id = 0;
        ManagedProvider* managed = WrappedProvider(&id);
        // A managed reference stored in a managed object, so it's written through the collector's
        // barrier and not by plain assignment.
        if (c.owned)
            KavexGCWriteBarrier(&managed->m_Owner, owner);
        EXPECT_EQ(CallManaged(ManagedMethod(klass, c.method, 0), managed).exception, "");
        EXPECT_EQ(managed->m_Id, 0u);
        EXPECT_EQ(AudioSampleProvider::Exists(id), c.staysRegistered);
        // Entered only when the provider is still registered, which is the case of Dispose with an
        // owner.
        if (AudioSampleProvider* native = Native(id))
        {
            EXPECT_EQ(native->GetScriptingObject(), nullptr) << "the wrapper is let go of";
            native->Release();
        }
        // A second disposal has no id left to act on.
        EXPECT_EQ(CallManaged(ManagedMethod(klass, "Dispose", 0), managed).exception, "");
        EXPECT_EQ(AudioSampleProvider::Exists(id), c.staysRegistered);
        // Removes the provider that its owner kept registered, so none is left over for later
        // tests. In the other two cases the id is already gone.
        AudioSampleProvider::Remove(id);
    }
    // Id 0 is what a disposed wrapper holds, and it names no provider, so there is nothing to
    // remove.
    EXPECT_FALSE(AudioSampleProviderBindings::InternalRemove(0));
    AudioSampleProviderBindings::InternalSetScriptingPtr(0, owner); // an unknown id does nothing
}

TEST_F(AudioModuleCallbackTest, AudioPlayablesAreEqualWhenTheirHandlesAndVersionsAre)
{
    using QuarnEngine::Playables::PlayableHandle;
    // Only the addresses of these two count, as two different handles; their values play no part.
    int node = 0, other = 0;
    // Calls the managed Equals of the playable's own type. The left side is boxed to serve as the
    // instance, while the right side is passed as a pointer to the plain value.
    const auto equal = [](auto a, auto b) {
        using Playable = decltype(a);
        KavexObject* box = KavexValueBox(gKavexClassSlot<Playable>, &a);
        void* arguments[] = {&b};
        KavexObject* thrown = nullptr;
        KavexObject* result = KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Playable>, "Equals"), box, arguments, &thrown);
        // Checked on its own, because a missing result is returned as false and would otherwise
        // look like two unequal playables.
        EXPECT_EQ(thrown, nullptr);
        return result && *static_cast<const bool*>(KavexObjectUnbox(result));
    };
    // Equality needs both parts. The clip playable is tried with the same node and version 5
    // instead of 4, the mixer playable with the same version and another node.
    const PlayableHandle handle{&node, 4};
    EXPECT_TRUE(equal(QuarnEngine::Audio::AudioClipPlayable{handle}, QuarnEngine::Audio::AudioClipPlayable{handle}));
    EXPECT_FALSE(equal(QuarnEngine::Audio::AudioClipPlayable{handle}, QuarnEngine::Audio::AudioClipPlayable{{&node, 5}}));
    EXPECT_TRUE(equal(QuarnEngine::Audio::AudioMixerPlayable{handle}, QuarnEngine::Audio::AudioMixerPlayable{handle}));
    EXPECT_FALSE(equal(QuarnEngine::Audio::AudioMixerPlayable{handle}, QuarnEngine::Audio::AudioMixerPlayable{{&other, 4}}));
}
} // namespace AudioModuleCallbackTests

using AudioModuleCallbackTests::AudioCallbackRecorder;

// Handler can find only the methods listed here, so a new recorder method needs its own entry.
KX_CLASS(AudioModuleCallbackTests::kRecorderImage, "AudioModuleCallbackTests", "AudioCallbackRecorder", AudioCallbackRecorder, KavexObject)
    KX_METHOD(Fill)
    KX_METHOD(Seek)
    KX_METHOD(Changed)
    KX_METHOD(Frames)
KX_END()
