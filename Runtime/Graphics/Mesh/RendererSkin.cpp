/*
 * Gathers a renderer's mesh, pose and blend-shape weights into one MeshSkinningData block that a
 * deformation can work from. Bones come from explicit transforms or, when none are set, from an
 * animator's skeleton reached through the installed ISkinnedMeshAnimation. EnsureAnimatorBinding
 * makes that binding on first need; an event from the animator drops it, and the next call makes
 * it anew. Skinning work may still be running under m_SkinningFence, so the data it reads is given
 * up only after waiting for that fence.
 */
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSkinnedRendererSource = "Runtime/Graphics/Mesh/SkinnedMeshRenderer";
// The animator's event that its skeleton changed.
constexpr int32_t kAnimatorEventSkeletonChanged = 3;

// Plain pointers without ownership or locking: whoever installs an animation object keeps it alive
// while it is set. While this is null, no animator binding can be made.
ISkinnedMeshAnimation* gSkinnedMeshAnimation = nullptr;
SkinPoseHook gSkinPoseHook = nullptr;

// A quality value as a bone count: 1, 2; 3 or 4 mean four, more unlimited;
// below 1 the caller's meaning (no limit for a renderer, none for a level).
int32_t QualityValueBones(int32_t value, int32_t belowOne)
{
    if (value < 1)
        return belowOne;
    if (value <= 2)
        return value;
    return value <= 4 ? 4 : 255;
}

// What the mesh stores: variable weights, or the blend-index dimension.
int32_t MeshStoredBones(const Mesh& mesh)
{
    const SharedMeshData& data = *mesh.GetSharedMeshData();
    // Variable weights are tested first, so they decide the answer even if the mesh also has a
    // blend-index channel.
    if (!data.GetVariableBoneCountWeights().empty())
        return 255;
    if (!data.GetVertexData().HasChannel(kShaderChannelBlendIndices))
        return 0;
    const uint32_t dimension = data.GetVertexData().GetChannel(kShaderChannelBlendIndices).GetDimension();
    // A dimension of 3 counts as 4, which keeps the result within 0, 1, 2, 4 and 255.
    // QualityValueBones yields the same steps, so the smaller of the two in GetBonesPerVertex is
    // again one of them.
    if (dimension <= 2)
        return int32_t(dimension);
    return dimension <= 4 ? 4 : 255;
}
} // namespace

ISkinnedMeshAnimation* GetSkinnedMeshAnimation()
{
    return gSkinnedMeshAnimation;
}

void SetSkinnedMeshAnimation(ISkinnedMeshAnimation* animation)
{
    gSkinnedMeshAnimation = animation;
}

SkinPoseHook GetSkinPoseHook()
{
    return gSkinPoseHook;
}

void SetSkinPoseHook(SkinPoseHook hook)
{
    gSkinPoseHook = hook;
}

RendererSkin::RendererSkin(Renderer& owner)
    : m_Owner(owner), m_Bones(kMemRenderer), m_SkeletonIndices(kMemRenderer), m_BlendShapeWeights(kMemRenderer)
{
}

RendererSkin::~RendererSkin()
{
    // The animator holds this object as its event's user data, so the event must be removed before
    // the memory goes. Clearing also marks the renderer dirty with the manager, which is why it
    // precedes RemoveRenderer.
    ClearCachedAnimatorBinding();
    // The manager must not keep a slot that names a gone renderer.
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RemoveRenderer(*this);
    // Clearing the binding waits only when an animator was bound; a skin posed by bone transforms
    // is waited for here.
    if (m_SkinningFence.NamesGroup())
        SyncFence(m_SkinningFence);
}

void RendererSkin::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    m_CachedMesh = mesh;
    // Lets EnsureAnimatorBinding try again if the last attempt found no animator.
    m_AnimatorBindingTried = false;
}

Mesh* RendererSkin::GetMesh() const
{
    return m_Mesh.Resolve();
}

