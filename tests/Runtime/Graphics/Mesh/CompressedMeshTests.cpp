// The packed arrays and the compressed mesh: quantization codes, widening by
// range, integer bits, skin weights in 31sts, the checks of stored counts and
// bit sizes, colour formats, and the packed rotation curves.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CompressedMeshTests
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

std::vector<float> Unpacked(const PackedFloatVector& vector)
{
    std::vector<float> out(vector.m_NumItems);
    vector.UnpackFloats(out.data(), 1, 4);
    return out;
}

TEST(PackedBitVectorTest, FloatsQuantizeOverTheirRange)
{
    PackedFloatVector equal;
    const float same[3] = {2.5f, 2.5f, 2.5f};
    // Equal values have a range of 0, so 8 bits are asked for but none are stored: the item count
    // and the start value are enough to rebuild them.
    equal.PackFloats(same, 1, 4, 3, 8, false);
    EXPECT_EQ(equal.m_BitSize, 0);
    EXPECT_TRUE(equal.m_Data.empty());
    EXPECT_EQ(Unpacked(equal), std::vector<float>({2.5f, 2.5f, 2.5f}));

    PackedFloatVector three;
    const float values[3] = {0, 0.5f, 1};
    // Two bits give codes 0 to 3 over the range 0 to 1, so 0.5 becomes 1.5 and rounds up to 2. The
    // first code takes the lowest bits: 0 + 2 x 4 + 3 x 16 = 56, which is 0x38. Code 2 reads back
    // as 2/3, not 0.5.
    three.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(three.m_BitSize, 2);
    // Codes 0, 2, 3 in 2 bits each: 0b110100.
    EXPECT_EQ(Bytes(three.m_Data), std::vector<uint8_t>({0x38}));
    const std::vector<float> back = Unpacked(three);
    EXPECT_FLOAT_EQ(back[1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(back[2], 1.0f);

    PackedFloatVector wide;
    const float uvs[2] = {0, 100};
    // The last argument lets the bit size grow with the range: 100 lies between 64 and 128, which
    // adds 7 bits to the 16.
    wide.PackFloats(uvs, 2, 8, 1, 16, true);
    EXPECT_EQ(wide.m_BitSize, 23);
}

TEST(PackedBitVectorTest, IntsUseTheBitLengthOfTheLargest)
{
    PackedIntVector ints;
    const uint32_t values[3] = {0, 5, 2};
    // The largest value, 5, needs 3 bits. Packed from the lowest bit up, the sum is 0 + 5 x 8 + 2
    // x 64 = 168, or 0xA8. Nine bits do not fit one byte, so the top bit of the last value, a 0,
    // takes a second.
    ints.PackInts(values, 3);
    EXPECT_EQ(ints.m_BitSize, 3);
    EXPECT_EQ(Bytes(ints.m_Data), std::vector<uint8_t>({0xA8, 0x00}));
    uint16_t back[3];
    ints.UnpackInts(back);
    EXPECT_EQ(back[1], 5);
    EXPECT_EQ(back[2], 2);

    // Counts and bit sizes read from a file must fit the bytes.
    PackedIntVector damaged = PackedIntVector();
    damaged.m_NumItems = 100;
    damaged.m_BitSize = 8;
    EXPECT_FALSE(damaged.IsConsistent());
    // With no items no bytes are needed, so what must fail here is the bit size alone: 33 is more
    // than a 32-bit value can hold.
    damaged.m_NumItems = 0;
    damaged.m_BitSize = 33;
    EXPECT_FALSE(damaged.IsConsistent());
}

class CompressedMeshTest : public ObjectModelTest
{
protected:
    Mesh* MakeMesh(uint32_t vertexCount)
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        std::vector<Vector3f> positions(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f(float(v), 0, 0);
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertexCount));
        return mesh;
    }
};

