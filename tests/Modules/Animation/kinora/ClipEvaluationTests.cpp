// The streamed and dense clip writers and the sampling of the three clip
// parts: stream layout, dense frame counts, the streamed cache forward and
// backward, dense clamping and extrapolation, constants, and the check of
// clips read from outside.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/Animation/kinora/ClipBuilders.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
using namespace kinora;

AnimationCurveTpl<float> Curve(std::initializer_list<std::pair<float, float>> keys, float slope = 0.0f)
{
    AnimationCurveTpl<float> curve;
    for (const auto& [time, value] : keys)
    {
        KeyframeTpl<float> key(time, value);
        // Both sides of the key get the same slope, so the default of 0 makes the curve flat at
        // its keys.
        key.inSlope = key.outSlope = slope;
        curve.GetKeysForEditing().push_back(key);
    }
    // The keys went straight into the key list, so anything the curve cached about them has to be
    // dropped before it is evaluated.
    curve.InvalidateCache();
    return curve;
}

float AsFloat(uint32_t word)
{
    float f;
    // Copies the bits instead of converting the number: 0x7F800000 becomes infinity, not about 2.1
    // billion.
    std::memcpy(&f, &word, 4);
    return f;
}

struct ClipFixture : testing::Test
{
    memory::ChainedAllocator allocator{1 << 16, kMemAnimation};
    Clip* clip = CreateClip(allocator);

    std::vector<uint32_t> Words() const
    {
        const uint32_t* words = clip->m_StreamedClip.data.Get();
        return std::vector<uint32_t>(words, words + clip->m_StreamedClip.dataCount);
    }
    // A failed assertion leaves only this function, so the test goes on after the failure is
    // recorded.
    void Build(StreamedClipBuilder& builder) { ASSERT_TRUE(builder.Write(clip->m_StreamedClip, allocator)); }
};

TEST_F(ClipFixture, OneKeyCurveGivesALowestAndAZeroKeyAndTheStreamEndsAtInfinity)
{
    StreamedClipBuilder builder(1, 4);
    builder.AddFloatCurve(Curve({{0.0f, 5.0f}}), 0);
    Build(builder);
    const std::vector<uint32_t> w = Words();
    // A frame is a time and a key count followed by five words per key: the curve index, three
    // further words and the value last. One key makes 7 words, so the two frames take 14 and the
    // end frame, with no keys, adds 2.
    ASSERT_EQ(2u * 7u + 2u, w.size());
    EXPECT_EQ(-FLT_MAX, AsFloat(w[0]));
    EXPECT_EQ(1u, w[1]);
    EXPECT_EQ(5.0f, AsFloat(w[6]));
    EXPECT_EQ(0.0f, AsFloat(w[7]));
    EXPECT_EQ(5.0f, AsFloat(w[13]));
    // The bits of positive infinity: a time that no sample reaches, which ends the stream.
    EXPECT_EQ(0x7F800000u, w[14]);
    EXPECT_EQ(0u, w[15]);
}

TEST_F(ClipFixture, KeysAtOneTimeFormOneFrameByCurveIndexAndStepValuesKeepTheirBits)
{
    StreamedClipBuilder builder(3, 16);
    // Curve 2 goes in before curve 0 so that the order by index within a frame cannot come from
    // the order of adding.
    builder.AddFloatCurve(Curve({{0.0f, 1.0f}, {1.0f, 2.0f}}), 2);
    builder.AddFloatCurve(Curve({{0.0f, 3.0f}, {1.0f, 4.0f}}), 0);
    // A NaN with a payload, which arithmetic could alter. It is compared as an integer because a
    // NaN never equals itself.
    const uint32_t nanBits = 0x7FA00001u;
    // The first step time, 0.5, gets no frame of its own. Its value is already in the opening
    // frame, and the frame after time 0 is the one at time 1.
    const float times[2] = {0.5f, 1.0f};
    float values[2];
    std::memcpy(&values[0], &nanBits, 4);
    values[1] = 9.0f;
    builder.AddConstantKeys(1, times, values, 2);
    Build(builder);
    const std::vector<uint32_t> w = Words();
    // Frame -FLT_MAX: curves 0, 1 (the first step), 2.
    EXPECT_EQ(-FLT_MAX, AsFloat(w[0]));
    ASSERT_EQ(3u, w[1]);
    // Keys are five words apart after the two header words, hence indices at 2, 7 and 12 and the
    // value of the middle key at 11. The next frame starts at 2 + 3 × 5 = 17, and the one after it
    // at 17 + 2 + 2 × 5 = 29.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), (std::vector<uint32_t>{w[2], w[7], w[12]}));
    EXPECT_EQ(nanBits, w[11]);
    // Frame 0: curves 0 and 2.
    EXPECT_EQ(0.0f, AsFloat(w[17]));
    ASSERT_EQ(2u, w[18]);
    EXPECT_EQ(0u, w[19]);
    EXPECT_EQ(2u, w[24]);
    // Frame 1: the three curves again.
    EXPECT_EQ(1.0f, AsFloat(w[29]));
    EXPECT_EQ(3u, w[30]);
    EXPECT_EQ(0x7F800000u, w[w.size() - 2]);
    EXPECT_TRUE(IsValidClip(*clip));
}

