// The drawing order of sorted particles: distance keys in perspective and
// orthographic views, remaining-lifetime keys, the padding to groups of
// four, and the introspective sort on long runs of ordered, reversed,
// equal and scattered keys.
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemSort.h"

namespace ParticleSystemSortTests
{
// Checks the order in which particles are drawn by sorting small hand-made sets through the
// renderer, then running the two sort routines directly on large key arrays. The small tests fill
// a SortedParticles, call its Sort with a view and a mode, and compare the returned indices and
// keys. Earlier entries are drawn first, so the last real entry ends up in front. Returned lists
// include the padding, which is why three particles give four indices.
struct SortedParticles
{
    ParticleSystemParticles particles{kMemTempAlloc};

    // The ages are optional: an empty list means age 0 for all particles, while a non-empty one
    // must be at least as long as positions, since it is read with the same index. The inverse
    // lifetime of 0.5 gives a life of 2 s, which the lifetime keys below depend on. Other particle
    // fields are not filled in here, so a test that needs them has to set them itself.
    explicit SortedParticles(const std::vector<Vector3f>& positions, const std::vector<float>& ages = {})
    {
        particles.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            for (int a = 0; a < 3; ++a)
                particles.position[a][i] = positions[i][a];
            particles.agePercent[i] = ages.empty() ? 0.0f : ages[i];
            particles.invStartLifetime[i] = 0.5f;
        }
    }
    std::vector<ParticleSortEntry> Sort(const ParticleGeometryView& view, uint16_t mode)
    {
        // The last argument asks for the sort entries, which are read back below through
        // scratch.m_SortEntries.
        ParticleGeometryScratch scratch(static_cast<uint32_t>(particles.count), false, true);
        ParticleSystemRenderer::SortParticles(view, particles, mode, scratch);
        // Rounds up to a multiple of four, as in 1 to 4, 3 to 4, 4 to 4 and 5 to 8.
        const size_t padded = (static_cast<size_t>(particles.count) + 3) & ~size_t(3);
        // The entries are copied out while scratch is still in scope, so callers never hold a
        // pointer into it.
        return std::vector<ParticleSortEntry>(scratch.m_SortEntries, scratch.m_SortEntries + padded);
    }
};

std::vector<uint32_t> Indices(const std::vector<ParticleSortEntry>& entries)
{
    std::vector<uint32_t> indices;
    for (const ParticleSortEntry& e : entries)
        indices.push_back(e.index);
    return indices;
}

