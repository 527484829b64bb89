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
    // The two-byte state comes first in the stream, so Transfer pads after it. Without the Align
    // call the colours would start two bytes early and each field after them would be misread.
    uint16_t minMaxState = 0;
    // Both colours start as opaque white. The upgrade test leaves minColor alone and relies on
    // this: 255 / 255 must come out as 1.0.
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
    // In this mode the random value is the position in the max gradient, so one gradient is enough
    // and the min gradient must not be made.
    random.SetMode(kMinMaxGradientRandomColor);
    EXPECT_TRUE(random.HasMaxGradient());
    EXPECT_FALSE(random.HasMinGradient());

    MinMaxGradient two;
    two.SetMode(kMinMaxGradientTwoGradients);
    // This key differs from the default, so finding it after the detour through the colour mode
    // proves that the same gradient came back and not a new one.
    two.GetMinGradient().key0 = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    two.SetMode(kMinMaxGradientColor);
    EXPECT_TRUE(two.HasMinGradient()) << "a mode change frees nothing";
    two.SetMode(kMinMaxGradientTwoGradients);
    EXPECT_EQ(two.GetMinGradient().key0.g, 0.5f) << "the old keys are found again";
    // The mode is already the one asked for, so what this checks is the difference between the two
    // calls: SetMode keeps the keys, Reset clears them.
    two.Reset(kMinMaxGradientTwoGradients);
    EXPECT_EQ(two.GetMinGradient(), Gradient()) << "a reset puts existing gradients back to default";
}

TEST(MinMaxGradient, StoredFormWritesDefaultsForUnusedGradients)
{
    MinMaxGradient random;
    random.SetMode(kMinMaxGradientRandomColor);
    // A changed key makes the max gradient differ from a default one. Otherwise the comparison
    // below would pass even if the stored keys were ignored.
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
    // Exact equality holds because the colour travels as floats. Eight bits could give no closer
    // than 76 / 255 = 0.298 or 77 / 255 = 0.302.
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

// Black at time 0 to white at time 1, opaque.
void SetBlackToWhite(Gradient& g)
{
    const GradientColorKey keys[] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    g.SetColorKeys(keys, 2);
}

TEST(MinMaxGradient, EachModeGivesItsTintInBytes)
{
    struct Case
    {
        const char* name;
        void (*setup)(MinMaxGradient&);
        // Where a mode uses one of the two inputs, the other is set to a value that would give
        // another tint. The gradient at t = 0.5 gives 0x80, while reading it at r = 0.9 would give
        // 0xE6.
        float t, r;
        uint32_t expected;
    };
    const Case cases[] = {
        {"a colour: 0.5 * 255 + 0.5 = 128", [](MinMaxGradient& g) { g.SetMode(kMinMaxGradientColor), g.maxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f); },
         0.9f, 0.3f, 0xFF808080u},
        {"a gradient at t, in float", [](MinMaxGradient& g) { g.SetMode(kMinMaxGradientGradient), SetBlackToWhite(g.GetMaxGradient()); },
         0.5f, 0.9f, 0xFF808080u},
        {"two colours mixed by r in float", [](MinMaxGradient& g) {
             g.SetMode(kMinMaxGradientTwoColors);
             g.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
         }, 0.9f, 0.25f, 0xFF404040u},
        {"two gradients mixed by r in bytes (w = 127)", [](MinMaxGradient& g) {
             // The max gradient keeps its default and the min becomes black. With r = 0.5 the
             // weight is cut to 127, so the result is 0x7F; a float mix with rounding would give
             // 0x80.
             g.SetMode(kMinMaxGradientTwoGradients);
             const GradientColorKey black[] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}};
             g.GetMinGradient().SetColorKeys(black, 1);
         }, 0.5f, 0.5f, 0xFF7F7F7Fu},
        {"a random colour: the gradient at r", [](MinMaxGradient& g) { g.SetMode(kMinMaxGradientRandomColor), SetBlackToWhite(g.GetMaxGradient()); },
         0.9f, 0.25f, 0xFF404040u},
    };
    for (const Case& c : cases)
    {
        // A new gradient per case, because a mode change keeps the gradients and keys of the case
        // before.
        MinMaxGradient g;
        c.setup(g);
        EXPECT_EQ(g.EvaluateColor32(c.t, c.r), c.expected) << c.name;
        // The outer lanes repeat the case and the inner ones take opposite ends of t and r, so a
        // lane that reads its neighbour's input shows up.
        const float t[4] = {c.t, 0.0f, 1.0f, c.t};
        const float r[4] = {c.r, 1.0f, 0.0f, c.r};
        uint32_t lanes[4];
        g.EvaluateColor32x4(t, r, lanes);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(lanes[lane], g.EvaluateColor32(t[lane], r[lane])) << c.name << ", lane " << lane;
    }
}

TEST(MinMaxGradient, TwoEqualGradientsGiveTheirColourForAnyRandomValue)
{
    MinMaxGradient g;
    g.SetMode(kMinMaxGradientTwoGradients);
    // The three colour channels run through different, uneven values. Mixing a byte with itself
    // must give that byte back, which fails if the two weights do not add up to a whole.
    const GradientColorKey keys[] = {{ColorRGBAf(0.9f, 0.2f, 0.4f, 1.0f), 0.0f}, {ColorRGBAf(0.1f, 0.7f, 1.0f, 1.0f), 1.0f}};
    g.GetMaxGradient().SetColorKeys(keys, 2);
    g.GetMinGradient().SetColorKeys(keys, 2);
    for (float t : {0.0f, 0.37f, 1.0f})
        for (float r : {0.0f, 0.41f, 1.0f})
            EXPECT_EQ(g.EvaluateColor32(t, r), g.GetMaxGradient().EvaluateColor32(t).GetUInt32()) << t << " " << r;
}
} // namespace MinMaxGradientTests