TEST_F(CompressedMeshTest, SkinWeightsPackInThirtyFirstsAndComeBack)
{
    Mesh* mesh = MakeMesh(1);
    const BoneWeights4 weights = {{0.5f, 0.3f, 0.2f, 0}, {4, 5, 6, 0}};
    mesh->SetBoneWeightsUnchecked(&weights, 1);
    CompressedMesh packed;
    packed.Compress(*mesh, GetMeshCompressionBits(1));
    std::vector<uint32_t> codes(packed.m_Weights.m_NumItems);
    packed.m_Weights.UnpackInts(codes.data());
    // 0.5 x 31 = 15.5 is cut to 15 and 0.3 x 31 = 9.3 to 9. The third would be 6 from 6.2 but gets
    // 7, which brings the sum to 31. With the sum complete, no code is stored for the fourth
    // weight.
    EXPECT_EQ(codes, std::vector<uint32_t>({15, 9, 7}));

    Mesh* back = NewRegisteredObject<Mesh>();
    ASSERT_TRUE(packed.Decompress(*back));
    const BoneWeights4* read = static_cast<const BoneWeights4*>(back->GetSharedMeshData()->GetBoneWeights(4));
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->weight[0], 15.0f / 31.0f);
    EXPECT_FLOAT_EQ(read->weight[1], 9.0f / 31.0f);
    EXPECT_FLOAT_EQ(read->weight[2], 7.0f / 31.0f);
    EXPECT_EQ(read->boneIndex[2], 6);
}

TEST_F(CompressedMeshTest, InconsistentCountsAreCorruptAndLeaveTheMesh)
{
    Mesh* target = MakeMesh(2);
    // Each row breaks one rule. Seven floats do not divide into positions of three. A bit size of
    // 33 is too large, though 100 bytes are more than enough for 6 x 33 bits. Six items of 8 bits
    // need 6 bytes and have 5.
    const struct
    {
        uint32_t vertexItems;
        uint8_t bitSize;
        uint32_t bytes;
    } cases[] = {{7, 0, 0}, {6, 33, 100}, {6, 8, 5}};
    for (const auto& c : cases)
    {
        CompressedMesh packed;
        packed.m_Vertices.m_NumItems = c.vertexItems;
        packed.m_Vertices.m_BitSize = c.bitSize;
        packed.m_Vertices.m_Range = 1;
        packed.m_Vertices.m_Data.resize_filled(c.bytes, 0);
        ScopedLogCapture capture;
        EXPECT_FALSE(packed.Decompress(*target));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Corrupt compressed mesh");
        EXPECT_EQ(target->GetVertexCount(), 2u);
    }
}

TEST_F(CompressedMeshTest, ColoursOutsideTheUnitRangeMakeTheChannelFloat)
{
    // A red of exactly 1 still fits the unit range and comes back as 8-bit colour; one component
    // at 1.5 is enough to turn the whole channel to floats.
    for (float red : {1.0f, 1.5f})
    {
        Mesh* mesh = MakeMesh(2);
        const float colors[8] = {red, 0, 0, 1, 0, 1, 0, 1};
        mesh->SetChannel(kShaderChannelColor, kChannelFormatFloat32, 4, colors);
        CompressedMesh packed;
        packed.Compress(*mesh, GetMeshCompressionBits(1));
        Mesh* back = NewRegisteredObject<Mesh>();
        ASSERT_TRUE(packed.Decompress(*back));
        EXPECT_EQ(back->GetChannelFormat(kShaderChannelColor), red > 1 ? kChannelFormatFloat32 : kChannelFormatUNorm8);
    }
}

AnimationCurveQuat MakeCurve(std::vector<float> times)
{
    AnimationCurveQuat curve;
    for (float time : times)
    {
        KeyframeTpl<Quaternionf> key(time, Quaternionf(0, 0, 0, 1));
        key.inSlope = key.outSlope = Quaternionf(0.1f, 0, 0, 0);
        key.inWeight = key.outWeight = Quaternionf(0.9f, 0.9f, 0.9f, 0.9f);
        key.weightedMode = 3;
        curve.GetKeysForEditing().push_back(key);
    }
    return curve;
}

