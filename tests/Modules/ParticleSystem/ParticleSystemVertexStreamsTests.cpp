// Particle vertex streams: the layouts stream lists give, the default lists
// of the renderer, the instance records, the layout hash, and the values the
// per-particle stream pass writes.
#include <gtest/gtest.h>
#include <xxhash.h>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ParticleSystemVertexStreamsTests
{
using namespace ParticleSystemTestSupport;

// Turns short lists of stream numbers into the fixed-size, terminated form the particle code
// reads, then checks what is derived from them: vertex strides and channel formats, instance
// records, the renderer's cached layout and its hash, and the floats the stream pass writes. The
// layout tests call the functions directly, the renderer tests go through an object that keeps its
// layout until it is cleared or forced, and the write tests fill three particles by hand and read
// the output block back as floats.
std::vector<uint8_t> List(std::vector<uint8_t> streams)
{
    // Zero is itself a stream number, so the terminator has to stand before the zero padding;
    // otherwise the padding would be read as more streams.
    streams.push_back(kParticleVertexStreamCount);
    streams.resize(kParticleStreamListBytes, 0);
    return streams;
}

TEST(ParticleVertexStreams, ListsLayOutToTheirStrideBlockFormatsAndMask)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> streams;
        bool custom;
        uint16_t initialStride;
        // The block counts the bytes of streams packed into the texture-coordinate channels.
        // Position, UV and four randoms give 12 bytes plus a block of 6 floats, 24 bytes, so a
        // stride of 36. Those six floats fill channel 4 with the UV and two randoms, and the other
        // two go on into channel 5.
        uint16_t stride, block;
        std::vector<std::pair<int, uint16_t>> formats; // channel, format word
    };
    const Case cases[] = {
        {"default billboards", {0, 1, 3, 4}, false, 0, 36, 8, {{0, 0x300}, {1, 0x300}, {3, 0x402}, {4, 0x200}}},
        {"mesh with normals, tangents and two UV sets", {0, 1, 2, 3, 4, 5}, false, 8, 68, 16,
         {{0, 0x300}, {1, 0x300}, {2, 0x400}, {3, 0x402}, {4, 0x200}, {5, 0x400}}},
        {"custom position, colour, UV, centre, random X", {0, 3, 4, 10, 23}, true, 0, 40, 24, {{0, 0x300}, {3, 0x402}, {4, 0x400}, {5, 0x200}}},
        {"custom position, UV, random XYZW", {0, 4, 26}, true, 0, 36, 24, {{0, 0x300}, {4, 0x400}, {5, 0x200}}},
        {"empty custom list", {}, true, 0, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleVertexLayout layout;
        ComputeParticleVertexLayout(List(c.streams).data(), c.custom, false, c.initialStride, layout, 0);
        EXPECT_EQ(layout.vertexStride, c.stride);
        EXPECT_EQ(layout.blockSize, c.block);
        // Rebuilt from the expected formats, so a case can't list a channel and forget its mask
        // bit.
        uint32_t mask = 0;
        uint16_t formats[14] = {};
        for (const auto& [channel, format] : c.formats)
        {
            formats[channel] = format;
            mask |= 1u << channel;
        }
        // Compares all 14 entries, so a format left in a channel the case doesn't list fails too.
        EXPECT_EQ(std::memcmp(layout.formats, formats, sizeof(formats)), 0);
        EXPECT_EQ(layout.channelMask, mask);
    }
}

TEST(ParticleVertexStreams, AllFortySixStreamsAreLaidOutAndAnUnknownByteLogsAtEachUse)
{
    std::vector<uint8_t> all;
    uint32_t components = 0;
    for (uint8_t s = 0; s < kParticleVertexStreamCount; ++s)
    {
        all.push_back(s);
        // Streams 0 to 3 have channels of their own and add 44 bytes together, the constant in the
        // stride below; the rest share the packed block.
        if (s >= 4)
            components += GetParticleVertexStreamComponents(s);
    }
    const std::vector<uint8_t> list = List(all);
    EXPECT_EQ(CountParticleVertexStreams(list.data()), 46);
    ParticleVertexLayout layout;
    ComputeParticleVertexLayout(list.data(), true, false, 0, layout, 0);
    EXPECT_EQ(layout.blockSize, 4 * components);
    EXPECT_EQ(layout.vertexStride, 44 + 4 * components);
    EXPECT_TRUE(layout.noiseTotal && layout.noiseStep);
    EXPECT_EQ(layout.channelMask >> 4, 0xFFu) << "every texture-coordinate channel";

    ScopedLogCapture capture;
    ParticleVertexLayout withBad;
    ComputeParticleVertexLayout(List({0, 47, 3}).data(), false, false, 0, withBad, 7);
    // The same list and layout object a second time: the message is logged again, and the stride
    // stays at 16 (12 for position, 4 for colour) because the result is rebuilt, not added to.
    // Byte 46 ends a list, so 47 is the first value that counts as unknown.
    ComputeParticleVertexLayout(List({0, 47, 3}).data(), false, false, 0, withBad, 7);
    EXPECT_EQ(withBad.vertexStride, 16);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Unexpected Particle System vertex stream (47)");
    EXPECT_EQ(capture.Entry(0).instanceID, 7);
}

