// The kit's own effects by type number: the mixer unit passes its input,
// the one-pole filters keep what lies on their side of the cutoff, the
// cutoff is held in its range, a type the kit lacks is refused, and a value
// that is not finite is refused by every unit.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/Audio/KitBuiltinDSPs.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"

namespace KitBuiltinDSPsTestSupport
{
// Builds a small mix tree on a system with no sound output, pulls blocks through it with MixBlock
// and measures what comes out. For a filter reading, SineRead feeds a source group, the unit under
// test sits on the master group, and LevelThrough reduces the left side to one level that is
// compared with that of a plain sine. The tone's frequency and position are globals shared by
// SineRead and LevelThrough, so one reading has to finish before the next begins. The second test
// mixes nothing and checks names, parameter limits and error codes.
constexpr uint32_t kFilterBlock = 512;
constexpr int32_t kFilterRate = 48000;
float gToneFrequency = 0.0f;
// Runs on from block to block, so the sine has no jump at a block edge that would add other
// frequencies to the reading.
uint64_t gTonePosition = 0;

// A sine of gToneFrequency at level 1 on both sides.
KitResult SineRead(KitDSPState*, float*, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    for (uint32_t i = 0; i < length; ++i, ++gTonePosition)
        for (int32_t c = 0; c < outChannels; ++c)
            out[i * static_cast<uint32_t>(outChannels) + static_cast<uint32_t>(c)] =
                std::sin(2.0f * 3.14159265f * gToneFrequency * static_cast<float>(gTonePosition) / static_cast<float>(kFilterRate));
    return kKitOK;
}

class KitBuiltinDSPsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        // Block size and rate are fixed before Init, and the tone depends on both: SineRead
        // divides by kFilterRate, and the test derives its low frequency from kFilterBlock.
        ASSERT_EQ(m_System->SetDSPBufferSize(kFilterBlock, 4), kKitOK);
        ASSERT_EQ(m_System->SetSoftwareFormat(kFilterRate, kKitSoundFormatPCMFloat, 0, 6, kKitResamplerLinear), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
        ASSERT_EQ(m_System->GetMasterChannelGroup(&m_Master), kKitOK);
    }
    void TearDown() override { m_System->Release(); }

    // The root mean square of the left side of the second of two blocks of a
    // sine through the unit on the master group (the first settles the filter).
    float LevelThrough(KitDSP* unit, float frequency)
    {
        gToneFrequency = frequency;
        gTonePosition = 0;
        KitDSPDescription tone{};
        tone.read = &SineRead;
        KitDSP* sine = nullptr;
        EXPECT_EQ(m_System->CreateDSP(&tone, &sine), kKitOK);
        KitDSP* fader = nullptr;
        m_Master->GetDSPHead(&fader);
        EXPECT_EQ(m_Master->AddDSP(unit, nullptr), kKitOK);
        KitChannelGroup* source = nullptr;
        EXPECT_EQ(m_System->CreateChannelGroup("source", &source), kKitOK);
        KitDSP* sourceFader = nullptr;
        source->GetDSPHead(&sourceFader);
        EXPECT_EQ(sourceFader->AddInput(sine, nullptr), kKitOK);
        std::vector<float> block(kFilterBlock * 2);
        m_System->MixBlock(block.data());
        // Overwrites the first block, so the sum below covers frames 512 to 1023 of the tone.
        m_System->MixBlock(block.data());
        double sum = 0.0;
        for (uint32_t i = 0; i < kFilterBlock; ++i)
            sum += static_cast<double>(block[2 * i]) * block[2 * i];
        source->Release();
        sine->Release();
        // The unit is released here, so a caller makes and sets up a new one for each frequency,
        // as the two lowpass checks do.
        unit->Release();
        return static_cast<float>(std::sqrt(sum / kFilterBlock));
    }
    KitDSP* ByType(int32_t type)
    {
        KitDSP* unit = nullptr;
        EXPECT_EQ(m_System->CreateDSPByType(type, &unit), kKitOK);
        return unit;
    }

