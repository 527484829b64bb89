// Depth for the deferred paths: the copy of the depth buffer into a texture
// on OpenGL-family devices, the legacy path's depth-only base pass, forward
// objects drawn into the depth for screen-space shadows, and the camera's
// depth-normals texture combined from the G-buffer.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
ProfilerMarker gCopyDepthMarker(0, "RenderDeferred.CopyDepth", 8);

// The camera stack's built-in texture kinds of these passes.
constexpr int32_t kDepthNormalsKind = 4;
constexpr int32_t kDeferredDepthKind = 5;
constexpr int32_t kBasePassDepthKind = 6;
constexpr uint32_t kBasePassDepthBuffer = 2;
constexpr int32_t kDepthNormalsFormat = 8;
// Shader pass groups of the shaders' sub-shader choice.
constexpr int32_t kForwardPassGroup = 2;
constexpr int32_t kLegacyDeferredPassGroup = 3;
constexpr uint32_t kDepthNormalsClearColor = 1;
constexpr uint32_t kBasePassClearAll = 7;
constexpr uint32_t kDepthPassNotApplied = 0xFFFFFFFFu;
// Hidden, not saved, not editable: materials made for built-in effects.
constexpr uint32_t kCombineMaterialHideFlags = 61;
const char kCombineDepthNormalsShaderName[] = "Hidden/Internal-CombineDepthNormals";

// Kept for the life of the process (a destroyed one is made again).
PPtr<Material> gCombineDepthNormalsMaterial;

// Drops only the handle and destroys nothing; the next request for the material then looks up the
// shader and makes a new one.
void ForgetCombineDepthNormalsMaterial(void*)
{
    gCombineDepthNormalsMaterial = PPtr<Material>();
}

// Picks the global pass context when there is one, else the caller's own. The result may refer to
// the argument, so the fallback has to outlive every use of the returned reference.
ShaderPassContext& DeferredDepthPassContext(ShaderPassContext& fallback)
{
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : fallback;
}

// Reads the shader's precomputed first sub-shader for a pass group. A null shader, one without a
// parsed form and an entry outside the sub-shader range all give -1, so callers need a single
// test. The group indexes the table directly and must be one of its valid entries.
int32_t DeferredSubShaderForGroup(const Shader* shader, int32_t group)
{
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form)
        return -1;
    const int32_t index = form->firstSubShaderForGroup[group];
    return index >= 0 && index < form->GetSubShaderCount() ? index : -1;
}

Material* CombineDepthNormalsMaterial()
{
    // Resolves to null both before the first creation and after the material was destroyed, so
    // either case falls through to making one.
    if (Material* kept = gCombineDepthNormalsMaterial.Resolve())
        return kept;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(kCombineDepthNormalsShaderName) : nullptr;
    if (!shader)
        shader = FindBuiltinShaderByName(kCombineDepthNormalsShaderName);
    // A missing shader is not remembered: nothing is stored, and the next call searches the script
    // mapper and then the built-in shaders again.
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kCombineMaterialHideFlags);
    gCombineDepthNormalsMaterial = PPtr<Material>(material);
    return material;
}

// Fetches one of the camera stack's textures by kind, at the camera's size (-1, -1), and makes
// sure it is created before use. Point filtering keeps neighbouring texels from being blended when
// the texture is sampled. Callers have to test the result for null.
RenderTexture* DeferredStackTexture(CameraStackRenderingState& stack, int32_t kind, uint32_t depthBufferCode, int32_t format, const char* name)
{
    RenderTexture* texture = stack.GetTemporaryBuiltinTexture(kind, -1, -1, depthBufferCode, format, 0, 1);
    if (!texture)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterPoint);
    return RenderTexture::CreateIfNeeded(texture);
}

// Draws one object directly through its node's callback, without a batch renderer, once for each
// base pass of its legacy deferred sub-shader. Every lookup that can fail is checked before any
// device state changes, so a skipped object leaves no trace.
void DrawBasePassDepthEntry(GfxDevice& device, const RenderNode& node, const RenderNode* nodes, const RenderObjectData& object,
                            ShaderPassContext& passContext)
{
    const int32_t subShaderIndex = DeferredSubShaderForGroup(object.shader, kLegacyDeferredPassGroup);
    // The lowest bit of materialIndex is not part of the slot: 6 and 7 both select slot 3.
    const int32_t slot = object.materialIndex >> 1;
    const SharedMaterialData* material = node.materials && slot < node.materialCount ? node.materials[slot].data : nullptr;
    if (subShaderIndex < 0 || !material || !node.drawCallback)
        return;
    // The fade and the odd-negative-scale flag depend on the node alone, so setting them once
    // serves all the passes below.
    SetLODFadeDirect(device, passContext, node.lodFade, node.lodFadeMode);
    SetWorldTransformParamsW(device, (node.transformType & kTransformOddNegativeScale) != 0);
    const SubShader& subShader = object.shader->GetParsedForm()->GetSubShader(subShaderIndex);
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
    {
        // Passes are chosen by the type in their state; the others in the sub-shader are stepped
        // over, while i stays the pass's index within the whole sub-shader, as ApplyPass receives
        // it.
        Pass* pass = subShader.GetPass(i);
        if (!pass || pass->state.passType != kPassTypePrePassBase)
            continue;
        const uint32_t channels = SharedMaterialData::ApplyPass(*material, passContext, object.shader, *pass, i, nullptr, nullptr, nullptr);
        // Drawing after a pass that was not applied would use whatever shader state the previous
        // draw left behind.
        if (channels == kDepthPassNotApplied)
            continue;
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        node.drawCallback(nodes, object.nodeIndex, channels, object.subMeshIndex);
    }
}
} // namespace

