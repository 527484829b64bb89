/*
 * Checks which compute kernels the device dispatches for skinning and blend shapes, and what it
 * binds to them. The tests register compute shaders under the instance ids that the built-in
 * resources give for their names; the device finds them there, and each shader records the calls
 * made on it. Kernel choice, buffers, values and group counts are read back from those recordings.
 * A last test covers the upload of bone matrices that a job is still computing.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using SkinCall = ComputeShader::RecordedCall;
using SkinCallKind = ComputeShader::CallKind;

class GPUSkinningTest : public ObjectModelTest
{
protected:
    // The built-in table is cleared and filled again after the test's own persistent manager is in
    // place, so its ids belong to that manager.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Instance ids of the built-in entries; no resource file behind them.
        m_Files = std::make_unique<PathNamePersistentManager>(kMemManager);
        m_PreviousFiles = SetPersistentManager(m_Files.get());
        ResetBuiltinResourcesForTests();
        InitializeBuiltinResources();
    }
    void TearDown() override
    {
        ResetBuiltinResourcesForTests();
        ObjectModelTest::TearDown();
        // The previous manager goes back before m_Files is destroyed, so the global pointer never
        // refers to a deleted one.
        SetPersistentManager(m_PreviousFiles);
        m_Files.reset();
    }

    // A compute shader of that many kernels that the built-in resources answer for the name.
    ComputeShader* InstallBuiltinComputeShader(const char* name, int kernels)
    {
        const int32_t instanceID = GetBuiltinResourceManager().GetResourceInstanceID(ComputeShader::GetClassType(), name);
        EXPECT_NE(instanceID, 0) << name;
        const Type* type = ComputeShader::GetClassType();
        // The shader is created registered under the built-in id, so a lookup by name ends at this
        // object.
        ComputeShader* shader = static_cast<ComputeShader*>(Object::Produce(type, type, instanceID, kMemBaseObject, kCreateRegistered));
        // Kernels are added in index order, and the tests identify them by index, not by name.
        for (int i = 0; i < kernels; ++i)
            shader->AddKernel(("Kernel" + std::to_string(i)).c_str());
        return shader;
    }
    // The id is what a recorded buffer binding reports, so distinct ids show which buffer reached
    // which name.
    GfxBuffer* MakeComputeBuffer(uint32_t id, uint64_t size = 64)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = kGfxBufferTargetCompute;
        desc.id = id;
        return m_Device.Device().CreateBuffer(desc);
    }
    // The kernels dispatched and their group counts along x.
    static std::vector<std::pair<int32_t, int32_t>> Dispatches(const ComputeShader& shader)
    {
        std::vector<std::pair<int32_t, int32_t>> dispatches;
        // Keeps the dispatches and skips the recorded value and buffer calls, which the kernel
        // test does not compare.
        for (const SkinCall& call : shader.GetRecordedCalls())
        {
            if (call.kind == SkinCallKind::kDispatch)
                dispatches.emplace_back(call.kernel, call.groups[0]);
        }
        return dispatches;
    }

    ScopedNullGfxDevice m_Device;
    std::unique_ptr<PathNamePersistentManager> m_Files;
    PersistentManager* m_PreviousFiles = nullptr;
};

// One dispatch of a group for the kernel; none for -1.
std::vector<std::pair<int32_t, int32_t>> ExpectedSkinDispatches(int32_t kernel)
{
    if (kernel < 0)
        return {};
    return {{kernel, 1}};
}

TEST_F(GPUSkinningTest, KernelsFollowBoneCountAndChannelsAndUnsupportedMasksDispatchNothing)
{
    ComputeShader* skinning = InstallBuiltinComputeShader("Internal-Skinning.compute", 16);
    ComputeShader* blend = InstallBuiltinComputeShader("Internal-BlendShape.compute", 3);
    struct KernelCase
    {
        int32_t bones;
        uint32_t channels;
        int32_t skinKernel; // -1: no dispatch
        int32_t blendKernel;
    };
    // The skinning numbers fit four kernels per bone count, starting at 0 for 255, 4 for 1, 8 for
    // 2 and 12 for 4, plus 0, 1, 2 or 3 for channels 1, 3, 5 and 7. So 2 bones with channels 3
    // give 8 + 1 = 9. Blend shapes ignore the bone count, which is why 3 bones stop the skinning
    // dispatch alone. Channels 0, 8 and 9 stop both.
    const KernelCase cases[] = {
        {2, 3, 9, 1},   {4, 7, 15, 2},  {255, 1, 0, 0}, {1, 5, 6, 0},
        {2, 0, -1, -1}, {2, 8, -1, -1}, {3, 1, -1, 0},  {2, 9, -1, -1},
    };
    SkinVertexStreams streams;
    for (const KernelCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.bones << " bones, channels " << test.channels);
        // The shaders live through the whole loop, so old recordings are dropped or they would
        // count towards the next case.
        skinning->ClearRecordedCalls();
        blend->ClearRecordedCalls();
        GetGfxDevice().SkinOnGPU(streams, nullptr, nullptr, 10, test.bones, test.channels);
        GetGfxDevice().ApplyBlendShapes(nullptr, nullptr, 0, 10, test.channels, 0.5f);
        EXPECT_EQ(Dispatches(*skinning), ExpectedSkinDispatches(test.skinKernel));
        EXPECT_EQ(Dispatches(*blend), ExpectedSkinDispatches(test.blendKernel));
    }
}

TEST_F(GPUSkinningTest, KernelsGetTheirNamedBuffersByComputeIdAndValues)
{
    ComputeShader* skinning = InstallBuiltinComputeShader("Internal-Skinning.compute", 16);
    ComputeShader* blend = InstallBuiltinComputeShader("Internal-BlendShape.compute", 3);
    GfxBuffer* matrices = MakeComputeBuffer(11);
    GfxBuffer* output = MakeComputeBuffer(12);
    const SkinVertexStreams streams{MakeComputeBuffer(13), MakeComputeBuffer(14)};
    GetGfxDevice().SkinOnGPU(streams, matrices, output, 65, 2, 3);
    const auto& skinCalls = skinning->GetRecordedCalls();
    // One integer, four buffers and the dispatch make 6 calls. Their order is fixed here, so
    // reordering the bindings breaks the test even if the result is the same.
    ASSERT_EQ(skinCalls.size(), 6u);
    EXPECT_EQ(skinCalls[0].kind, SkinCallKind::kSetInt);
    EXPECT_STREQ(PropertyNameFromID(skinCalls[0].name), "g_VertCount");
    EXPECT_EQ(skinCalls[0].intValue, 65);
    const char* const bufferNames[] = {"inMatrices", "inVertices", "inSkin", "outVertices"};
    // Same order as the names above: matrices 11, vertices 13, skin 14, output 12.
    const uint32_t bufferIDs[] = {11, 13, 14, 12};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(bufferNames[i]);
        EXPECT_EQ(skinCalls[1 + i].kind, SkinCallKind::kSetBuffer);
        EXPECT_EQ(skinCalls[1 + i].kernel, 9);
        EXPECT_STREQ(PropertyNameFromID(skinCalls[1 + i].name), bufferNames[i]);
        EXPECT_EQ(skinCalls[1 + i].bufferID, bufferIDs[i]);
    }
    EXPECT_EQ(Dispatches(*skinning), (std::vector<std::pair<int32_t, int32_t>>{{9, 2}})) << "65 vertices take two groups of 64";

    GetGfxDevice().ApplyBlendShapes(streams.vertices, output, 7, 0, 3, 0.25f);
    EXPECT_TRUE(blend->GetRecordedCalls().empty()) << "no vertices, no dispatch";
    GetGfxDevice().ApplyBlendShapes(streams.vertices, output, 7, 128, 3, 0.25f);
    const auto& blendCalls = blend->GetRecordedCalls();
    // Two integers, one float, two buffers and the dispatch. The first buffer argument is bound as
    // inOutMeshVertices, the second as inBlendShapeVertices.
    ASSERT_EQ(blendCalls.size(), 6u);
    EXPECT_STREQ(PropertyNameFromID(blendCalls[0].name), "g_FirstVert");
    EXPECT_EQ(blendCalls[0].intValue, 7);
    EXPECT_STREQ(PropertyNameFromID(blendCalls[1].name), "g_VertCount");
    EXPECT_EQ(blendCalls[1].intValue, 128);
    EXPECT_EQ(blendCalls[2].kind, SkinCallKind::kSetFloat);
    EXPECT_STREQ(PropertyNameFromID(blendCalls[2].name), "g_Weight");
    EXPECT_EQ(blendCalls[2].floatValue, 0.25f);
    EXPECT_STREQ(PropertyNameFromID(blendCalls[3].name), "inOutMeshVertices");
    EXPECT_EQ(blendCalls[3].bufferID, 13u);
    EXPECT_STREQ(PropertyNameFromID(blendCalls[4].name), "inBlendShapeVertices");
    EXPECT_EQ(blendCalls[4].bufferID, 12u);
    // 128 vertices fill exactly two groups of 64, so no third group is added.
    EXPECT_EQ(Dispatches(*blend), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
}

TEST_F(GPUSkinningTest, MissingBuiltinShaderDoesNothingAndIsAskedForAgainNextCall)
{
    const SkinVertexStreams streams;
    {
        // Neither shader is installed yet; the capture takes whatever the two calls log.
        ScopedLogCapture capture;
        GetGfxDevice().SkinOnGPU(streams, nullptr, nullptr, 64, 1, 1);
        GetGfxDevice().ApplyBlendShapes(nullptr, nullptr, 0, 64, 1, 1.0f);
    }
    ComputeShader* skinning = InstallBuiltinComputeShader("Internal-Skinning.compute", 16);
    // The earlier failure must not be remembered: the same call now finds the shader and
    // dispatches kernel 4, for 1 bone and channels 1.
    GetGfxDevice().SkinOnGPU(streams, nullptr, nullptr, 64, 1, 1);
    EXPECT_EQ(Dispatches(*skinning), (std::vector<std::pair<int32_t, int32_t>>{{4, 1}}));
}

struct SkinPoseJobData
{
    float* matrices;
    int count;
};

// Stores its own index in every float of the matrices, 16 per matrix, so the last float of three
// matrices is 47.
void ComputeSkinPoseJob(void* userData)
{
    SkinPoseJobData* data = static_cast<SkinPoseJobData*>(userData);
    for (int i = 0; i < data->count * 16; ++i)
        data->matrices[i] = static_cast<float>(i);
}

TEST_F(GPUSkinningTest, PoseUploadWaitsItsJobAndTheLastReferenceFreesThePose)
{
    GfxBuffer* matrixBuffer = MakeComputeBuffer(21, 3 * 64);
    float matrices[3 * 16] = {};
    // The pose is built by hand in memory taken under kMemGfxDevice, and its label must name the
    // same one, because the device frees it through that label.
    void* memory = AllocateMemory(sizeof(SkinPoseData), alignof(SkinPoseData), kMemGfxDevice, 0, "tests/GPUSkinning", __LINE__);
    SkinPoseData* pose = new (memory) SkinPoseData();
    pose->label = kMemGfxDevice;
    // One reference for each UpdateSkinPoseBuffer call below; each call gives one up.
    pose->referenceCount = 2;
    pose->matrices = matrices;
    pose->matrixCount = 3;
    SkinPoseJobData job{matrices, 3};
    // The job writes into arrays on this stack frame, so it has to finish before the test returns.
    // The first upload waits for it.
    ScheduleJob(pose->fence, &ComputeSkinPoseJob, &job);

    m_Device.Device().SetLogging(true);
    GetGfxDevice().UpdateSkinPoseBuffer(matrixBuffer, pose);
    // After the wait the fence no longer refers to any job group.
    EXPECT_FALSE(pose->fence.NamesGroup());
    EXPECT_EQ(pose->referenceCount.load(), 1);
    float uploaded[3 * 16];
    std::memcpy(uploaded, m_Device.Device().GetBufferBytes(matrixBuffer), sizeof(uploaded));
    // The array started as zeros, so 47 in the last slot shows that the upload came after the job
    // and covered all three matrices.
    EXPECT_EQ(uploaded[47], 47.0f) << "all 3 x 64 bytes, after the job";
    // The last reference: the pose is freed under its own label.
    GetGfxDevice().UpdateSkinPoseBuffer(matrixBuffer, pose);
}
} // namespace
