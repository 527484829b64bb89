/*
 * Checks the draws, uploads and buffer remaps that an InstancingBatcher produces, using a device
 * that records them. Instances reach the batcher as runs of records that name a node of a queue,
 * or as explicit draw arguments with matrices and property arrays. The batcher packs them into
 * constant-buffer bytes, splits them at its instance limit and issues the draws. Expected bytes
 * are compared as 32-bit words, so a wrong offset, conversion or fallback shows at its exact
 * place. The instancing globals are set before each batcher is initialized and decide whether
 * array sizes are fixed or flexible.
 */
#include <gtest/gtest.h>
#include <bit>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
constexpr int32_t kDrawFloat = GpuProgramParameters::kValueFloat;
constexpr int32_t kDrawHalf = GpuProgramParameters::kValueHalf;
constexpr int32_t kDrawInt = GpuProgramParameters::kValueInt;

// Every mesh draws 6 indices; the set-up counts its calls.
bool SetUpInstancedTestMesh(void* context, const RenderNode& node, int32_t, uint32_t, MeshDrawInfo& out)
{
    // The context is the scene's setups counter, so a test can tell how often the batcher asked
    // for a mesh.
    ++*static_cast<int32_t*>(context);
    out = MeshDrawInfo();
    out.indexCount = 6;
    // Encodes the mesh in the draw: mesh 0 has 4 vertices and mesh 1 has 5, so a recorded draw
    // reveals which mesh it used.
    out.vertexCount = uint32_t(4 + node.meshKey);
    return true;
}

// One node per instance, meshes chosen by the function of the index.
struct InstancedScene
{
    InstancedScene(uint32_t count, int32_t (*meshOf)(uint32_t))
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            RenderNode node;
            node.meshKey = meshOf(i);
            queue.GetNodes().push_back(node);
            // One record per instance, naming its node by queue index.
            records.push_back(InstanceRecord::ForNode(i, 0));
        }
        context.setup = SetUpInstancedTestMesh;
        // The context points into this scene, at its counter and its queue. A copied scene would
        // still count and draw through the original's members.
        context.setupContext = &setups;
        context.queue = &queue;
    }
    RenderNodeQueue queue;
    std::vector<InstanceRecord> records;
    InstancedDrawContext context;
    int32_t setups = 0;
};

// A batcher over one buffer: matrices at 0, colour at 64 (struct of 80 bytes).
void InitializeMatrixColorBatcher(InstancingBatcher& batcher, int32_t arraySize)
{
    // The parameters end with this function, while callers go on to draw with the batcher they
    // initialized.
    GpuProgramParameters vertex;
    // The buffer is declared as 160 bytes, two elements of 80. That is the size the remap test
    // expects to see restored.
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Props", 160,
        {MakeInstancingStruct("PropsArray", arraySize, 80,
                              {{"quarn_ObjectToWorldArray", kDrawFloat, 4, 4, 0}, {"_Color", kDrawFloat, 1, 4, 64}})}));
    InitializeInstancing(batcher, vertex);
}

uint32_t FloatWord(float value)
{
    // Compares floats by their bits, which tells 0.0 from -0.0; an ordinary comparison would call
    // them equal.
    return std::bit_cast<uint32_t>(value);
}

std::vector<uint32_t> UploadWords(const InstancingRecordingDevice& device, size_t upload)
{
    const std::vector<uint8_t>& bytes = device.uploads[upload].bytes;
    std::vector<uint32_t> words(bytes.size() / 4);
    // Copied and not cast, because bytes may not be read in place through a uint32_t pointer. A
    // tail shorter than four bytes is left out by the division above.
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}
} // namespace

