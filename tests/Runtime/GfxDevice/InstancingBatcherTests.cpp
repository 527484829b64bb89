/*
 * Checks how instancing limits are derived from the device and how a batcher turns declared
 * constant buffers into a per-instance layout. Most tests set the instancing globals for a device
 * type, describe buffers in GpuProgramParameters, initialize a batcher from them and read back its
 * properties, instance limit or record layout. The globals have to be in place before the batcher
 * is initialized, because its array sizing depends on them. The last tests cover the reference
 * counts of the draw arguments and the conversion of floats to ints.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
constexpr int32_t kInstFloat = GpuProgramParameters::kValueFloat;
constexpr int32_t kInstHalf = GpuProgramParameters::kValueHalf;
} // namespace

// Each row feeds caps and a device type to ComputeInstancingGlobals. Without instancing the flags
// and the buffer size are 0, even though the caps offer 65536 bytes.
TEST(InstancingGlobals, FlagsFollowCapsAndDeviceType)
{
    struct Case
    {
        bool instancing;
        uint32_t maxBuffer;
        uint32_t limit;
        int32_t type;
        // Bit 0x1 is set wherever instancing is on. 0x2 is missing for the null and GLES 2.0
        // devices and for a buffer size of 0. 0x4 appears in exactly the two rows that keep the
        // caps' instance limit.
        uint32_t flags;
        // The caps' size is held to at most 65536: 1 << 20 comes down to that, while 16384 passes
        // unchanged.
        uint32_t bufferSize;
        // 0xFFFFFFFF means no limit. Metal gets it although its caps say 500; the GLES 3.x and
        // desktop GL rows take over 500 and 700.
        uint32_t instanceLimit;
    } cases[] = {
        {false, 65536, 500, kGfxRendererMetal, 0, 0, 0xFFFFFFFFu},
        {true, 1 << 20, 500, kGfxRendererMetal, 0x1 | 0x2 | 0x8, 65536, 0xFFFFFFFFu},
        {true, 16384, 500, kGfxRendererOpenGLES3x, 0x1 | 0x2 | 0x4, 16384, 500},
        {true, 65536, 700, kGfxRendererOpenGLCore, 0x1 | 0x2 | 0x4, 65536, 700},
        {true, 65536, 500, 2, 0x1 | 0x2, 65536, 0xFFFFFFFFu},
        {true, 65536, 500, kGfxRendererNull, 0x1, 65536, 0xFFFFFFFFu},
        {true, 65536, 500, kGfxRendererOpenGLES20, 0x1, 65536, 0xFFFFFFFFu},
        {true, 0, 500, kGfxRendererMetal, 0x1, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.hasInstancing = c.instancing;
        caps.maxConstantBufferSize = c.maxBuffer;
        caps.maxInstanceCount = c.limit;
        const InstancingGlobals globals = ComputeInstancingGlobals(caps, c.type);
        EXPECT_EQ(globals.flags, c.flags) << "type " << c.type;
        EXPECT_EQ(globals.maxConstantBufferSize, c.bufferSize) << "type " << c.type;
        EXPECT_EQ(globals.maxInstanceCountLimit, c.instanceLimit) << "type " << c.type;
    }
    // The mode lives in bits 25 and 26 and the other bits are kept. Mode 0 clears both, mode 1
    // leaves only bit 25 of the two, and mode 2 sets bit 26.
    EXPECT_EQ(SetInstancingModeFlags(0xFFFFFFFFu, 0), 0xF9FFFFFFu);
    EXPECT_EQ(SetInstancingModeFlags(1u << 26, 1), 1u << 25);
    EXPECT_EQ(SetInstancingModeFlags(1, 2), 1u | (1u << 26));
}

// Two buffers that cannot be instanced: one holds a value outside a struct, the other a struct
// that is not an array. Each gives one warning and is dropped, which leaves the batcher without a
// layout but does not make the set-up fail.
TEST(InstancingBatcher, MalformedBuffersWarnAndLeaveNoLayout)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererMetal));
    GpuProgramParameters vertex;
    GpuConstantBuffer plain = MakeInstancingBuffer("QuarnInstancing_Plain", 64, {});
    plain.values.push_back({PropertyIDFromName("_Loose").index, 0, 4, kInstFloat, 1, 4, 0});
    vertex.GetConstantBuffers().push_back(plain);
    // The array size 0 is what marks this struct as a single one.
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Single", 64, {MakeInstancingStruct("SingleStruct", 0, 16, {{"_Color", kInstFloat, 1, 4, 0}})}));

    // Opened before the batcher is initialized, since the warnings come from that call.
    ScopedLogCapture log;
    InstancingBatcher batcher;
    InitializeInstancing(batcher, vertex);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Instancing: CB 'QuarnInstancing_Plain' has non-struct arrays. Ignoring.");
    EXPECT_EQ(log.Entry(1).message, "Instancing: Ignore non-array property 'SingleStruct' declared in CB 'QuarnInstancing_Single'.");
    EXPECT_FALSE(batcher.HasLayout());
    EXPECT_TRUE(batcher.GetProperties().empty());
}

TEST(InstancingBatcher, BufferOfTwoStagesGivesEachPropertyOnce)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererMetal));
    GpuProgramParameters stage;
    stage.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Props", 128,
        {MakeInstancingStruct("PropsArray", 2, 80,
                              {{"quarn_ObjectToWorldArray", kInstFloat, 4, 4, 0}, {"_Color", kInstFloat, 1, 4, 64}})}));
    // A copy, so both stages declare the same buffer with the same members. The batcher has to
    // merge them into one buffer and two properties, not two and four.
    GpuProgramParameters fragment = stage;
    // One slot per stage; a stage the pass does not use is null.
    const GpuProgramParameters* stages[kInstancingStageCount] = {&stage, &fragment, nullptr, nullptr, nullptr, nullptr};
    InstancingBatcher batcher;
    batcher.Initialize(stages);
    ASSERT_EQ(batcher.GetProperties().size(), 2u);
    EXPECT_EQ(batcher.GetConstantBuffers().size(), 1u);
    // Only the matrix has a bit here. _Color is an ordinary property, which is why it alone shows
    // up among the property kinds below.
    EXPECT_EQ(batcher.GetBuiltinMask(), 1u << kInstancingObjectToWorld);
    const InstancedProperty& color = batcher.GetProperties()[1];
    EXPECT_EQ(color.offset, 64);
    EXPECT_EQ(color.stride, 80);
    EXPECT_EQ(color.type, kInstancedFloat | kInstancedVector);
    // Flexible sizing: (65536 - 64) / 80.
    EXPECT_EQ(batcher.GetMaxInstanceCount(), 818u);
    ASSERT_EQ(batcher.GetPropertyKinds().size(), 1u) << "built-ins are not property kinds";
    EXPECT_EQ(batcher.GetPropertyKinds()[0].kind, 1u);
}

// Shows where the instance limit comes from. One struct array declared with size 2 is resized to
// fill the constant buffer where the device allows it: 65536 / 64 bytes gives 1024 matrices.
// Otherwise the declared sizes count, as with 7.
TEST(InstancingBatcher, InstanceCountPerDrawFromBufferSizeOrDeclaredArrays)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t firstArray;
        int32_t secondArray; // 0: one buffer only
        bool flexible;
        uint32_t maxInstances;
    } cases[] = {
        {"one struct array of 2 on Metal", kGfxRendererMetal, 2, 0, true, 1024},
        {"flexible capped by the caps' limit", kGfxRendererOpenGLES3x, 2, 0, true, 500},
        {"array size other than 2", kGfxRendererMetal, 7, 0, false, 7},
        {"smallest declared size wins", kGfxRendererMetal, 2, 3, false, 2},
        {"no flexible sizing on the device", kGfxRendererNull, 2, 0, false, 2},
    };
    for (const Case& c : cases)
    {
        ScopedInstancingGlobals globals(InstancingGlobalsFor(c.type));
        GpuProgramParameters vertex;
        vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
            "QuarnInstancing_Matrices", 128,
            {MakeInstancingStruct("MatrixArray", c.firstArray, 64, {{"quarn_ObjectToWorldArray", kInstFloat, 4, 4, 0}})}));
        // With arrays of 2 and 3 the limit is 2, because a third instance would index past the end
        // of the first array.
        if (c.secondArray)
            vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
                "QuarnInstancing_Colors", 48,
                {MakeInstancingStruct("ColorArray", c.secondArray, 16, {{"_Color", kInstFloat, 1, 4, 0}})}));
        InstancingBatcher batcher;
        InitializeInstancing(batcher, vertex);
        EXPECT_EQ(batcher.UsesFlexibleArraySize(), c.flexible) << c.what;
        EXPECT_EQ(batcher.GetMaxInstanceCount(), c.maxInstances) << c.what;
    }
}

TEST(InstancingBatcher, BackToBackBuiltinGroupsAreContiguous)
{
    struct Case
    {
        const char* what;
        int32_t gap;
        // A uint8_t can take the int32_t constants in a braced list because they are constant
        // expressions whose values fit.
        uint8_t type;
        bool contiguous;
    } cases[] = {
        {"back to back", 0, kInstHalf, true},
        {"gap after the first member", 16, kInstFloat, false},
    };
    for (const Case& c : cases)
    {
        ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererMetal));
        // Four halves take 8 bytes and four floats 16. The half row puts its members at 0, 8 and
        // 16, back to back; the float row puts them at 0, 32 and 48, with a hole after the first.
        const int32_t size = c.type == kInstHalf ? 8 : 16;
        GpuProgramParameters vertex;
        vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
            "QuarnInstancing_Probes", 256,
            {MakeInstancingStruct("ProbeArray", 2, 96,
                                  {{"quarn_SHArArray", c.type, 1, 4, 0},
                                   {"quarn_SHAgArray", c.type, 1, 4, size + c.gap},
                                   {"quarn_SHAbArray", c.type, 1, 4, 2 * size + c.gap}})}));
        InstancingBatcher batcher;
        InitializeInstancing(batcher, vertex);
        EXPECT_EQ((batcher.GetContiguousGroups() >> kInstancingSHAr) & 1u, c.contiguous ? 1u : 0u) << c.what;
        uint32_t perInstance = 0;
        uint32_t probe = 0;
        // The 16 records divide into two instances of 8: the node itself and 7 probe records,
        // which begin at index 1. The gap between the members changes only the contiguous bit, not
        // this layout.
        EXPECT_EQ(batcher.GetInstanceRecordLayout(16, &perInstance, &probe, nullptr, nullptr), 2u) << c.what;
        EXPECT_EQ(perInstance, 8u);
        EXPECT_EQ(probe, 1u);
    }
}

// A block is compatible if each of its values is either instanced with a matching type or not read
// by the pass. A plain value of the pass would be shared by the whole batch, so it rules the block
// out. Arrays, textures and buffers do so as well, even an array under a name the pass never
// reads.
TEST(InstancingBatcher, PropertyBlockCompatibility)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererMetal));
    GpuProgramParameters vertex;
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Props", 64, {MakeInstancingStruct("PropsArray", 2, 16, {{"_Color", kInstFloat, 1, 4, 0}})}));

    // _Tint is a parameter of the pass outside the instancing buffer, so it has one value per
    // draw.
    vertex.AddVectorParam("_Tint", 0, 0, kInstFloat, 4, -1, -1, nullptr);
    InstancingBatcher batcher;
    InitializeInstancing(batcher, vertex);

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*fill)(ShaderPropertySheet&);
        bool compatible;
    } cases[] = {
        {"empty", [](ShaderPropertySheet&) {}, true},
        {"instanced colour", [](ShaderPropertySheet& b) { b.SetVector(PropertyIDFromName("_Color"), Vector4f(1, 0, 0, 1)); }, true},
        {"name the pass never reads", [](ShaderPropertySheet& b) { b.SetFloat(PropertyIDFromName("_Unused"), 1.0f); }, true},
        {"colour as a float", [](ShaderPropertySheet& b) { b.SetFloat(PropertyIDFromName("_Color"), 1.0f); }, false},
        {"plain value of the pass", [](ShaderPropertySheet& b) { b.SetVector(PropertyIDFromName("_Tint"), Vector4f()); }, false},
        {"an array", [](ShaderPropertySheet& b) { b.SetArray(PropertyIDFromName("_Unused"), kShaderPropertyVector, nullptr, 2); }, false},
        {"a texture", [](ShaderPropertySheet& b) { b.SetTexture(PropertyIDFromName("_MainTex"), 3); }, false},
        {"a buffer", [](ShaderPropertySheet& b) { b.SetBuffer(PropertyIDFromName("_Data"), 3); }, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet block;
        c.fill(block);
        EXPECT_EQ(batcher.IsPropertyBlockCompatible(block), c.compatible) << c.what;
    }
}

TEST(InstancedDrawArgs, SwitchesFlagsAndReferences)
{
    const Vector4f occlusion(0.5f, 0.5f, 0.5f, 0.5f);
    ShaderPropertySheet* block = ShaderPropertySheet::CreateShared(kMemShader);
    {
        // With an occlusion vector given, the channel passed as 2 is not kept and reads -1. The
        // arguments take their own reference on the block, which raises the count from 1 to 2.
        InstancedDrawArgs args(block, nullptr, nullptr, &occlusion, 2, 10, nullptr);
        EXPECT_EQ(args.m_Given, kInstancedDrawGivenOcclusion);
        EXPECT_EQ(args.m_Flags, 0x1094u);
        EXPECT_EQ(args.m_OcclusionChannel, -1);
        EXPECT_EQ(block->GetReferenceCount(), 2);

        InstancedDrawArgs& self = args;
        args = self;
        EXPECT_EQ(block->GetReferenceCount(), 2) << "self-assignment keeps the count";
        EXPECT_EQ(args.m_Properties, block);
    }
    // Leaving the scope destroyed the arguments and gave back their reference.
    EXPECT_EQ(block->GetReferenceCount(), 1);

    const InstancedDrawArgs defaults;
    EXPECT_EQ(defaults.m_Flags, 0x1004u);
    EXPECT_EQ(defaults.m_InstanceCount, -1);
    EXPECT_EQ(defaults.m_OcclusionChannel, 0);

    // Two copies hold the last two references: the block goes once, with the
    // second release (the sanitizer build sees a double free).
    InstancedDrawArgs* first = new InstancedDrawArgs(block, nullptr, nullptr, nullptr, 1, -1, nullptr);
    // Drops the test's own reference, so from here on the block lives only as long as the two
    // argument objects do.
    block->Release();
    InstancedDrawArgs* second = new InstancedDrawArgs(*first);
    EXPECT_EQ(second->m_OcclusionChannel, 1);
    EXPECT_EQ(block->GetReferenceCount(), 2);
    delete first;
    EXPECT_EQ(block->GetReferenceCount(), 1);
    delete second;
}

// Converting a NaN or an out-of-range float to int is undefined in C++, so these inputs need
// results of their own: 0 for NaN and the nearest int limit for the rest. 2147483520 is the
// largest float below 2^31 and must come through unclamped.
TEST(InstancingPacking, IntsTruncateTowardZeroAndSaturate)
{
    struct Case
    {
        float value;
        int32_t expected;
    } cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {3e9f, INT32_MAX},
        {-3e9f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
        {2147483520.0f, 2147483520},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstancedFloatToInt(c.value), c.expected) << c.value;
}