TEST(ParticleSortTest, DistanceSortDrawsTheFarthestFirstAndPadsWithTheLastEntry)
{
    // An eye at (0, 0, -10) in world space; local simulation moved by (0, 0, 10).
    ParticleGeometryView view;
    view.m_WorldToView.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    view.m_SimulationToWorld.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    // The two translations cancel, which puts the eye at the simulation origin. The squared
    // distances are then 1, 25 and 9, and the negated keys -1, -25 and -9 give the order 1, 2, 0.
    SortedParticles three({{0, 0, 1}, {0, 5, 0}, {3, 0, 0}});
    const std::vector<ParticleSortEntry> sorted = three.Sort(view, kParticleSortModeDistance);
    EXPECT_EQ(Indices(sorted), (std::vector<uint32_t>{1, 2, 0, 0}));
    EXPECT_FLOAT_EQ(sorted[0].key, -25.0f);
    // Comparing bits shows the padding key to be an exact copy, a stricter check than float
    // equality, which treats 0 and -0 as the same.
    EXPECT_EQ(std::bit_cast<uint32_t>(sorted[3].key), std::bit_cast<uint32_t>(sorted[2].key));

    SortedParticles one({{1, 1, 1}});
    EXPECT_EQ(Indices(one.Sort(view, kParticleSortModeDistance)), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST(ParticleSortTest, OrthographicKeysStayBelowZeroEvenBehindTheNearPlane)
{
    ParticleGeometryView view;
    view.m_Flags = kGeometryFlagOrthographic;
    view.m_NearPlane = 0.3f;
    // The view looks down -z from the origin: depth grows towards -z.
    SortedParticles particles({{0, 0, -2}, {0, 0, 5}, {4, 0, -9}, {0, 0, -0.1f}, {0, 0, 0}});
    const std::vector<ParticleSortEntry> sorted = particles.Sort(view, kParticleSortModeDistance);
    for (const ParticleSortEntry& e : sorted)
        EXPECT_LE(e.key, -0.000001f) << "particle " << e.index;
    EXPECT_EQ(sorted[0].index, 2u) << "the deepest first";
    EXPECT_EQ(sorted[1].index, 0u);
}

TEST(ParticleSortTest, RemainingLifetimeOrdersOldestOrYoungestInFrontAndTheDeadKeyIsZero)
{
    ParticleGeometryView view;
    // The key is the percentage left divided by the inverse lifetime: (100 - 20) / 0.5 = 160 and
    // (100 - 60) / 0.5 = 80. Age 120 would give -40 but is held at 0.
    SortedParticles particles({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {20.0f, 120.0f, 60.0f});
    const std::vector<ParticleSortEntry> oldestInFront = particles.Sort(view, kParticleSortModeOldestInFront);
    EXPECT_EQ(Indices(oldestInFront), (std::vector<uint32_t>{0, 2, 1, 1}));
    EXPECT_FLOAT_EQ(oldestInFront[0].key, 160.0f) << "80 hundredths left of a 2 s life";
    EXPECT_EQ(oldestInFront[2].key, 0.0f) << "past its end";
    const std::vector<ParticleSortEntry> youngestInFront = particles.Sort(view, kParticleSortModeYoungestInFront);
    EXPECT_EQ(Indices(youngestInFront), (std::vector<uint32_t>{1, 2, 0, 0}));
    EXPECT_EQ(youngestInFront[0].key, 0.0f);
}

TEST(ParticleSortTest, WithoutASortModeTheJobHasNoSortEntries)
{
    ParticleGeometryScratch plain(10, false, false);
    EXPECT_EQ(plain.m_SortEntries, nullptr);
    EXPECT_EQ(plain.m_Frames, nullptr);
    ParticleGeometryScratch sorted(10, true, true);
    EXPECT_NE(sorted.m_SortEntries, nullptr);
    EXPECT_NE(sorted.m_Frames, nullptr);
}

TEST(ParticleSortTest, LongRunsOfOrderedReversedEqualAndScatteredKeysComeOutOrderedInBothDirections)
{
    constexpr uint32_t kCount = 100000;
    // The fixed seed makes each run of the test see the same keys. The generator carries on
    // between inputs, so the random inputs differ between their descending and ascending passes.
    std::mt19937 random(7);
    struct Input
    {
        const char* name;
        // A plain function pointer accepts just lambdas without captures; kCount can still be used
        // inside them because it is constexpr.
        float (*key)(uint32_t i, std::mt19937& random);
    };
    const Input inputs[] = {
        {"ordered", [](uint32_t i, std::mt19937&) { return static_cast<float>(i); }},
        {"reversed", [](uint32_t i, std::mt19937&) { return static_cast<float>(kCount - i); }},
        {"equal", [](uint32_t, std::mt19937&) { return 3.0f; }},
        {"organ pipe", [](uint32_t i, std::mt19937&) { return static_cast<float>(i < kCount / 2 ? i : kCount - i); }},
        {"scattered", [](uint32_t, std::mt19937& r) { return static_cast<float>(r() % 1000); }},
        {"negative", [](uint32_t, std::mt19937& r) { return -static_cast<float>(r() % 5000) - 1.0f; }},
    };
    for (const Input& input : inputs)
    {
        for (const bool descending : {true, false})
        {
            SCOPED_TRACE(testing::Message() << input.name << (descending ? ", descending" : ", ascending"));
            std::vector<ParticleSortEntry> entries(kCount);
            for (uint32_t i = 0; i < kCount; ++i)
                entries[i] = ParticleSortEntry{i, input.key(i, random)};
            if (descending)
                ParticleSortDescending(entries.data(), entries.data() + kCount, kCount);
            else
                ParticleSortAscending(entries.data(), entries.data() + kCount, kCount);
            bool ordered = true;
            for (uint32_t i = 1; i < kCount && ordered; ++i)
            {
                // Order is judged on the raw bits, not on float values. For negative floats larger
                // bits mean a lower value: -2 is 0xC0000000 and -1 is 0xBF800000, so a descending
                // sort puts -2 first.
                const uint32_t before = std::bit_cast<uint32_t>(entries[i - 1].key);
                const uint32_t after = std::bit_cast<uint32_t>(entries[i].key);
                ordered = descending ? before >= after : before <= after;
            }
            EXPECT_TRUE(ordered);
            // Order alone would also hold if entries were duplicated or lost. With kCount entries
            // and kCount possible indices, no index left unseen means that none occurs twice.
            std::vector<bool> seen(kCount, false);
            for (const ParticleSortEntry& e : entries)
                seen[e.index] = true;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "every particle once";
        }
    }
}
} // namespace ParticleSystemSortTests
