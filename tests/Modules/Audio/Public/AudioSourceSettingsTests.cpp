// The audio source's stored form: the version-4 bytes at their offsets, the
// repairs after a load, and the upgrades of version-2 and version-1 data.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace AudioSourceSettingsTests
{
// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T. The
// caller must keep offset + sizeof(T) within the data, as nothing is checked here.
template <class T>
T At(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Version-2 data: curves over distance.
struct StoredVersion2
{
    // The upgrade divides key times by this distance, so it is stored along with the curve.
    float maxDistance = 100.0f;
    AnimationCurve rolloff{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version written here decides which upgrade the source runs when it reads the data.
        transfer.SetVersion(2);
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
    }
};

// Version-1 data: a rolloff factor and volume limits instead of curves.
struct StoredVersion1
{
    float volume = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    }
};

// Version-1 data that stored neither the volume limits nor the rolloff factor.
struct StoredVersion1WithoutLimits
{
    float volume = 1.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(volume, "m_Volume");
    }
};

// Settings an old layout leaves as they were.
struct StoredSettings
{
    float minDistance = 0.0f, maxDistance = 0.0f;
    int32_t priority = 128;
    // The curves start without keys, and a test that adds none stores them that way. This is how
    // the keyless case is made.
    AnimationCurve rolloff{kMemTempAlloc}, panLevel{kMemTempAlloc}, reverbZoneMix{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Written as the current version, so no upgrade runs and only the repairs change the
        // values.
        transfer.SetVersion(4);
        transfer.Transfer(priority, "Priority");
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};

class AudioSourceSettingsTest : public ObjectModelTest
{
protected:
    // Reset gives the source its default settings. A source that is only constructed differs,
    // which the last test of this file makes use of.
    AudioSource* Source()
    {
        AudioSource* source = NewRegisteredObject<AudioSource>();
        source->Reset();
        return source;
    }
};

TEST_F(AudioSourceSettingsTest, VersionFourBytesLieAtTheirOffsets)
{
    AudioSource* source = Source();
    AudioClip* clip = NewRegisteredObject<AudioClip>();
    source->SetAudioClip(clip->GetInstanceID());
    source->SetVolume(0.5f);
    source->SetMute(true);
    source->SetBypassListenerEffects(true);
    // Settings with values other than their defaults were chosen above, so that a field written at
    // the wrong place is noticed.
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*source);
    EXPECT_EQ(At<int32_t>(bytes, 16), 0) << "no output group";
    // The reference to the output group takes the 12 bytes from 16 to 27, and the clip's takes the
    // 12 after it.
    EXPECT_EQ(At<int32_t>(bytes, 28), clip->GetInstanceID());
    EXPECT_EQ(At<uint8_t>(bytes, 40), 1) << "play on awake";
    // The flag at 40 is a single byte, and the float after it starts at the next multiple of four.
    // Loop and mute, both bytes, lie next to each other at 52 and 53 without such a gap.
    EXPECT_EQ(At<float>(bytes, 44), 0.5f);
    EXPECT_EQ(At<float>(bytes, 48), 1.0f);
    EXPECT_EQ(At<uint8_t>(bytes, 52), 0) << "loop";
    EXPECT_EQ(At<uint8_t>(bytes, 53), 1) << "mute";
    EXPECT_EQ(At<int32_t>(bytes, 56), 128);
    EXPECT_EQ(At<float>(bytes, 60), 1.0f);
    EXPECT_EQ(At<float>(bytes, 64), 1.0f);
    EXPECT_EQ(At<float>(bytes, 68), 500.0f);
    EXPECT_EQ(At<float>(bytes, 72), 0.0f);
    EXPECT_EQ(At<int32_t>(bytes, 76), 0);
    EXPECT_EQ(At<uint8_t>(bytes, 81), 1) << "bypass listener effects";
    EXPECT_EQ(At<int32_t>(bytes, 84), 2) << "the rolloff curve's keys";
    // The keys begin at 88, after the count, and take 28 bytes each, so the second one starts at
    // 116 with its time.
    EXPECT_EQ(At<float>(bytes, 88 + 28), 1.0f) << "its second key's time";
    // Then pre, post, rotation order; the pan level curve's single key follows.
    EXPECT_EQ(At<int32_t>(bytes, 88 + 56 + 12), 1);
    // A curve takes 16 bytes (its key count and three closing integers) plus 28 per key. Four
    // curves with five keys in total follow the first 84 bytes: 84 + 64 + 140 = 288.
    EXPECT_EQ(bytes.size(), size_t(84 + 4 * 16 + 5 * 28));