TEST(ParticleVertexStreams, InstanceRecordsCarryAMatrixColourAndTheOtherStreams)
{
    uint32_t stride = 0, block = 0;
    ComputeParticleInstanceRecord(List({0, 3, 9}).data(), stride, block, 0);
    // Taking the block off leaves 52 bytes here (56 - 4) and in the next case (80 - 28), so the
    // fixed part doesn't grow with the list.
    EXPECT_EQ(stride, 56u);
    EXPECT_EQ(block, 4u);
    ComputeParticleInstanceRecord(List({0, 1, 3, 4, 19, 34}).data(), stride, block, 0);
    EXPECT_EQ(stride, 80u);
    EXPECT_EQ(block, 28u);
    // The instanced layout leaves those streams to the record.
    ParticleVertexLayout layout;
    ComputeParticleVertexLayout(List({0, 3, 9}).data(), false, true, 0, layout, 0);
    // Only position and colour, 12 + 4 bytes, remain per vertex; stream 9 has moved to the
    // instance record.
    EXPECT_EQ(layout.vertexStride, 16);
}

class ParticleRendererLayoutTest : public ParticleWorldTest
{
};

TEST_F(ParticleRendererLayoutTest, TheActiveListFollowsTheRenderModeAndIsHashedAndRebuiltOnlyWhenCleared)
{
    ParticleSystemRenderer* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    ParticleSystemRendererData& d = renderer->GetData();
    uint16_t formats[14] = {};
    renderer->UpdateVertexLayout(false, formats);
    EXPECT_EQ(std::vector<uint8_t>(d.m_ActiveVertexStreams, d.m_ActiveVertexStreams + 5), (std::vector<uint8_t>{0, 1, 3, 4, 46}));
    EXPECT_EQ(d.m_VertexStride, 36);
    EXPECT_EQ(formats[4], 0x200);
    // The hash covers the full fixed length, so the bytes behind the terminator count as well and
    // must be the same for equal lists to hash equally.
    EXPECT_EQ(d.m_LayoutHash, XXH32(d.m_ActiveVertexStreams, kParticleStreamListBytes, 0x8F37154B));
    EXPECT_NE(renderer->GetVertexFormat(), nullptr);

    // Changing the list alone keeps the layout until it is cleared or forced.
    d.m_UseCustomVertexStreams = true;
    const uint8_t custom[] = {0, 3, 4, 10, 23, 46};
    std::memcpy(d.m_VertexStreams, custom, sizeof(custom));
    // Not forced, so the cached stride of 36 stays although the list has changed. The format
    // output is optional and may be null.
    renderer->UpdateVertexLayout(false, nullptr);
    EXPECT_EQ(d.m_VertexStride, 36);
    renderer->UpdateVertexLayout(true, nullptr);
    // 12 + 4 bytes for position and colour plus six packed floats: 2 for the UV, 3 for the centre
    // and 1 random.
    EXPECT_EQ(d.m_VertexStride, 40);

    // Mesh mode without a mesh draws nothing of its own.
    d.m_UseCustomVertexStreams = false;
    renderer->SetRenderMode(kParticleRenderModeMesh);
    // This call isn't forced, so it sees the new mode only because SetRenderMode clears the
    // layout.
    renderer->UpdateVertexLayout(false, nullptr);
    EXPECT_EQ(d.m_ActiveVertexStreams[0], 46);
    EXPECT_EQ(d.m_VertexStride, 0);
    EXPECT_FALSE(renderer->CanUseGPUInstancing()) << "no material with an instancing pass";
}

class ParticleStreamWriteTest : public ::testing::Test
{
protected:
    ParticleStreamWriteTest() : particles(kMemTempAlloc), scratch(4, true, false) {}

    void SetUp() override
    {
        particles.Reserve(4);
        particles.Resize(3);
        particles.count = 3;
        for (int i = 0; i < 3; ++i)
        {
            particles.randomSeed[i] = 100u + i;
            particles.agePercent[i] = 10.0f * i;
            particles.invStartLifetime[i] = 0.5f;
            particles.startSize[0][i] = 1.0f + i;
            particles.rotation[2][i] = 0.25f * i;
        }
        // The frames below are fractions of this count: 0.4 of 8 frames is frame 3.2.
        view.m_FrameCount = 8.0f;
        scratch.m_Frames[0] = 0.375f;
        scratch.m_Frames[1] = 0.4f;
        scratch.m_Frames[2] = 0.0f;
    }

    // The values of the list's records, record size s.
    std::vector<float> Write(const std::vector<uint8_t>& streams, uint32_t s, ParticleStreamTargets& targets)
    {
        // Room for three records of s bytes plus four spare floats. A float the pass leaves alone
        // still reads -1, a value these tests don't expect from a write.
        std::vector<float> block(3 * s / 4 + 4, -1.0f);
        WriteParticleVertexStreams(List(streams).data(), reinterpret_cast<uint8_t*>(block.data()), s, false, view, nullptr, particles, scratch,
                                   targets, false, 3);
        return block;
    }

