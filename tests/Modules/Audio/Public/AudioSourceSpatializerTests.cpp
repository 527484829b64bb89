// The audio source with the project's plug-ins: the spatializer's three kinds
// of distance attenuation (in the voice, in its input mix, or by itself with
// only the dry group's audibility), its own distance callback, the switch
// that turns it off while every voice is virtual, and the ambisonic decoder's
// data block with its parameters, volume and mute.
#include <cstring>
#include <limits>
#include <vector>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "tests/Modules/Audio/Public/AudioEffectTestDefinitions.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace AudioSourceSpatializerTests
{
using StillListener = StillAudioListener;

// The answer ignores the distance, so 0.5 in a result can only have come from this callback and
// not from the rolloff, which gives 0.1 at 10 units.
int32_t HalfGain(AudioEffectState*, float, float, float* out)
{
    *out = 0.5f;
    return 0;
}

// A spatializer that answers the distance gain itself.
int32_t CreateWithCallback(AudioEffectState* state)
{
    // The callback is installed while the effect is created, which needs the state's spatializer
    // data to be present by then.
    state->spatializerData->distanceAttenuationCallback = &HalfGain;
    return 0;
}

// Every value sent to the decoder lands here. It is global because the effect callbacks are plain
// functions with no access to the fixture.
std::vector<std::pair<int32_t, float>> gDecoderSets;
int32_t SetDecoderParameter(AudioEffectState*, int32_t index, float value)
{
    gDecoderSets.emplace_back(index, value);
    return 0;
}

// Parameter 0 reads 0.25 and parameter 1 reads 0.5, so a mixed-up index shows in the result.
int32_t GetDecoderParameter(AudioEffectState*, int32_t index, float* value, char*)
{
    *value = 0.25f * float(index + 1);
    return 0;
}

// Two entries, matching the numParameters of 2 that the decoder test declares.
AudioEffectParameterDefinition gDecoderParameters[2] = {};
// Adds a listener, the test effect lister and a record of the sources to the tone clip fixture.
// The effect list and the decoder record are globals that outlive a test, so each SetUp empties
// them.
class AudioSourceSpatializerTest : public AudioToneClipTest
{
protected:
    AudioSourceSpatializerTest() : AudioToneClipTest("quarn-spatializer") {}
    void SetUp() override
    {
        AudioToneClipTest::SetUp();
        gListedTestEffects.clear();
        gDecoderSets.clear();
        RegisterAudioEffectDefinitionLister(&ListTestEffectDefinitions);
        Manager().AddAudioListener(m_Listener);
    }
    // The sources are cleaned up while the effect definitions are still registered and before the
    // base fixture is torn down.
    void TearDown() override
    {
        Manager().RemoveAudioListener(m_Listener);
        for (AudioSource* source : m_Sources)
            source->Cleanup();
        UnregisterAudioEffectDefinitionLister(&ListTestEffectDefinitions);
        AudioToneClipTest::TearDown();
    }
    // A live 3D source 10 units from the listener (logarithmic rolloff: gain 0.1).
    AudioSource* SourceAtTen(AudioClip* clip)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        AudioSource* source = NewRegisteredObject<AudioSource>();
        source->Reset();
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip->GetInstanceID());
        gameObject->AddComponentInternal(source);
        gameObject->Activate();
        transform->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        source->SetSpatialBlend(1.0f);
        // Remembered so that TearDown can clean it up, even when a test ends early on a failed
        // ASSERT.
        m_Sources.push_back(source);
        return source;
    }
    static KitChannel* KitOf(const SoundChannel& channel) { return channel.IsValid() ? channel->GetKitChannel() : nullptr; }
    // The source must hold a valid main channel, that is, it must have been played: KitOf gives
    // null otherwise and the result is used unchecked. The start value of -1 is no volume a test
    // expects, so a read that writes nothing shows up.
    static float VoiceVolume(const AudioSource& source)
    {
        float volume = -1.0f;
        KitOf(source.GetMainChannel())->GetVolume(&volume);
        return volume;
    }
    // One mixed block and the frame's update, where the kit ranks its voices.
    void Frame()
    {
        // The clock moves by exactly one block: a buffer of 1024 samples at 48000 a second, for
        // example, would be 0.0213 seconds.
        ShellClockAdvance(Manager().GetDSPBufferLength() / double(Manager().GetOutputSampleRate()));
        Manager().Update();
    }
    // The start and two frames: the second refresh sees the blend the first wrote.
    void PlayTwoFrames(AudioSource& source)
    {
        source.Play(0.0);
        Frame();
        Frame();
    }

    StillListener m_Listener;
    std::vector<AudioSource*> m_Sources;
};

