#include "Runtime/Graphics/ScriptableRenderLoop/InstancedShadowDraw.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/InstancingPerDrawLayout.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderLayoutAnalysis.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr uint32_t kInstancingMatrixBits =
    kInstancingPerDrawObjectToWorld | kInstancingPerDrawWorldToObject | kInstancingPerDrawPreviousMatrix | kInstancingPerDrawPreviousMatrixInverse;
// Light probe usage 4 (custom probe values) in bits 15-17 of the renderer flags.
constexpr uint32_t kCustomProbeUsageFlags = 0x20000u;
// Batch renderer groups' nodes: kind 13, and 15 which shares its bits.
constexpr uint32_t kGroupKindMask = 0x3du;
constexpr uint32_t kGroupKindBits = 0xdu;

// An index outside the shader's sub-shaders allows nothing.
bool SubShaderAllowsBatching(const Shader& shader, int32_t subShaderIndex)
{
    const RuntimeShader* form = shader.GetParsedForm();
    if (!form || subShaderIndex < 0 || subShaderIndex >= form->GetSubShaderCount())
        return false;
    return form->GetSubShader(subShaderIndex).tags.Find(gShaderTagDisableBatching) != gShaderTagTrue;
}
} // namespace

bool NodeAllowsInstancedShadowDraw(const RenderNode& node, const Shader& shader, int32_t subShaderIndex, int32_t subMesh)
{
    if (!SubShaderAllowsBatching(shader, subShaderIndex))
        return false;
    if (node.GetPropertyBlock(subMesh))
        return false;
    const uint32_t flags = node.rendererData.flags;
    if ((flags & kRendererLightProbeUsageMask) == kCustomProbeUsageFlags)
        return false;
    if ((flags & kGroupKindMask) == kGroupKindBits && (shader.GetConstantBufferLayout().instancingPerDrawMask & kInstancingMatrixBits) != 0)
        return true;
    const uint32_t kind = flags & kRendererKindMask;
    // Mesh renderers' nodes batch through the standard mesh batch slot; intermediate ones have none.
    const bool standardDraw = node.drawCallback == &DrawMeshNode && (!node.batchDrawCallback || node.batchDrawCallback == &DrawMeshNodeBatch);
    return standardDraw && (kind == kRendererMesh || kind == kRendererIntermediate);
}