    AudioSource* read = NewRegisteredObject<AudioSource>();
    // Reading the same bytes into a fresh source must restore the values without marking them as
    // upgraded.
    ReadStoredObject(*read, bytes);
    EXPECT_EQ(read->GetAudioClipInstanceID(), clip->GetInstanceID());
    EXPECT_TRUE(read->GetMute());
    EXPECT_FALSE(read->IsLoadedFromOldVersion());
}

TEST_F(AudioSourceSettingsTest, LoadedSettingsAreRepaired)
{
    struct Case
    {
        const char* name;
        float minDistance, maxDistance;
        int32_t priority;
        int panKeys;
        float panValue, reverbValue;
        float expectedMax;
        int32_t expectedPriority;
        float expectedPan, expectedReverb;
    };
    // A maximum below the minimum is raised to just above it: 5 and 2 give 5.000001. Priorities
    // end up within 0 to 256, a single pan key at no more than 1 and a single reverb key at no
    // more than 1.1. Without keys, pan gets one key of value 0 and reverb one of value 1.
    const Case cases[] = {
        {"maximum below minimum", 5.0f, 2.0f, 128, 1, 0.5f, 1.0f, 5.0f + 1e-6f, 128, 0.5f, 1.0f},
        {"priority above", 1.0f, 10.0f, 300, 1, 0.5f, 1.0f, 10.0f, 256, 0.5f, 1.0f},
        {"priority below", 1.0f, 10.0f, -5, 1, 0.5f, 1.0f, 10.0f, 0, 0.5f, 1.0f},
        {"one key above", 1.0f, 10.0f, 128, 1, 2.0f, 2.0f, 10.0f, 128, 1.0f, 1.1f},
        {"keyless curves", 1.0f, 10.0f, 128, 0, 0.0f, 0.0f, 10.0f, 128, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredSettings stored;
        stored.minDistance = c.minDistance;
        stored.maxDistance = c.maxDistance;
        stored.priority = c.priority;
        // Despite its name, panKeys decides for all three curves: 0 leaves rolloff and reverb
        // without keys too.
        if (c.panKeys)
        {
            stored.panLevel.AddKey(AnimationCurve::KeyframeType(0.0f, c.panValue));
            stored.reverbZoneMix.AddKey(AnimationCurve::KeyframeType(0.0f, c.reverbValue));
            stored.rolloff.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
        }
        AudioSource* source = Source();
        ReadStoredLayout(*source, stored, "AudioSource");
        // Loading and repairing are separate calls, and the getters are read only after both.
        source->CheckConsistency();
        EXPECT_FLOAT_EQ(source->GetMaxDistance(), c.expectedMax);
        EXPECT_EQ(source->GetPriority(), c.expectedPriority);
        // An ASSERT, because key 0 is read on the next line.
        ASSERT_EQ(source->GetPanLevelCurve().GetKeyCount(), 1);
        EXPECT_FLOAT_EQ(source->GetPanLevelCurve().GetKey(0).value, c.expectedPan);
        EXPECT_FLOAT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, c.expectedReverb);
        EXPECT_EQ(source->GetRolloffCurve().GetKeyCount(), c.panKeys ? 1 : 2) << "a keyless rolloff gets the two defaults";
    }
}

