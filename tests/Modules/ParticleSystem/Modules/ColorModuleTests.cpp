// Colour over lifetime: its defaults and stored form, the colour pass in
// exact bytes, each of its kernels against one plain reference of the mode
// table, and the tint of one particle record.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Modules/ParticleSystem/Modules/ColorReferenceKernels.h"
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ColorModuleTests
{
using namespace ParticleTransferSupport;
using namespace ModuleTestSupport;
using namespace ColorReferenceKernels;

// Checks the tint by age, from the stored form down to the bytes of the bulk pass and the tint of
// one record. Particles supplies arrays with seeds and white colours, the tests set ages in
// percent, and Pass runs ApplyToColors on a copy so that the stored colours can be reused and
// compared. Exact cases carry hand-written bytes, while random ones are held against the shared
// reference tint and multiply. The constant is added to a particle's seed for the module's random
// value, and the reference has to use the same one.
constexpr uint32_t kColorRandom = 1494990940u;

// Particles of the given ages (percent), seeds and colours.
struct Particles
{
    explicit Particles(size_t n) : p(kMemTempAlloc)
    {
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            p.agePercent[i] = 0.0f;
            // Different seeds give the particles different random values, which the tests of two
            // gradients and of random colours rely on.
            p.randomSeed[i] = uint32_t(i * 7919u);
            p.color[i] = 0xFFFFFFFFu;
        }
    }
    // The colour pass of a copy of the colours.
    std::vector<uint32_t> Pass(const ColorModule& module) const
    {
        std::vector<uint32_t> colors(p.color.begin(), p.color.end());
        module.ApplyToColors(p, colors.data());
        return colors;
    }
    ParticleSystemParticles p;
};

TEST(ColorModule, ResetTintsByTheWhiteGradientAndTheStoredFormIsTheFlagThenTheGradient)
{
    ColorModule module(kMemTempAlloc);
    EXPECT_FALSE(module.GetEnabled());
    EXPECT_EQ(module.gradient.GetMode(), kMinMaxGradientGradient);
    ASSERT_TRUE(module.gradient.HasMaxGradient());
    EXPECT_EQ(module.gradient.GetMaxGradient(), Gradient());

    EXPECT_EQ(StoredFieldNames(module), (std::vector<std::string>{"enabled", "gradient"}));
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(module, "ColorModule");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1) << "no version of its own";
    // The second child, behind the enabled flag.
    EXPECT_STREQ(tree.Root().Children().Next().Type(), "MinMaxGradient");

    module.SetEnabled(true);
    module.gradient.SetMode(kMinMaxGradientTwoColors);
    // 2 and -1 lie outside the usual 0 to 1, so a clamp in the writer or the reader would show
    // after the round trip.
    module.gradient.minColor = ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f);
    ColorModule read(kMemTempAlloc);
    ReadBinary(read, WriteBinary(module, "ColorModule"), "ColorModule");
    EXPECT_TRUE(read.GetEnabled());
    EXPECT_EQ(read.gradient.GetMode(), kMinMaxGradientTwoColors);
    EXPECT_EQ(read.gradient.minColor, ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f)) << "no clamp";
}

TEST(ColorModule, TheColourPassTintsCopiesInExactBytes)
{
    struct Case
    {
        const char* name;
        void (*setup)(MinMaxGradient&);
        float age;
        uint32_t color;
        uint32_t expected;
    };
    // An age of 50 means t = 0.5. The mix weight is int(0.5 * 255) = 127, and black to white gives
    // (255 * 127 + 128) / 256 = 127, rounded down. Tinting (200, 100, 50) by 127 / 255 gives 99.6,
    // 49.8 and 24.9, rounded to 100, 50 and 25.
    const Case cases[] = {
        {"the default leaves a colour", [](MinMaxGradient&) {}, 60.0f, 0x04c8641eu, 0x04c8641eu},
        {"black to white at half life tints 127", [](MinMaxGradient& g) { SetTwoKeys(g.GetMaxGradient(), kBlack, kWhite); }, 50.0f,
         0xFFFFFFFFu, 0xFF7F7F7Fu},
        {"and halves (200, 100, 50)", [](MinMaxGradient& g) { SetTwoKeys(g.GetMaxGradient(), kBlack, kWhite); }, 50.0f, 0xFF3264C8u,
         0xFF193264u},
        {"a colour of 0.5 tints 128", [](MinMaxGradient& g) {
             g.SetMode(kMinMaxGradientColor);
             // 0.5 * 255 + 0.5 truncates to 128, one more than the gradient at half life, whose
             // weight is truncated without the added half.
             g.maxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
         }, 10.0f, 0xFFFFFFFFu, 0xFF808080u},
        {"fixed keys take the first entry above the age", [](MinMaxGradient& g) {
             Gradient& steps = g.GetMaxGradient();
             const GradientColorKey keys[] = {{ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.4f}, {kWhite, 1.0f}};
             steps.SetColorKeys(keys, 2);
             steps.SetMode(Gradient::kModeFixed);
         }, 30.0f, 0xFFFFFFFFu, 0xFF0000FFu},
    };
    for (const Case& c : cases)
    {
        ColorModule module(kMemTempAlloc);
        c.setup(module.gradient);
        // Five particles fill one group and begin a second, so the expected bytes must hold in
        // both.
        Particles particles(5);
        for (size_t i = 0; i < 5; ++i)
        {
            particles.p.agePercent[i] = c.age;
            particles.p.color[i] = c.color;
        }
        const std::vector<uint32_t> colors = particles.Pass(module);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(colors[i], c.expected) << c.name << ", particle " << i;
        EXPECT_EQ(particles.p.color[4], c.color) << "the stored colour stays";
    }
}