TEST_F(ClipFixture, DenseFrameCounts)
{
    struct Case
    {
        float start, stop, rate;
        int32_t frames;
    };
    // The span times the rate is rounded up and one frame is added: 1.05 × 10 = 10.5 becomes 11,
    // so 12 frames. An empty or reversed range still gets two frames.
    const Case cases[] = {{1.0f, 1.0f, 30.0f, 2}, {0.0f, 1.0f, 10.0f, 11}, {0.0f, 1.05f, 10.0f, 12}, {1.0f, 0.0f, 10.0f, 2}, {0.0f, 0.1f, 10.0f, 2}};
    for (const Case& c : cases)
    {
        DenseClip part;
        CreateDenseClip(part, 2, c.start, c.stop, c.rate, allocator);
        EXPECT_EQ(c.frames, part.m_FrameCount) << c.start << " " << c.stop << " " << c.rate;
        EXPECT_EQ(uint32_t(c.frames) * 2u, part.m_SampleArrayCount);
    }
}

TEST_F(ClipFixture, StreamedSamplingForwardBackwardAndRepeated)
{
    StreamedClipBuilder builder(5, 64);
    for (uint32_t k = 0; k < 5; ++k)
        builder.AddFloatCurve(Curve({{0.0f, float(k)}, {1.0f, float(k) + 2.0f}, {2.0f, -1.0f}}, 1.0f), k);
    Build(builder);
    CreateConstantClip(clip->m_ConstantClip, 2, allocator);
    // Constant curves follow the five streamed ones in the output, so these two values are
    // expected at 5 and 6.
    clip->m_ConstantClip.data.Get()[0] = 7.0f;
    clip->m_ConstantClip.data.Get()[1] = -7.0f;
    memory::HeapAllocator heap{kMemAnimation};
    StreamedClipCache* cache = CreateStreamedClipCache(*clip, heap);
    CurveOutput* output = CreateCurveOutput(*clip, heap);
    ASSERT_EQ(7u, output->m_Count);

    const float times[] = {-1.0f, 0.25f, 0.5f, 1.0f, 1.5f, 3.0f};
    std::vector<std::vector<float>> forward;
    for (float t : times)
    {
        SampleClip(*clip, t, *cache, *output);
        // Copied out, since the next sample overwrites the same output buffer.
        forward.emplace_back(output->m_Values, output->m_Values + output->m_Count);
    }
    // Held before and after the keys, through the keys at them, constants last.
    EXPECT_NEAR(3.0f, forward[0][3], 1e-4f);
    EXPECT_NEAR(5.0f, forward[3][3], 1e-4f);
    EXPECT_NEAR(-1.0f, forward[5][3], 1e-4f);
    EXPECT_EQ(7.0f, forward[2][5]);
    EXPECT_EQ(-7.0f, forward[2][6]);

    // The same time again leaves the cache as it was.
    const uint32_t position = cache->m_Position;
    SampleClip(*clip, 3.0f, *cache, *output);
    EXPECT_EQ(position, cache->m_Position);

    // Backwards restarts and gives the forward values.
    for (size_t i = std::size(times); i-- > 0;)
    {
        SampleClip(*clip, times[i], *cache, *output);
        for (uint32_t k = 0; k < output->m_Count; ++k)
            EXPECT_EQ(forward[i][k], output->m_Values[k]) << times[i] << " " << k;
    }
    DestroyCurveOutput(output, heap);
    DestroyStreamedClipCache(cache, heap);
}