TEST_F(GfxDeviceTest, InstancedDrawsSplitAtTheBufferLimit)
{
    // The null device has no flexible sizing, so the declared array size of 1024 is the limit.
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    InstancingBatcher batcher;
    InitializeMatrixColorBatcher(batcher, 1024);
    ASSERT_EQ(batcher.GetMaxInstanceCount(), 1024u);
    InstancedScene scene(2500, [](uint32_t) { return 0; });
    InstancingRecordingDevice recorder;

    batcher.RenderInstances(recorder, scene.queue.GetNodeData(), scene.records.data(), uint32_t(scene.records.size()), 1, scene.context);
    ASSERT_EQ(recorder.draws.size(), 3u);
    // 2500 instances fill two batches of 1024 and leave 452.
    const uint32_t counts[3] = {1024, 1024, 452};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(recorder.draws[i].instanceCount, counts[i]);
        EXPECT_EQ(recorder.draws[i].baseInstance, 0u);
        // The uploaded base ID is the base instance plus a half: each batch starts again at 0 in
        // its own fill, hence 0.5 three times.
        EXPECT_EQ(recorder.baseInstanceIDs[i], 0.5f);
    }
    ASSERT_EQ(recorder.uploads.size(), 3u);
    EXPECT_EQ(recorder.uploads[2].bytes.size(), 451u * 80 + 80) << "the last fill is sized for 452";
    // The mesh stays the same across the splits, so it is set up once and not once per batch.
    EXPECT_EQ(scene.setups, 1);
    EXPECT_TRUE(recorder.remaps.empty()) << "no flexible sizing on the null device";
    EXPECT_EQ(scene.queue.GetDependencyCount(), 3u);
}

// Neighbours with different meshes cannot share a draw, but they can share a constant buffer. The
// order 0, 1, 0, 1, 0 gives five draws of one instance over a single upload, and each draw finds
// its element through its base instance.
TEST_F(GfxDeviceTest, InstancedDrawsOfAlternatingMeshesShareOneFill)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    InstancingBatcher batcher;
    InitializeMatrixColorBatcher(batcher, 1024);
    InstancedScene scene(5, [](uint32_t i) { return int32_t(i % 2); });
    InstancingRecordingDevice recorder;

    batcher.RenderInstances(recorder, scene.queue.GetNodeData(), scene.records.data(), 5, 1, scene.context);
    ASSERT_EQ(recorder.draws.size(), 5u);
    EXPECT_EQ(recorder.uploads.size(), 1u);
    // A mesh is set up again when it returns: two distinct meshes still cost five calls.
    EXPECT_EQ(scene.setups, 5);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(recorder.baseInstanceIDs[i], float(i) + 0.5f);
        EXPECT_EQ(recorder.draws[i].baseInstance, i);
        EXPECT_EQ(recorder.draws[i].instanceCount, 1u);
        EXPECT_EQ(recorder.draws[i].vertexCount, 4u + i % 2);
    }
}

// With flexible sizing the buffer is bound at a rounded size, not at the exact one. The batcher
// remaps it before drawing and maps it back afterwards, so two remaps surround the one draw.
TEST_F(GfxDeviceTest, RoundedInstancingSizesRemapBuffersAndBack)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererOpenGLES3x));
    InstancingBatcher batcher;
    InitializeMatrixColorBatcher(batcher, 2);
    ASSERT_TRUE(batcher.UsesFlexibleArraySize());
    InstancedScene scene(40, [](uint32_t) { return 0; });
    InstancingRecordingDevice recorder;

    batcher.RenderInstances(recorder, scene.queue.GetNodeData(), scene.records.data(), 40, 1, scene.context);
    ASSERT_EQ(recorder.remaps.size(), 2u);
    // A buffer key has the name index in its low 32 bits and the byte size in its high 32 bits.
    // The cast to uint32_t keeps a sign from spreading into the size half.
    const uint64_t name = uint32_t(PropertyIDFromName("QuarnInstancing_Props").index);
    // 64 instances of 80 bytes = 5120, rounded to 6144.
    EXPECT_EQ(recorder.remaps[0].instanceCount, 64u);
    EXPECT_EQ(recorder.remaps[0].newKeys[0], name | (uint64_t(6144) << 32));
    // An instance count of 0 marks the remap that goes back to the declared sizes.
    EXPECT_EQ(recorder.remaps[1].instanceCount, 0u);
    EXPECT_EQ(recorder.remaps[1].newKeys[0], name | (uint64_t(160) << 32)) << "the declared size again";
    ASSERT_EQ(recorder.uploads.size(), 1u);
    // The upload has to use the enlarged key, since that is the one bound while the draw runs.
    EXPECT_EQ(recorder.uploads[0].key, recorder.remaps[0].newKeys[0]);
    EXPECT_EQ(recorder.uploads[0].bytes.size(), 40u * 80) << "filled for the 40 drawn";
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].instanceCount, 40u);
}