TEST_F(AudioSourceSpatializerTest, TheSpatializersKindDecidesWhereTheDistanceGainGoes)
{
    // The last four fields say where the distance gain is expected: in the voice's volume, in the
    // mix of the spatializer's input, in the dry group's audibility factor, and in the source's
    // parameter cache.
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool postEffects, callback;
        float voiceVolume, inputMix, audibility, attenuation;
    };
    // At 10 units the rolloff gives 0.1. The voice or the input mix applies it, never both, and
    // with a plug-in that attenuates by itself neither does. Whenever the voice does not carry the
    // gain, the dry group's audibility does. In the last row the callback's 0.5 replaces the
    // rolloff altogether.
    const Case cases[] = {
        {"in the voice", kAudioEffectFlagSpatializer, false, false, 0.1f, 1.0f, 1.0f, 0.1f},
        {"after the effects", kAudioEffectFlagSpatializer, true, false, 1.0f, 0.1f, 0.1f, 0.1f},
        {"by the plug-in itself", kAudioEffectFlagSpatializer | kAudioEffectFlagAppliesDistanceAttenuation, false, false, 1.0f, 1.0f,
         0.1f, 0.1f},
        {"its own distance gain", kAudioEffectFlagSpatializer, false, true, 0.5f, 1.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list has to hold the definition before the manager is given the plug-in's name. It
        // is replaced in each round, so only the current case's effect can be found.
        gListedTestEffects = {TestEffectDefinition(c.name, c.flags)};
        gListedTestEffects[0].create = c.callback ? &CreateWithCallback : nullptr;
        Manager().SetSpatializerPlugin(c.name);
        AudioSource* source = SourceAtTen(ToneClip());
        // Chosen before spatialization is switched on, so the unit is placed on the right group
        // from the start.
        source->SetSpatializePostEffects(c.postEffects);
        source->SetSpatialize(true);
        PlayTwoFrames(*source);
        KitDSP* spatializer = source->GetSpatializerDSP();
        ASSERT_NE(spatializer, nullptr);
        ASSERT_NE(source->GetSpatializerData(), nullptr);
        EXPECT_FLOAT_EQ(source->GetParameterCache().attenuation, c.attenuation);
        EXPECT_FLOAT_EQ(VoiceVolume(*source), c.voiceVolume);
        KitDSPConnection* input = nullptr;
        // The gain applied after the effects sits on the connection into the spatializer, not on
        // the unit, so the connection is fetched along with the input.
        ASSERT_EQ(spatializer->GetInput(0, nullptr, &input), kKitOK);
        float mix = -1.0f;
        input->GetMix(&mix);
        EXPECT_FLOAT_EQ(mix, c.inputMix);
        float audibility = -1.0f;
        source->GetDryGroup()->GetAudibilityFactor(&audibility);
        EXPECT_FLOAT_EQ(audibility, c.audibility);
        // The plug-in pans: the voice's own panning is off, the block carries the values.
        float panLevel = -1.0f;
        KitOf(source->GetMainChannel())->Get3DPanLevel(&panLevel);
        EXPECT_EQ(panLevel, 0.0f);
        EXPECT_EQ(source->GetSpatializerData()->spatialBlend, 1.0f);
        EXPECT_EQ(source->GetSpatializerData()->maxDistance, source->GetMaxDistance());
        // The matrix is stored by columns, so elements 12 to 14 hold the translation and 14 is z.
        EXPECT_EQ(source->GetSpatializerData()->sourceMatrix[14], 10.0f) << "the source's z in its matrix";
        // The unit sits on the wet group after the effects, else on the dry group.
        KitDSP* head = nullptr;
        (c.postEffects ? source->GetWetGroup() : source->GetDryGroup())->GetDSPHead(&head);
        EXPECT_EQ(head, spatializer);
        // The unit has to be gone before the next round overwrites the definition it was created
        // from.
        source->Stop(true);
        source->SetSpatialize(false);
        EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    }
}

TEST_F(AudioSourceSpatializerTest, AMissingSpatializerPluginIsReportedOnTheSource)
{
    // SetUp emptied the effect list, so no definition can match this name.
    Manager().SetSpatializerPlugin("absent");
    AudioSource* source = SourceAtTen(ToneClip());
    // Capturing starts only now, so the single entry belongs to SetSpatialize and not to the
    // naming of the plug-in or the building of the source.
    ScopedLogCapture capture;
    source->SetSpatialize(true);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("the associated plugin was not found"), std::string::npos) << capture.Entry(0).message;
    EXPECT_EQ(capture.Entry(0).instanceID, source->GetInstanceID());
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
}

