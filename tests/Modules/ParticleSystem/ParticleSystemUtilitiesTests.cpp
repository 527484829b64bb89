// The shared particle helpers: range mapping, space conversions, the
// copy-on-write force-field block, and the module's start-up and shutdown.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ParticlesModuleInterface.h"

namespace ParticleSystemUtilitiesTests
{
// Checks the small helpers that particle code shares, each against values worked out by hand. The
// conversion tests build a rigid transform and its inverse, then push one axis and the origin
// through the four pairings of simulation and module space. The force-field test follows reference
// counts through a copy, and the registration test drives start-up and shutdown through the global
// module pointer, which it has to leave null for whatever runs next.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// A rotation of 90 degrees about z with a translation.
Matrix4x4f LocalToWorld()
{
    Matrix4x4f m = Translation(1.0f, 2.0f, 3.0f);
    m.Get(0, 0) = 0.0f;
    m.Get(0, 1) = -1.0f;
    m.Get(1, 0) = 1.0f;
    m.Get(1, 1) = 0.0f;
    return m;
}

// Inverts LocalToWorld without a general matrix inverse, which works because that matrix holds
// only a rotation and a translation: the rotation is transposed and the translation is turned back
// by it. Adding scale to LocalToWorld would make this result wrong.
Matrix4x4f WorldToLocal()
{
    Matrix4x4f m = LocalToWorld();
    Matrix4x4f out;
    out.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = m.Get(c, r);
    // Has to match the translation in LocalToWorld. The loop below gives (-2, 1, -3) for it.
    const Vector3f t(1.0f, 2.0f, 3.0f);
    for (int r = 0; r < 3; ++r)
        out.Get(r, 3) = -(out.Get(r, 0) * t.x + out.Get(r, 1) * t.y + out.Get(r, 2) * t.z);
    return out;
}

TEST(ParticleSystemUtilities, InverseLerpMapsTheRangeOntoZeroToOne)
{
    const struct
    {
        // For 2 to 6 the scale is 1 / 4 and the offset -2 / 4. The empty range 3 to 3 still gives
        // finite numbers, and 3 x 3 - 9 maps its single value to 0.
        float min, max, scale, offset;
    } cases[] = {{2.0f, 6.0f, 0.25f, -0.5f}, {3.0f, 3.0f, 3.0f, -9.0f}, {-1.0f, 1.0f, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        const auto result = CalculateInverseLerpOffsetScale(c.min, c.max);
        EXPECT_FLOAT_EQ(result.first, c.scale);
        EXPECT_FLOAT_EQ(result.second, c.offset);
    }
}

TEST(ParticleSystemUtilities, SpaceConversions)
{
    const Matrix4x4f l = LocalToWorld();
    const Matrix4x4f w = WorldToLocal();
    // Three different factors, so a result shows which axis was scaled. World values into local
    // expect -2 on y, the factor of x, so the scale applies before the rotation; applied
    // afterwards it would give -3.
    const Vector3f s(2.0f, 3.0f, 4.0f);
    const Vector3f x(1.0f, 0.0f, 0.0f);
    struct Case
    {
        bool simulationWorld, moduleWorld;
        Vector3f expected; // the x axis converted
    } cases[] = {
        {true, false, Vector3f(0.0f, 1.0f, 0.0f)},  // local values into world: rotated
        {false, true, Vector3f(0.0f, -2.0f, 0.0f)}, // world values into local: rotated back, scaled by s.x
        {true, true, Vector3f(2.0f, 0.0f, 0.0f)},   // both world: the scale alone
        {false, false, Vector3f(1.0f, 0.0f, 0.0f)}, // both local: identity
    };
    for (const Case& c : cases)
    {
        const Vector3f v = GetSpaceConversionMatrix3(c.simulationWorld, c.moduleWorld, l, w, s).MultiplyVector3(x);
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f);

        Matrix3x3f to, from;
        Matrix4x4f toT, fromT;
        const bool differ = c.simulationWorld != c.moduleWorld;
        // The return value tells the caller whether a conversion is needed at all.
        EXPECT_EQ(GetSpaceConversionMatrices(c.simulationWorld, c.moduleWorld, l, w, to, from), differ);
        EXPECT_EQ(GetSpaceConversionTransforms(c.simulationWorld, c.moduleWorld, l, w, toT, fromT), differ);
        const Vector3f origin = toT.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
        if (!differ)
        {
            // The outputs are filled with identity even when the spaces agree, so they can be used
            // without looking at the return value.
            EXPECT_EQ(to.MultiplyVector3(x).x, 1.0f);
            EXPECT_EQ(origin.x, 0.0f);
        }
        else if (c.simulationWorld)
        {
            EXPECT_EQ(origin.x, 1.0f) << "local to world carries the translation";
            // Going there and back returns the x axis, which holds only if the two matrices are
            // inverses of each other.
            EXPECT_NEAR(from.MultiplyVector3(to.MultiplyVector3(x)).x, 1.0f, 1e-6f);
        }
        else
        {
            // Here the way back is local to world, so the origin lands on the translation (1, 2,
            // 3).
            EXPECT_NEAR(fromT.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f)).z, 3.0f, 1e-6f);
        }
    }
}

