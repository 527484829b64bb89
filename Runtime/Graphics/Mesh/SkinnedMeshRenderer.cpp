/*
 * Deforms skinned meshes on the CPU and queues the result for drawing. DeformAll walks the
 * manager's skins and runs Deform for the owners that belong in the scene; Deform applies blend
 * shapes, blends the bone poses and writes positions, normals and bounds into a private mesh copy.
 * AddAsRenderNode then queues that copy, or the source mesh when there is no copy of it. The copy
 * is tied to its source by instance id, so after a mesh change the old copy is passed over and the
 * next successful deformation replaces it.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/BlendShapeSampling.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererTransformUpdate.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSkinnedMeshRendererFile = "Runtime/Graphics/Mesh/SkinnedMeshRenderer";
Type gSkinnedMeshRendererType;

void InitializeSkinnedMeshRendererClass()
{
    RegisterStandardRendererTransformUpdate(kRendererSkinnedMesh);
}

void CleanupSkinnedMeshRendererClass()
{
    GetRendererUpdateManager().UnregisterRendererKind(kRendererSkinnedMesh);
}

// One vertex's influences, whatever the mesh stores: up to four bones.
struct VertexInfluences
{
    float weight[4];
    int32_t bone[4];
    int32_t count;
};

// A count other than 1 or 2 is read as four-influence records, so the caller must have turned
// variable counts into four first. The count has to match the record type behind the pointer, as
// nothing here can check it.
VertexInfluences InfluencesOf(int32_t bones, const void* weights, uint32_t vertex)
{
    VertexInfluences influences{};
    if (bones == 1)
    {
        influences = {{1.0f}, {static_cast<const int32_t*>(weights)[vertex]}, 1};
        return influences;
    }
    if (bones == 2)
    {
        const BoneWeights2& w = static_cast<const BoneWeights2*>(weights)[vertex];
        influences = {{w.weight[0], w.weight[1]}, {w.boneIndex[0], w.boneIndex[1]}, 2};
        return influences;
    }
    const BoneWeights4& w = static_cast<const BoneWeights4*>(weights)[vertex];
    influences = {{w.weight[0], w.weight[1], w.weight[2], w.weight[3]}, {w.boneIndex[0], w.boneIndex[1], w.boneIndex[2], w.boneIndex[3]}, 4};
    return influences;
}

AABB BoundsOf(const dynamic_array<Vector3f>& points)
{
    // Without points the infinities below would survive and their sum would be NaN, so an empty
    // array gives a zero box.
    if (points.empty())
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Vector3f lo(INFINITY, INFINITY, INFINITY);
    Vector3f hi(-INFINITY, -INFINITY, -INFINITY);
    for (const Vector3f& p : points)
    {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// The manager hands out skins rather than renderers, so the owner's type is tested before the
// cast.
void DeformManagedRenderer(RendererSkin& skin, void*)
{
    Renderer& owner = skin.GetOwner();
    if (owner.Is<SkinnedMeshRenderer>() && owner.ShouldBeInRendererScene())
        static_cast<SkinnedMeshRenderer&>(owner).Deform();
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSkinnedMesh)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

QUARN_IMPLEMENT_CLASS(SkinnedMeshRenderer, Renderer, 137, .initializeClass = &InitializeSkinnedMeshRendererClass,
                      .cleanupClass = &CleanupSkinnedMeshRendererClass)

void SkinnedMeshRenderer::CleanupBeforeDelete()
{
    // Leaving the manager comes before the base cleanup, because releasing the prepared record
    // still asks the owner for its rendering transform.
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RemoveRenderer(m_Skin);
    DestroyDeformedMesh();
    Renderer::CleanupBeforeDelete();
}

void SkinnedMeshRenderer::AwakeFromLoad(int32_t mode)
{
    Renderer::AwakeFromLoad(mode);
    // Resolved before the bounds update, which reads the cached mesh. A repeated awake does not
    // take a second slot: AddRenderer returns when the skin already has an index.
    m_Skin.m_CachedMesh = m_Skin.m_Mesh.Resolve();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->AddRenderer(m_Skin);
    UpdateLocalAABB();
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh)
{
    m_Skin.SetMesh(mesh);
    // Drops the prepared bone hierarchy that belonged to the previous mesh; until a new one is
    // set, the matrices are worked out without a record.
    SkinnedMeshRendererManager::SetDirty(m_Skin);
    UpdateLocalAABB();
}

void SkinnedMeshRenderer::UpdateLocalAABB()
{
    const Mesh* mesh = m_Skin.GetCachedMesh();
    SetLocalAABB(mesh ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    BoundsChanged();
}

Mesh* SkinnedMeshRenderer::GetDeformedMesh() const
{
    // The lookup goes through the id so that a copy destroyed elsewhere reads as null, not as a
    // dangling pointer.
    Object* object = m_DeformedID ? Object::IDToPointer(m_DeformedID) : nullptr;
    return object && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

void SkinnedMeshRenderer::DestroyDeformedMesh()
{
    if (Mesh* deformed = GetDeformedMesh())
        DestroySingleObject(deformed);
    // Reset even if the copy was already gone. With the id at 0 GetDeformedMesh yields null, so a
    // later deformation takes a fresh copy.
    m_DeformedID = 0;
    m_DeformedSourceID = 0;
}

bool SkinnedMeshRenderer::Deform()
{
    Mesh* mesh = m_Skin.GetCachedMesh();
    Transform* transform = GetRenderingTransform();
    if (!mesh || !transform)
        return false;
    SharedMeshData& shared = *mesh->GetSharedMeshData();
    // The number of bind poses, not of bones, sets how many poses are needed and which bone
    // indices count as valid.
    const int32_t boneCount = int32_t(shared.GetBindPoses().size());
    const uint32_t vertexCount = mesh->GetVertexCount();
    if (vertexCount == 0 || !mesh->GetVertexData().GetDataPointer())
        return false;
    const bool skinned = boneCount > 0 && shared.HasBoneWeights();
    if (skinned)
    {
        // Without a pose for every bind pose (too few bones, or no bones and
        // no animation to pose them) the mesh is drawn at rest rather than
        // collapsed.
        m_Skin.EnsureAnimatorBinding();
        // With 20 bind poses and 18 bones the mesh counts as unposed; extra bones are accepted.
        // Without bone transforms the pose has to come from the hook.
        const bool posed = m_Skin.HasBoneTransforms() ? int32_t(m_Skin.GetBones().size()) >= boneCount : GetSkinPoseHook() != nullptr;
        if (!posed)
        {
            DestroyDeformedMesh();
            return false;
        }
        // The deformation reads the pose of every bone index it meets (the
        // mesh keeps its largest index until its weights change).
        if (mesh->GetMaxBoneIndex() >= boneCount)
        {
            LogEntry entry = MakeLogEntry("Bone index is not within the number of bones.", kLogModeError, kSkinnedMeshRendererFile, __LINE__);
            entry.instanceID = GetInstanceID();
            SubmitLogEntry(entry);
            return false;
        }
    }
    else if (m_Skin.GetValidBlendShapeWeightCount() == 0)
    {
        // Neither bones nor blend shapes move it: the mesh draws as it is.
        DestroyDeformedMesh();
        return false;
    }
    // A new mesh, or a copy someone destroyed, takes a fresh copy.
    if (m_DeformedSourceID != mesh->GetInstanceID() || !GetDeformedMesh())
    {
        DestroyDeformedMesh();
        Mesh* copy = NewRegisteredObject<Mesh>(kMemBaseObject);
        if (!copy || !CopySerializedState(*mesh, *copy))
        {
            if (copy)
                DestroySingleObject(copy);
            return false;
        }
        // Drawn by this renderer only: never saved or unloaded as unused.
        copy->SetHideFlags(copy->GetHideFlags() | Object::kHideFlagDontSave);
        // Both ids are recorded only after the copy succeeded, so a failed copy is tried again on
        // the next call.
        m_DeformedID = copy->GetInstanceID();
        m_DeformedSourceID = mesh->GetInstanceID();
    }
    Mesh* deformed = GetDeformedMesh();
    if (!deformed)
        return false;

    // The world-to-local matrix takes this transform out of the poses, because the copy is drawn
    // under it again.
    MeshSkinningData* data = m_Skin.PrepareSkin(transform->GetWorldToLocalMatrix());
    if (!data)
        return false;
    int32_t bones = data->bonesPerVertex;
    // Null for an unskinned mesh means blend shapes alone: the bone loop is skipped and the
    // reshaped vertices go straight to the copy.
    const void* weights = skinned ? data->boneWeights : nullptr;
    // Variable counts and "none from the quality level" skin by four.
    if (skinned && bones != 1 && bones != 2 && bones != 4)
    {
        bones = 4;
        weights = shared.GetBoneWeights(4);
    }
    const bool withNormals = mesh->HasChannel(kShaderChannelNormal);
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    positions.resize_uninitialized(vertexCount);
    mesh->ExtractChannelFloats(kShaderChannelPosition, 3, &positions[0].x);
    if (withNormals)
    {
        normals.resize_uninitialized(vertexCount);
        mesh->ExtractChannelFloats(kShaderChannelNormal, 3, &normals[0].x);
    }
    // The shapes reshape the mesh at rest; the bones then move the result.
    // Weights count from 0 up to each shape's full weight, as where
    // particles sample the surface, so both see one shape.
    if (data->blendShapeCount > 0 && data->blendShapes)
        ApplyBlendShapesToVertices(data->blendShapeWeights, data->blendShapeCount, *data->blendShapes, 0.0f, 1.0f, positions.data(),
                                   withNormals ? normals.data() : nullptr, vertexCount);
    if (weights)
    {
        // Each vertex moves by its bones' poses, blended by their weights.
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const VertexInfluences influences = InfluencesOf(bones, weights, v);
            // The sums build up in locals since the resting position is read again for each
            // influence. A vertex moved 4 units along x by a bone of weight 0.75 and left in place
            // by one of 0.25 ends 3 units along.
            Vector3f position(0, 0, 0);
            Vector3f normal(0, 0, 0);
            for (int32_t k = 0; k < influences.count; ++k)
            {
                // Stored data may hold any index: one outside the poses moves nothing.
                if (uint32_t(influences.bone[k]) >= uint32_t(boneCount))
                    continue;
                const Matrix4x4f& pose = data->cachedPose[influences.bone[k]];
                position = position + pose.MultiplyPoint3(positions[v]) * influences.weight[k];
                if (withNormals)
                    normal = normal + pose.MultiplyVector3(normals[v]) * influences.weight[k];
            }
            positions[v] = position;
            if (withNormals)
                normals[v] = normal;
        }
    }
    // Released after the last read of the poses and shape data, and before the early return below,
    // so both ways out give it back.
    MeshSkinning::ReleaseSkinData(data);
    if (skinned && !weights)
        return false;

    deformed->SetVertices(positions.data(), vertexCount);
    if (withNormals)
        deformed->SetNormals(normals.data(), vertexCount);
    // Bounds come from the moved vertices, as the resting box may no longer contain them. The
    // renderer and the copy get the same box.
    const AABB bounds = BoundsOf(positions);
    deformed->SetBounds(bounds);
    SetLocalAABB(bounds);
    BoundsChanged();
    return true;
}

void SkinnedMeshRenderer::DeformAll()
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->ForEachRenderer(&DeformManagedRenderer, nullptr);
}

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    Mesh* mesh = m_Skin.GetCachedMesh();
    if (!mesh)
        return -1;
    // A copy made from another mesh does not match, so after SetSharedMesh the new mesh is drawn
    // undeformed until Deform has run for it.
    if (Mesh* deformed = m_DeformedSourceID == mesh->GetInstanceID() ? GetDeformedMesh() : nullptr)
        mesh = deformed;
    // Changed vertices or indices get their device buffers before the node is filled from the
    // mesh.
    if (mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        mesh->CreateGpuBuffers();
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    FillRendererNode(node, context, false, true);
    FillMeshRenderNode(node, *mesh, nullptr, *context.allocator);
    return int32_t(context.nodeIndex);
}

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // The base fields come first. In a binary stream the order of these calls is the layout, so
    // moving one would misread data already written.
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Skin.m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Align();
    transfer.Transfer(m_Skin.m_Mesh, "m_Mesh");
    transfer.Transfer(m_Skin.m_Bones, "m_Bones");
    transfer.Transfer(m_Skin.m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_Skin.m_RootBone, "m_RootBone");
}

IMPLEMENT_OBJECT_TRANSFER(SkinnedMeshRenderer)