// Compares a whole fill word by word. The struct mixes floats, halves, ints and a matrix, with
// built-in values from the node or the records and ordinary ones from the block or the material.
// At 176 bytes an instance takes 44 words, so two take 88.
TEST_F(GfxDeviceTest, PackedInstanceBuffersMatchTheirByteImage)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    GpuProgramParameters vertex;
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_All", 512,
        {MakeInstancingStruct("AllArray", 4, 176,
                              {{"quarn_LODFadeArray", kDrawFloat, 1, 2, 0},
                               {"quarn_RenderingLayerArray", kDrawFloat, 1, 1, 8},
                               {"_Scale", kDrawHalf, 1, 1, 12},
                               {"quarn_SHArArray", kDrawFloat, 1, 4, 16},
                               {"quarn_SHAgArray", kDrawFloat, 1, 4, 32},
                               {"quarn_SHAbArray", kDrawFloat, 1, 4, 48},
                               {"quarn_ProbesOcclusionArray", kDrawHalf, 1, 4, 64},
                               {"_Steps", kDrawInt, 1, 2, 72},
                               {"quarn_LightmapSTArray", kDrawFloat, 1, 4, 80},
                               {"quarn_DynamicLightmapSTArray", kDrawFloat, 1, 4, 96},
                               {"quarn_WorldToObjectArray", kDrawFloat, 4, 4, 112}})}));
    InstancingBatcher batcher;
    InitializeInstancing(batcher, vertex);
    // The SH members at 16, 32 and 48 and the lightmap members at 80 and 96 each follow one
    // another without a gap, so both groups get their bit.
    EXPECT_EQ(batcher.GetContiguousGroups(), (1u << kInstancingSHAr) | (1u << kInstancingLightmapST));

    // Two instances: a scaled node with fade mode 3 and a block; a zero
    // matrix (whose inverse is zeros) with its values from the material.
    ShaderPropertySheet block;
    // The material sets the same two names with other values, so instance 0 also shows that the
    // node's block wins over the material.
    block.SetFloat(PropertyIDFromName("_Scale"), -2.0f);
    block.SetVector(PropertyIDFromName("_Steps"), Vector4f(2.9f, -1e10f, 0, 0));
    ShaderPropertySheet material;
    material.SetFloat(PropertyIDFromName("_Scale"), 0.5f);
    material.SetVector(PropertyIDFromName("_Steps"), Vector4f(std::numeric_limits<float>::quiet_NaN(), -2.5f, 0, 0));
    RenderNodeQueue queue;
    RenderNode scaled;
    scaled.worldMatrix.SetIdentity();
    scaled.worldMatrix.Get(0, 0) = 2.0f;
    scaled.worldMatrix.Get(0, 3) = 4.0f;
    // The fade is a 16-bit fraction of 65535. Its first packed value is the full fraction and its
    // second keeps only the top four bits: 0xFFFF gives 1 and 0xF000 / 65535, both negative in
    // mode 3. 0x1000 has no lower bits, so its two values are equal.
    scaled.lodFade = 0xFFFF;
    scaled.lodFadeMode = 3;
    // The mask is written as raw bits into a member declared as float. Converting the number would
    // lose bit 0, since a float holds 24 significant bits.
    scaled.renderingLayerMask = 0x80000001u;
    scaled.propertyBlock = &block;
    // This node has no block, so both ordinary properties come from the material.
    RenderNode zero;
    std::memset(zero.worldMatrix.m_Data, 0, sizeof(zero.worldMatrix.m_Data));
    zero.lodFade = 0x1000;
    queue.GetNodes().push_back(scaled);
    queue.GetNodes().push_back(zero);

    uint32_t perInstance = 0;
    batcher.GetInstanceRecordLayout(0, &perInstance, nullptr, nullptr, nullptr);
    // The run length does not depend on which probe members are declared: the buffer has only the
    // three SH A members, yet 7 probe records are reserved.
    ASSERT_EQ(perInstance, 11u) << "node, 7 probe, occlusion, 2 lightmap records";
    std::vector<InstanceRecord> records(22);
    for (uint32_t i = 0; i < 2; ++i)
    {
        InstanceRecord* run = &records[i * 11];
        run[0] = InstanceRecord::ForNode(i, 0);
        for (uint32_t r = 1; r < 11; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                run[r].value[c] = float(i * 100 + r * 10 + c);
    }
    InstancedDrawContext context;
    context.queue = &queue;
    context.material = &material;
    InstancingRecordingDevice recorder;
    // The count is in records, not instances: 22 records make two instances of 11.
    batcher.RenderInstances(recorder, queue.GetNodeData(), records.data(), 22, 1, context);
    ASSERT_EQ(recorder.uploads.size(), 1u);
    const std::vector<uint32_t> words = UploadWords(recorder, 0);
    ASSERT_EQ(words.size(), 88u);

    // Words are little-endian, so the first of two halves sits in the low bits: 0x55105500 is 80
    // followed by 81. Words that cannot be read as floats, such as masks and ints, are given as
    // hex or plain numbers.
    const std::vector<uint32_t> expected = {
        // instance 0: LOD fade 0xFFFF in mode 3, layer bits, half -2, SH A from records 1-3
        0xBF800000u, 0xBF7000F0u, 0x80000001u, 0x0000C000u,
        FloatWord(10), FloatWord(11), FloatWord(12), FloatWord(13),
        FloatWord(20), FloatWord(21), FloatWord(22), FloatWord(23),
        FloatWord(30), FloatWord(31), FloatWord(32), FloatWord(33),
        // occlusion (record 8) as halves 80, 81, 82, 83; ints 2 and saturated -1e10
        0x55105500u, 0x55305520u, 2u, 0x80000000u,
        // lightmap records 9 and 10
        FloatWord(90), FloatWord(91), FloatWord(92), FloatWord(93),
        FloatWord(100), FloatWord(101), FloatWord(102), FloatWord(103),
        // inverse of scale x 2, translate x 4 (column-major; the translation's zeros negated)
        FloatWord(0.5f), 0, 0, 0, 0, FloatWord(1), 0, 0, 0, 0, FloatWord(1), 0, FloatWord(-2), FloatWord(-0.0f), FloatWord(-0.0f), FloatWord(1),
        // instance 1: fade 0x1000, layer 1, material half 0.5, SH A 110..133
        0x3D800080u, 0x3D800080u, 1u, 0x00003800u,
        FloatWord(110), FloatWord(111), FloatWord(112), FloatWord(113),
        FloatWord(120), FloatWord(121), FloatWord(122), FloatWord(123),
        FloatWord(130), FloatWord(131), FloatWord(132), FloatWord(133),
        // occlusion 180..183 as halves; NaN gives 0, -2.5 truncates to -2
        0x59A859A0u, 0x59B859B0u, 0u, 0xFFFFFFFEu,
        FloatWord(190), FloatWord(191), FloatWord(192), FloatWord(193),
        FloatWord(200), FloatWord(201), FloatWord(202), FloatWord(203),
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    ASSERT_EQ(expected.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i)
    {
        // The half at byte 12 leaves the two bytes after it unwritten.
        const uint32_t mask = i % 44 == 3 ? 0xFFFFu : 0xFFFFFFFFu;
        EXPECT_EQ(words[i] & mask, expected[i]) << "word " << i;
    }
}

// Each member asks for something the packer cannot supply: sprite values for a node that is not a
// sprite, an LOD fade of four components where the packing test uses two, and a 3×3 matrix. Such
// members are reported and skipped, and packing goes on to the next.
TEST_F(GfxDeviceTest, InstancedPackingWarnsAndLeavesValuesUnwritten)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    GpuProgramParameters vertex;
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Odd", 256,
        {MakeInstancingStruct("OddArray", 4, 96,
                              {{"quarn_SpriteFlipArray", kDrawFloat, 1, 2, 0},
                               {"quarn_SpriteRendererColorArray", kDrawFloat, 1, 4, 16},
                               {"quarn_LODFadeArray", kDrawFloat, 1, 4, 32},
                               {"_Basis", kDrawFloat, 3, 3, 48}})}));
    InstancingBatcher batcher;
    InitializeInstancing(batcher, vertex);
    RenderNodeQueue queue;
    RenderNode node;
    // The sprite warning carries this ID, so the log entry leads to the renderer concerned.
    node.rendererInstanceID = 42;
    queue.GetNodes().push_back(node);
    // Both records name the same node. Two instances and four odd members still give only three
    // messages: warnings are not repeated per instance, and the two sprite members share one.
    const InstanceRecord records[2] = {InstanceRecord::ForNode(0, 0), InstanceRecord::ForNode(0, 0)};
    InstancedDrawContext context;
    context.queue = &queue;
    InstancingRecordingDevice recorder;

    ScopedLogCapture log;
    batcher.RenderInstances(recorder, queue.GetNodeData(), records, 2, 1, context);
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Entry(0).message, "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.");
    EXPECT_EQ(log.Entry(0).instanceID, 42);
    // The property goes by its name without the Array ending of the declared member. Blocks set
    // values under the shorter name too, as quarn_SHC in the next test.
    EXPECT_EQ(log.Entry(1).message, "Instancing: Unhandled property 'quarn_LODFade'. Values are undefined.");
    EXPECT_EQ(log.Entry(2).message, "Instancing: Ignore property '_Basis' because the data type is not supported. Values are undefined.");
}

