// The module base: the lane draws, the field transfers that hold stored
// values to their ranges, the runtime state's cycle time and the update
// record's release of what it owns.
#include <gtest/gtest.h>
#include <cstddef>
#include "Modules/ParticleSystem/Modules/ParticleRandomLanes.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ParticleSystemModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// Seed 1000 gives the lanes 1000, 1367, 1734 and 2101, and seed 1367 gives 1367, 1734, 2101 and
// 2468. Lane 1 of the first therefore matches lane 0 of the second, and lane 3 matches lane 2.
TEST(ParticleRandomLanes, LanesAreSeeds367ApartAndDrawParticleRandomNumbers)
{
    RandomLanes a, b, c;
    SeedRandomLanes(a, 1000u);
    SeedRandomLanes(b, 1367u);
    SeedRandomLanes(c, 1000u);
    for (int draw = 0; draw < 3; ++draw)
    {
        // Each draw moves the lanes on, so three rounds show that the sequences stay in step
        // beyond the first number.
        const math4::float4 fromA = DrawRandomLanes(a);
        const math4::float4 fromB = DrawRandomLanes(b);
        const math4::float4 fromC = DrawRandomLanes(c);
        EXPECT_EQ(math4::GetLane<1>(fromA), math4::GetLane<0>(fromB)) << "draw " << draw;
        EXPECT_EQ(math4::GetLane<3>(fromA), math4::GetLane<2>(fromB)) << "draw " << draw;
        for (const float lane : {math4::GetLane<0>(fromA), math4::GetLane<1>(fromA), math4::GetLane<2>(fromA), math4::GetLane<3>(fromA)})
        {
            EXPECT_GE(lane, 0.0f);
            EXPECT_LE(lane, 1.0f);
        }
        EXPECT_EQ(math4::GetLane<2>(fromA), math4::GetLane<2>(fromC)) << "the same seed, the same sequence";
    }
    // All 23 bits set reach exactly 1, which the scripting API's 2^-23 never does.
    EXPECT_EQ(ParticleRandomToFloat(0xFF7FFFFFu), 1.0f);
    EXPECT_LT(Rand::RandomToFloat(0xFF7FFFFFu), 1.0f);
}

// Fields under the shared transfers, and the same layout without clamps to
// see what was stored.
struct HeldFields
{
    static const char* GetTypeString() { return "HeldFields"; }
    float unit = 0.5f;
    float positive = 1.0f;
    int32_t count = 1;
    MinMaxCurve real{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatClamped01(unit, transfer, "unit");
        TransferFloatClampedPositive(positive, transfer, "positive");
        TransferIntClampedNonNegative(count, transfer, "count");
        TransferMinMaxCurveReal(real, transfer, "real");
    }
};
struct StoredFields
{
    // The same type name as HeldFields, with the same fields in the same order, because this type
    // reads the bytes that one wrote. Change the two together.
    static const char* GetTypeString() { return "HeldFields"; }
    // The zeros differ from all the values the test stores, so a field that was never read would
    // be noticed.
    float unit = 0.0f;
    float positive = 0.0f;
    int32_t count = 0;
    MinMaxCurve real{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(unit, "unit");
        transfer.Transfer(positive, "positive");
        transfer.Transfer(count, "count");
        transfer.Transfer(real, "real");
    }
};
// An older layout with the unit field alone.
struct UnitOnly
{
    static const char* GetTypeString() { return "HeldFields"; }
    // Differs from the 0.5 that HeldFields starts with, so finding 0.25 after a read proves that
    // it came from the data.
    float unit = 0.25f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(unit, "unit");
    }
};

TEST(ParticleFieldTransfers, AWriteStoresTheValueAsHeldAndKeepsTheClampedOne)
{
    HeldFields fields;
    // Each value lies outside its range: unit above 1, positive and count below their lower ends,
    // and the curve's scalar above 100000.
    fields.unit = 1.5f;
    fields.positive = -1.0f;
    fields.count = -3;
    fields.real.Reset(kMinMaxCurveCurve, 200000.0f);
    // The write also changes the object it writes: the bytes get 1.5 while fields.unit becomes 1.
    // The checks on fields below hold only after this call.
    const dynamic_array<uint8_t> bytes = WriteBinary(fields, "HeldFields");
    StoredFields stored;
    ReadBinary(stored, bytes, "HeldFields");
    EXPECT_EQ(stored.unit, 1.5f);
    EXPECT_EQ(stored.positive, -1.0f);
    EXPECT_EQ(stored.count, -3);
    EXPECT_EQ(stored.real.GetScalar(), 200000.0f);

    EXPECT_EQ(fields.unit, 1.0f);
    EXPECT_EQ(fields.positive, 0.0001f);
    EXPECT_EQ(fields.count, 0);
    EXPECT_EQ(fields.real.GetScalar(), 100000.0f);
    EXPECT_TRUE(fields.real.IsOptimized()) << "the curve's optimized form was rebuilt";

    // Reading clamps as well, so out-of-range bytes still end up in range: the stored -1 becomes
    // 0.0001, the lower end for positive, and not 0.
    HeldFields read;
    ReadBinary(read, bytes, "HeldFields");
    EXPECT_EQ(read.unit, 1.0f);
    EXPECT_EQ(read.positive, 0.0001f);
    EXPECT_EQ(read.real.GetScalar(), 100000.0f);
    EXPECT_TRUE(read.real.IsOptimized());
}