// Stored values that are not numbers would reach every voice as such.
struct StoredNaNs
{
    // A NaN fails every ordered comparison, so a clamp that only asks for "below" or "above" lets
    // it through. That is why these values need a case of their own.
    float nan = std::numeric_limits<float>::quiet_NaN();
    AnimationCurve panLevel{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(nan, "m_Volume");
        transfer.Transfer(nan, "m_Pitch");
        transfer.Transfer(nan, "DopplerLevel");
        transfer.Transfer(nan, "MinDistance");
        transfer.Transfer(nan, "MaxDistance");
        transfer.Transfer(nan, "Pan2D");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
    }
};

TEST_F(AudioSourceSettingsTest, StoredValuesThatAreNotNumbersTakeTheirDefaults)
{
    StoredNaNs stored;
    // The curve's only key has a valid time and a NaN value, so the repair has to look inside the
    // keys as well.
    stored.panLevel.AddKey(AnimationCurve::KeyframeType(0.0f, stored.nan));
    AudioSource* source = Source();
    ReadStoredLayout(*source, stored, "AudioSource");
    source->CheckConsistency();
    // A NaN is replaced by the setting's default, not by the nearest limit: the maximum distance
    // returns to 500 and the pan to 0.
    EXPECT_EQ(source->GetVolume(), 1.0f);
    EXPECT_EQ(source->GetPitch(), 1.0f);
    EXPECT_EQ(source->GetDopplerLevel(), 1.0f);
    EXPECT_EQ(source->GetMinDistance(), 1.0f);
    EXPECT_EQ(source->GetMaxDistance(), 500.0f);
    EXPECT_EQ(source->GetPan2D(), 0.0f);
    EXPECT_EQ(source->GetPanLevelCurve().GetKey(0).value, 0.0f);
}

TEST_F(AudioSourceSettingsTest, VersionTwoCurvesMoveOntoTheNormalisedDistance)
{
    StoredVersion2 stored;
    // The key lies at half of the stored maximum distance of 100, so its time becomes 50 / 100 =
    // 0.5.
    AnimationCurve::KeyframeType key(50.0f, 0.5f);
    key.inSlope = 0.01f;
    key.outSlope = -0.02f;
    stored.rolloff.AddKey(key);
    AudioSource* source = Source();
    ReadStoredLayout(*source, stored, "AudioSource");
    EXPECT_TRUE(source->IsLoadedFromOldVersion());
    const AnimationCurve::KeyframeType& read = source->GetRolloffCurve().GetKey(0);
    EXPECT_FLOAT_EQ(read.time, 0.5f);
    // Slopes are value per unit of distance. Shrinking the time axis by 100 means multiplying them
    // by 100 to keep the curve's shape: 0.01 becomes 1 and -0.02 becomes -2.
    EXPECT_FLOAT_EQ(read.inSlope, 1.0f);
    EXPECT_FLOAT_EQ(read.outSlope, -2.0f);
}