    KitSystem* m_System = nullptr;
    KitChannelGroup* m_Master = nullptr;
};
} // namespace KitBuiltinDSPsTestSupport
using namespace KitBuiltinDSPsTestSupport;

TEST_F(KitBuiltinDSPsTest, TheMixerPassesItsInputAndTheFiltersKeepTheirSideOfTheCutoff)
{
    const float sineLevel = 1.0f / std::sqrt(2.0f);
    // One cycle a block: the block's mean square is the sine's.
    const float low = static_cast<float>(kFilterRate) / kFilterBlock, high = 100.0f * low;
    EXPECT_NEAR(LevelThrough(ByType(kKitDSPTypeMixer), low), sineLevel, 1e-3f);
    KitDSP* lowpass = ByType(kKitDSPTypeLowpass);
    ASSERT_EQ(lowpass->SetParameter(0, 500.0f), kKitOK);
    // An ideal one-pole lowpass at 500 Hz passes 93.75 Hz at 1 / sqrt(1 + 0.1875 * 0.1875), about
    // 0.98, and 9375 Hz at about 0.05, so this bound and the one for high both leave some room.
    EXPECT_GT(LevelThrough(lowpass, low), 0.95f * sineLevel) << "far below the cutoff";
    lowpass = ByType(kKitDSPTypeLowpass);
    ASSERT_EQ(lowpass->SetParameter(0, 500.0f), kKitOK);
    EXPECT_LT(LevelThrough(lowpass, high), 0.1f * sineLevel) << "far above the cutoff";
    KitDSP* highpass = ByType(kKitDSPTypeHighpass);
    ASSERT_EQ(highpass->SetParameter(0, 5000.0f), kKitOK);
    // An ideal one-pole highpass at 5000 Hz lets about 0.019 of a 93.75 Hz tone through.
    EXPECT_LT(LevelThrough(highpass, low), 0.05f * sineLevel) << "far below the cutoff";
}

TEST_F(KitBuiltinDSPsTest, UnitsByTypeCarryTheirNamesAndCutoffRangeAndUnknownTypesAreRefused)
{
    struct Case
    {
        int32_t type;
        const char* name;
        int32_t parameters;
    };
    const Case cases[] = {{kKitDSPTypeMixer, "Mixer", 0}, {kKitDSPTypeLowpass, "Lowpass", 1}, {kKitDSPTypeHighpass, "Highpass", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitDSP* unit = ByType(c.type);
        ASSERT_NE(unit, nullptr);
        char name[32] = {};
        unit->GetInfo(name, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(name, c.name);
        float value = 0.0f;
        // Indexes start at 0, so the parameter count is itself the first bad index: 0 for the
        // mixer, 1 for a filter.
        EXPECT_EQ(unit->SetParameter(c.parameters, 1.0f), kKitErrInvalidParam) << "one past the last parameter";
        if (c.parameters == 1)
        {
            // A finite value out of range is accepted and clamped, while the values that are not
            // finite below return an error and leave the stored cutoff alone.
            ASSERT_EQ(unit->SetParameter(0, 1e9f), kKitOK);
            ASSERT_EQ(unit->GetParameter(0, &value, nullptr, 0), kKitOK);
            EXPECT_EQ(value, 22000.0f) << "held at the top of its range";
            EXPECT_EQ(unit->SetParameter(0, NAN), kKitErrInvalidFloat);
            EXPECT_EQ(unit->SetParameter(0, INFINITY), kKitErrInvalidFloat);
            ASSERT_EQ(unit->GetParameter(0, &value, nullptr, 0), kKitOK);
            EXPECT_EQ(value, 22000.0f) << "unchanged by a refused value";
        }
        unit->Release();
    }
    for (int32_t type : {0, 4, 999, -1})
    {
        // Starts as a non-null pointer, so the null check below proves that the refused call
        // cleared it.
        KitDSP* unit = reinterpret_cast<KitDSP*>(this);
        EXPECT_EQ(m_System->CreateDSPByType(type, &unit), kKitErrUnsupported) << type;
        EXPECT_EQ(unit, nullptr) << type;
    }
}