    ParticleSystemParticles particles;
    ParticleGeometryView view;
    ParticleGeometryScratch scratch;
};

TEST_F(ParticleStreamWriteTest, StreamsAreWrittenInBufferOrderAndMissingSourcesGiveZeros)
{
    // A record is 7 floats, 28 bytes: blend at 0, centre at 1 to 3, size at 4, angular velocity at
    // 5 and custom data at 6. Stream 0 takes no room in it.
    ParticleStreamTargets targets;
    // Frame blend, centre (the writer's), size X, angular velocity Z (absent), custom 1 X (absent).
    const std::vector<float> v = Write({0, 8, 10, 12, 17, 31}, 28, targets);
    EXPECT_EQ(targets.targets[0], reinterpret_cast<const uint8_t*>(v.data())) << "fixed streams only marked";
    // The blend takes the first 4 bytes, so the centre's target starts right behind it.
    EXPECT_EQ(targets.targets[10], reinterpret_cast<const uint8_t*>(v.data()) + 4);
    EXPECT_EQ(targets.targets[12], nullptr) << "written here, not by the writer";
    for (int p = 0; p < 3; ++p)
    {
        const float* r = v.data() + 7 * p;
        EXPECT_EQ(r[1], -1.0f) << "the centre is left to the writer";
        EXPECT_EQ(r[4], 1.0f + p) << "size x";
        EXPECT_EQ(r[5], 0.0f) << "no angular velocity";
        EXPECT_EQ(r[6], 0.0f) << "no custom data";
    }
    EXPECT_EQ(v[0], 0.0f) << "0.375 of 8 frames is frame 3 exactly";
    // Index 7 is the first float of the second record: 3.2 less its whole frame leaves 0.2 to
    // blend.
    EXPECT_NEAR(v[7], 0.2f, 1e-5f) << "0.4 of 8 frames";
}

TEST_F(ParticleStreamWriteTest, SeedRandomsHoldOverALifeAndAgeRandomsFollowTheAge)
{
    ParticleStreamTargets targets;
    const std::vector<float> before = Write({23, 27}, 8, targets);
    // Adds 0.02 to the age of particle 1, a tiny step that still has to change its age random. Its
    // record is floats 2 and 3: the seed random, then the age random.
    particles.agePercent[1] += 0.00002f * 1000.0f;
    const std::vector<float> after = Write({23, 27}, 8, targets);
    EXPECT_EQ(before[2], after[2]);
    EXPECT_NE(before[3], after[3]);
    // 101 is the seed SetUp gives particle 1. The constant is added to it, so changing either one
    // changes every value drawn for this stream.
    EXPECT_EQ(before[2], RandomFromSeed(101u + 0x3FB09A55u));
    EXPECT_GE(before[3], 0.0f);
    EXPECT_LE(before[3], 1.0f);
}

TEST_F(ParticleStreamWriteTest, AnUnknownByteLogsAndTakesNoRoom)
{
    ParticleStreamTargets targets;
    ScopedLogCapture capture;
    const std::vector<float> v = Write({50, 22}, 4, targets);
    // The record is only 4 bytes, so stream 22 has to start at offset 0. It reads 0.5, the inverse
    // start lifetime set in SetUp.
    EXPECT_EQ(v[0], 0.5f);
    // Once for the whole pass, although three particles were written.
    EXPECT_EQ(capture.CountContaining("Unexpected Particle System vertex stream (50)"), 1u);
}

TEST_F(ParticleRendererLayoutTest, TheInstanceBufferGrowsBy32AndIsReplacedOnlyAfterACPUFence)
{
    ScopedNullGfxDevice device;
    ParticleSystemRenderer* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    ComputeBuffer* first = renderer->PrepareInstanceBuffer(40, 56);
    ASSERT_NE(first, nullptr);
    // 40 records round up to the next multiple of 32, which is 64, so a request for exactly 64
    // still fits the same buffer.
    EXPECT_EQ(first->GetCount(), 64u);
    EXPECT_EQ(renderer->PrepareInstanceBuffer(64, 56), first);
    // Taken before the growth, so the difference below belongs to that one replacement.
    const uint32_t fences = device.Device().GetInsertedCPUFenceCount();
    ComputeBuffer* second = renderer->PrepareInstanceBuffer(65, 56);
    EXPECT_EQ(second->GetCount(), 96u);
    EXPECT_EQ(device.Device().GetInsertedCPUFenceCount(), fences + 1);
    // The fence waited on is the one just inserted, so the old buffer isn't given up while earlier
    // work may still use it.
    EXPECT_EQ(device.Device().GetLastWaitedCPUFence(), fences + 1);
    // Ten records would fit into 96, but the stride differs, and that alone forces a new buffer.
    EXPECT_EQ(renderer->PrepareInstanceBuffer(10, 80)->GetStride(), 80u);
}
} // namespace ParticleSystemVertexStreamsTests
