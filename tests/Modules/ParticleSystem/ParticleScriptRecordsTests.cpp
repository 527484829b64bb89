// Script particle records written into the buffers and read back.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace ParticleScriptRecordsTests
{
// The values are picked to differ from what a missing channel reads as: the axis is x and not z,
// the three sizes differ, and rotation has x and y parts. A lost channel therefore cannot pass by
// chance.
ParticleScriptRecord SpinningRecord()
{
    ParticleScriptRecord record{};
    record.position = Vector3f(1.0f, 2.0f, 3.0f);
    record.velocity = Vector3f(0.0f, 4.0f, 0.0f);
    record.axisOfRotation = Vector3f(1.0f, 0.0f, 0.0f);
    record.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    record.rotationalSpeed = Vector3f(0.0f, 0.0f, 2.0f);
    record.startSize = Vector3f(1.0f, 2.0f, 3.0f);
    record.color = 0x80FF4020u;
    record.randomSeed = 99u;
    record.startLifetime = 4.0f;
    record.remainingLifetime = 1.0f;
    record.meshIndex = 2;
    record.flags = kParticleRecord3DSize | kParticleRecord3DRotation | kParticleRecordMeshIndex;
    return record;
}

TEST(ParticleScriptRecords, ARecordComesBackWithTheChannelsItAskedFor)
{
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Resize(2);
    const ParticleScriptRecord written = SpinningRecord();
    // The channels are made before the write, since values for missing ones would be dropped, as
    // the next test shows. The mask leaves out the mesh index flag although the record asked for
    // it.
    EXPECT_EQ(EnableParticleRecordChannels(particles, written), kParticleRecord3DSize | kParticleRecord3DRotation);
    // One record goes to slot 1 of 2, so the start index is exercised too.
    WriteParticleRecords(particles, &written, 1, 1);
    ParticleScriptRecord read{};
    ReadParticleRecords(particles, &read, 1, 1);
    EXPECT_EQ(read.position, written.position);
    EXPECT_EQ(read.velocity, written.velocity);
    EXPECT_EQ(read.axisOfRotation, written.axisOfRotation);
    EXPECT_EQ(read.rotation, written.rotation);
    EXPECT_EQ(read.rotationalSpeed, written.rotationalSpeed);
    EXPECT_EQ(read.startSize, written.startSize);
    EXPECT_EQ(read.color, written.color);
    EXPECT_EQ(read.randomSeed, 99u);
    EXPECT_FLOAT_EQ(read.startLifetime, 4.0f);
    // Compared with tolerance because the buffers hold age and inverse: 4 s with 1 s left becomes
    // 75 percent and 0.25, and is worked back from those.
    EXPECT_FLOAT_EQ(read.remainingLifetime, 1.0f);
    EXPECT_EQ(read.meshIndex, 2);
    EXPECT_EQ(read.flags, kParticleRecord3DSize | kParticleRecord3DRotation);
}

TEST(ParticleScriptRecords, WithoutItsChannelsARecordReadsTheirStandIns)
{
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Resize(1);
    ParticleScriptRecord written = SpinningRecord();
    // No flags and no enabling call: the record still carries all its values, but the buffers have
    // nowhere to put the axis, the x and y rotation or the separate sizes.
    written.flags = 0;
    WriteParticleRecords(particles, &written, 1, 0);
    ParticleScriptRecord read{};
    ReadParticleRecords(particles, &read, 1, 0);
    EXPECT_EQ(read.axisOfRotation, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(read.rotation, Vector3f(0.0f, 0.0f, 0.3f));
    EXPECT_EQ(read.startSize, Vector3f(1.0f, 1.0f, 1.0f)) << "x repeated without 3D size";
    EXPECT_EQ(read.emitterVelocity, Vector3f(0.0f, 0.0f, 0.0f));
    // -1 marks that no mesh index is stored, as distinct from the valid index 0.
    EXPECT_EQ(read.meshIndex, -1);
}
} // namespace ParticleScriptRecordsTests
