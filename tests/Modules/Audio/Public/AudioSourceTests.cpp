// The audio source's kept state: its settings, what it refuses, what it
// stores, and how Play, PlayOneShot and Stop change whether it plays.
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
class AudioSourceTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        ObjectModelTest::TearDown();
    }
    // A source on an active game object, so it is live (enabled and active).
    static AudioSource* NewLiveSource(bool playOnAwake = false)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        AudioSource* source = NewRegisteredObject<AudioSource>();
        source->SetPlayOnAwake(playOnAwake);
        gameObject->AddComponentInternal(source);
        gameObject->Activate();
        return source;
    }

    const bool m_WasPlaying = IsWorldPlaying();
};

TEST_F(AudioSourceTest, PitchRefusesInfiniteNaNAndNegativeValuesWithAWarning)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float pitch;
        const char* warning; // null: accepted
    };
    const Case cases[] = {
        {0.5f, nullptr},
        {0.0f, nullptr},
        {3.0f, nullptr},
        {kInfinity, "infinite"},
        {-kInfinity, "infinite"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-1.0f, "negative"},
        {-0.001f, "negative"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        AudioSource* source = NewRegisteredObject<AudioSource>();
        source->SetPitch(2.0f);
        ScopedLogCapture capture;
        source->SetPitch(c.pitch);
        if (!c.warning)
        {
            EXPECT_EQ(source->GetPitch(), c.pitch);
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        EXPECT_EQ(source->GetPitch(), 2.0f) << "unchanged";
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find(c.warning), std::string::npos) << capture.Entry(0).message;
        EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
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
    for (const auto& [set, kept] : std::vector<std::pair<float, float>>{{0.3f, 0.3f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}})
    {
        source->SetVolume(set);
        EXPECT_EQ(source->GetVolume(), kept) << set;
    }
}

TEST_F(AudioSourceTest, StoredSettingsComeBackUnderTheirNames)
{
    AudioSource* written = NewRegisteredObject<AudioSource>();
    written->SetVolume(0.4f);
    written->SetPitch(2.5f);
    written->SetLoop(true);
    written->SetPlayOnAwake(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(0, bytes);
        written->VirtualTransfer(transfer);
        transfer.CompleteWriting();
    }
    AudioSource* read = NewRegisteredObject<AudioSource>();
    {
        BinaryReadTransfer transfer(0, bytes.data(), bytes.size());
        read->VirtualTransfer(transfer);
    }
    read->CheckConsistency();
    EXPECT_EQ(read->GetVolume(), 0.4f);
    EXPECT_EQ(read->GetPitch(), 2.5f);
    EXPECT_TRUE(read->GetLoop());
    EXPECT_FALSE(read->GetPlayOnAwake());

    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(written, 0, tree));
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.emplace_back(field.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_PlayOnAwake", "m_Volume", "m_Pitch", "Loop"}));
}

TEST_F(AudioSourceTest, PlayPlayOneShotAndStopChangeWhetherItPlays)
{
    AudioSource* source = NewLiveSource();
    EXPECT_FALSE(source->IsPlaying()) << "no play on awake while the world is stopped";
    source->Play(0.0);
    EXPECT_TRUE(source->IsPlaying());
    source->PlayOneShot(7, 0.5f);
    source->Stop(false);
    EXPECT_TRUE(source->IsPlaying()) << "the one-shot plays on";
    EXPECT_EQ(source->GetOneShotCount(), 1);
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());

    // Another clip stops the main sound only; the same clip changes nothing.
    source->Play(0.0);
    source->SetAudioClip(0);
    EXPECT_TRUE(source->IsPlaying());
    source->PlayOneShot(7, 1.0f);
    source->SetAudioClip(9);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);

    // Disabling stops everything; a disabled source warns and stays silent.
    source->Play(0.0);
    source->PlayOneShot(7, 1.0f);
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    ScopedLogCapture capture;
    source->Play(0.0);
    source->PlayOneShot(7, 1.0f);
    EXPECT_FALSE(source->IsPlaying());
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Can not play a disabled audio source");
    EXPECT_EQ(capture.Entry(0).instanceID, source->GetInstanceID());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsASourceEnabledInAPlayingWorld)
{
    SetIsWorldPlaying(true);
    EXPECT_TRUE(NewLiveSource(true)->IsPlaying());
    EXPECT_FALSE(NewLiveSource(false)->IsPlaying());
    AudioSource* source = NewLiveSource(true);
    source->Stop(true);
    source->SetEnabled(false);
    source->SetEnabled(true);
    EXPECT_TRUE(source->IsPlaying()) << "enabled again, it starts again";
}
} // namespace AudioSourceTests
