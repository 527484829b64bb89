// The lifetime fields a script record writes and the axis a record reads.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/ParticleRecordLifetime.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace ParticleRecordLifetimeTests
{
// The table covers start lifetimes that are finite, infinite, negative and not a number. A start
// of exactly zero stands apart below, because its inverse is infinite and its age reads 0 where
// the negative start reads as dead.
TEST(ParticleRecordLifetime, AgeAndInverseFromStartAndRemainingLifetime)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // Worked row: a start of 2 with 0.5 remaining has lived 1.5 of 2, so 75 percent, and the
        // inverse is 1/2. Remaining times of 0 and -1 both give 100.00001, a value just past 100
        // that does not grow with the overshoot.
        float start, remaining, agePercent, inverse;
    } cases[] = {
        {2.0f, 0.5f, 75.0f, 0.5f},
        {2.0f, 0.0f, 100.00001f, 0.5f},
        {2.0f, -1.0f, 100.00001f, 0.5f},
        {inf, 3.0f, 0.0f, 0.0f},   // lives on
        {-1.0f, 3.0f, 100.00001f, 0.0f}, // meaningless: dead, never immortal
        {nan, 3.0f, 100.00001f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        const ParticleLifetimeFields fields = ParticleLifetimeFromRecord(c.start, c.remaining);
        EXPECT_FLOAT_EQ(fields.agePercent, c.agePercent);
        EXPECT_EQ(fields.invStartLifetime, c.inverse);
    }
    const ParticleLifetimeFields zero = ParticleLifetimeFromRecord(0.0f, 1.0f);
    EXPECT_EQ(zero.agePercent, 0.0f);
    EXPECT_TRUE(std::isinf(zero.invStartLifetime));
}

TEST(ParticleRecordLifetime, TheAxisIsUpTheZAxisWithoutItsChannelAndYWhenMade)
{
    ParticleSystemParticles particles(kMemTempAlloc);
    // Position is sized by hand here, so particle 2 lies within four entries while the axis
    // channel does not exist yet.
    for (int axis = 0; axis < 3; ++axis)
        particles.position[axis].resize_filled(4, 0.0f);
    const Vector3f absent = ReadParticleAxisOfRotation(particles, 2);
    EXPECT_EQ(absent.x, 0.0f);
    EXPECT_EQ(absent.y, 0.0f);
    EXPECT_EQ(absent.z, 1.0f);
    particles.SetUsesAxisOfRotation();
    const Vector3f made = ReadParticleAxisOfRotation(particles, 2);
    EXPECT_EQ(made.x, 0.0f);
    EXPECT_EQ(made.y, 1.0f);
    EXPECT_EQ(made.z, 0.0f);
    particles.axisOfRotation[0][2] = 0.5f;
    // The second call must not refill the channel: the default for x is 0, so a refill would wipe
    // the 0.5 just written.
    particles.SetUsesAxisOfRotation();
    EXPECT_EQ(particles.axisOfRotation[0][2], 0.5f) << "an existing channel is kept";
}
} // namespace ParticleRecordLifetimeTests
