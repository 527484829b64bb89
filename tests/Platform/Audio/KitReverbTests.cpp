// The kit's 3D reverbs keep their place, reach, properties and activity;
// the presets are the kit's own with 0 off; the system frees what is left
// when it closes.
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/Audio/KitReverb.h"
#include "Platform/Audio/KitSystem.h"

namespace KitReverbTestSupport
{
// Gives the tests a system of their own, with the no-sound output picked before Init.
class KitReverbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
    }
    // Also runs after the first test has closed the system, so Release has to work on a closed
    // one.
    void TearDown() override { m_System->Release(); }
    KitSystem* m_System = nullptr;
};
} // namespace KitReverbTestSupport
using namespace KitReverbTestSupport;

TEST_F(KitReverbTest, AReverbKeepsItsPlaceReachPropertiesAndActivity)
{
    KitReverb3D* reverb = nullptr;
    ASSERT_EQ(m_System->CreateReverb(&reverb), kKitOK);
    ASSERT_NE(reverb, nullptr);
    // Starts false, so the true expected below has to be written by the call.
    bool active = false;
    ASSERT_EQ(reverb->GetActive(&active), kKitOK);
    EXPECT_TRUE(active) << "a new reverb is active";
    KitReverbProperties properties{};
    ASSERT_EQ(reverb->GetProperties(&properties), kKitOK);
    // Compares raw bytes, any padding included, so a new reverb must hold an exact copy of preset
    // 0.
    EXPECT_EQ(std::memcmp(&properties, &GetKitReverbPreset(0), sizeof(properties)), 0) << "a new reverb is off";

    const KitVector position{1.0f, 2.0f, 3.0f};
    ASSERT_EQ(reverb->Set3DAttributes(&position, 4.0f, 20.0f), kKitOK);
    // The full-effect distance 5 exceeds the no-effect distance 2. The read-back below still finds
    // 4 and 20, so a refused call must leave the stored values alone.
    EXPECT_EQ(reverb->Set3DAttributes(&position, 5.0f, 2.0f), kKitErrInvalidParam) << "no-effect distance inside the full one";
    EXPECT_EQ(reverb->Set3DAttributes(nullptr, -1.0f, 2.0f), kKitErrInvalidParam);
    // Preset 9 differs from the preset 0 a new reverb starts with, so the later comparison cannot
    // pass on the default.
    ASSERT_EQ(reverb->SetProperties(&GetKitReverbPreset(9)), kKitOK);
    ASSERT_EQ(reverb->SetActive(false), kKitOK);

    KitVector storedPosition{};
    float minDistance = 0.0f, maxDistance = 0.0f;
    ASSERT_EQ(reverb->Get3DAttributes(&storedPosition, &minDistance, &maxDistance), kKitOK);
    EXPECT_EQ(storedPosition.x, 1.0f);
    EXPECT_EQ(storedPosition.y, 2.0f);
    EXPECT_EQ(storedPosition.z, 3.0f);
    EXPECT_EQ(minDistance, 4.0f);
    EXPECT_EQ(maxDistance, 20.0f);
    ASSERT_EQ(reverb->GetProperties(&properties), kKitOK);
    EXPECT_EQ(std::memcmp(&properties, &GetKitReverbPreset(9), sizeof(properties)), 0);
    ASSERT_EQ(reverb->GetActive(&active), kKitOK);
    EXPECT_FALSE(active);
    EXPECT_EQ(reverb->SetProperties(nullptr), kKitErrInvalidParam);
    EXPECT_EQ(reverb->Release(), kKitOK);

    // One left for the system's close to free (checked by the sanitizer build).
    ASSERT_EQ(m_System->CreateReverb(&reverb), kKitOK);
    // Close leaves the system object usable, unlike Release: it can still be asked for a reverb
    // and answers not ready.
    ASSERT_EQ(m_System->Close(), kKitOK);
    EXPECT_EQ(m_System->CreateReverb(&reverb), kKitErrNotReady);
    // The pointer still held the reverb that went with the close; a failed create must overwrite
    // it with null.
    EXPECT_EQ(reverb, nullptr);
}

TEST_F(KitReverbTest, PresetZeroIsSilentAndTheTwentySixOthersDifferAndRingLongerWithTheirIndex)
{
    const KitReverbProperties& off = GetKitReverbPreset(0);
    EXPECT_EQ(off.environment, -1);
    EXPECT_EQ(off.room, -10000);
    EXPECT_EQ(off.reverb, -10000);
    EXPECT_EQ(off.reflections, -10000);
    for (int32_t k = 1; k < kKitReverbPresetCount; ++k)
    {
        const KitReverbProperties& preset = GetKitReverbPreset(k);
        EXPECT_EQ(preset.environment, k);
        EXPECT_GT(preset.room, -10000) << k;
        // Preset 1 is left out because its predecessor is the off preset, whose decay time is not
        // part of the rising series.
        if (k > 1)
        {
            EXPECT_GT(preset.decayTime, GetKitReverbPreset(k - 1).decayTime) << k;
        }
        // Looks back at the earlier presets, so a pair is compared once: 3 against 0, 1 and 2.
        for (int32_t j = 0; j < k; ++j)
            EXPECT_NE(std::memcmp(&preset, &GetKitReverbPreset(j), sizeof(preset)), 0) << k << " and " << j;
    }
    // One below the range, the first index past it, and one far beyond. Addresses are compared, so
    // the same preset object must come back and not an equal copy.
    for (int32_t outside : {-1, kKitReverbPresetCount, 1000})
        EXPECT_EQ(&GetKitReverbPreset(outside), &off) << outside;
}