TEST(CompressedAnimationCurveTest, KeyTimesPackAsHundredthsFromTheEarliest)
{
    // The first item is the first time in hundredths and each later one the step from the time
    // before: 0.5 and 1.25 give 50 and 75. Fractions are cut, not rounded, so 0.019 becomes 1 and
    // reads back as 0.01. A negative first time moves the curve to start at 0, so -0.5 and 0 come
    // back as 0 and 0.5.
    const struct
    {
        std::vector<float> times;
        std::vector<uint32_t> items;
        std::vector<float> back;
    } cases[] = {
        {{0, 0.5f, 1.25f}, {0, 50, 75}, {0, 0.5f, 1.25f}},
        {{0.019f}, {1}, {0.01f}},
        {{-0.5f, 0}, {0, 50}, {0, 0.5f}},
    };
    for (const auto& c : cases)
    {
        QuaternionCurve curve;
        curve.curve = MakeCurve(c.times);
        CompressedAnimationCurve packed;
        CompressedAnimationCurve::PackRotationCurve(packed, curve);
        std::vector<uint32_t> items(packed.m_Times.m_NumItems);
        packed.m_Times.UnpackInts(items.data());
        EXPECT_EQ(items, c.items);
        QuaternionCurve back;
        CompressedAnimationCurve::UnpackRotationCurve(packed, back);
        ASSERT_EQ(back.curve.GetKeyCount(), int(c.back.size()));
        for (size_t i = 0; i < c.back.size(); ++i)
            EXPECT_FLOAT_EQ(back.curve.GetKey(int(i)).time, c.back[i]);
    }
}

TEST(CompressedAnimationCurveTest, ADamagedRecordGivesOnlyKeysWithATimeAndAValue)
{
    QuaternionCurve curve;
    curve.curve = MakeCurve({0, 0.5f, 1});
    CompressedAnimationCurve good;
    CompressedAnimationCurve::PackRotationCurve(good, curve);
    ASSERT_GT(good.m_Times.m_Data.size(), 0u);
    const struct
    {
        const char* name;
        bool cutTimes;
        uint32_t values;
        int keys;
    } cases[] = {{"times cut short", true, 3, 0}, {"fewer values than times", false, 2, 2}};
    for (const auto& c : cases)
    {
        CompressedAnimationCurve packed = good;
        // The items 0, 50 and 50 take 6 bits each, 18 in all, and so 3 bytes. With one byte gone
        // the stored count no longer fits the data, and no keys are made, not even the two that 16
        // bits could still hold.
        if (c.cutTimes)
            packed.m_Times.m_Data.resize_uninitialized(packed.m_Times.m_Data.size() - 1);
        packed.m_Values.m_NumItems = c.values;
        // What the curve held before must not show through.
        QuaternionCurve back;
        back.curve = MakeCurve({7, 8, 9});
        CompressedAnimationCurve::UnpackRotationCurve(packed, back);
        ASSERT_EQ(back.curve.GetKeyCount(), c.keys) << c.name;
        for (int i = 0; i < c.keys; ++i)
        {
            EXPECT_FLOAT_EQ(back.curve.GetKey(i).time, 0.5f * float(i)) << c.name;
            EXPECT_NEAR(back.curve.GetKey(i).value.w, 1.0f, 1e-3f) << c.name;
        }
    }
}

// Rises by at least the largest block any allocator hands out meanwhile.
uint64_t SumOfAllocatorPeaks()
{
    // Peaks are summed rather than current use, so a large block that was taken and already freed
    // again still shows.
    uint64_t sum = 0;
    for (int i = 0; i < GetMemoryManager()->GetAllocatorCount(); ++i)
        sum += GetMemoryManager()->GetAllocatorByIndex(i)->GetPeakUsedBytes();
    return sum;
}

