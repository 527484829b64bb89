// Skin weights in every format, the skinning block's layout and lifetime
// (its fence, its allocator), and what the skinning unit registers.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshSkinningTests
{
// Checks how a mesh's skin weights are handed out per bone count, and how the skinning block is
// laid out, shared and freed. The weight table writes one kind of source into the mesh's shared
// payload, asks GetBoneWeights for a format, and tells a pointer into stored data from a converted
// copy. The block tests pair AllocateSkinData with ReleaseSkinData, once through an allocator that
// can shift the block and once with a job still running on its fence. The last test looks up
// registered markers and the vertex format for skinned output.
constexpr uint32_t kPosition = 1u << kShaderChannelPosition;
constexpr uint32_t kIndicesOnly = 1u << kShaderChannelBlendIndices;

class MeshSkinningTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Mesh = NewRegisteredObject<Mesh>();
        // Two vertices with positions only, so a test starts without skin data.
        m_Mesh->ResizeVertices(2, kPosition);
    }
    // Looks the payload up at each call, because unsharing can put another one in its place.
    SharedMeshData& Shared() { return *m_Mesh->GetSharedMeshData(); }
    void SetVariableWords(const std::vector<uint32_t>& words)
    {
        // The words are written straight into the payload, past the mesh's setters, so the mesh
        // must first hold a copy of its own. An empty list leaves the mesh without variable
        // weights.
        m_Mesh->UnshareMeshData();
        dynamic_array<uint32_t>& stored = Shared().GetVariableBoneCountWeights().m_Data;
        stored.clear();
        for (uint32_t word : words)
            stored.push_back(word);
    }

    Mesh* m_Mesh = nullptr;
};

// Which skin data a row puts into the mesh before asking for weights.
enum class SkinSource
{
    kNone,
    kIndicesOnly,
    kRecords,
    kVariable,
};

