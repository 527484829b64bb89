/*
 * Projectors draw their material over renderers that are already in the render node list.
 * AddProjectorRenderNode culls the projector, collects the receiving nodes and writes one callback
 * node with the matrices and receiver indices. When the render loop reaches that node,
 * DrawProjectorNode draws each receiver again with the projector's passes, and
 * CleanupProjectorNode later gives back the shared material reference. Receivers are stored as
 * indices, so the node array must keep its order between adding and drawing. A separate list holds
 * the registered projectors.
 */
#include "Runtime/Camera/ProjectorRendering.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int32_t kProjectorTextureMatrixSlot = 11;
constexpr int32_t kProjectorDistanceMatrixSlot = 12;
constexpr int32_t kProjectorFalloffMatrixSlot = 13;

ProfilerMarker gProjectorRenderMarker(kProfilerCategoryRender, "Projector.Render");
// Holds plain pointers without owning them, so a projector must be unregistered before it is
// destroyed.
dynamic_array<Projector*> gRegisteredProjectors(kMemRenderer);

Matrix4x4f ProjectorTranslation(const Vector3f& offset)
{
    Matrix4x4f m;
    m.SetTranslate(offset);
    return m;
}

Matrix4x4f ProjectorScale(const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetScale(scale);
    return m;
}

// The left operand is taken by value because the multiplication writes its result into it. In a
// chain of products, the rightmost matrix acts on a point first.
Matrix4x4f ProjectorProduct(Matrix4x4f lhs, const Matrix4x4f& rhs)
{
    MultiplyMatrices4x4(lhs, rhs);
    return lhs;
}