TEST_F(AudioSourceSpatializerTest, WithEffectVirtualisationTheSpatializerIsOffWhileEveryVoiceIsVirtualAndBackWithARealOne)
{
    gListedTestEffects = {TestEffectDefinition("spatializer", kAudioEffectFlagSpatializer)};
    Manager().SetSpatializerPlugin("spatializer");
    ASSERT_TRUE(Manager().GetVirtualizeEffects()) << "the project default";
    // One real voice: the quietest voice beyond it is virtual.
    Manager().SetRealVoiceCount(1);
    // The voice count is set before the system starts again, and the sources are made only
    // afterwards, so they belong to the restarted system.
    Manager().ReinitializeAudioSystem();
    AudioSource* loud = SourceAtTen(ToneClip());
    AudioSource* quiet = SourceAtTen(ToneClip());
    // Both sources are 10 units away, so volume alone decides the ranking: 0.1 against 0.01 * 0.1
    // = 0.001.
    quiet->SetVolume(0.01f);
    quiet->SetSpatialize(true);
    for (AudioSource* source : {loud, quiet})
    {
        // Looping keeps the clip's end from freeing the one real voice halfway through.
        source->SetLoop(true);
        source->Play(0.0);
    }
    Frame();
    Frame();
    bool isVirtual = false;
    KitOf(quiet->GetMainChannel())->IsVirtual(&isVirtual);
    ASSERT_TRUE(isVirtual);
    // Starts as the opposite of what is expected, so a read that writes nothing fails the check.
    bool active = true;
    quiet->GetSpatializerDSP()->GetActive(&active);
    EXPECT_FALSE(active);
    EXPECT_TRUE(quiet->GetEffectsVirtualized());

    // With the loud voice gone, the single real voice falls to the quiet source, and its
    // spatializer has to come back without being set again.
    loud->Stop(true);
    Frame();
    Frame();
    KitOf(quiet->GetMainChannel())->IsVirtual(&isVirtual);
    ASSERT_FALSE(isVirtual);
    quiet->GetSpatializerDSP()->GetActive(&active);
    EXPECT_TRUE(active);
    EXPECT_FALSE(quiet->GetEffectsVirtualized());
}

TEST_F(AudioSourceSpatializerTest, AnAmbisonicClipGetsTheDecoderItsParametersAndAVolumeThatMuteSilences)
{
    AudioEffectDefinition decoder = TestEffectDefinition("decoder", kAudioEffectFlagAmbisonicDecoder);
    decoder.numParameters = 2;
    decoder.paramDefs = gDecoderParameters;
    decoder.setFloatParameter = &SetDecoderParameter;
    decoder.getFloatParameter = &GetDecoderParameter;
    // The list takes a copy of the definition, so its fields and callbacks must all be filled in
    // before this.
    gListedTestEffects = {decoder};
    Manager().SetAmbisonicDecoderPlugin("decoder");
    for (const bool mute : {false, true})
    {
        SCOPED_TRACE(mute ? "muted" : "heard");
        AudioClip* clip = ToneClip();
        // The flag is set on the clip before a source receives it, since it is what makes playback
        // use the decoder.
        clip->m_Ambisonic = true;
        AudioSource* source = SourceAtTen(clip);
        source->SetVolume(0.8f);
        source->SetMute(mute);
        PlayTwoFrames(*source);
        const AmbisonicDecoderData* data = source->GetAmbisonicData();
        ASSERT_NE(data, nullptr);
        ASSERT_NE(source->GetMainChannel()->GetEffectDSP(), nullptr);
        // The unset values were read back from the decoder; none was sent.
        ASSERT_EQ(data->parameters.size(), 2u);
        EXPECT_EQ(data->parameters[0], 0.25f);
        EXPECT_EQ(data->parameters[1], 0.5f);
        EXPECT_TRUE(gDecoderSets.empty());
        // The mute reaches the decoder as a volume of 0; the source's own volume setting stays at
        // 0.8.
        EXPECT_FLOAT_EQ(data->volume, mute ? 0.0f : 0.8f);
        EXPECT_EQ(data->ambisonicOutChannels, 2) << "stereo output";
        EXPECT_EQ(data->sourceMatrix[14], 10.0f);
        // Starts as the opposite of the expected answer, so an unwritten result cannot pass.
        bool muted = !mute;
        KitOf(source->GetMainChannel())->GetMute(&muted);
        EXPECT_EQ(muted, mute);
        // The decoder attenuates: no distance gain in the voice, the decoder's (0.1 at full blend) in its volume.
        EXPECT_FLOAT_EQ(source->GetMainChannel()->m_DistanceVolume, 1.0f);
        EXPECT_FLOAT_EQ(source->GetMainChannel()->m_DecoderVolume, 0.1f);
        // 0.08 in both rounds: muting sets the channel's mute flag and leaves the voice's volume
        // alone.
        EXPECT_FLOAT_EQ(VoiceVolume(*source), 0.8f * 0.1f);
    }
}
} // namespace AudioSourceSpatializerTests
