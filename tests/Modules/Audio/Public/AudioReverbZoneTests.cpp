// Reverb zones in the kit (the class is built directly: the content has
// none): a preset or the zone's own levels on the off preset, the place and
// reach of its transform, active only in a playing world, released at the
// kit's close and made again after a restart.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitReverb.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace AudioReverbZoneTests
{
// Builds reverb zones directly and compares what the kit's reverb reports with the zone's fields.
// SetUp starts the kit first, because CreateReverb needs a running system. A zone's fields are
// filled in before CreateReverb, which carries them over to the kit object; ReleaseReverb or
// closing the kit takes that object away again. Only a zone linked into the manager's list takes
// part in the close and restart, so the tests that leave it unlinked release the reverb themselves
// or never get one.
class AudioReverbZoneTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ASSERT_TRUE(Manager().InitKit(0));
    }
    void TearDown() override
    {
        // The playing state and the recorder are global and outlast a test, so both are put back
        // here before the base class destroys the manager.
        SetIsWorldPlaying(m_WasPlaying);
        SetKitCallRecorder(nullptr);
        AudioManagerTest::TearDown();
    }
    // Compares bit for bit with no tolerance, so the levels must be copied through unchanged
    // rather than converted and back.
    static bool SameProperties(const KitReverbProperties& a, const KitReverbProperties& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
    // The zone's user fields as the preset has them.
    static void TakeUserFields(AudioReverbZone& zone, const KitReverbProperties& preset)
    {
        // These thirteen values are the ones a zone can set. The other members of the kit's
        // properties have no counterpart here and must come from the off preset.
        zone.m_Room = preset.room;
        zone.m_RoomHF = preset.roomHF;
        zone.m_RoomLF = preset.roomLF;
        zone.m_DecayTime = preset.decayTime;
        zone.m_DecayHFRatio = preset.decayHFRatio;
        zone.m_Reflections = preset.reflections;
        zone.m_ReflectionsDelay = preset.reflectionsDelay;
        zone.m_Reverb = preset.reverb;
        zone.m_ReverbDelay = preset.reverbDelay;
        zone.m_HFReference = preset.hfReference;
        zone.m_LFReference = preset.lfReference;
        zone.m_Diffusion = preset.diffusion;
        zone.m_Density = preset.density;
    }

    // Read when the fixture is constructed, before a test body can change the state, so TearDown
    // restores the true earlier value.
    const bool m_WasPlaying = IsWorldPlaying();
};

TEST_F(AudioReverbZoneTest, AUserPresetTakesTheZonesLevelsOnTheOffPresetAndAKitPresetIsTakenWhole)
{
    AudioReverbZone zone;
    zone.m_ReverbPreset = AudioReverbZone::kUserPreset;
    // With the off preset's own levels the mix of zone and off preset must equal that preset
    // completely, which checks the members the zone cannot set.
    TakeUserFields(zone, GetKitReverbPreset(0));
    EXPECT_TRUE(SameProperties(zone.GetReverbProperties(), GetKitReverbPreset(0)));

    TakeUserFields(zone, GetKitReverbPreset(12));
    // Starts from preset 12 and puts back the seven members a zone does not have, so the expected
    // value is 12 for the user levels and off for the rest.
    KitReverbProperties expected = GetKitReverbPreset(12);
    const KitReverbProperties& off = GetKitReverbPreset(0);
    expected.instance = off.instance;
    expected.environment = off.environment;
    expected.environmentDiffusion = off.environmentDiffusion;
    expected.decayLFRatio = off.decayLFRatio;
    expected.modulationTime = off.modulationTime;
    expected.modulationDepth = off.modulationDepth;
    expected.flags = off.flags;
    EXPECT_TRUE(SameProperties(zone.GetReverbProperties(), expected));
    EXPECT_EQ(zone.GetReverbProperties().environment, -1);

    // The user levels still hold those of preset 12 here, so a match shows that a kit preset
    // ignores them.
    for (int32_t preset : {0, 1, 26})
    {
        zone.m_ReverbPreset = preset;
        EXPECT_TRUE(SameProperties(zone.GetReverbProperties(), GetKitReverbPreset(preset))) << preset;
    }
}