// The identity with a first row that outputs projector-space depth as x.
Matrix4x4f ProjectorDepthRow()
{
    // Row 0 becomes (0, 0, 1, 0), so a point (3, 4, 5) comes out with x = 5.
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

void DrawProjectorNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t)
{
    ProfilerAutoSample sample(gProjectorRenderMarker);
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(nodes[nodeIndex].customData);
    if (!data.material)
        return;
    // Stands in when there is no global pass context, so that SetPass still has one to work with.
    ShaderPassContext fallback;
    ShaderPassContext* global = GetShaderPassContext();
    ShaderPassContext* context = global ? global : &fallback;
    GfxDevice& device = GetGfxDevice();
    // View and projection are put back after the loop, so whatever the receivers' callbacks set
    // doesn't carry over to later nodes.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    for (uint32_t r = 0; r < data.receiverCount; ++r)
    {
        const uint32_t receiverIndex = static_cast<uint32_t>(data.receivers[r]);
        const RenderNode& receiver = nodes[receiverIndex];
        GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
        // The stored matrices start from world space. Multiplying by the receiver's world matrix
        // lets the shader go straight from object space to projector space, which is why they are
        // rebuilt for each receiver before its passes are set.
        builtins.matrices[kProjectorTextureMatrixSlot] = ProjectorProduct(data.textureMatrix, receiver.worldMatrix);
        builtins.matrices[kProjectorDistanceMatrixSlot] = ProjectorProduct(data.distanceMatrix, receiver.worldMatrix);
        builtins.matrices[kProjectorFalloffMatrixSlot] = ProjectorProduct(data.falloffMatrix, receiver.worldMatrix);
        builtins.dirty = true;
        device.SetWorldMatrixAndType(receiver.worldMatrix, receiver.transformType);
        if (!receiver.drawCallback)
            continue;
        for (int32_t pass = 0; pass < data.passCount; ++pass)
        {
            const uint32_t channels = data.material->SetPass(pass, *context, 0);
            // This value means the pass could not be set, so none of the receiver's slots are
            // drawn with it; the next pass is still tried.
            if (channels == 0xFFFFFFFFu)
                continue;
            for (int32_t slot = 0; slot < receiver.materialCount; ++slot)
            {
                const SharedMaterialData* slotMaterial = receiver.materials ? receiver.materials[slot].data : nullptr;
                const RuntimeShader* form = slotMaterial && slotMaterial->shader ? slotMaterial->shader->GetParsedForm() : nullptr;
                // The receiver's own shader can opt out for each material slot. A slot without a
                // material or shader has no such flag and is drawn.
                if (form && form->ignoreProjector != 0)
                    continue;
                // In a static batch the receiver's sub-meshes are a section of a shared mesh, so
                // the slot number has to be translated before drawing.
                const uint16_t subMesh = RenderObjectSubMeshIndex(receiver.rendererData.staticBatchFirstSubMesh,
                                                                  receiver.rendererData.staticBatchSubMeshCount, slot);
                receiver.drawCallback(nodes, receiverIndex, channels, subMesh);
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

// Releases the reference taken by AcquireSharedData when the node was added. Setting the pointer
// to null keeps a second call from releasing it again. The node data itself came from the page
// allocator and is not freed here.
void CleanupProjectorNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNodes()[nodeIndex];
    ProjectorNodeData* data = static_cast<ProjectorNodeData*>(node.customData);
    if (data && data->sharedMaterial)
    {
        data->sharedMaterial->Release();
        data->sharedMaterial = nullptr;
    }
}
} // namespace

Matrix4x4f GetProjectorProjection(const Projector& projector)
{
    Matrix4x4f projection;
    if (projector.orthographic)
    {
        // The size is half the height: size 5 with aspect ratio 2 spans -10 to 10 across and -5 to
        // 5 up.
        const float size = projector.orthographicSize;
        const float width = projector.aspectRatio * size;
        projection.SetOrtho(-width, width, -size, size, projector.nearClip, projector.farClip);
    }
    else
    {
        projection.SetPerspective(projector.fieldOfView, projector.aspectRatio, projector.nearClip, projector.farClip);
    }
    return projection;
}

// Fills in the matrices, the material pointer and the pass count, and leaves the receivers and the
// shared material to the caller. A projector without a transform is treated as standing at the
// world origin, unrotated.
void CalculateProjectorMatrices(const Projector& projector, Material& material, ProjectorNodeData& out)
{
    Transform* transform = projector.gameObject ? projector.gameObject->GetTransformPtr() : nullptr;
    const Matrix4x4f worldToLocal = transform ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    // Projector space looks down +z; the projection looks down -z.
    const Matrix4x4f frustum =
        ProjectorProduct(ProjectorProduct(GetProjectorProjection(projector), ProjectorScale(Vector3f(1.0f, 1.0f, -1.0f))), worldToLocal);
    const float nearClip = projector.nearClip;
    const float farClip = projector.farClip;
    out.frustumMatrix = frustum;
    // Scaling by 0.5 and then shifting by 0.5 turns the clip range -1 to 1 into texture
    // coordinates 0 to 1. The shift is multiplied by w, so this also holds after the perspective
    // divide.
    out.textureMatrix = ProjectorProduct(
        ProjectorProduct(ProjectorTranslation(Vector3f(0.5f, 0.5f, 0.0f)), ProjectorScale(Vector3f(0.5f, 0.5f, 1.0f))), frustum);
    // Yields depth divided by the far distance as x: with the far clip at 10, a point 4 units
    // ahead gives 0.4.
    out.distanceMatrix = ProjectorProduct(ProjectorProduct(ProjectorDepthRow(), ProjectorScale(Vector3f(1.0f, 1.0f, 1.0f) / farClip)), worldToLocal);
    // Yields 0 at the near clip and 1 at the far clip. With near 2, far 10 and depth 4, the
    // translation gives 2 and the scale 2 / 8 = 0.25.
    out.falloffMatrix = ProjectorProduct(ProjectorProduct(ProjectorProduct(ProjectorDepthRow(),
                                                                           ProjectorScale(Vector3f(1.0f, 1.0f, 1.0f) / (farClip - nearClip))),
                                                          ProjectorTranslation(Vector3f(-nearClip, -nearClip, -nearClip))),
                                         worldToLocal);
    out.material = &material;
    Shader* shader = material.GetShaderOrDefault();
    out.passCount = shader ? shader->GetPassCount() : 0;
}

// Returns the number of nodes written, 0 or 1. The exits with 0 all come before nodes[nodeIndex]
// is touched and before a material reference is taken, so the caller can use the slot for
// something else. Only nodes below receiverEnd are considered as receivers.
uint32_t AddProjectorRenderNode(int32_t sortValue, uint32_t nodeIndex, uint32_t receiverEnd, const Projector& projector, RenderNode* nodes,
                                PerThreadPageAllocator& allocator)
{
    Material* material = projector.material.Resolve();
    if (!material)
        return 0;
    const uint32_t layer = projector.gameObject ? projector.gameObject->GetLayer() : 0;
    // The projector's own layer is tested against the current camera; without a camera this test
    // is skipped.
    if (Camera* camera = GetRenderManager().GetCurrentCamera(); camera && (camera->GetCullingMask() & (1u << layer)) == 0)
        return 0;

    ProjectorNodeData matrices;
    // Clears the fields that CalculateProjectorMatrices doesn't set.
    std::memset(static_cast<void*>(&matrices), 0, sizeof(matrices));
    CalculateProjectorMatrices(projector, *material, matrices);
    Plane planes[kFrustumPlaneCount];
    // The frustum matrix starts from world space, so the planes are in world space too and can be
    // tested against the nodes' world bounds.
    ExtractProjectionPlanes(matrices.frustumMatrix, planes);

    uint32_t receiverCount = 0;
    // Only renderer nodes qualify, so one projector never draws onto another's callback node. A
    // set bit in ignoreLayers excludes that layer: 0x100 leaves out layer 8. The mask with 31
    // keeps the shift within 32 bits.
    const auto isReceiver = [&](const RenderNode& node) {
        return node.nodeKind == kRenderNodeKindRenderer && (projector.ignoreLayers & (1u << (uint32_t(node.layer) & 31u))) == 0 &&
               AABBInsideSixPlanes(node.worldAABB, planes);
    };
    // The first pass only counts, so that the index array can be allocated at its exact size; the
    // second pass below uses the same test and therefore fills it completely.
    for (uint32_t i = 0; i < receiverEnd; ++i)
        receiverCount += isReceiver(nodes[i]) ? 1 : 0;
    if (receiverCount == 0)
        return 0;

    ProjectorNodeData* data = static_cast<ProjectorNodeData*>(allocator.Allocate(sizeof(ProjectorNodeData)));
    int32_t* receivers = static_cast<int32_t*>(allocator.Allocate(receiverCount * sizeof(int32_t)));
    if (!data || !receivers)
        return 0;
    uint32_t written = 0;
    for (uint32_t i = 0; i < receiverEnd; ++i)
        if (isReceiver(nodes[i]))
            receivers[written++] = static_cast<int32_t>(i);
    matrices.receiverCount = receiverCount;
    matrices.receivers = receivers;
    // The reference is taken after the last early return, so each one acquired ends up in a node
    // whose cleanup callback releases it.
    matrices.sharedMaterial = material->AcquireSharedData();
    std::memcpy(static_cast<void*>(data), &matrices, sizeof(ProjectorNodeData));

    RenderNode& node = *new (&nodes[nodeIndex]) RenderNode();
    // Clears the node after construction, replacing the constructor's defaults too, so the fields
    // not set below are zero.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.nodeKind = kRenderNodeKindCallback;
    // For this node the layer field carries the caller's sort value, not the game object's layer.
    node.layer = sortValue;
    // The render loops run the node once they reach the projector material's queue.
    Shader* shader = material->GetShaderOrDefault();
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    node.nodeValue = static_cast<uint32_t>(form ? form->renderQueue : RuntimeShader::kDefaultRenderQueue);
    node.customData = data;
    node.drawCallback = &DrawProjectorNode;
    node.cleanupCallback = &CleanupProjectorNode;
    return 1;
}

// Registering a projector twice has no effect, so it is not listed, and later drawn, twice.
void RegisterProjector(Projector& projector)
{
    if (std::find(gRegisteredProjectors.begin(), gRegisteredProjectors.end(), &projector) == gRegisteredProjectors.end())
        gRegisteredProjectors.push_back(&projector);
}

// A projector that isn't in the list is ignored.
void UnregisterProjector(Projector& projector)
{
    auto it = std::find(gRegisteredProjectors.begin(), gRegisteredProjectors.end(), &projector);
    if (it != gRegisteredProjectors.end())
        gRegisteredProjectors.erase(it);
}

// This is the live list, not a copy, so a caller must not register or unregister projectors while
// iterating over it.
const dynamic_array<Projector*>& GetRegisteredProjectors()
{
    return gRegisteredProjectors;
}