// Draws three instances with a limit of two, from arrays of different lengths. This shows which
// source each member takes and what it falls back to when its list ends. Both uploads are joined
// and compared as one run of instances.
TEST_F(GfxDeviceTest, ExplicitInstancedDrawsPackBlockArraysMatricesAndSamples)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    GpuProgramParameters vertex;
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Explicit", 352,
        {MakeInstancingStruct("ExplicitArray", 2, 176,
                              {{"quarn_ObjectToWorldArray", kDrawFloat, 4, 4, 0},
                               {"quarn_SHArArray", kDrawFloat, 1, 4, 64},
                               {"quarn_SHAgArray", kDrawFloat, 1, 4, 80},
                               {"quarn_SHAbArray", kDrawFloat, 1, 4, 96},
                               {"quarn_SHCArray", kDrawFloat, 1, 4, 112},
                               {"quarn_ProbesOcclusionArray", kDrawFloat, 1, 4, 128},
                               {"_Color", kDrawFloat, 1, 4, 144},
                               {"_Level", kDrawInt, 1, 4, 160}})}));
    InstancingBatcher batcher;
    InitializeInstancing(batcher, vertex);
    ASSERT_EQ(batcher.GetMaxInstanceCount(), 2u);

    InstancingRecordingDevice recorder;
    // The test owns this mesh and its vertex buffer and gives both back at the end, the buffer
    // through the recorder that created it.
    SharedMeshData* mesh = SharedMeshData::Create(kMemGeometry);
    mesh->GetVertexData().LayoutChannels(4, 1u << kShaderChannelPosition, 0, kChannelIndexOrder, kDefaultChannelFormats);
    GfxBufferDesc desc;
    desc.size = 48;
    mesh->m_GPUVertexBuffer = recorder.CreateBuffer(desc);
    SubMesh sub;
    sub.indexCount = 6;
    mesh->GetSubMeshes().push_back(sub);

    ShaderPropertySheet* block = ShaderPropertySheet::CreateShared(kMemShader);
    // Three entries, one per instance, while the other arrays stop at two. The third instance
    // therefore still has its own SH C but must fall back for the rest.
    const Vector4f shc[3] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12)};
    const Vector4f occlusion[2] = {Vector4f(0.1f, 0.2f, 0.3f, 0.4f), Vector4f(0.5f, 0.6f, 0.7f, 0.8f)};
    const Vector4f colors[2] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1)};
    // Covers the int conversion: 2.9 and -2.9 truncate to 2 and -2, 1e20 saturates at 0x7FFFFFFF
    // and NaN becomes 0.
    const Vector4f levels[2] = {Vector4f(2.9f, -2.9f, 1e20f, std::numeric_limits<float>::quiet_NaN()), Vector4f(7, 8, 9, 10)};
    block->SetArray(PropertyIDFromName("quarn_SHC"), kShaderPropertyVector, shc, 3);
    block->SetArray(PropertyIDFromName("quarn_ProbesOcclusion"), kShaderPropertyVector, occlusion, 2);
    block->SetArray(PropertyIDFromName("_Color"), kShaderPropertyVector, colors, 2);
    block->SetArray(PropertyIDFromName("_Level"), kShaderPropertyVector, levels, 2);
    ShaderPropertySheet material;
    // Used only by the third instance, for which the block's colour array has no entry.
    material.SetVector(PropertyIDFromName("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    Matrix4x4f matrices[2];
    matrices[0].SetIdentity();
    matrices[0].Get(0, 3) = 3.0f;
    matrices[1].SetIdentity();
    matrices[1].Get(1, 1) = 2.0f;
    const Vector4f sha[3] = {Vector4f(11, 12, 13, 14), Vector4f(21, 22, 23, 24), Vector4f(31, 32, 33, 34)};
    // Three instances over a list of two matrices: the third gets zeros.
    const InstancedDrawArgs args(block, sha, nullptr, nullptr, 1, 3, matrices, 2);
    // The arguments hold their own reference by now, so the block lives until they go out of
    // scope. Releasing it before they were built would have destroyed it.
    block->Release();

    batcher.DrawMeshInstanced(recorder, args, *mesh, 0, 1, false, &material);
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_EQ(recorder.draws[0].instanceCount, 2u);
    EXPECT_EQ(recorder.draws[1].instanceCount, 1u);
    // Two draws but a single base ID, and it is 0.0 without the half that record-driven draws add.
    ASSERT_EQ(recorder.baseInstanceIDs.size(), 1u);
    EXPECT_EQ(recorder.baseInstanceIDs[0], 0.0f);
    ASSERT_EQ(recorder.uploads.size(), 2u);

    std::vector<uint32_t> words = UploadWords(recorder, 0);
    const std::vector<uint32_t> second = UploadWords(recorder, 1);
    // The second upload continues where the first stopped, so instance k starts at word k * 44
    // whichever draw it belonged to.
    words.insert(words.end(), second.begin(), second.end());
    ASSERT_EQ(words.size(), 3u * 44);
    const float one = 1.0f;
    std::vector<float> expected;
    for (uint32_t k = 0; k < 3; ++k)
    {
        if (k < 2)
            expected.insert(expected.end(), matrices[k].m_Data, matrices[k].m_Data + 16);
        else
            expected.insert(expected.end(), 16, 0.0f);
        // The three SH A vectors are passed once and repeated for each instance.
        for (const Vector4f& s : sha)
            expected.insert(expected.end(), {s.x, s.y, s.z, s.w});
        // SH C from the block, its w replaced by occlusion channel 1 where there is one.
        expected.insert(expected.end(), {shc[k].x, shc[k].y, shc[k].z, k < 2 ? (&occlusion[k].x)[1] : shc[k].w});
        if (k < 2)
            expected.insert(expected.end(), {occlusion[k].x, occlusion[k].y, occlusion[k].z, occlusion[k].w});
        else
            expected.insert(expected.end(), 4, one);
        if (k < 2)
            expected.insert(expected.end(), {colors[k].x, colors[k].y, colors[k].z, colors[k].w});
        else
            expected.insert(expected.end(), 4, 0.5f);
        // The zeros only hold the place, so that later instances keep the same index in both
        // lists.
        expected.insert(expected.end(), 4, 0.0f); // the ints, checked below
    }
    for (size_t i = 0; i < words.size(); ++i)
    {
        // Words 40 to 43 are ints, whose bits would not match a float's.
        if (i % 44 >= 40)
            continue;
        EXPECT_EQ(words[i], FloatWord(expected[i])) << "word " << i;
    }
    // The last row is zero because the material sets no _Level for the third instance to fall back
    // on.
    const uint32_t ints[3][4] = {{2, 0xFFFFFFFEu, 0x7FFFFFFFu, 0}, {7, 8, 9, 10}, {0, 0, 0, 0}};
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(words[k * 44 + 40 + c], ints[k][c]) << "instance " << k << " int " << c;

    recorder.DeleteBuffer(mesh->m_GPUVertexBuffer);
    mesh->Release();
}

// Without flexible sizing the call returns false and uploads nothing.
TEST_F(GfxDeviceTest, DefaultInstanceDataNeedsFlexibleSizing)
{
    struct Case
    {
        int32_t type;
        bool uploaded;
    } cases[] = {{kGfxRendererMetal, true}, {kGfxRendererNull, false}};
    for (const Case& c : cases)
    {
        ScopedInstancingGlobals globals(InstancingGlobalsFor(c.type));
        InstancingBatcher batcher;
        InitializeMatrixColorBatcher(batcher, 2);
        InstancingRecordingDevice recorder;
        EXPECT_EQ(batcher.UploadDefaultInstanceData(recorder), c.uploaded) << c.type;
        // Must hold before the first upload is read below, hence an ASSERT.
        ASSERT_EQ(recorder.uploads.size(), c.uploaded ? 1u : 0u) << c.type;
        if (!c.uploaded)
            continue;
        // Sized for (65536 - 64) / 80 = 818 instances; the one packed has an
        // identity transform and no colour.
        EXPECT_EQ(recorder.uploads[0].bytes.size(), 817u * 80 + 80);
        // Reads back one element of 80 bytes: 16 floats of matrix and 4 of colour.
        std::vector<float> first(20);
        std::memcpy(first.data(), recorder.uploads[0].bytes.data(), 80);
        const std::vector<float> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        EXPECT_EQ(first, expected);
    }
}