TEST(CompressedAnimationCurveTest, CountsTheBytesCannotHoldMakeNoMoreKeysThanTheValuesAndAllocateLittle)
{
    QuaternionCurve curve;
    curve.curve = MakeCurve({0, 0.5f, 1});
    CompressedAnimationCurve good;
    CompressedAnimationCurve::PackRotationCurve(good, curve);
    // Items of bit size 0 take no bytes, so their count is whatever the record says.
    PackedIntVector zeroTimes;
    zeroTimes.m_NumItems = 0xFFFFFFFFu;
    PackedFloatVector flatSlopes;
    flatSlopes.m_NumItems = 0xFFFFFFFFu;
    flatSlopes.m_Start = 0.25f;
    // A null pointer leaves the good record's times or slopes in place. Times without bytes are
    // bounded by the 3 values, and all read as 0. Values that claim more than their bytes hold
    // give no keys. Slopes without bytes all read as the start value, 0.25, and at most eight a
    // key are wanted: four floats in and four out. Taking any of these counts at its word would
    // mean billions of items, far past the 1 MiB allowed below.
    const struct
    {
        const char* name;
        const PackedIntVector* times;
        uint32_t values;
        const PackedFloatVector* slopes;
        int keys;
        float slope;
    } cases[] = {
        {"times of bit size 0 past the values", &zeroTimes, 3, nullptr, 3, 0.1f},
        {"more values than their bytes", nullptr, 0xFFFFFFFFu, nullptr, 0, 0.0f},
        {"slopes of bit size 0 past eight a value", nullptr, 3, &flatSlopes, 3, 0.25f},
    };
    for (const auto& c : cases)
    {
        CompressedAnimationCurve packed = good;
        if (c.times)
            packed.m_Times = *c.times;
        if (c.slopes)
            packed.m_Slopes = *c.slopes;
        packed.m_Values.m_NumItems = c.values;
        QuaternionCurve back;
        const uint64_t peaks = SumOfAllocatorPeaks();
        CompressedAnimationCurve::UnpackRotationCurve(packed, back);
        EXPECT_LT(SumOfAllocatorPeaks() - peaks, uint64_t(1) << 20) << c.name;
        ASSERT_EQ(back.curve.GetKeyCount(), c.keys) << c.name;
        for (int i = 0; i < c.keys; ++i)
        {
            const KeyframeTpl<Quaternionf>& key = back.curve.GetKey(i);
            EXPECT_FLOAT_EQ(key.time, c.times ? 0.0f : 0.5f * float(i)) << c.name;
            EXPECT_NEAR(key.value.w, 1.0f, 1e-3f) << c.name;
            EXPECT_NEAR(key.inSlope.x, c.slope, 0.01f) << c.name;
            EXPECT_EQ(key.outSlope, key.inSlope) << c.name;
        }
    }
}

TEST(CompressedAnimationCurveTest, SlopesStoreOnceWhenEqualAndWeightsComeBackAsThirds)
{
    QuaternionCurve curve;
    curve.curve = MakeCurve({0, 1});
    CompressedAnimationCurve packed;
    CompressedAnimationCurve::PackRotationCurve(packed, curve);
    // Two keys of four floats: the out slopes equal the in slopes, so one set is stored and serves
    // both on unpacking.
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);
    QuaternionCurve back;
    CompressedAnimationCurve::UnpackRotationCurve(packed, back);
    const KeyframeTpl<Quaternionf>& key = back.curve.GetKey(1);
    EXPECT_EQ(key.inSlope, key.outSlope);
    // Weights and their mode are not stored: the curve went in with mode 3 and weights of 0.9 and
    // comes back with mode 0 and thirds.
    EXPECT_EQ(key.weightedMode, 0);
    EXPECT_EQ(key.inWeight.x, 1.0f / 3.0f);
    EXPECT_NEAR(key.value.w, 1.0f, 1e-3f);

    curve.curve.GetKeysForEditing()[1].outSlope = Quaternionf(0.5f, 0, 0, 0);
    CompressedAnimationCurve::PackRotationCurve(packed, curve);
    // One differing out slope makes every key store both sets, 2 x 2 x 4 floats. The record was
    // used before, so this also shows that packing replaces the old items instead of adding to
    // them.
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 16u);
}
} // namespace CompressedMeshTests