TEST_F(AudioSourceSettingsTest, VersionOneRolloffBecomesACustomCurveOverDistance)
{
    StoredVersion1 stored;
    AudioSource* source = Source();
    ReadStoredLayout(*source, stored, "AudioSource");
    // Mode 2 makes the source follow its custom curve, without which the converted keys would have
    // no effect.
    EXPECT_EQ(source->GetRolloffMode(), 2);
    const AnimationCurve& curve = source->GetRolloffCurve();
    // The 15 keys are one at 0, thirteen at distances doubling from 0.1, and one at the maximum
    // distance of 500.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(0).value, 1.0f) << "1 - r is not positive";
    float expected = 0.1f;
    for (int i = 1; i < 14; ++i, expected *= 2.0f)
    {
        EXPECT_FLOAT_EQ(curve.GetKey(i).time, expected);
        EXPECT_FLOAT_EQ(curve.GetKey(i).value, std::min(1.0f, 1.0f / expected));
    }
    // 0.1 doubled twelve times is 409.6. The next doubling, 819.2, would lie beyond 500, so the
    // last key is placed at the maximum instead.
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
    EXPECT_EQ(curve.GetKey(14).time, 500.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 1.0f / 500.0f);
    // Below distance 1 the level is held at 1 (flat); at 1.6 the slopes span a step of 0.16 on 1/d.
    EXPECT_EQ(curve.GetKey(3).inSlope, 0.0f);
    // The step is a tenth of the key's distance. From 1.44 to 1.6 the level falls from 0.694 to
    // 0.625, a slope of about -0.43; from 1.6 to 1.76 it falls to 0.568, about -0.36. The two
    // sides differ because 1/d flattens out.
    EXPECT_NEAR(curve.GetKey(5).inSlope, (1.0f / 1.6f - 1.0f / 1.44f) / 0.16f, 1e-3f);
    EXPECT_NEAR(curve.GetKey(5).outSlope, (1.0f / 1.76f - 1.0f / 1.6f) / 0.16f, 1e-3f);
}

TEST_F(AudioSourceSettingsTest, VersionOneWithoutItsLimitsTakesMinimumZeroMaximumOneAndFactorOne)
{
    StoredVersion1 explicitDefaults;
    StoredVersion1WithoutLimits absent;
    StoredVersion1 otherLimits;
    // Only the lower limit differs from the defaults, so a change in the curve must come from it.
    otherLimits.minVolume = 0.25f;
    AudioSource* stated = Source();
    AudioSource* missing = Source();
    AudioSource* other = Source();
    ReadStoredLayout(*stated, explicitDefaults, "AudioSource");
    // The absent fields must act as 0, 1 and 1, the values that explicitDefaults writes out, so
    // the two curves are compared key by key.
    ReadStoredLayout(*missing, absent, "AudioSource");
    ReadStoredLayout(*other, otherLimits, "AudioSource");
    const AnimationCurve& expected = stated->GetRolloffCurve();
    const AnimationCurve& curve = missing->GetRolloffCurve();
    EXPECT_EQ(missing->GetRolloffMode(), 2);
    ASSERT_EQ(curve.GetKeyCount(), expected.GetKeyCount());
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, expected.GetKey(i).time) << i;
        EXPECT_EQ(curve.GetKey(i).value, expected.GetKey(i).value) << i;
    }
    // With default limits the last key, at distance 500, has the value 0.002. A minimum of 0.25
    // must change it, which shows that the equality above is not trivial.
    EXPECT_NE(other->GetRolloffCurve().GetKey(14).value, expected.GetKey(14).value) << "the limits do shape the curve";
}

TEST_F(AudioSourceSettingsTest, AnOldTwoDimensionalClipPlaysWithoutPanLevelOrReverbSend)
{
    AudioClip* clip = NewRegisteredObject<AudioClip>();
    for (const bool legacy3D : {false, true})
    {
        SCOPED_TRACE(legacy3D);
        clip->m_Legacy3D = legacy3D;
        StoredVersion2 stored;
        // As constructed: full pan level and reverb send.
        AudioSource* source = NewRegisteredObject<AudioSource>();
        // The clip is set before the load. The stored layout has no clip field, so the reference
        // survives and the upgrade can ask the clip whether it was three-dimensional.
        source->SetAudioClip(clip->GetInstanceID());
        ReadStoredLayout(*source, stored, "AudioSource");
        source->CheckConsistency();
        // For a clip that was not three-dimensional both curves drop to 0, while a
        // three-dimensional one keeps the constructed value of 1.
        EXPECT_EQ(source->GetPanLevelCurve().GetKey(0).value, legacy3D ? 1.0f : 0.0f);
        EXPECT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, legacy3D ? 1.0f : 0.0f);
    }
}
} // namespace AudioSourceSettingsTests
