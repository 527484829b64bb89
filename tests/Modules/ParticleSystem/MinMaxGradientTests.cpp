// MinMaxGradient: gradients made by mode and kept across mode changes, and
// the stored form with the upgrade of old byte colours.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace MinMaxGradientTests
{
using namespace ParticleTransferSupport;

// The layout of version 1: the colours were four bytes each.
struct StoredGradientV1
{
    uint16_t minMaxState = 0;
    ColorRGBA minColor{255, 255, 255, 255};
    ColorRGBA maxColor{255, 255, 255, 255};
    Gradient maxGradient;
    Gradient minGradient;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
    }
};

TEST(MinMaxGradient, ModesMakeTheGradientsTheyNeedAndKeepThem)
{
    MinMaxGradient colour;
    colour.Reset(kMinMaxGradientColor);
    EXPECT_FALSE(colour.HasMaxGradient());
    EXPECT_FALSE(colour.HasMinGradient());
    EXPECT_EQ(colour.maxColor.r, 1.0f);
    EXPECT_EQ(colour.minColor.a, 1.0f);

    MinMaxGradient random;
    random.SetMode(kMinMaxGradientRandomColor);
    EXPECT_TRUE(random.HasMaxGradient());
    EXPECT_FALSE(random.HasMinGradient());

    MinMaxGradient two;
    two.SetMode(kMinMaxGradientTwoGradients);
    two.GetMinGradient().key0 = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    two.SetMode(kMinMaxGradientColor);
    EXPECT_TRUE(two.HasMinGradient()) << "a mode change frees nothing";
    two.SetMode(kMinMaxGradientTwoGradients);
    EXPECT_EQ(two.GetMinGradient().key0.g, 0.5f) << "the old keys are found again";
    two.Reset(kMinMaxGradientTwoGradients);
    EXPECT_EQ(two.GetMinGradient(), Gradient()) << "a reset puts existing gradients back to default";
}

TEST(MinMaxGradient, StoredFormWritesDefaultsForUnusedGradients)
{
    MinMaxGradient random;
    random.SetMode(kMinMaxGradientRandomColor);
    random.GetMaxGradient().key1 = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    MinMaxGradient readBack;
    ReadBinary(readBack, WriteBinary(random, "gradient"), "gradient");
    EXPECT_EQ(readBack.GetMaxGradient(), random.GetMaxGradient());
    EXPECT_FALSE(readBack.HasMinGradient()) << "the default min gradient is read and dropped";

    MinMaxGradient twoColours;
    twoColours.SetMode(kMinMaxGradientTwoColors);
    twoColours.minColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    MinMaxGradient tolerant;
    ReadTolerant(twoColours, 2, tolerant, "gradient");
    EXPECT_EQ(tolerant.GetMode(), kMinMaxGradientTwoColors);
    EXPECT_EQ(tolerant.minColor.b, 0.3f);
    EXPECT_FALSE(tolerant.HasMaxGradient());
    EXPECT_FALSE(tolerant.HasMinGradient());
}

TEST(MinMaxGradient, VersionOneByteColoursBecomeFloats)
{
    StoredGradientV1 old;
    old.minMaxState = kMinMaxGradientTwoColors;
    old.maxColor = ColorRGBA(255, 128, 0, 255);
    MinMaxGradient upgraded;
    ReadTolerant(old, 1, upgraded, "gradient");
    EXPECT_EQ(upgraded.GetMode(), kMinMaxGradientTwoColors);
    EXPECT_FLOAT_EQ(upgraded.maxColor.r, 1.0f);
    EXPECT_NEAR(upgraded.maxColor.g, 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(upgraded.maxColor.b, 0.0f);
    EXPECT_FLOAT_EQ(upgraded.maxColor.a, 1.0f);
    EXPECT_FLOAT_EQ(upgraded.minColor.g, 1.0f);
}
} // namespace MinMaxGradientTests