TEST(ParticleFieldTransfers, AFieldTheDataLacksKeepsItsValueStillClamped)
{
    UnitOnly old;
    HeldFields read;
    // These three are set out of range beforehand because the old data does not hold them, so only
    // the clamp can change them. A NaN compares false with both ends of a range, which makes it a
    // case of its own.
    read.positive = std::nanf("");
    read.count = -7;
    read.real.Reset(kMinMaxCurveScalar, -300000.0f);
    ReadTolerant(old, 1, read, "HeldFields");
    EXPECT_EQ(read.unit, 0.25f);
    EXPECT_EQ(read.positive, 0.0001f) << "not a number takes the lower end";
    EXPECT_EQ(read.count, 0);
    // The curve's scalar is held on both sides, here at -100000 and in the write test at 100000.
    EXPECT_EQ(read.real.GetScalar(), -100000.0f);
}

TEST(ParticleSystemState, TheCycleTimeWrapsCountingLoopsOrStopsAtTheEnd)
{
    ParticleSystemState state(kMemTempAlloc);
    EXPECT_EQ(state.nextCollisionQuery, 0u);
    EXPECT_EQ(offsetof(ParticleSystemState, nextCollisionQuery), offsetof(ParticleSystemState, rayBudget) + 8)
        << "the query cursor follows the query budget";
    ParticleSystemReadOnlyState settings(kMemTempAlloc);
    settings.lengthInSec = 1.0f;
    state.t = 0.8f;
    state.numLoops = 2;
    // 0.8 + 2.5 is 3.3, which is three whole cycles of 1 second with 0.3 left over, so the loop
    // count goes from 2 to 5. The remainder carries rounding, hence the tolerance.
    AdvanceTime(state, settings, 2.5f);
    EXPECT_NEAR(state.t, 0.3f, 1e-5f);
    EXPECT_EQ(state.numLoops, 5u);

    // Without looping the same 3.3 stops at exactly the length, and the count stays at the 5
    // reached above.
    settings.looping = false;
    state.t = 0.8f;
    AdvanceTime(state, settings, 2.5f);
    EXPECT_EQ(state.t, 1.0f);
    EXPECT_EQ(state.numLoops, 5u);
}

class ParticleUpdateDataTest : public ParticleWorldTest
{
};

TEST_F(ParticleUpdateDataTest, TheRecordFreesItsSubEmitterEntriesAndCollisionPlanes)
{
    ParticleSystem* system = NewSystem();
    BaseAllocator* allocator = GetMemoryManager()->GetAllocator(kMemTempJobAlloc);
    ASSERT_NE(allocator, nullptr);
    // Read after the system exists, so that its own allocations do not count. The inner scope ends
    // the record before the final comparison.
    const uint64_t before = allocator->GetUsedBytes();
    {
        ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.02f);
        EXPECT_TRUE(data.forceFields.empty()) << "the record starts with no force fields";
        data.subEmitters.push_back(ParticleSubEmitterJobEntry{0, system, nullptr});
        // A raw block of 64 bytes that stands in for planes. Only its ownership is tested and its
        // contents are never read.
        data.collisionPlanes = static_cast<CollisionPlane*>(AllocateMemory(64, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        data.collisionPlaneCount = 1;
        EXPECT_GE(allocator->GetUsedBytes(), before + 64);
        data.FreeCollisionPlanes();
        // Pointer and count are both cleared, so the destructor does not free the block a second
        // time.
        EXPECT_EQ(data.collisionPlanes, nullptr);
        EXPECT_EQ(data.collisionPlaneCount, 0u);
        // The count is still 0 here, so the destructor has to go by the pointer and not by the
        // count for the used bytes to return to their start.
        data.collisionPlanes = static_cast<CollisionPlane*>(AllocateMemory(64, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    }
    EXPECT_EQ(allocator->GetUsedBytes(), before);
}
} // namespace ParticleSystemModuleTests
