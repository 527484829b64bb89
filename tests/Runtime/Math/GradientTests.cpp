/*
 * Checks a gradient of up to eight colour and eight alpha keys, its evaluation for one or four
 * times, and the packed table made from it. Setters clamp, round and sort key times into 16-bit
 * values, and evaluation then blends between neighbours or, in fixed mode, takes the next key.
 * PackGradient merges both key lists into one table of byte colours, which the packed look-ups
 * read with integer mixing. The tests follow that path, with worked values for the rounding, the
 * ends of the range and the mode switch.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Math/Gradient.h"

namespace
{
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// The alpha keys stay at their defaults, so the gradient is opaque whatever alpha the two colours
// carry.
Gradient TwoColorGradient(const ColorRGBAf& from, const ColorRGBAf& to)
{
    Gradient g;
    const GradientColorKey keys[] = {{from, 0.0f}, {to, 1.0f}};
    g.SetColorKeys(keys, 2);
    return g;
}

TEST(Gradient, DefaultIsTwoWhiteKeys)
{
    const Gradient g;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.key0, kWhite);
    EXPECT_EQ(g.key1, kWhite);
    // Slots beyond the two used keys start at zero, alpha included; later checks on untouched
    // alpha rely on this.
    EXPECT_EQ(g.key2, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g.ctime1, 65535);
    EXPECT_EQ(g.atime1, 65535);
    EXPECT_EQ(g.GetMode(), Gradient::kModeBlend);

    alignas(Gradient) unsigned char storage[sizeof(Gradient)];
    // The non-zero fill makes any compared field that ConstructGradient leaves unset show up as a
    // difference. Equality skips unused slots, so those are not covered here.
    std::memset(storage, 0xCD, sizeof(storage));
    ConstructGradient(storage);
    EXPECT_TRUE(*reinterpret_cast<Gradient*>(storage) == g);
    EXPECT_EQ(ReturnSelf(storage), storage);
}

TEST(Gradient, SetColorKeysSortsAndRoundsTimes)
{
    Gradient g;
    const GradientColorKey keys[] = {{kRed, 0.5f}, {kGreen, 0.2f}, {kBlue, 0.9f}};
    g.SetColorKeys(keys, 3);
    ASSERT_EQ(g.GetNumColorKeys(), 3);
    // Times are scaled by 65535 and rounded: 0.2 gives 13107 and 0.5 gives 32767.5, so 32768. The
    // colours move with their times, which puts green first.
    EXPECT_EQ(g.GetColorTime(0), 13107);
    EXPECT_EQ(g.GetColorTime(1), 32768);
    EXPECT_EQ(g.GetColorTime(2), 58982);
    EXPECT_EQ(g.key0.g, 1.0f);
    EXPECT_EQ(g.key1.r, 1.0f);
    EXPECT_EQ(g.key2.b, 1.0f);
    // Colour keys leave the alpha channel alone.
    EXPECT_EQ(g.key2.a, 0.0f);
}

TEST(Gradient, TimesAreClampedToTheUnitRange)
{
    Gradient g;
    // 1.2 clamps to 1, -0.1 to 0, and NaN counts as 0, so the key listed first ends up last.
    const GradientColorKey keys[] = {{kRed, 1.2f}, {kGreen, -0.1f}, {kBlue, NAN}};
    g.SetColorKeys(keys, 3);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 0);
    EXPECT_EQ(g.GetColorTime(2), 65535);
    // Equal times keep their order: -0.1 (green) before NaN (blue).
    EXPECT_EQ(g.key0.g, 1.0f);
    EXPECT_EQ(g.key1.b, 1.0f);
}

TEST(Gradient, NineKeysKeepEight)
{
    Gradient g;
    GradientColorKey keys[9];
    // The keys are already in order, so the ninth, at time 1, is the one dropped and the last time
    // kept is 7/8.
    for (int i = 0; i < 9; ++i)
        keys[i] = {ColorRGBAf(i / 8.0f, 0.0f, 0.0f, 1.0f), i / 8.0f};
    g.SetColorKeys(keys, 9);
    EXPECT_EQ(g.GetNumColorKeys(), 8);
    EXPECT_EQ(g.GetColorTime(7), static_cast<uint16_t>(7.0f / 8.0f * 65535.0f + 0.5f));
}

TEST(Gradient, OneKeyGivesAConstant)
{
    Gradient g;
    const GradientColorKey key = {kRed, 0.3f};
    // A single key is stored twice, at both ends of the range, so evaluation still finds a pair to
    // blend. The key's own time of 0.3 is lost.
    g.SetColorKeys(&key, 1);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    GradientColorLanes lanes;
    g.EvaluateSIMD(times, lanes);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(lanes.r[i], 1.0f);
        EXPECT_EQ(lanes.g[i], 0.0f);
        EXPECT_EQ(lanes.b[i], 0.0f);
    }

    const GradientAlphaKey alpha = {0.25f, 0.6f};
    // Alpha keys have a count and times of their own; the single key is widened in the same way
    // without touching the colour keys.
    g.SetAlphaKeys(&alpha, 1);
    g.EvaluateSIMD(times, lanes);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lanes.a[i], 0.25f);
}

TEST(Gradient, ValidateRepairsCountsReadFromData)
{
    Gradient g;
    g.key0 = kBlue;
    // The counts are written directly, as loaded data could set them, passing by the setters.
    // Validation brings each into the range 2 to 8, with one call for colour and one for alpha.
    g.m_NumColorKeys = 0;
    g.m_NumAlphaKeys = 200;
    g.ValidateColorKeys();
    g.ValidateAlphaKeys();
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.key1.b, 1.0f);
    EXPECT_EQ(g.GetNumAlphaKeys(), 8);
}

TEST(Gradient, EvaluateSIMDBlends)
{
    const Gradient g = TwoColorGradient(kWhite, kBlack);
    const float times[4] = {0.25f, -1.0f, 2.0f, NAN};
    GradientColorLanes lanes;
    g.EvaluateSIMD(times, lanes);
    // 0.25 * 65535 = 16383.75. Rounding it to 16384 moves the result by only about 4e-6, so the
    // tolerance accepts both this value and the plain 0.75.
    const float expected = 1.0f - std::round(0.25f * 65535.0f) / 65535.0f;
    EXPECT_NEAR(lanes.r[0], 0.75f, 1e-5f);
    EXPECT_NEAR(lanes.g[0], expected, 1e-5f);
    EXPECT_EQ(lanes.r[1], 1.0f); // below the first key
    EXPECT_NEAR(lanes.r[2], 0.0f, 1e-6f); // above the last key
    EXPECT_EQ(lanes.r[3], 1.0f); // NaN takes the first key
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lanes.a[i], 1.0f);
}

TEST(Gradient, EvaluateSIMDWalksSeveralKeysPerLane)
{
    Gradient g;
    const GradientColorKey keys[] = {{kRed, 0.0f}, {kGreen, 0.25f}, {kBlue, 0.5f}, {kWhite, 1.0f}};
    g.SetColorKeys(keys, 4);
    const GradientAlphaKey alpha[] = {{0.0f, 0.2f}, {1.0f, 0.8f}};
    g.SetAlphaKeys(alpha, 2);
    // Each lane needs a different place in the key list: the middle of the first, second and third
    // segments, and exactly the blue key. A search that moved all lanes together would fail.
    const float times[4] = {0.125f, 0.375f, 0.75f, 0.5f};
    GradientColorLanes lanes;
    g.EvaluateSIMD(times, lanes);
    EXPECT_NEAR(lanes.r[0], 0.5f, 1e-4f);
    EXPECT_NEAR(lanes.g[0], 0.5f, 1e-4f);
    EXPECT_NEAR(lanes.g[1], 0.5f, 1e-4f);
    EXPECT_NEAR(lanes.b[1], 0.5f, 1e-4f);
    EXPECT_NEAR(lanes.r[2], 0.5f, 1e-4f);
    EXPECT_NEAR(lanes.b[2], 1.0f, 1e-4f);
    EXPECT_NEAR(lanes.b[3], 1.0f, 1e-4f);
    EXPECT_NEAR(lanes.r[3], 0.0f, 1e-4f);
    // 0.125 lies before the first alpha key at 0.2, so that key's value holds. The next lane is
    // 0.175 / 0.6, about 0.29, of the way to the second key.
    EXPECT_EQ(lanes.a[0], 0.0f);
    EXPECT_NEAR(lanes.a[1], (0.375f - 0.2f) / 0.6f, 1e-4f);
}

TEST(Gradient, EqualKeyTimesStepWithoutDividingByZero)
{
    Gradient g;
    // Red and blue share the stored time 32768, which leaves a segment of zero width. Times next
    // to it must give pure colours; at exactly 0.5 only the absence of NaN is required.
    const GradientColorKey keys[] = {{kRed, 0.0f}, {kRed, 0.5f}, {kBlue, 0.5f}, {kBlue, 1.0f}};
    g.SetColorKeys(keys, 4);
    const float times[4] = {0.49f, 0.5f, 0.51f, 0.0f};
    GradientColorLanes lanes;
    g.EvaluateSIMD(times, lanes);
    EXPECT_EQ(lanes.r[0], 1.0f);
    EXPECT_EQ(lanes.b[2], 1.0f);
    EXPECT_EQ(lanes.r[2], 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(std::isnan(lanes.r[i]));
        EXPECT_FALSE(std::isnan(lanes.b[i]));
    }
}

TEST(Gradient, FixedModeTakesTheFirstKeyNotBelowTheTime)
{
    Gradient g;
    const GradientColorKey keys[] = {{kRed, 0.25f}, {kGreen, 0.5f}, {kBlue, 1.0f}};
    g.SetColorKeys(keys, 3);
    const GradientAlphaKey alpha[] = {{0.5f, 0.3f}, {1.0f, 1.0f}};
    g.SetAlphaKeys(alpha, 2);
    g.SetMode(Gradient::kModeFixed);
    // Keys sit at 0.25, 0.5 and 1. Time 0 takes the first key, 0.3 moves on to green, 0.5 still
    // belongs to green, and 0.75 takes blue.
    const float times[4] = {0.0f, 0.3f, 0.5f, 0.75f};
    GradientColorLanes lanes;
    g.EvaluateSIMDVariant(times, lanes);
    EXPECT_EQ(lanes.r[0], 1.0f);
    EXPECT_EQ(lanes.g[1], 1.0f);
    EXPECT_EQ(lanes.g[2], 1.0f);
    EXPECT_EQ(lanes.b[3], 1.0f);
    EXPECT_EQ(lanes.a[0], 0.5f);
    EXPECT_EQ(lanes.a[1], 0.5f); // 0.3 scales to 19660.5, below the stored 19661
    EXPECT_EQ(lanes.a[3], 1.0f);

    ColorRGBA packed[4];
    g.EvaluateColor32x4ByMode(times, packed);
    // The alpha of 0.5 scales to 127.5 and rounds up to 128.
    EXPECT_EQ(packed[0], ColorRGBA(255, 0, 0, 128));
    EXPECT_EQ(packed[3], ColorRGBA(0, 0, 255, 255));
}

TEST(Gradient, EvaluateColor32x4Packs)
{
    const Gradient g = TwoColorGradient(kWhite, kBlack);
    const float times[4] = {0.0f, 0.25f, 1.0f, 0.5f};
    ColorRGBA out[4];
    g.EvaluateColor32x4(times, out);
    EXPECT_EQ(out[0], ColorRGBA(255, 255, 255, 255));
    // White to black at 0.25 leaves about 0.75, and 0.75 * 255 = 191.25 rounds to 191.
    EXPECT_EQ(out[1], ColorRGBA(191, 191, 191, 255));
    EXPECT_EQ(out[2], ColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(out[0].GetUInt32(), 0xFFFFFFFFu);
    // Opaque black shows the byte order of the packed value: alpha is in the top byte. The packed
    // look-up tests read their results the same way.
    EXPECT_EQ(out[2].GetUInt32(), 0xFF000000u);
}

TEST(Gradient, EvaluateColor32OfOneTimeFollowsTheMode)
{
    Gradient g;
    const GradientColorKey keys[] = {{kRed, 0.0f}, {kGreen, 0.5f}, {kBlue, 1.0f}};
    g.SetColorKeys(keys, 3);
    // Blend: about half red, half green (the middle key sits at 32768 / 65535).
    EXPECT_EQ(g.EvaluateColor32(0.25f), ColorRGBA(128, 127, 0, 255));
    // The times outside [0, 1] clamp to the first and last key.
    EXPECT_EQ(g.EvaluateColor32(-1.0f), g.EvaluateColor32(0.0f));
    EXPECT_EQ(g.EvaluateColor32(2.0f), g.EvaluateColor32(1.0f));
    g.SetMode(Gradient::kModeFixed);
    EXPECT_EQ(g.EvaluateColor32(0.25f), ColorRGBA(0, 255, 0, 255)) << "fixed: the key at or after the time";
    EXPECT_EQ(g.EvaluateColor32(0.75f), ColorRGBA(0, 0, 255, 255));

    // Components clamp to [0, 1] before scaling: 0.5 → 128, 1.2 → 255, −0.3 → 0.
    const GradientColorKey outOfRange[] = {{ColorRGBAf(0.5f, 1.2f, -0.3f, 1.0f), 0.0f}, {ColorRGBAf(0.5f, 1.2f, -0.3f, 1.0f), 1.0f}};
    // Equal colours at both ends make the blend constant, so only the conversion to bytes is
    // tested.
    g.SetColorKeys(outOfRange, 2);
    EXPECT_EQ(g.EvaluateColor32(0.5f), ColorRGBA(128, 255, 0, 255));

    // A count below two, as stored data can hold it, leaves the colour white.
    Gradient single;
    single.SetColorKeys(keys, 3);
    // Validation is not called on purpose: evaluation itself has to cope with one key, in both
    // modes, although the key stored first is red.
    single.m_NumColorKeys = 1;
    for (Gradient::Mode mode : {Gradient::kModeBlend, Gradient::kModeFixed})
    {
        single.SetMode(mode);
        EXPECT_EQ(single.EvaluateColor32(0.3f), ColorRGBA(255, 255, 255, 255)) << "one key is white";
    }
}

TEST(Gradient, EqualityComparesOnlyTheUsedKeys)
{
    Gradient a;
    Gradient b;
    // Only two keys are in use, so slot 5 and colour time 6 must not affect the comparison.
    b.key5 = kRed;
    b.ctime6 = 123;
    EXPECT_TRUE(a == b);

    // A colour key's alpha channel is compared within the used keys.
    b.key1.a = 0.5f;
    EXPECT_FALSE(a == b);
    // Copying a back before each change leaves one difference at a time, so each check tests a
    // single field.
    b = a;
    b.SetMode(Gradient::kModeFixed);
    EXPECT_FALSE(a == b);
    b = a;
    b.ctime1 = 100;
    EXPECT_FALSE(a == b);
    // Bytewise: -0 differs from 0.
    b = a;
    a.key0.r = 0.0f;
    b.key0.r = -0.0f;
    EXPECT_FALSE(a == b);
}

TEST(PackGradient, DefaultGradient)
{
    const Gradient g;
    PackedGradient packed;
    PackGradient(g, packed);
    // The colour and alpha keys at 0 merge into one entry, as do those at 1, and a closing entry
    // at time 1 is added: 2 + 1 = 3.
    ASSERT_EQ(packed.count, 3);
    EXPECT_EQ(packed.times[0], 0.0f);
    EXPECT_EQ(packed.times[1], 1.0f);
    // Times past the last entry are filled with 1 too, so reading beyond the count finds no
    // earlier time.
    EXPECT_EQ(packed.times[2], 1.0f);
    EXPECT_EQ(packed.times[3], 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(packed.colors[i], ColorRGBA(255, 255, 255, 255));
    // An entry's value is the inverse of its distance from the one before. The first has none and
    // gets 0; the repeated time 1 gets a large finite number instead of a division by zero.
    EXPECT_EQ(packed.invDeltas[0], 0.0f);
    EXPECT_NEAR(packed.invDeltas[1], 1.0f, 1e-6f);
    EXPECT_NEAR(packed.invDeltas[2], 1e6f, 1.0f);
}

TEST(PackGradient, MergesSortsAndEvaluates)
{
    Gradient g;
    const GradientColorKey keys[] = {{kRed, 0.0f}, {kBlue, 0.5f}, {kBlue, 1.0f}};
    g.SetColorKeys(keys, 3);
    const GradientAlphaKey alpha[] = {{1.0f, 0.0f}, {0.0f, 0.25f}, {0.0f, 1.0f}};
    g.SetAlphaKeys(alpha, 3);
    PackedGradient packed;
    PackGradient(g, packed);
    // Distinct times are 0, 0.25, 0.5 and 1, which with the closing entry makes 5. Each entry
    // holds both channels, so the one at 0.5 is blue with the alpha of 0 that applies there.
    ASSERT_EQ(packed.count, 5);
    const float expected[5] = {0.0f, 0.25f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(packed.times[i], expected[i], 1e-4f) << i;
    EXPECT_EQ(packed.colors[0], ColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(packed.colors[2], ColorRGBA(0, 0, 255, 0));
    // The step from 0 to 0.25 has the inverse 4; the tolerance covers the rounding of 0.25 to
    // 16384 / 65535.
    EXPECT_NEAR(packed.invDeltas[1], 4.0f, 1e-2f);
}

TEST(PackGradient, SixteenDistinctTimesEndAtOne)
{
    Gradient g;
    GradientColorKey keys[8];
    GradientAlphaKey alpha[8];
    for (int i = 0; i < 8; ++i)
    {
        keys[i] = {kRed, 0.01f + i * 0.1f};
        alpha[i] = {1.0f, 0.05f + i * 0.1f};
    }
    g.SetColorKeys(keys, 8);
    g.SetAlphaKeys(alpha, 8);
    PackedGradient packed;
    PackGradient(g, packed);
    EXPECT_EQ(packed.count, 16);
    // Sixteen distinct times leave no room for a closing entry. The last entry itself is moved
    // from 0.75 to 1, so the table still ends there.
    EXPECT_EQ(packed.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LE(packed.times[i - 1], packed.times[i]);
}

TEST(PackGradient, FixedModeShiftsTimesBack)
{
    Gradient g;
    g.SetMode(Gradient::kModeFixed);
    PackedGradient packed;
    PackGradient(g, packed);
    ASSERT_EQ(packed.count, 3);
    // In fixed mode the key times are lowered by one 16-bit step, which takes the first below
    // zero. The closing entry is not lowered and stays at exactly 1.
    EXPECT_NEAR(packed.times[0], -1.0f / 65535.0f, 1e-9f);
    EXPECT_NEAR(packed.times[1], 1.0f - 1.0f / 65535.0f, 1e-7f);
    EXPECT_EQ(packed.times[2], 1.0f);
}

TEST(MixColorBytes, IsTheSignedByteMixAndTheSixteenBitWrapForm)
{
    // The 16-bit form: (b - a) wraps, times w plus 128, the high byte added to a.
    auto wrapped = [](uint32_t a, uint32_t b, int32_t w) {
        // Going from 255 to 0 with w = 1 gives -255 + 128 = -127, stored as 65409. Its high byte
        // is 255, and 255 + 255 wraps to 254, one step down.
        const uint16_t word = uint16_t(uint16_t(uint16_t(b - a) * uint16_t(w)) + 128u);
        return uint32_t(uint8_t(a + (word >> 8)));
    };
    for (int32_t w : {0, 1, 127, 128, 254, 255})
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t b = 0; b < 256; ++b)
            {
                // The floor matters for falling values: -127 / 256 must become -1, where C++
                // integer division would give 0. All byte pairs are tried at each weight.
                const int32_t signedMix = int32_t(a) + int32_t(std::floor((double(int32_t(b) - int32_t(a)) * w + 128.0) / 256.0));
                const uint32_t mixed = MixColorBytes(a, b, w);
                ASSERT_EQ(mixed, uint32_t(signedMix)) << a << " " << b << " " << w;
                ASSERT_EQ(mixed, wrapped(a, b, w)) << a << " " << b << " " << w;
            }
    // With w = 128 each byte moves by itself: 0x10 to 0x20 gives 0x18, and 0xFF to 0x00 gives
    // 0x80. No borrow may reach the neighbouring channel.
    EXPECT_EQ(MixColorBytes(0x10FF2000u, 0x20003000u, 128), 0x18802800u) << "channel by channel";
    // The weight is time * 255 cut off, not rounded: 127.5 becomes 127.
    EXPECT_EQ(ColorMixWeight(0.5f), 127);
    EXPECT_EQ(ColorMixWeight(1.0f), 255);
    EXPECT_EQ(ColorMixWeight(std::nanf("")), 0);
}

TEST(PackedGradientLookUp, BlendStepsInBytesAndFixedTakesTheFirstEntryAboveTheTime)
{
    PackedGradient black;
    PackGradient(TwoColorGradient(kBlack, kWhite), black);
    const float t[4] = {0.0f, 0.5f, 1.0f, 1.5f};
    uint32_t out[4];
    EvaluatePackedGradientBlend(black, t, out);
    EXPECT_EQ(out[0], 0xFF000000u);
    // (255 * 127 + 128) / 256 is cut to 127, or 0x7F. Alpha is 255 on both sides, so its
    // difference is 0 and it stays at 255.
    EXPECT_EQ(out[1], 0xFF7F7F7Fu) << "w = 127";
    // A mix from black with w = 255 would reach only 254, so the full 255 has to come from the
    // white entries that end the table.
    EXPECT_EQ(out[2], 0xFFFFFFFFu);
    EXPECT_EQ(out[3], 0xFFFFFFFFu) << "past the last entry";

    Gradient steps;
    const GradientColorKey keys[] = {{kRed, 0.25f}, {kGreen, 0.5f}, {kBlue, 1.0f}};
    steps.SetColorKeys(keys, 3);
    steps.SetMode(Gradient::kModeFixed);
    PackedGradient fixed;
    PackGradient(steps, fixed);
    // Entries (lowered by 1/65535) at 0 (the alpha key), 0.25, 0.5 and 1; each
    // time takes the first entry whose time is above it.
    const float times[4] = {0.1f, 0.3f, 0.6f, 1.0f};
    // The alpha key's entry lies just below 0, so none of these times can select it. Time 1 is not
    // below the closing entry's time and falls through to the last colour.
    EvaluatePackedGradientFixed(fixed, times, out);
    EXPECT_EQ(out[0], 0xFF0000FFu) << "red up to its key";
    EXPECT_EQ(out[1], 0xFF00FF00u);
    EXPECT_EQ(out[2], 0xFFFF0000u);
    EXPECT_EQ(out[3], 0xFFFF0000u) << "none above: the last";
}
} // namespace
