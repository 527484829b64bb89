// The audio source's kept state: its settings, what it refuses and what it
// stores. Playback over a started kit is in AudioSourcePlaybackTests.cpp.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AudioSourceTests
{
// Keeps the world-playing flag, a global, from leaking between tests. No clip or playback is
// involved: the sources are bare registered objects without a game object.
class AudioSourceTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        ObjectModelTest::TearDown();
    }
    // Read when the fixture is constructed, before any test body can change the flag.
    const bool m_WasPlaying = IsWorldPlaying();
};

TEST_F(AudioSourceTest, PitchRefusesInfiniteAndNaNValuesWithAWarning)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float pitch;
        const char* warning; // null: accepted
    };
    // The two infinities and NaN are refused; zero and negative pitches are ordinary values here.
    const Case cases[] = {
        {0.5f, nullptr},
        {0.0f, nullptr},
        {3.0f, nullptr},
        {kInfinity, "infinite"},
        {-kInfinity, "infinite"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-1.0f, nullptr}, // without a clip nothing stops a backwards play
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        AudioSource* source = NewRegisteredObject<AudioSource>();
        // A known value that no row uses, so a refused pitch can be told from an accepted one. It
        // is set before the capture starts and adds nothing to the count.
        source->SetPitch(2.0f);
        ScopedLogCapture capture;
        source->SetPitch(c.pitch);
        if (!c.warning)
        {
            EXPECT_EQ(source->GetPitch(), c.pitch);
            EXPECT_EQ(capture.Count(), 0u);
            // Accepted pitches end here; what follows holds for refused ones only.
            continue;
        }
        EXPECT_EQ(source->GetPitch(), 2.0f) << "unchanged";
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find(c.warning), std::string::npos) << capture.Entry(0).message;
        EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
        // The warning carries the source's ID, so it can be traced to the object that refused the
        // value.
        EXPECT_EQ(capture.Entry(0).instanceID, source->GetInstanceID());
    }
}

TEST_F(AudioSourceTest, SettingsStartAtTheirDefaultsAndTheVolumeStaysWithinZeroToOne)
{
    AudioSource* source = NewRegisteredObject<AudioSource>();
    EXPECT_EQ(source->GetVolume(), 1.0f);
    EXPECT_EQ(source->GetPitch(), 1.0f);
    EXPECT_FALSE(source->GetLoop());
    EXPECT_TRUE(source->GetPlayOnAwake());
    EXPECT_FALSE(source->IsPlaying());
    // Each pair is the value set and the value kept: 2 is cut to 1 and -1 is raised to 0, without
    // being refused as a bad pitch is.
    for (const auto& [set, kept] : std::vector<std::pair<float, float>>{{0.3f, 0.3f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}})
    {
        source->SetVolume(set);
        EXPECT_EQ(source->GetVolume(), kept) << set;
    }
}

TEST_F(AudioSourceTest, StoredSettingsComeBackUnderTheirNames)
{
    AudioSource* written = NewRegisteredObject<AudioSource>();
    // All four values differ from the defaults, so a setting that is not written or not read back
    // shows as its default in the second source.
    written->SetVolume(0.4f);
    written->SetPitch(2.5f);
    written->SetLoop(true);
    written->SetPlayOnAwake(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(0, bytes);
        written->VirtualTransfer(transfer);
        // Writing is completed before the bytes are read below.
        transfer.CompleteWriting();
    }
    AudioSource* read = NewRegisteredObject<AudioSource>();
    {
        BinaryReadTransfer transfer(0, bytes.data(), bytes.size());
        read->VirtualTransfer(transfer);
    }
    // Run after the transfer to show that the consistency check leaves valid stored values as they
    // are.
    read->CheckConsistency();
    EXPECT_EQ(read->GetVolume(), 0.4f);
    EXPECT_EQ(read->GetPitch(), 2.5f);
    EXPECT_TRUE(read->GetLoop());
    EXPECT_FALSE(read->GetPlayOnAwake());

    // The tree describes the stored layout, which the round trip cannot check: a field renamed for
    // both writing and reading would still come back.
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(written, 0, tree));
    std::vector<std::string> names;
    // Only the direct children of the root are walked, so the inner fields of the curves and
    // references are not listed.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.emplace_back(field.Name());
    // The vectors are compared element by element, so a field that is renamed, added, removed or
    // moved fails here. The spelling is part of the stored form, including names with and without
    // the m_ prefix.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "OutputAudioMixerGroup", "m_audioClip", "m_PlayOnAwake",
                                               "m_Volume", "m_Pitch", "Loop", "Mute", "Spatialize", "SpatializePostEffects", "Priority",
                                               "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects",
                                               "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve", "panLevelCustomCurve",
                                               "spreadCustomCurve", "reverbZoneMixCustomCurve"}));
}
} // namespace AudioSourceTests