TEST_F(ClipFixture, DenseSamplingClampsAndExtrapolatesBeforeTheFirstFrame)
{
    DenseClip& part = clip->m_DenseClip;
    CreateDenseClip(part, 1, 1.0f, 1.3f, 10.0f, allocator);
    // Stops the test before the four samples are written if the part was made with fewer frames.
    ASSERT_EQ(4, part.m_FrameCount);
    float* s = part.m_SampleArray.Get();
    s[0] = 1.0f;
    s[1] = 3.0f;
    s[2] = 4.0f;
    s[3] = 8.0f;
    memory::HeapAllocator heap{kMemAnimation};
    StreamedClipCache* cache = CreateStreamedClipCache(*clip, heap);
    CurveOutput* output = CreateCurveOutput(*clip, heap);
    struct Case
    {
        float time, value;
    };
    // Times before the start are extrapolated for less than one frame: 0.95 lies half a frame
    // early, giving 1 - 0.5 × (3 - 1) = 0. From a whole frame early the first value is held. At
    // 1.15 the result is halfway between 3 and 4, past the end the last value is held, and NaN
    // gives the first.
    const Case cases[] = {{0.8f, 1.0f}, {0.9f, 1.0f}, {0.95f, 0.0f}, {1.0f, 1.0f}, {1.15f, 3.5f}, {1.3f, 8.0f}, {5.0f, 8.0f}, {NAN, 1.0f}};
    for (const Case& c : cases)
    {
        SampleClip(*clip, c.time, *cache, *output);
        EXPECT_NEAR(c.value, output->m_Values[0], 1e-4f) << c.time;
    }
    DestroyCurveOutput(output, heap);
    DestroyStreamedClipCache(cache, heap);
}

TEST_F(ClipFixture, IsValidClipRejectsTruncatedAndInflatedCounts)
{
    // A new clip on each call, so the damage done by one case cannot reach the next.
    auto fresh = [this] {
        Clip* made = CreateClip(allocator);
        StreamedClipBuilder builder(2, 16);
        builder.AddFloatCurve(Curve({{0.0f, 1.0f}, {1.0f, 2.0f}}), 0);
        builder.AddFloatCurve(Curve({{0.5f, 1.0f}}), 1);
        // An EXPECT and not an ASSERT, because the lambda returns a value and ASSERT would need a
        // plain return.
        EXPECT_TRUE(builder.Write(made->m_StreamedClip, allocator));
        CreateDenseClip(made->m_DenseClip, 3, 0.0f, 1.0f, 2.0f, allocator);
        return made;
    };
    EXPECT_TRUE(IsValidClip(*fresh()));
    struct Case
    {
        const char* name;
        void (*spoil)(Clip&);
    };
    // Cutting three words removes the two-word end frame and one word of the last key. The valid
    // curve indices are 0 and 1, so writing 2 is out of range, and shrinking the count to 1 makes
    // the existing index 1 invalid. The dense part has 3 frames of 3 curves, 9 samples, so one
    // sample less no longer covers it.
    const Case cases[] = {
        {"words cut mid-key", [](Clip& c) { c.m_StreamedClip.dataCount -= 3; }},
        {"words cut mid-header", [](Clip& c) { c.m_StreamedClip.dataCount = 1; }},
        {"key count inflated", [](Clip& c) { c.m_StreamedClip.data.Get()[1] = 0x40000000u; }},
        {"curve index out of range", [](Clip& c) { c.m_StreamedClip.data.Get()[2] = 2; }},
        {"curve count shrunk", [](Clip& c) { c.m_StreamedClip.curveCount = 1; }},
        {"dense frames inflated", [](Clip& c) { c.m_DenseClip.m_FrameCount = 0x7FFFFFFF; }},
        {"dense curves inflated", [](Clip& c) { c.m_DenseClip.m_CurveCount = 0x80000000u; }},
        {"dense frames zero", [](Clip& c) { c.m_DenseClip.m_FrameCount = 0; }},
        {"dense samples short", [](Clip& c) { c.m_DenseClip.m_SampleArrayCount -= 1; }},
    };
    for (const Case& c : cases)
    {
        Clip* spoilt = fresh();
        c.spoil(*spoilt);
        EXPECT_FALSE(IsValidClip(*spoilt)) << c.name;
    }
    // A streamed curve count no key refers to still has to match the values
    // the compiled clip stores deltas for.
    Clip* counted = fresh();
    const ClipMuscleConstant* constant = CreateClipMuscleConstant(*counted, allocator);
    ASSERT_NE(nullptr, constant);
    EXPECT_TRUE(IsValidClipMuscleConstant(*constant));
    // The change is made to the clip after the constant was built, and the constant sees it, so it
    // refers to this clip and does not hold a copy.
    counted->m_StreamedClip.curveCount = 0xFFFFFFFFu;
    // The clip alone still passes, since a larger count leaves every curve index in range; only
    // the check against the stored deltas can notice it.
    EXPECT_TRUE(IsValidClip(*counted));
    EXPECT_FALSE(IsValidClipMuscleConstant(*constant));
}
} // namespace