TEST(ColorModule, TwoEqualGradientsGiveTheirColourAndARandomColourHoldsForALife)
{
    ColorModule two(kMemTempAlloc);
    two.gradient.SetMode(kMinMaxGradientTwoGradients);
    SetTwoKeys(two.gradient.GetMaxGradient(), ColorRGBAf(1.0f, 0.2f, 0.0f, 1.0f), ColorRGBAf(0.0f, 0.6f, 1.0f, 1.0f));
    // With equal gradients both sides of the mix have the same bytes, and (0 * w + 128) / 256
    // rounds down to 0 for each weight w, so the random value must drop out.
    two.gradient.GetMinGradient() = two.gradient.GetMaxGradient();
    ColorModule single(kMemTempAlloc);
    single.gradient.GetMaxGradient() = two.gradient.GetMaxGradient();
    Particles particles(9);
    for (size_t i = 0; i < 9; ++i)
        particles.p.agePercent[i] = 35.0f;
    EXPECT_EQ(particles.Pass(two), particles.Pass(single)) << "whatever each particle's random value";

    ColorModule random(kMemTempAlloc);
    random.gradient.SetMode(kMinMaxGradientRandomColor);
    // Black to white makes the colour follow its input closely, so a kernel that used the age
    // instead of the random value would give different bytes in the two passes.
    SetTwoKeys(random.gradient.GetMaxGradient(), kBlack, kWhite);
    const std::vector<uint32_t> young = particles.Pass(random);
    for (size_t i = 0; i < 9; ++i)
        particles.p.agePercent[i] = 95.0f;
    const std::vector<uint32_t> old = particles.Pass(random);
    EXPECT_EQ(young, old);
    for (size_t i = 0; i < 9; ++i)
    {
        const float r = RandomFromSeed(particles.p.randomSeed[i], kColorRandom);
        // The stored colours are white, so the pass returns the tint unchanged and it can be
        // compared with the gradient evaluated at r.
        EXPECT_EQ(old[i], random.gradient.GetMaxGradient().EvaluateColor32(r).GetUInt32()) << i;
    }
}

TEST(ColorModule, EachKernelEqualsThePlainReferenceOverRandomAgesSeedsAndKeys)
{
    std::mt19937 rng(166);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const ColorKernelCase& k : kColorKernelCases)
        for (int round = 0; round < 8; ++round)
        {
            ColorModule module(kMemTempAlloc);
            MinMaxGradient& g = module.gradient;
            RandomColorSetting(rng, k, g);
            // 23 particles: the last group is short.
            Particles particles(23);
            for (size_t i = 0; i < 23; ++i)
            {
                particles.p.agePercent[i] = 100.0f * unit(rng);
                particles.p.randomSeed[i] = uint32_t(rng());
                particles.p.color[i] = uint32_t(rng());
            }
            const std::vector<uint32_t> colors = particles.Pass(module);
            for (size_t i = 0; i < 23; ++i)
            {
                // Written as a multiplication by 0.01f, not a division by 100: the two can differ
                // in the last bit, and the truncated mix weight could then move by one and break
                // the equality below.
                const float t = particles.p.agePercent[i] * 0.01f;
                const uint32_t tint = ReferenceTint(g, t, RandomFromSeed(particles.p.randomSeed[i], kColorRandom));
                ASSERT_EQ(colors[i], ReferenceMultiply(particles.p.color[i], tint)) << k.name << ", round " << round << ", particle " << i;
            }
        }
}

TEST(ColorModule, OneParticleRecordIsTintedByTheFloorRuleAtTheAgeOfItsLifetimes)
{
    ParticleScriptRecord record{};
    record.randomSeed = 5;
    record.startLifetime = 2.0f;
    // Remaining 1 of 2 gives an age of 1 - 1 / 2 = 0.5, the point where a black to white gradient
    // tells rounding from truncation.
    record.remainingLifetime = 1.0f;
    ColorModule module(kMemTempAlloc);
    // The default white gradient has tint 255, and the single-particle rule multiplies by G + 1 =
    // 256 before dividing by 256, so channels of 0 and 1 come back unchanged too.
    for (uint32_t c : {0x00000000u, 0x01FF7F80u, 0xFFFFFFFFu})
    {
        uint32_t color = c;
        EXPECT_EQ(module.EvaluateSingleParticle(record, color), 0xFFFFFFFFu);
        EXPECT_EQ(color, c) << "floor(C * 256 / 256) = C";
    }
    SetTwoKeys(module.gradient.GetMaxGradient(), kBlack, kWhite);
    uint32_t color = 0xFF3264C8u; // (200, 100, 50, 255)
    // Direct evaluation gives 0.5 * 255 + 0.5 = 128, while the bulk pass gets 127 from the packed
    // form at the same age.
    EXPECT_EQ(module.EvaluateSingleParticle(record, color), 0xFF808080u) << "the gradient taken directly: 128";
    // G = 128 makes the factor 129: the products over 256 are about 100.8, 50.4 and 25.2, rounded
    // down to 100, 50 and 25. Alpha keeps 255 through 255 * 256 / 256.
    EXPECT_EQ(color, 0xFF193264u) << "floor(C * 129 / 256)";

    // An age cannot be formed by dividing by this lifetime. The record is expected to sit at time
    // 0 instead, so the tint is the black first key even though remainingLifetime is still 1.
    record.startLifetime = 0.0f;
    color = 0xFFFFFFFFu;
    EXPECT_EQ(module.EvaluateSingleParticle(record, color), 0xFF000000u) << "a lifetime of 0 is at its start";
    EXPECT_EQ(color, 0xFF000000u);
}
} // namespace ColorModuleTests