TEST(ParticleSystemUtilities, ForceFieldBlocksAreCopiedOnlyWhenShared)
{
    ForceFieldParameters* single = ForceFieldParameters::Create(kMemParticles);
    EXPECT_EQ(ForceFieldParameters::MakeUnique(single), single);
    // A new block starts with one reference, its creator's, and MakeUnique hands a sole owner the
    // same block back.
    EXPECT_EQ(single->refCount.load(), 1);

    // Stands in for a second owner. With a count of 2, MakeUnique has to copy instead of returning
    // the block.
    single->refCount.fetch_add(1);
    single->curves[4].Reset(kMinMaxCurveCurve, 2.0f);
    single->texels.push_back(Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    single->cacheWidth = 1;
    ForceFieldParameters* copy = ForceFieldParameters::MakeUnique(single);
    ASSERT_NE(copy, single);
    EXPECT_EQ(copy->refCount.load(), 1);
    EXPECT_EQ(single->refCount.load(), 1) << "the copy took one reference away";
    EXPECT_NE(&copy->curves[4].GetMaxCurve(), &single->curves[4].GetMaxCurve()) << "curves are copied deeply";
    EXPECT_EQ(copy->curves[4].GetMaxCurve().curve, single->curves[4].GetMaxCurve().curve);
    ASSERT_EQ(copy->texels.size(), 1u);
    EXPECT_NE(copy->texels.data(), single->texels.data());
    EXPECT_EQ(copy->texels[0].w, 4.0f);
    EXPECT_EQ(copy->cacheWidth, 1);
    // The caller's reference moved from the old block to the copy, so each block now holds exactly
    // one and needs one Release.
    copy->Release();
    single->Release();
}

TEST(ParticleSystemModuleRegistration, StartUpPublishesTheInterfaceOnceAndShutdownTakesItBack)
{
    // Starts from a known state: an earlier test in the same process may have left the module
    // running.
    ParticleSystemModuleShutdown();
    EXPECT_EQ(GetParticlesModule(), nullptr);
    ParticleSystemModuleStartup();
    ParticlesModule* published = GetParticlesModule();
    ASSERT_NE(published, nullptr);
    ParticleSystemModuleStartup();
    EXPECT_EQ(GetParticlesModule(), published) << "a second start-up does nothing";
    published->SyncAllJobs();
    ParticleSystemModuleShutdown();
    EXPECT_EQ(GetParticlesModule(), nullptr);
    // Puts the old pointer back as a marker. From here on it is only compared, never dereferenced,
    // because its module has already been shut down.
    SetParticlesModule(published);
    ParticleSystemModuleShutdown();
    EXPECT_EQ(GetParticlesModule(), published) << "a second shutdown frees and publishes nothing";
    // Without this, later tests would find a pointer to a module that is no longer running.
    SetParticlesModule(nullptr);
}
} // namespace ParticleSystemUtilitiesTests