TEST_F(MeshSkinningTest, BoneWeightsInEveryFormat)
{
    const BoneWeights4 records[2] = {{{0.75f, 0.25f, 0, 0}, {3, 5, 0, 0}}, {{0.5f, 0.25f, 0.25f, 0}, {1, 2, 4, 0}}};
    // Vertex 0: bones 7 (30000) and 9 (10000); vertex 1: bone 2 alone.
    const std::vector<uint32_t> words = {3, 5, 6, (30000u << 16) | 7u, (10000u << 16) | 9u, (0xFFFFu << 16) | 2u};
    struct Case
    {
        const char* name;
        SkinSource source;
        int32_t bones;
        bool expectNull;
        // True when the result must point at stored data instead of a converted copy.
        bool expectInPlace;
        float weights[2];
        int32_t indices[2];
        // Size for both vertices: 32 bytes each for four bones, 16 for two, 4 for one. The
        // variable words are 6 * 4 = 24 bytes in all.
        uint64_t byteSize;
    };
    // The bone count names the wanted format, and 255 asks for the variable words themselves.
    // Three is no format: it logs and gives null. Records are never turned into variable words, so
    // asking for 255 with records alone also gives null, without a log entry.
    const Case cases[] = {
        {"no skin data", SkinSource::kNone, 4, true, false, {}, {}, 0},
        {"three bones", SkinSource::kRecords, 3, true, false, {}, {}, 0},
        {"indices alone weigh fully on the first", SkinSource::kIndicesOnly, 4, false, false, {1, 0}, {6, 0}, 64},
        {"records in their own stream read in place", SkinSource::kRecords, 4, false, true, {0.75f, 0.25f}, {3, 5}, 64},
        {"two bones from the records", SkinSource::kRecords, 2, false, false, {0.75f, 0.25f}, {3, 5}, 32},
        {"one bone from the records", SkinSource::kRecords, 1, false, false, {}, {3, 0}, 8},
        {"variable words over their sum", SkinSource::kVariable, 2, false, false, {0.75f, 0.25f}, {7, 9}, 32},
        {"variable words as four", SkinSource::kVariable, 4, false, false, {0.75f, 0.25f}, {7, 9}, 64},
        {"variable words as they are", SkinSource::kVariable, 255, false, true, {}, {}, 24},
        {"no variable words", SkinSource::kRecords, 255, true, false, {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Dropping the channels, restoring two vertices and emptying the words keeps one row's
        // source out of the next.
        m_Mesh->Clear(false);
        m_Mesh->ResizeVertices(2, kPosition);
        SetVariableWords({});
        if (c.source == SkinSource::kRecords)
            m_Mesh->SetBoneWeightsUnchecked(records, 2);
        if (c.source == SkinSource::kIndicesOnly)
        {
            m_Mesh->AddChannels(kIndicesOnly);
            // Fetched after AddChannels, since adding a channel lays the vertex streams out again.
            const StridedChannel indices = m_Mesh->GetVertexData().GetChannelPointer(kShaderChannelBlendIndices);
            const uint32_t values[2][4] = {{6, 0, 0, 0}, {8, 0, 0, 0}};
            // Four 32-bit indices per vertex; the second vertex lies one stride on, which need not
            // be 16 bytes.
            std::memcpy(indices.pointer, values[0], 16);
            std::memcpy(indices.pointer + indices.stride, values[1], 16);
        }
        // The words open with offsets, one per vertex plus an end: vertex 0 owns words 3 and 4,
        // vertex 1 owns word 5, and 6 is the end. A weight word has the weight in its high half
        // and the bone in its low half. Vertex 0 then gives 30000 / 40000 = 0.75 for bone 7 and
        // 0.25 for bone 9.
        if (c.source == SkinSource::kVariable)
            SetVariableWords(words);

        ScopedLogCapture log;
        uint64_t size = 0;
        const void* result = Shared().GetBoneWeights(c.bones, &size);
        // Checked before the null rows leave the loop, so those without data are shown to be
        // silent too.
        EXPECT_EQ(log.CountContaining("Unknown bonesPerVertex in GetBoneWeights()"), c.bones == 3 ? 1u : 0u);
        if (c.expectNull)
        {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(size, c.byteSize);
        if (c.bones == 255)
        {
            // The words are returned as stored, so there is no record to decode below.
            EXPECT_EQ(result, Shared().GetVariableBoneCountWeights().m_Data.data());
            continue;
        }
        const uint8_t* stream = m_Mesh->GetVertexData().GetChannelPointer(kShaderChannelBlendWeights).pointer;
        // Rows fed from indices alone or from words have no blend weight channel, and a missing
        // channel must not count as read in place.
        EXPECT_EQ(result == stream && stream != nullptr, c.expectInPlace);
        // Zeros stand for what a format lacks: the one-bone format has no weights, and its row
        // expects 0 for them.
        float weights[2] = {};
        int32_t indices[2] = {};
        if (c.bones == 4)
        {
            const BoneWeights4& first = *static_cast<const BoneWeights4*>(result);
            weights[0] = first.weight[0], weights[1] = first.weight[1];
            indices[0] = first.boneIndex[0], indices[1] = first.boneIndex[1];
            if (c.source == SkinSource::kIndicesOnly)
            {
                // The second vertex shows that the conversion stepped by the channel's stride.
                EXPECT_EQ(static_cast<const BoneWeights4*>(result)[1].boneIndex[0], 8);
            }
        }
        else if (c.bones == 2)
        {
            const BoneWeights2& first = *static_cast<const BoneWeights2*>(result);
            weights[0] = first.weight[0], weights[1] = first.weight[1];
            indices[0] = first.boneIndex[0], indices[1] = first.boneIndex[1];
        }
        else
        {
            // One bone per vertex is a bare index, with full weight implied.
            indices[0] = *static_cast<const int32_t*>(result);
        }
        EXPECT_FLOAT_EQ(weights[0], c.weights[0]);
        EXPECT_FLOAT_EQ(weights[1], c.weights[1]);
        EXPECT_EQ(indices[0], c.indices[0]);
        EXPECT_EQ(indices[1], c.indices[1]);
    }
}

// Hands out 64-aligned blocks moved by an offset, and counts them.
struct OffsetSkinAllocator
{
    // Set by the test before it allocates; 0 keeps the block on a 64-byte boundary.
    static inline size_t offset = 0;
    static inline int live = 0;
    static void* Allocate(size_t size, size_t)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the sum is rounded
        // up. For size 200 and offset 16 that is 343 / 64 * 64 = 320, where 280 bytes are needed.
        uint8_t* base = static_cast<uint8_t*>(std::aligned_alloc(64, (size + offset + 64 + 63) / 64 * 64));
        ++live;
        // The start of the real allocation is kept 16 bytes below the returned block, in the 64
        // bytes set aside for it.
        std::memcpy(base + offset + 48, &base, sizeof(base));
        return base + offset + 64;
    }
    static void Deallocate(void* block)
    {
        uint8_t* base = nullptr;
        // Reads the start from the block itself, so freeing does not depend on the current value
        // of offset.
        std::memcpy(&base, static_cast<uint8_t*>(block) - 16, sizeof(base));
        --live;
        std::free(base);
    }
};
constexpr SkinDataAllocator kOffsetAllocator{&OffsetSkinAllocator::Allocate, &OffsetSkinAllocator::Deallocate};

TEST_F(MeshSkinningTest, ABlockThatPutsThePosesOffACacheLineIsRefused)
{
    MeshSkinning::SetSkinDataAllocator(&kOffsetAllocator);
    // The poses lie a whole number of cache lines into the block, so a block shifted by 16 shifts
    // them off the boundary too.
    for (size_t offset : {size_t(0), size_t(16)})
    {
        SCOPED_TRACE(offset);
        OffsetSkinAllocator::offset = offset;
        ScopedLogCapture log;
        MeshSkinningData* data = MeshSkinning::AllocateSkinData(3, 2);
        EXPECT_EQ(log.CountContaining("cachedPose should be cache line aligned"), offset == 0 ? 0u : 1u);
        EXPECT_EQ(data != nullptr, offset == 0);
        // In the refused case data is null, which the release accepts.
        MeshSkinning::ReleaseSkinData(data);
        EXPECT_EQ(OffsetSkinAllocator::live, 0) << "a refused block goes back too";
    }
    // The allocator setting is global and would otherwise reach later tests.
    MeshSkinning::SetSkinDataAllocator(nullptr);
}

TEST_F(MeshSkinningTest, TheBlockHoldsPosesThenWeightsAfterACacheLineHeader)
{
    MeshSkinningData* data = MeshSkinning::AllocateSkinData(3, 2);
    ASSERT_NE(data, nullptr);
    const uint8_t* header = reinterpret_cast<const uint8_t*>(data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data->cachedPose) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(data->cachedPose), header + sizeof(MeshSkinningData));
    // Three 4x4 float matrices take 192 bytes, and the blend shape weights follow with no gap.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(data->blendShapeWeights), header + sizeof(MeshSkinningData) + 3 * sizeof(Matrix4x4f));
    EXPECT_EQ(data->boneCount, 3);
    EXPECT_EQ(data->blendShapeCount, 2);
    EXPECT_EQ(data->prepared, 1);
    // The caller starts as the only holder, so one release frees the block.
    EXPECT_EQ(data->referenceCount.load(), 1);
    MeshSkinning::ReleaseSkinData(data);

    MeshSkinningData* bare = MeshSkinning::AllocateSkinData(0, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->blendShapeWeights, nullptr) << "no blend shapes, no weights; still room for one pose";
    MeshSkinning::ReleaseSkinData(bare);
    MeshSkinning::ReleaseSkinData(nullptr);
}

// Atomic because the job may set it on another thread while the test reads it.
std::atomic<bool> gSlowDeformationDone{false};
void SlowDeformation(void*)
{
    // Long enough for the releases to arrive while the job is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gSlowDeformationDone = true;
}

TEST_F(MeshSkinningTest, TheLastReleaseWaitsForTheDeformationAndDropsThePayload)
{
    MeshSkinningData* data = MeshSkinning::AllocateSkinData(1, 0);
    ASSERT_NE(data, nullptr);
    // Gives the block its own reference on the payload, which makes two with the mesh's.
    data->sharedMeshData = m_Mesh->AcquireSharedMeshData();
    data->referenceCount = 2;
    gSlowDeformationDone = false;
    ScheduleJob(data->fence, &SlowDeformation, nullptr);
    // Takes the count from 2 to 1, so the payload has to stay.
    MeshSkinning::ReleaseSkinData(data);
    EXPECT_EQ(Shared().GetRefCount(), 2) << "another holder keeps the block";
    MeshSkinning::ReleaseSkinData(data);
    // The job sets the flag after its sleep, so it is up here only if the last release waited on
    // the fence.
    EXPECT_TRUE(gSlowDeformationDone);
    EXPECT_EQ(Shared().GetRefCount(), 1);
}

TEST_F(MeshSkinningTest, TheMarkersAndTheOutputFormatAreRegistered)
{
    // Another part of the run may already have a profiler manager; only one created here is
    // destroyed below.
    const bool ownProfiler = !GetProfilerManager();
    if (ownProfiler)
        CreateProfilerManager();
    for (const char* name : {"MeshSkinning.Update", "MeshSkinning.UpdateImmediate", "MeshSkinning.Prepare", "MeshSkinning.Render",
                             "MeshSkinning.WaitForSkinThreads", "MeshSkinning.SkinOnGPU", "MeshSkinning.CalcMatrices",
                             "UpdateSkinnedMeshBoundingVolumes", "CopyChannels"})
    {
        SCOPED_TRACE(name);
        const ProfilerMarker* marker = GetProfilerManager()->FindMarker(name);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetCategory(), 0);
        EXPECT_EQ(marker->GetFlags(), 8);
    }
    if (ownProfiler)
        DestroyProfilerManager();
    const VertexFormat* format = GetSkinningTexCoord4Format();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetAvailableChannels(), 1u << kShaderChannelTexCoord4);
    const ChannelInfo& channel = format->GetChannels().channels[kShaderChannelTexCoord4];
    EXPECT_EQ(channel.format, kChannelFormatFloat32);
    EXPECT_EQ(channel.GetDimension(), 3u);
    // One check for both: the channel starts at offset 0 of stream 0.
    EXPECT_EQ(channel.stream + channel.offset, 0);
}
} // namespace MeshSkinningTests
