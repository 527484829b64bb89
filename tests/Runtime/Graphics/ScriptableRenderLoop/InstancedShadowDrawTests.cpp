// Which nodes shadow-map drawing may draw instanced, the per-draw instancing
// buffer's recogniser and the render-state override block.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderStateOverride.h"
#include "Runtime/Graphics/ScriptableRenderLoop/InstancedShadowDraw.h"
#include "Runtime/Graphics/ScriptableRenderLoop/InstancingBufferRecognition.h"
#include "Runtime/Shaders/RenderStateOverrides.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderLayoutAnalysis.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"

namespace InstancedShadowDrawTests
{
// Empty on purpose: these two are never meant to run. They only supply addresses that differ from
// the mesh drawing callbacks, which is what the decision under test looks at.
void DrawSomethingElse(const RenderNode*, uint32_t, uint32_t, int32_t) {}
void BatchItself(RenderNodeQueue&, const void*, const void*) {}

// A one-pass shader; its vertex program declares the per-draw instancing
// buffer with the object-to-world matrix when asked.
Shader* MakeShader(const char* name, bool instancingMatrix, bool disablesBatching)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, name, 1);
    if (disablesBatching)
        stored.m_SubShaders[0].m_Tags.Set("DisableBatching", "True");
    if (instancingMatrix)
    {
        SerializedSubProgram& vertex = stored.m_SubShaders[0].m_Passes[0].progVertex.m_SubPrograms[0];
        // 8000 bytes are 125 instances of 64 bytes, one 4x4 float matrix each, in agreement with
        // the array size and stride of the struct below.
        vertex.AddConstantBuffer("QuarnInstancing_PerDraw0", 8000);
        vertex.AddStructParam("quarn_Builtins0Array", 0, 125, 64);
        // The member is named through its struct, with a dot between them, and sits at offset 0 of
        // each element.
        vertex.AddMatrixParam("quarn_Builtins0Array.quarn_ObjectToWorldArray", 0, 0, 0, 4);
    }
    return CreateShaderFromStoredForm(stored);
}

using InstancedShadowDrawTest = CommandBufferTest;