Transform* RendererSkin::GetActualRootBone() const
{
    if (Transform* root = m_RootBone.Resolve())
        return root;
    return m_Owner.GetRenderingTransform();
}

int32_t RendererSkin::GetBindPoseCount() const
{
    return m_CachedMesh ? int32_t(m_CachedMesh->GetSharedMeshData()->GetBindPoses().size()) : 0;
}

int32_t RendererSkin::GetBonesPerVertex(bool useQualitySettings) const
{
    const Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return 0;
    // The tightest limit wins: quality 0 gives 255, a quality level of 2 gives 2 and a mesh
    // storing 4 gives 4, so the result is 2.
    int32_t bones = QualityValueBones(m_Quality, 255);
    if (useQualitySettings)
        if (const QualitySettings* settings = GetQualitySettings())
            bones = std::min(bones, QualityValueBones(settings->GetCurrent().skinWeights, 0));
    return std::min(bones, MeshStoredBones(*mesh));
}

void RendererSkin::SetBlendShapeWeights(const float* weights, int32_t count)
{
    // A negative count empties the array like zero does, and weights is not read in either case.
    m_BlendShapeWeights.resize_uninitialized(size_t(std::max(count, 0)));
    if (count > 0)
        std::memcpy(m_BlendShapeWeights.data(), weights, size_t(count) * sizeof(float));
}

int32_t RendererSkin::GetValidBlendShapeWeightCount() const
{
    if (m_BlendShapeWeights.empty() || !m_CachedMesh)
        return 0;
    const BlendShapeData& shapes = m_CachedMesh->GetBlendShapeData();
    if (shapes.channels.empty() || shapes.shapes.empty())
        return 0;
    // Weights beyond the mesh's channels are ignored.
    const int32_t count = int32_t(std::min<size_t>(m_BlendShapeWeights.size(), shapes.channels.size()));
    // A negative frame weight makes a zero channel weight meaningful.
    for (float full : shapes.fullWeights)
        if (full < 0.0f)
            return count;
    int32_t valid = 0;
    // Only trailing zeros are cut, because a weight's position names its channel: 0, 50, 0, 20, 0
    // gives 4. The absolute value keeps negative weights.
    for (int32_t i = 0; i < count; ++i)
        if (std::fabs(m_BlendShapeWeights[size_t(i)]) > 0.0001f)
            valid = i + 1;
    return valid;
}

void RendererSkin::CreateCachedAnimatorBinding()
{
    // Dropping the old binding first keeps the event from being registered twice on the same
    // animator.
    ClearCachedAnimatorBinding();
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    const size_t bindPoses = mesh->GetSharedMeshData()->GetBindPoses().size();
    // Hash i belongs to bind pose i, and the bind pose count is passed below as the length of the
    // hash array, so the two must agree.
    if (hashes.size() != bindPoses)
    {
        LogEntry entry = MakeLogEntry("Bones do not match bindpose.", kLogModeError, kSkinnedRendererSource, __LINE__);
        entry.instanceID = m_Owner.GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    ISkinnedMeshAnimation* animation = gSkinnedMeshAnimation;
    if (!GetKinoraAnimation() || !animation || !m_Owner.GetGameObjectPtr())
        return;
    GameObject& object = m_Owner.GetGameObject();
    Component* animator = animation->FindAnimator(object);
    if (!animator)
        return;
    // When the animator sits on the renderer's own object, the root is skeleton index 0 and needs
    // no lookup.
    int32_t rootIndex = 0;
    if (animator->GetGameObjectPtr() != &object)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        // Without a stored root hash, one is computed as the CRC-32 of the transform path between
        // this object and the animator's.
        if (rootHash == 0)
        {
            const core::string path = Transform::GetTransformPath(object.GetTransformPtr(), animator->GetGameObject().GetTransformPtr());
            rootHash = Crc32Finish(Crc32UpdateWithTable(Crc32Init(), path.c_str(), path.size()));
        }
        if (rootHash == 0 || !animation->GetSkeletonIndex(*animator, rootHash, rootIndex))
            rootIndex = -1;
    }
    if (rootIndex >= 0)
    {
        m_SkeletonIndices.resize_filled(bindPoses, 0);
        // One unknown bone discards the whole mapping, so partly filled indices are never kept.
        if (!animation->BindBoneHashes(*animator, hashes.data(), int32_t(bindPoses), m_SkeletonIndices.data()))
            m_SkeletonIndices.clear_dealloc();
    }
    m_RootSkeletonIndex = std::max(rootIndex, 0);
    // The animator is kept even when the root or a bone was not found: its skeleton event then
    // clears this binding, and the next EnsureAnimatorBinding tries again.
    m_CachedAnimator = animator;
    animator->AddEvent(&RendererSkin::OnAnimatorEvent, this);
}