TEST_F(AudioReverbZoneTest, TheKitReverbTakesTheZonesPlaceReachAndPropertiesAndIsActiveOnlyInAPlayingWorld)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    for (bool playing : {false, true})
    {
        SCOPED_TRACE(playing);
        // Set before the zone makes its reverb, so that the reverb is created under the state
        // being tested.
        SetIsWorldPlaying(playing);
        AudioReverbZone zone(transform);
        zone.m_MinDistance = 2.0f;
        zone.m_MaxDistance = 8.0f;
        zone.m_ReverbPreset = 5;
        zone.CreateReverb();
        KitReverb3D* reverb = zone.GetKitReverb();
        ASSERT_NE(reverb, nullptr);
        // Starts as the opposite of the expected answer, so the check fails if GetActive writes
        // nothing.
        bool active = !playing;
        reverb->GetActive(&active);
        EXPECT_EQ(active, playing);
        KitVector position{};
        float minDistance = 0.0f, maxDistance = 0.0f;
        reverb->Get3DAttributes(&position, &minDistance, &maxDistance);
        EXPECT_FLOAT_EQ(position.x, 1.0f);
        EXPECT_FLOAT_EQ(position.y, 2.0f);
        EXPECT_FLOAT_EQ(position.z, 3.0f);
        EXPECT_EQ(minDistance, 2.0f);
        EXPECT_EQ(maxDistance, 8.0f);
        KitReverbProperties properties{};
        reverb->GetProperties(&properties);
        EXPECT_TRUE(SameProperties(properties, GetKitReverbPreset(5)));
        zone.CreateReverb();
        EXPECT_EQ(zone.GetKitReverb(), reverb) << "made once";
        // The zone lives for one pass of the loop only, so its reverb is released before it goes
        // out of scope.
        zone.ReleaseReverb();
        EXPECT_EQ(zone.GetKitReverb(), nullptr);
    }
}

TEST_F(AudioReverbZoneTest, ZonesOfTheManagerLoseTheirReverbAtCloseAndGetItBackAfterARestart)
{
    AudioReverbZone zone;
    // Linking makes the zone known to the manager; CloseKit and the restart reach it through this
    // list.
    Manager().GetReverbZones().PushBack(zone.m_AudioLink);
    zone.CreateReverb();
    ASSERT_NE(zone.GetKitReverb(), nullptr);
    Manager().CloseKit();
    EXPECT_EQ(zone.GetKitReverb(), nullptr);
    ASSERT_TRUE(Manager().InitKit(0));
    // The zone does not call CreateReverb again itself, so a reverb found after this comes from
    // the manager's restart.
    Manager().ReinitializeAudioSystem();
    EXPECT_NE(zone.GetKitReverb(), nullptr);
    // The zone is a local and the list belongs to the manager, which lives until TearDown, so the
    // zone is taken out before it ends.
    zone.m_AudioLink.Unlink();
    zone.ReleaseReverb();
}

TEST_F(AudioReverbZoneTest, NoReverbWhileAudioIsDisabledAndAKitFailureIsLoggedWithItsText)
{
    AudioReverbZone zone;
    // The kit started by SetUp is still there, so it is the setting alone that keeps the reverb
    // from being made.
    Manager().SetDisableAudio(true);
    zone.CreateReverb();
    EXPECT_EQ(zone.GetKitReverb(), nullptr);
    Manager().SetDisableAudio(false);

    KitCallRecorder recorder;
    // Makes the named kit call return the memory error, so the failure path runs with audio
    // enabled and a working system.
    recorder.failures = {{"System.CreateReverb", kKitErrMemory}};
    SetKitCallRecorder(&recorder);
    ScopedLogCapture log;
    zone.CreateReverb();
    EXPECT_EQ(zone.GetKitReverb(), nullptr);
    // Asserted, since the lines below read entry 0; it also requires that one failure gives a
    // single message.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Not enough memory.");
    EXPECT_EQ(log.Entry(0).file, "Modules/Audio/Public/AudioReverbZone");
}
} // namespace AudioReverbZoneTests