bool CopyDepthToTexture(GfxDevice& device, CameraStackRenderingState& cameraStack, uint32_t depthBufferCode, RenderTexture*& outTexture,
                        int32_t& outTextureID, bool& outDepthIsColour)
{
    const int32_t type = device.GetRenderer();
    if (type != kGfxRendererOpenGLES3x && type != kGfxRendererOpenGLCore)
        return false;
    RenderLoopMarkedScope marked(device, gCopyDepthMarker);
    // Taken before the stack texture is fetched or created, so the source is the depth surface
    // that was bound on entry.
    RenderSurfaceBase* source = device.GetActiveRenderDepthSurface();
    RenderTexture* texture = DeferredStackTexture(cameraStack, kDeferredDepthKind, depthBufferCode, kDeferredDepthFormat, "Deferred Depth");
    if (!texture)
        return false;
    // The outputs are written only after the copy has been issued; each earlier return leaves the
    // caller's values as they were.
    device.ResolveDepthSurface(source, texture->GetDepthSurface());
    outTexture = texture;
    outTextureID = int32_t(texture->GetTextureID());
    outDepthIsColour = true;
    return true;
}

RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& list, const uint32_t* indices,
                                   ShaderPassContext& passContext)
{
    // Without a current camera state there is no stack to take the texture from, and the result is
    // null just as when the texture cannot be made.
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    RenderTexture* texture = stack ? DeferredStackTexture(*stack, kBasePassDepthKind, kBasePassDepthBuffer, kDeferredDepthFormat, "Deferred BasePassDepth")
                                   : nullptr;
    if (!texture)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // The target has to be bound before the clear, which acts on the active one. It is still
    // active when the function returns, so the caller binds its next target itself.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    ClearWithStereoSupport(kBasePassClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, passContext);
    // The entries set only their world matrix, so the view is set once here for the whole list.
    device.SetViewMatrix(context.sorting.worldToCamera);
    const RenderNode* nodes = context.nodes ? context.nodes->GetNodeData() : nullptr;
    // Without a node queue the count is 0, every object fails the range test below, and the caller
    // gets a texture that is cleared but holds no objects.
    const size_t nodeCount = context.nodes ? context.nodes->GetNodeCount() : 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Indices, when given, set the draw order and must have as many entries as the list: {2,
        // 0, 1} draws list[2] first. With null the list's own order is used. An index past the end
        // is skipped.
        const size_t index = indices ? indices[i] : i;
        if (index >= list.size())
            continue;
        const RenderObjectData& object = list[index];
        if (object.nodeIndex < nodeCount)
            DrawBasePassDepthEntry(device, nodes[object.nodeIndex], nodes, object, passContext);
    }
    return texture;
}

void RenderForwardObjectsDepth(RenderLoopContext& context, RenderTexture* colorTarget, const dynamic_array<RenderObjectData>& list,
                               RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface, bool allObjects)
{
    if (list.empty() || !context.scene)
        return;
    dynamic_array<RenderObjectData> receivers(kMemTempAlloc);
    if (!allObjects)
    {
        const RenderNode* nodes = context.nodes ? context.nodes->GetNodeData() : nullptr;
        const size_t nodeCount = context.nodes ? context.nodes->GetNodeCount() : 0;
        // A starting guess of one receiver in four: 100 objects reserve room for 25, and push_back
        // grows the array if more turn up.
        receivers.reserve(list.size() / 4);
        for (const RenderObjectData& object : list)
        {
            // The range test comes first because it guards the array access; with no node queue
            // the count is 0 and the null pointer is never read.
            const bool receives = object.nodeIndex < nodeCount && (nodes[object.nodeIndex].rendererData.flags & kRendererReceiveShadowsBit) != 0;
            if (receives && DeferredSubShaderForGroup(object.shader, kForwardPassGroup) >= 0)
                receivers.push_back(object);
        }
        // Returning before the targets are set leaves the caller's render target bound when there
        // is nothing to draw.
        if (receivers.empty())
            return;
    }
    RenderTexture::SetActiveMRT(1, &colorSurface, depthSurface, colorTarget, 0, -1, 0, 0);
    ShaderPassContext fallback;
    // With allObjects the list goes through as it came, with neither the receive-shadows flag nor
    // the forward sub-shader checked here.
    RenderDepthPassForList(allObjects ? list : receivers, *context.scene, ReplacementShaderContext(), true, DeferredDepthPassContext(fallback));
}

RenderTexture* CreateDepthNormalsFromGBuffer()
{
    Material* material = CombineDepthNormalsMaterial();
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    // Both are checked before a texture is requested, so a missing shader costs neither a stack
    // texture nor a change of render target.
    if (!material || !stack)
        return nullptr;
    RenderTexture* texture = DeferredStackTexture(*stack, kDepthNormalsKind, kDepthFormatNone, kDepthNormalsFormat, "Camera DepthNormals");
    if (!texture)
        return nullptr;
    ShaderPassContext fallback;
    ShaderPassContext& passContext = DeferredDepthPassContext(fallback);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    ClearWithStereoSupport(kDepthNormalsClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, passContext);
    BlitWithMaterial(passContext, nullptr, texture, 0, *material, -1, 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    // Published after the blit, so both names refer to the finished texture. They share the one
    // texture, and a later change to its contents shows under either name.
    SetSheetTexture(passContext.properties, PropertyIDFromName("_CameraDepthNormalsTexture"), texture);
    SetSheetTexture(passContext.properties, PropertyIDFromName("_LastCameraDepthNormalsTexture"), texture);
    return texture;
}

// Registers no start-up function, only the clean-up that clears the material handle.
static StaticInitCleanupEntry gDeferredDepthStaticInit(nullptr, &ForgetCombineDepthNormalsMaterial, 0);