void RendererSkin::EnsureAnimatorBinding()
{
    if (HasBoneTransforms() || m_CachedAnimator || m_AnimatorBindingTried)
        return;
    CreateCachedAnimatorBinding();
    // Set after the call, because CreateCachedAnimatorBinding begins by clearing the binding,
    // which resets this flag.
    m_AnimatorBindingTried = true;
}

void RendererSkin::ClearCachedAnimatorBinding()
{
    // Reset before the early return, so that an attempt that found no animator can be repeated
    // too.
    m_AnimatorBindingTried = false;
    if (!m_CachedAnimator)
        return;
    m_CachedAnimator->RemoveEvent(&RendererSkin::OnAnimatorEvent, this);
    // Pose jobs take a raw pointer to the skeleton indices, so running work must end before they
    // are freed.
    if (m_SkinningFence.NamesGroup())
        SyncFence(m_SkinningFence);
    m_SkeletonIndices.clear_dealloc();
    m_RootSkeletonIndex = 0;
    m_CachedAnimator = nullptr;
    SkinnedMeshRendererManager::SetDirty(*this);
}

void RendererSkin::OnAnimatorEvent(void* userData, Object*, int32_t eventKind)
{
    // A destroyed animator must not stay referenced either.
    if (eventKind == kAnimatorEventSkeletonChanged || eventKind == kObjectEventDestroyed)
        static_cast<RendererSkin*>(userData)->ClearCachedAnimatorBinding();
}

MeshSkinningData* RendererSkin::PrepareSkin(const Matrix4x4f& rootMatrix)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return nullptr;
    SharedMeshData& shared = *mesh->GetSharedMeshData();
    const int32_t boneCount = int32_t(shared.GetBindPoses().size());
    const int32_t blendShapeCount = GetValidBlendShapeWeightCount();
    MeshSkinningData* data = MeshSkinning::AllocateSkinData(boneCount, blendShapeCount);
    if (!data)
        return nullptr;
    data->vertexCount = int32_t(shared.GetVertexCount());
    if (boneCount > 0 && shared.HasBoneWeights())
    {
        // The weights are fetched for the same bone count that the block records; the two must
        // stay in step.
        data->bonesPerVertex = GetBonesPerVertex(true);
        data->boneWeights = shared.GetBoneWeights(data->bonesPerVertex);
        // The weights may point into the payload: it lives as long as the block.
        data->sharedMeshData = mesh->AcquireSharedMeshData();
        // Skinned by matrices that were never written the mesh would collapse.
        if (!SkinnedMeshRendererManager::CalculateSkinMatrices(*this, rootMatrix, shared.GetBindPoses().data(), data->cachedPose, boneCount))
        {
            MeshSkinning::ReleaseSkinData(data);
            return nullptr;
        }
    }
    if (blendShapeCount > 0)
    {
        // The weights are copied, so a later SetBlendShapeWeights does not alter this block. The
        // shapes are only pointed to and need the mesh to stay alive.
        std::memcpy(data->blendShapeWeights, m_BlendShapeWeights.data(), size_t(blendShapeCount) * sizeof(float));
        data->blendShapes = &mesh->GetBlendShapeData();
    }
    return data;
}
