// Colour by speed: its defaults and stored form, the mapping of speeds to
// gradient times, each kernel against the plain reference of the mode table,
// the colour pass's bytes and bounds, and the tint of one particle record.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "tests/Modules/ParticleSystem/Modules/ColorReferenceKernels.h"
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ColorBySpeedModuleTests
{
using namespace ColorReferenceKernels;
using namespace ModuleTestSupport;
using namespace ParticleTransferSupport;

// Checks the tint by speed from several sides: the stored range and type tree, the mapping of
// speed to time, the packed kernels, the writes of the bulk pass and the tint of single records.
// MovingParticles turns speeds into particle arrays, its Pass runs Update on a copy of the
// colours, and its Time shows the gradient time behind a tint. Expected bytes are either written
// out by hand or computed by the shared reference functions. Those need the seed offset below,
// which must match the one the module draws its random value with.
constexpr uint32_t kSpeedRandom = 0x40eb95e4u;

// Particles moving along x at the given speeds (velocity and animated
// velocity split the speed), white, in whole groups of four.
struct MovingParticles
{
    explicit MovingParticles(const std::vector<float>& speeds) : p(kMemTempAlloc)
    {
        // Five speeds get (5 + 3) & ~3 = 8 entries. The loop below fills the spare ones too, so a
        // pass over the last group reads defined speeds, seeds and colours.
        p.Resize((speeds.size() + 3) & ~size_t(3));
        // Set after the resize so that count holds the real number of particles, 5 in that
        // example, while the arrays keep their full groups.
        p.count = int32_t(speeds.size());
        for (size_t i = 0; i < p.position[0].size(); ++i)
        {
            const float s = i < speeds.size() ? speeds[i] : 0.0f;
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            p.velocity[0][i] = 0.75f * s;
            // Taking the remainder instead of 0.25 * s makes the sum exact: subtracting the
            // rounded three quarters from s has no rounding error, so adding the two parts gives
            // back s bit for bit and tests can compare times with EXPECT_EQ.
            p.animatedVelocity[0][i] = s - 0.75f * s;
            p.randomSeed[i] = uint32_t(i * 7919u + 3u);
            // White turns the multiply into a copy (255 * G / 255 = G), so a pass shows the tint
            // itself.
            p.color[i] = 0xFFFFFFFFu;
        }
    }
    // Update reads p and writes through the pointer it is given, so one particle set can serve
    // several passes. The result includes the spare entries and is longer than count when the last
    // group is short.
    std::vector<uint32_t> Pass(const ColorBySpeedModule& module) const
    {
        std::vector<uint32_t> colors(p.color.begin(), p.color.end());
        module.Update(p, colors.data());
        return colors;
    }
    // Evaluates the whole group that holds particle i and picks one lane. For i = 6 the group
    // starts at 6 & ~3 = 4 and the answer is lane 6 & 3 = 2.
    float Time(const ColorBySpeedModule& module, size_t i) const
    {
        const auto [scale, offset] = CalculateInverseLerpOffsetScale(module.range.x, module.range.y);
        float t[4];
        ColorBySpeedTimes(p, i & ~size_t(3), scale, offset, t);
        return t[i & 3];
    }
    ParticleSystemParticles p;
};

TEST(ColorBySpeedModule, ResetTintsByTheWhiteGradientOverSpeedsZeroToOneAndTheStoredRangeStaysNonNegative)
{
    ColorBySpeedModule module(kMemTempAlloc);
    EXPECT_FALSE(module.GetEnabled());
    EXPECT_EQ(module.range, Vector2f(0.0f, 1.0f));
    EXPECT_EQ(module.gradient.GetMode(), kMinMaxGradientGradient);
    EXPECT_EQ(module.gradient.GetMaxGradient(), Gradient());
    EXPECT_EQ(StoredFieldNames(module), (std::vector<std::string>{"enabled", "gradient", "range"}));
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(module, "ColorBySpeedModule");
    // The third child, after enabled and gradient; the walk relies on the field order checked just
    // above.
    const TypeTreeIterator range = tree.Root().Children().Next().Next();
    EXPECT_STREQ(range.Type(), "Vector2f");
    EXPECT_NE(range.GetNode().m_MetaFlag & kMathValueFlag, 0u);
    EXPECT_EQ(kMathValueFlag, 0x200000u);

    // Every kind raises a negative value: the writer too, after writing it as it was.
    module.range = Vector2f(-2.0f, 3.0f);
    // Writing has a side effect on the module: the bytes keep -2 while module.range.x becomes 0.
    // The read below therefore meets a negative value in the data and must raise it itself.
    const dynamic_array<uint8_t> bytes = WriteBinary(module, "ColorBySpeedModule");
    EXPECT_EQ(module.range, Vector2f(0.0f, 3.0f));
    // The bytes were taken before this change, so the binary read still sees -2 and 3. The new
    // pair reaches the other module through the tolerant transfer further down.
    module.range = Vector2f(-2.0f, std::nanf(""));
    ColorBySpeedModule read(kMemTempAlloc);
    ReadBinary(read, bytes, "ColorBySpeedModule");
    EXPECT_EQ(read.range, Vector2f(0.0f, 3.0f));
    // The 5 would survive if the transfer skipped the field, so the zeros that follow must come
    // from the stored pair.
    read.range = Vector2f(5.0f, -1.0f);
    ReadTolerant(module, 1, read, "ColorBySpeedModule");
    EXPECT_EQ(read.range, Vector2f(0.0f, 0.0f)) << "the written -2 and NaN, raised";

    MovingParticles particles({0.0f, 0.4f, 1.0f, 7.0f, 2.0f});
    const std::vector<uint32_t> colors = particles.Pass(ColorBySpeedModule(kMemTempAlloc));
    EXPECT_EQ(colors, std::vector<uint32_t>(8, 0xFFFFFFFFu)) << "white leaves every colour";
}

TEST(ColorBySpeedModule, SpeedsMapThroughTheRangeOntoGradientTimes)
{
    ColorBySpeedModule module(kMemTempAlloc);
    SetTwoKeys(module.gradient.GetMaxGradient(), kBlack, kWhite);
    module.range = Vector2f(2.0f, 4.0f);
    // With range 2 to 4 the scale is 1 / (4 - 2) = 0.5 and the offset -2 * 0.5 = -1. Speed 3 maps
    // to 0.5, while 1 and 5 map to -0.5 and 1.5 and are clamped to 0 and 1.
    MovingParticles particles({3.0f, 1.0f, 5.0f, 0.0f});
    EXPECT_EQ(particles.Time(module, 0), 0.5f);
    // The byte mix rounds (255 * 127 + 128) / 256 down to 127, and alpha is 255 in both keys.
    EXPECT_EQ(particles.Pass(module)[0], 0xFF7F7F7Fu) << "t 0.5, f 127: (127, 127, 127, 255)";
    EXPECT_EQ(particles.Time(module, 1), 0.0f);
    EXPECT_EQ(particles.Time(module, 2), 1.0f);

    module.range = Vector2f(0.0f, 0.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(particles.Time(module, i), 0.0f) << "a degenerate range scales by its minimum, 0";

    // The scale turns negative: 1 / (2 - 4) = -0.5 with offset 2, so speed 1 gives 1.5 and speed 5
    // gives -0.5 before the clamp.
    module.range = Vector2f(4.0f, 2.0f);
    EXPECT_EQ(particles.Time(module, 1), 1.0f) << "y below x: the slow particle is late";
    EXPECT_EQ(particles.Time(module, 2), 0.0f);

    // At rest the estimate of 1 / sqrt(0) is masked: speed 0, not NaN.
    module.range = Vector2f(-1.0f, 1.0f);
    // A negative minimum puts speed 0 in the middle of the range, (0 + 1) / 2 = 0.5. With range 0
    // to 1 a NaN swallowed by the clamp could pass for the correct 0.
    EXPECT_EQ(particles.Time(module, 3), 0.5f);
}

TEST(ColorBySpeedModule, EachKernelEqualsThePlainReferenceAndTimesStayWithinFewUlpOfTheExactSpeed)
{
    std::mt19937 rng(175);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const ColorKernelCase& k : kColorKernelCases)
        for (int round = 0; round < 4; ++round)
        {
            ColorBySpeedModule module(kMemTempAlloc);
            MinMaxGradient& g = module.gradient;
            RandomColorSetting(rng, k, g);
            // y may fall below x here, so reversed ranges can go through the comparison as well.
            module.range = Vector2f(2.0f * unit(rng), 3.0f * unit(rng));
            std::vector<float> speeds;
            // Twenty-one speeds leave a single particle in the sixth group, which covers a short
            // last group.
            for (int i = 0; i < 21; ++i)
                speeds.push_back(4.0f * unit(rng));
            MovingParticles particles(speeds);
            for (size_t i = 0; i < speeds.size(); ++i)
            {
                // The constructor moves particles along x alone. These lines add a y part in one
                // array and a z part in the other, so leaving out an axis or one of the arrays
                // would change the speed.
                particles.p.velocity[1][i] = unit(rng) - 0.5f;
                particles.p.animatedVelocity[2][i] = unit(rng) - 0.5f;
                particles.p.randomSeed[i] = uint32_t(rng());
                particles.p.color[i] = uint32_t(rng());
            }
            const std::vector<uint32_t> colors = particles.Pass(module);
            const auto [scale, offset] = CalculateInverseLerpOffsetScale(module.range.x, module.range.y);
            for (size_t i = 0; i < speeds.size(); ++i)
            {
                const ParticleSystemParticles& p = particles.p;
                const float x = p.velocity[0][i] + p.animatedVelocity[0][i];
                const float y = p.velocity[1][i] + p.animatedVelocity[1][i];
                const float z = p.velocity[2][i] + p.animatedVelocity[2][i];
                const float exact = std::min(1.0f, std::max(0.0f, offset + std::sqrt(x * x + (y * y + z * z)) * scale));
                const float t = particles.Time(module, i);
                // The kernel works from an estimate of 1 / sqrt while the reference takes a true
                // square root, so the last bits may differ; 4 * epsilon is about 4.8e-7.
                ASSERT_NEAR(t, exact, 4.0f * std::numeric_limits<float>::epsilon()) << k.name << ", particle " << i;
                // The reference tint takes the kernel's time rather than the exact one. The mix
                // weight is a truncated integer, so a difference in the last bit of t could move
                // it by one, and the bytes are compared for equality.
                const uint32_t tint = ReferenceTint(g, t, RandomFromSeed(p.randomSeed[i], kSpeedRandom));
                ASSERT_EQ(colors[i], ReferenceMultiply(p.color[i], tint)) << k.name << ", round " << round << ", particle " << i;
            }
        }
}

TEST(ColorBySpeedModule, KeyTimesEdgesAndMixesGiveTheirExactBytes)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the setups capture nothing; each receives a
        // new module, which starts in gradient mode.
        void (*setup)(ColorBySpeedModule&);
        float t;
        uint32_t expected;
    };
    const Case cases[] = {
        {"a key time gives the key colour", [](ColorBySpeedModule& m) {
             // 0.2 is 13107/65535 exactly.
             const GradientColorKey keys[] = {{kBlack, 0.0f}, {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.2f}, {kWhite, 1.0f}};
             // Colours are packed with red in the lowest byte, so pure red with full alpha reads
             // 0xFF0000FF and blue 0xFFFF0000.
             m.gradient.GetMaxGradient().SetColorKeys(keys, 3);
         }, 0.2f, 0xFF0000FFu},
        {"time 1 takes the colour at 1 from the closing entry", [](ColorBySpeedModule& m) { SetTwoKeys(m.gradient.GetMaxGradient(), kBlack, kWhite); },
         1.0f, 0xFFFFFFFFu},
        {"fixed red to 32767 is red just before 32766/65535", [](ColorBySpeedModule& m) {
             // This case and the next sit one 65535th apart, on both sides of the switch: 32765
             // still takes red, 32766 already takes blue although the key itself lies at 32767.
             const GradientColorKey keys[] = {{ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 32767.0f / 65535.0f}, {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f}};
             m.gradient.GetMaxGradient().SetColorKeys(keys, 2);
             m.gradient.GetMaxGradient().SetMode(Gradient::kModeFixed);
         }, 32765.0f / 65535.0f, 0xFF0000FFu},
        {"and blue from it", [](ColorBySpeedModule& m) {
             const GradientColorKey keys[] = {{ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 32767.0f / 65535.0f}, {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f}};
             m.gradient.GetMaxGradient().SetColorKeys(keys, 2);
             m.gradient.GetMaxGradient().SetMode(Gradient::kModeFixed);
         }, 32766.0f / 65535.0f, 0xFFFF0000u},
        {"a colour of 0.5 gives 128", [](ColorBySpeedModule& m) {
             m.gradient.SetMode(kMinMaxGradientColor);
             // 0.5 * 255 + 0.5 = 128 after truncation; in this mode the time 0.3 plays no part.
             m.gradient.maxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
         }, 0.3f, 0xFF808080u},
    };
    for (const Case& c : cases)
    {
        ColorBySpeedModule module(kMemTempAlloc);
        c.setup(module);
        // Particles at rest take the range's offset as their time, exactly.
        module.range = Vector2f(-c.t, 1.0f - c.t);
        MovingParticles particles({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        // Guards the byte checks below: a time off by one bit could fall on the other side of a
        // key. Index 4 is the first lane of the short second group.
        ASSERT_EQ(particles.Time(module, 4), c.t) << c.name;
        const std::vector<uint32_t> colors = particles.Pass(module);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(colors[i], c.expected) << c.name << ", particle " << i;
    }

    // Inside a segment f = 255 approaches the end colour without reaching it.
    EXPECT_EQ(MixColorBytes(0x00000000u, 0xFFFFFFFFu, 255), 0xFEFEFEFEu);

    // Black and white gradients mixed by m = 255, 254 and 128: 254, 253, 128, alpha 255.
    PackedGradient pair[2];
    Gradient white, black;
    // Equal end keys make each gradient constant, so t has no influence and the bytes show the mix
    // between the two gradients alone.
    SetTwoKeys(white, kWhite, kWhite);
    SetTwoKeys(black, kBlack, kBlack);
    // Slot 0 holds the maximum and slot 1 the minimum, so r = 1 leans to white and r = 0 to black.
    PackGradient(white, pair[0]);
    PackGradient(black, pair[1]);
    const float t[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // r is scaled by 255 and truncated to the weight m. Starting from 254.5 and 128.5 keeps the
    // product clear of a whole number, where float rounding could drop m by one.
    const float r[4] = {1.0f, 254.5f / 255.0f, 128.5f / 255.0f, 0.0f};
    uint32_t out[4];
    EvaluateTwoOptimizedGradients<false, false>(pair, t, r, out);
    EXPECT_EQ(out[0], 0xFFFEFEFEu);
    // (255 * 254 + 128) / 256 is about 253.5, rounded down to 253 = 0xFD.
    EXPECT_EQ(out[1], 0xFFFDFDFDu);
    EXPECT_EQ(out[2], 0xFF808080u);

    // Eight colour and eight alpha keys at sixteen times: sixteen entries, the last at 1.0.
    Gradient many;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Odd seventeenths for the colours and even ones for the alphas share no time, so the two
        // kinds need sixteen entries between them.
        colors[i] = {kWhite, (2.0f * float(i) + 1.0f) / 17.0f};
        alphas[i] = {1.0f, (2.0f * float(i) + 2.0f) / 17.0f};
    }
    many.SetColorKeys(colors, 8);
    many.SetAlphaKeys(alphas, 8);
    PackedGradient packed;
    PackGradient(many, packed);
    EXPECT_EQ(packed.count, 16);
    // The latest key is at 16/17, yet the last packed entry ends at 1.0, so times after that key
    // still fall within the table.
    EXPECT_EQ(packed.times[15], 1.0f);
}

TEST(ColorBySpeedModule, ThePassRoundsItsMultiplyWritesOnlyTheLastGroupAndKeepsTheStoredColours)
{
    ColorBySpeedModule module(kMemTempAlloc);
    module.gradient.SetMode(kMinMaxGradientColor);
    module.gradient.maxColor = ColorRGBAf(0.5f, 1.0f, 0.0f, 0.2f); // (128, 255, 0, 51)
    MovingParticles particles({1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    for (size_t i = 0; i < 8; ++i)
        particles.p.color[i] = 0xC8FF64C8u; // (200, 100, 255, 200)
    std::vector<uint32_t> colors(particles.p.color.begin(), particles.p.color.end());
    // A marker directly behind the eight entries of the two groups; a write to a third group would
    // overwrite it.
    colors.push_back(0x12345678u);
    // This mode packs both gradients, so the allocation count covers the larger use of packed
    // storage.
    module.gradient.SetMode(kMinMaxGradientTwoGradients);
    for (const MemLabelId label : {kMemTempAlloc, kMemParticles})
    {
        // The copy is made before counting starts, so Update is the one call being measured, and
        // colors keeps its original values for the byte check.
        std::vector<uint32_t> scratch = colors;
        GetMemoryManager()->CountAllocationsOfLabel(label);
        module.Update(particles.p, scratch.data());
        EXPECT_EQ(GetMemoryManager()->GetCountedAllocations(), 0u) << "the packed gradients live on the stack";
        GetMemoryManager()->StopCountingAllocations();
    }
    // The maxColor set at the top is still in place, as changing the mode does not replace it.
    module.gradient.SetMode(kMinMaxGradientColor);
    // For red, 200 * 128 + 128 = 25728; adding 25728 >> 8 = 100 and shifting again gives 100,
    // which is C * G / 255 rounded without a division.
    module.Update(particles.p, colors.data());
    // x = c * g + 128, (x + (x >> 8)) >> 8: 200 * 128 -> 100, 100 * 255 -> 100, 255 * 0 -> 0, 200 * 51 -> 40.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(colors[i], 0x28006464u) << "the spare entries of the last group too, " << i;
    EXPECT_EQ(colors[8], 0x12345678u) << "nothing past the last group";
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(particles.p.color[i], 0xC8FF64C8u);
}

TEST(ColorBySpeedModule, OneParticleDrawsTheSameRandomValueAndStaysWithinOneOfThePass)
{
    std::mt19937 rng(1750);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    ColorBySpeedModule module(kMemTempAlloc);
    module.gradient.SetMode(kMinMaxGradientTwoGradients);
    RandomGradient(rng, module.gradient.GetMaxGradient(), false);
    RandomGradient(rng, module.gradient.GetMinGradient(), false);
    module.range = Vector2f(0.5f, 3.0f);
    std::vector<float> speeds;
    for (int i = 0; i < 16; ++i)
        speeds.push_back(4.0f * unit(rng));
    MovingParticles particles(speeds);
    for (size_t i = 0; i < 16; ++i)
        particles.p.color[i] = uint32_t(rng());
    const std::vector<uint32_t> bulk = particles.Pass(module);
    ParticleScriptRecord records[16];
    // Pass leaves the stored colours and seeds unchanged, so the records and the bulk pass start
    // from equal input.
    ReadParticleRecords(particles.p, records, 16, 0);
    for (size_t i = 0; i < 16; ++i)
    {
        uint32_t color = particles.p.color[i];
        // The call multiplies color in place and returns the tint, so color has to be loaded from
        // the particle again in each turn.
        module.EvaluateSingleParticle(records[i], color);
        // Channels are compared one by one, as a difference of one may come from rounding. A
        // different random draw would mix the gradients with another weight and usually show far
        // more.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_LE(std::abs(int32_t((color >> shift) & 0xFF) - int32_t((bulk[i] >> shift) & 0xFF)), 1) << i << ", channel " << shift / 8;
    }

    // A random colour ignores the speed: the same seed gives the same colour.
    module.gradient.SetMode(kMinMaxGradientRandomColor);
    // Copying the record keeps the seed and leaves the velocity set next as the one difference.
    records[1] = records[0];
    records[1].velocity = Vector3f(9.0f, 0.0f, 0.0f);
    uint32_t a = 0xFFFFFFFFu, b = 0xFFFFFFFFu;
    // The two calls may run in either order, which does no harm because each has its own colour to
    // tint.
    EXPECT_EQ(module.EvaluateSingleParticle(records[0], a), module.EvaluateSingleParticle(records[1], b));
    EXPECT_EQ(a, b);
}
} // namespace ColorBySpeedModuleTests
