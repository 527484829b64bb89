#pragma once
// What a skinned mesh renderer needs to deform its mesh: the mesh and bones
// it refers to, the bones per vertex it may use, its blend-shape weights, its
// binding to an animator's skeleton, and the skinning block it prepares for
// the deformation. The skinned mesh renderer embeds one of these (tests give
// one to any renderer).
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class GameObject;
class Mesh;
class Object;
class Renderer;
class SharedMeshData;
class Transform;
struct Matrix4x4f;
struct MeshSkinningData;

// What a pose job of the animation module reads and writes.
struct SkinPoseJobInput
{
    Component* animator = nullptr;
    const int32_t* skeletonIndices = nullptr;
    int32_t rootSkeletonIndex = 0;
    int32_t boneCount = 0;
    SharedMeshData* sharedMeshData = nullptr;
    bool wantsSharedMeshData = false;
    Transform* animatorTransform = nullptr;
    bool updateRoot = false;
    // 16-byte aligned.
    Matrix4x4f* outMatrices = nullptr;
};

// What the animation module lends skinning: installed at its start-up
// (tests install fakes).
class ISkinnedMeshAnimation
{
public:
    // The nearest animator on the object or up its parents; null for none.
    virtual Component* FindAnimator(GameObject& object) = 0;
    virtual bool GetSkeletonIndex(Component& animator, uint32_t boneNameHash, int32_t& index) = 0;
    // One skeleton index per hash into indices; false when one is unknown.
    virtual bool BindBoneHashes(Component& animator, const uint32_t* hashes, int32_t count, int32_t* indices) = 0;

protected:
    ~ISkinnedMeshAnimation() = default;
};

ISkinnedMeshAnimation* GetSkinnedMeshAnimation();
void SetSkinnedMeshAnimation(ISkinnedMeshAnimation* animation);

// The hook that writes a pose job's matrices from the animator skeleton.
using SkinPoseHook = bool (*)(const SkinPoseJobInput& input);
SkinPoseHook GetSkinPoseHook();
void SetSkinPoseHook(SkinPoseHook hook);

class RendererSkin
{
    // Serializes the fields in its own form.
    friend class SkinnedMeshRenderer;

public:
    explicit RendererSkin(Renderer& owner);
    ~RendererSkin();
    RendererSkin(const RendererSkin&) = delete;
    RendererSkin& operator=(const RendererSkin&) = delete;

    Renderer& GetOwner() const { return m_Owner; }

    // Sets the reference and the cached mesh.
    void SetMesh(Mesh* mesh);
    // The reference resolved; null when it is gone.
    Mesh* GetMesh() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones)
    {
        m_Bones = bones;
        m_AnimatorBindingTried = false;
    }
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    // No bones: they come from the animator.
    bool HasBoneTransforms() const { return !m_Bones.empty(); }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    // The root bone while its object lives, else the rendering transform.
    Transform* GetActualRootBone() const;
    int32_t GetBindPoseCount() const;
    // 0 or less: no limit of its own; 1, 2; 3 or 4: four; more: unlimited.
    void SetQuality(int32_t quality) { m_Quality = quality; }
    // 0, 1, 2, 4 or 255 after the renderer's and (when asked) the quality
    // level's limits and what the mesh stores.
    int32_t GetBonesPerVertex(bool useQualitySettings) const;
    void SetBlendShapeWeights(const float* weights, int32_t count);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    // The weights that matter: all of them while any frame weight is
    // negative, else up to the last one above 0.0001.
    int32_t GetValidBlendShapeWeightCount() const;

    // The mesh's bones mapped to the animator skeleton. An animator found
    // without the bones' skeleton yet is kept and binds when it tells of a
    // new skeleton.
    void CreateCachedAnimatorBinding();
    // Without bone transforms: the binding made on first need, tried again
    // only after the bones, the mesh or the animator's skeleton change.
    void EnsureAnimatorBinding();
    void ClearCachedAnimatorBinding();
    bool HasAnimatorBinding() const { return m_CachedAnimator != nullptr; }
    Component* GetCachedAnimator() const { return m_CachedAnimator; }
    const dynamic_array<int32_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    int32_t GetRootSkeletonIndex() const { return m_RootSkeletonIndex; }

    // A skinning block for the current pose under the root matrix, or null
    // without a mesh, without a pose for its bones (or when no block could
    // be made). Released with
    // MeshSkinning::ReleaseSkinData.
    MeshSkinningData* PrepareSkin(const Matrix4x4f& rootMatrix);

    JobFence& GetSkinningFence() { return m_SkinningFence; }
    // -1 while no renderer manager holds the renderer.
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }

private:
    static void OnAnimatorEvent(void* userData, Object* sender, int32_t eventKind);

    Renderer& m_Owner;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    JobFence m_SkinningFence;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    Component* m_CachedAnimator = nullptr;
    dynamic_array<int32_t> m_SkeletonIndices;
    int32_t m_RootSkeletonIndex = 0;
    dynamic_array<float> m_BlendShapeWeights;
    int32_t m_Quality = 0;
    int32_t m_ManagerIndex = -1;
    bool m_AnimatorBindingTried = false;
};