TEST_F(InstancedShadowDrawTest, NodesDrawInstancedByKindCallbackBlocksAndShader)
{
    Shader* plain = MakeShader("ShadowDrawTest/Plain", false, false);
    Shader* instanced = MakeShader("ShadowDrawTest/Instanced", true, false);
    Shader* unbatchable = MakeShader("ShadowDrawTest/Unbatchable", false, true);
    // Checked before the cases, since the group rows mean something only if the layout analysis
    // found the matrix in one shader and nothing in the other.
    ASSERT_EQ(instanced->GetConstantBufferLayout().instancingPerDrawMask & 0xfu, 1u);
    ASSERT_EQ(plain->GetConstantBufferLayout().instancingPerDrawMask, 0u);
    ShaderPropertySheet block(kMemTempAlloc);
    // Indexed by sub-mesh: the first has no block, the second has one. The same node can therefore
    // be allowed for sub-mesh 0 and refused for sub-mesh 1.
    const ShaderPropertySheet* blocks[] = {nullptr, &block};

    enum Callback
    {
        kMeshNode,
        kMeshBatchSlot,
        kOtherDraw,
        kOwnBatch,
    };
    enum Blocks
    {
        kNoBlock,
        kWholeBlock,
        kSecondSubMeshBlock,
    };
    struct Case
    {
        const char* what;
        uint32_t flags;
        Callback callback;
        Blocks blocks;
        const Shader* shader;
        int32_t subShader;
        int32_t subMesh;
        bool allowed;
    };
    // The low bits of the flags give the node's kind. Kinds 1 and 12 are allowed with the mesh
    // callbacks and no block in force, and kind 1 is refused with a foreign one. Kinds 13 and 15
    // are allowed even with a foreign callback, provided the shader has the instancing matrices.
    // Bit 0x20000 refuses a node of either sort, while 0x8000 and the bits of 0x40540 change
    // nothing.
    const Case cases[] = {
        {"a mesh renderer", 1, kMeshNode, kNoBlock, plain, 0, 0, true},
        {"a mesh renderer through the mesh batch slot", 1, kMeshBatchSlot, kNoBlock, plain, 0, 0, true},
        {"an intermediate renderer", 12, kMeshNode, kNoBlock, plain, 0, 0, true},
        {"a skinned mesh", 2, kMeshNode, kNoBlock, plain, 0, 0, false},
        {"a mesh renderer with its own draw", 1, kOtherDraw, kNoBlock, plain, 0, 0, false},
        {"a mesh renderer with its own batching", 1, kOwnBatch, kNoBlock, plain, 0, 0, false},
        {"a mesh renderer's other settings bits", 1 | 0x40540u, kMeshNode, kNoBlock, plain, 0, 0, true},
        {"custom probe values", 1 | 0x20000u, kMeshNode, kNoBlock, plain, 0, 0, false},
        {"another probe usage", 1 | 0x8000u, kMeshNode, kNoBlock, plain, 0, 0, true},
        {"a property block", 1, kMeshNode, kWholeBlock, plain, 0, 0, false},
        {"a block of another sub-mesh", 1, kMeshNode, kSecondSubMeshBlock, plain, 0, 0, true},
        {"the block's sub-mesh", 1, kMeshNode, kSecondSubMeshBlock, plain, 0, 1, false},
        {"a sub-shader that disables batching", 1, kMeshNode, kNoBlock, unbatchable, 0, 0, false},
        {"a sub-shader index beyond the shader", 1, kMeshNode, kNoBlock, plain, 1, 0, false},
        {"a group's node, instancing matrices", 13, kOtherDraw, kNoBlock, instanced, 0, 0, true},
        {"kind 15 shares the group bits", 15, kOtherDraw, kNoBlock, instanced, 0, 0, true},
        {"a group's node without them", 13, kMeshNode, kNoBlock, plain, 0, 0, false},
        {"a group's node, custom probe values", 13 | 0x20000u, kOtherDraw, kNoBlock, instanced, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh node for each row, so no block or callback carries over from the row before.
        RenderNode node;
        node.rendererData.flags = c.flags;
        // Only `kOtherDraw` changes the draw callback. The `kOwnBatch` row keeps the mesh one, so
        // its refusal can come from the batch slot alone, and an empty batch slot is no obstacle.
        node.drawCallback = c.callback == kOtherDraw ? &DrawSomethingElse : &DrawMeshNode;
        node.batchDrawCallback = c.callback == kOwnBatch ? &BatchItself : c.callback == kMeshBatchSlot ? &DrawMeshNodeBatch : nullptr;
        if (c.blocks == kWholeBlock)
            node.propertyBlock = &block;
        if (c.blocks == kSecondSubMeshBlock)
        {
            // The flag, the array and its count belong together; the node's single `propertyBlock`
            // is not set in this case.
            node.perSubMeshBlocks = true;
            node.subMeshBlocks = blocks;
            node.subMeshBlockCount = 2;
        }
        EXPECT_EQ(NodeAllowsInstancedShadowDraw(node, *c.shader, c.subShader, c.subMesh), c.allowed);
    }
}

// Builds a buffer description by hand with both matrices in one struct of 125 instances. Only the
// buffer's name and the offset of the second matrix vary, the two things the recogniser is tested
// on.
GpuConstantBuffer MakeBuffer(const char* name, int32_t worldToObjectOffset)
{
    GpuConstantBuffer buffer;
    buffer.name = PropertyNameFromString(name);
    GpuStructParameter perInstance;
    perInstance.name = PropertyNameFromString("quarn_Builtins0Array");
    perInstance.arraySize = 125;
    perInstance.members.push_back(GpuStructMember{PropertyNameFromString("quarn_ObjectToWorldArray"), 0, 0, 4, 4});
    perInstance.members.push_back(GpuStructMember{PropertyNameFromString("quarn_WorldToObjectArray"), worldToObjectOffset, 0, 4, 4});
    buffer.structs.push_back(perInstance);
    return buffer;
}

TEST(RecognizeInstancingBuffer, ThePerDrawBufferGivesItsMatricesOthersNothing)
{
    // With the second matrix at 64, directly behind the first one's 64 bytes, the mask is 3. At 80
    // bit 0 stays, but the top bit is set in place of bit 1. A buffer of another name gives
    // neither mask nor count, although its contents match the first row.
    const struct
    {
        const char* name;
        int32_t worldToObjectOffset;
        uint32_t mask;
        int32_t count;
    } cases[] = {
        {"QuarnInstancing_PerDraw0", 64, 3u, 125},
        {"QuarnInstancing_PerDraw0", 80, 0x80000001u, 125},
        {"QuarnInstancing_PerDraw1", 64, 0u, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.worldToObjectOffset);
        // Starts at a value no row expects, so the 0 of the unrecognised buffer must have been
        // written by the call.
        int32_t count = -1;
        EXPECT_EQ(RecognizeInstancingBuffer(MakeBuffer(c.name, c.worldToObjectOffset), count), c.mask);
        EXPECT_EQ(count, c.count);
    }
}

TEST(ApplyRenderStateOverrides, EachFlagReplacesItsStateAndTheRestStay)
{
    // Distinct addresses stand for the states; only their identity matters.
    const char own[4] = {}, replaced[4] = {};
    // These pointers are compared and never followed, as nothing of the state types lies behind
    // them. Each state has its own address, so one put in another's place would not pass.
    const auto* ownBlend = reinterpret_cast<const CachedBlendState*>(&own[0]);
    const auto* ownDepth = reinterpret_cast<const CachedDepthState*>(&own[1]);
    const auto* ownRaster = reinterpret_cast<const CachedRasterState*>(&own[2]);
    const auto* ownStencil = reinterpret_cast<const CachedStencilState*>(&own[3]);
    RenderStateOverride block;
    block.blend = reinterpret_cast<const CachedBlendState*>(&replaced[0]);
    block.depth = reinterpret_cast<const CachedDepthState*>(&replaced[1]);
    block.raster = reinterpret_cast<const CachedRasterState*>(&replaced[2]);
    block.stencil = reinterpret_cast<const CachedStencilState*>(&replaced[3]);
    block.stencilRef = 9;
    // The bits do not follow the order of the columns: 1 is blend, 2 raster, 4 depth and 8
    // stencil. The block holds all four replacements in every row, so flags of 0 show that a state
    // is not taken merely because it is set.
    const struct
    {
        uint32_t flags;
        bool blend, depth, raster, stencil;
    } cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, false, true, false},
        {4, false, true, false, false},  {8, false, false, false, true}, {15, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        block.flags = c.flags;
        ShaderStateObjects states;
        states.blend = ownBlend;
        states.depth = ownDepth;
        states.raster = ownRaster;
        states.stencil = ownStencil;
        // Differs from the block's 9, which shows whether the reference value was replaced. It
        // goes with the stencil bit: flags 8 and 15 give 9, the others leave 2.
        int32_t stencilRef = 2;
        ApplyRenderStateOverrides(block, states, stencilRef);
        EXPECT_EQ(states.blend, c.blend ? block.blend : ownBlend);
        EXPECT_EQ(states.depth, c.depth ? block.depth : ownDepth);
        EXPECT_EQ(states.raster, c.raster ? block.raster : ownRaster);
        EXPECT_EQ(states.stencil, c.stencil ? block.stencil : ownStencil);
        EXPECT_EQ(stencilRef, c.stencil ? 9 : 2);
    }
}
} // namespace InstancedShadowDrawTests
