/*
 * Keeps registered renderer skins in numbered slots, each with room for one prepared bone
 * hierarchy, and computes bone and skin matrices from them. A slot is dirty from AddRenderer or
 * SetDirty until SetPreparedHierarchy is called for it; FindUsableRecord then lets the matrix
 * functions walk the stored record instead of asking the bones one by one. Records are chained by
 * root instance id through hash buckets, so ReleaseRecord can tell when a root has lost its last
 * one. The index held by the skin, the dirty bit, the dirty count and the chain describe one state
 * and have to change together.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/MatrixKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSkinManagerSource = "Runtime/Graphics/Mesh/SkinnedMeshRendererManager";
// Scoped matrix arrays up to this size stay on the stack.
constexpr int32_t kSkinStackMatrices = 31;

// The manager in use. SetSkinnedMeshRendererManager may point it at another instance, which is why
// ownership is tracked by a second pointer.
SkinnedMeshRendererManager* gSkinnedMeshRendererManager = nullptr;
// The one CreateSkinnedMeshRendererManager made.
SkinnedMeshRendererManager* gCreatedSkinnedMeshRendererManager = nullptr;

// Matrices for one walk of a prepared hierarchy: on the stack when few.
class ScopedSkinMatrices
{
public:
    explicit ScopedSkinMatrices(int32_t count)
    {
        // 31 matrices fit the stack array; 32 go to the heap. The heap pointer doubles as the flag
        // for which storage is in use.
        if (count > kSkinStackMatrices)
            m_Heap = static_cast<Matrix4x4f*>(AllocateMemory(size_t(count) * sizeof(Matrix4x4f), 16, kMemTempAlloc, 0, kSkinManagerSource, 239));
    }
    ~ScopedSkinMatrices()
    {
        if (m_Heap)
            FreeMemory(m_Heap, kMemTempAlloc);
    }
    ScopedSkinMatrices(const ScopedSkinMatrices&) = delete;
    ScopedSkinMatrices& operator=(const ScopedSkinMatrices&) = delete;
    Matrix4x4f* Get() { return m_Heap ? m_Heap : m_Stack; }

private:
    alignas(16) Matrix4x4f m_Stack[kSkinStackMatrices];
    Matrix4x4f* m_Heap = nullptr;
};
} // namespace

SkinnedMeshPreparedHierarchy* SkinnedMeshPreparedHierarchy::Create()
{
    void* memory = AllocateMemory(sizeof(SkinnedMeshPreparedHierarchy), alignof(SkinnedMeshPreparedHierarchy), kMemDefault, 0,
                                  kSkinManagerSource, __LINE__);
    // Placement new into allocator memory, so a record has to end through Destroy rather than
    // delete.
    return memory ? new (memory) SkinnedMeshPreparedHierarchy() : nullptr;
}

void SkinnedMeshPreparedHierarchy::Destroy(SkinnedMeshPreparedHierarchy* record)
{
    if (!record)
        return;
    record->~SkinnedMeshPreparedHierarchy();
    FreeMemory(record, kMemDefault);
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager()
{
    return gSkinnedMeshRendererManager;
}

void SetSkinnedMeshRendererManager(SkinnedMeshRendererManager* manager)
{
    gSkinnedMeshRendererManager = manager;
}

void CreateSkinnedMeshRendererManager()
{
    if (gSkinnedMeshRendererManager)
        return;
    void* memory = AllocateMemory(sizeof(SkinnedMeshRendererManager), alignof(SkinnedMeshRendererManager), kMemDefault, 0, kSkinManagerSource,
                                  __LINE__);
    gSkinnedMeshRendererManager = gCreatedSkinnedMeshRendererManager = new (memory) SkinnedMeshRendererManager();
}

void DestroySkinnedMeshRendererManager()
{
    if (!gCreatedSkinnedMeshRendererManager)
        return;
    // Another manager installed in the meantime stays in use. Otherwise the pointer is cleared
    // before the destructor runs, so SetDirty finds no manager during teardown.
    if (gSkinnedMeshRendererManager == gCreatedSkinnedMeshRendererManager)
        gSkinnedMeshRendererManager = nullptr;
    gCreatedSkinnedMeshRendererManager->~SkinnedMeshRendererManager();
    FreeMemory(gCreatedSkinnedMeshRendererManager, kMemDefault);
    gCreatedSkinnedMeshRendererManager = nullptr;
}

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
{
    for (std::atomic<int32_t>& head : m_Buckets)
        head.store(-1, std::memory_order_relaxed);
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    for (size_t slot = 0; slot < m_Slots.size(); ++slot)
    {
        // A skin may outlive the manager; with index -1 it counts as unregistered and can be added
        // to another one.
        if (m_Slots[slot]->renderer)
            m_Slots[slot]->renderer->SetManagerIndex(-1);
        SkinnedMeshPreparedHierarchy::Destroy(m_Slots[slot]->record);
        m_Slots[slot]->~Slot();
        FreeMemory(m_Slots[slot], kMemDefault);
    }
}

// Mixes the id bits with wrapping unsigned arithmetic so that neighbouring ids spread over the
// buckets. The final mask acts as a modulo, which holds only while the bucket count is a power of
// two.
uint32_t SkinnedMeshRendererManager::GetBucket(int32_t rootInstanceID)
{
    uint32_t a = uint32_t(rootInstanceID);
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a & (kHashBucketCount - 1);
}

void SkinnedMeshRendererManager::AddRenderer(RendererSkin& renderer)
{
    if (renderer.GetManagerIndex() >= 0)
        return;
    int32_t slot = -1;
    // The first freed slot is reused before the array grows, so a slot number can later belong to
    // another skin.
    for (size_t i = 0; i < m_Slots.size() && slot < 0; ++i)
        if (!m_Slots[i]->renderer)
            slot = int32_t(i);
    if (slot < 0)
    {
        // Slots are allocated one by one, so growing the array moves pointers and not the atomics
        // inside the slots.
        void* memory = AllocateMemory(sizeof(Slot), alignof(Slot), kMemDefault, 0, kSkinManagerSource, __LINE__);
        m_Slots.push_back(new (memory) Slot());
        slot = int32_t(m_Slots.size() - 1);
        // One word covers 32 slots: up to 32 slots one word is enough, and the 33rd adds a second.
        if (m_DirtyBits.size() * 32 < m_Slots.size())
            m_DirtyBits.push_back(0);
    }
    m_Slots[size_t(slot)]->renderer = &renderer;
    renderer.SetManagerIndex(slot);
    // A new skin starts dirty, since it has no record yet. Slot 37 is bit 5 of word 1. The count
    // changes only when the bit does, which keeps it equal to the number of set bits.
    uint32_t& word = m_DirtyBits[size_t(slot) / 32];
    const uint32_t bit = 1u << (uint32_t(slot) % 32);
    if (!(word & bit))
    {
        word |= bit;
        ++m_DirtyCount;
    }
}

void SkinnedMeshRendererManager::RemoveRenderer(RendererSkin& renderer)
{
    const int32_t slot = renderer.GetManagerIndex();
    // The slot must still point back at this skin; a stale index would otherwise remove the slot's
    // present holder.
    if (slot < 0 || size_t(slot) >= m_Slots.size() || m_Slots[size_t(slot)]->renderer != &renderer)
        return;
    // Has to come before the renderer pointer is cleared: ReleaseRecord uses it to reach the
    // transform.
    ReleaseRecord(slot);
    uint32_t& word = m_DirtyBits[size_t(slot) / 32];
    const uint32_t bit = 1u << (uint32_t(slot) % 32);
    if (word & bit)
    {
        word &= ~bit;
        --m_DirtyCount;
    }
    m_Slots[size_t(slot)]->renderer = nullptr;
    renderer.SetManagerIndex(-1);
}

void SkinnedMeshRendererManager::ForEachRenderer(void (*visit)(RendererSkin& renderer, void* userData), void* userData) const
{
    for (size_t slot = 0; slot < m_Slots.size(); ++slot)
        if (RendererSkin* renderer = m_Slots[slot]->renderer)
            visit(*renderer, userData);
}

void SkinnedMeshRendererManager::SetPreparedHierarchy(RendererSkin& renderer, SkinnedMeshPreparedHierarchy* record)
{
    const int32_t slot = renderer.GetManagerIndex();
    if (slot < 0 || size_t(slot) >= m_Slots.size())
    {
        // The manager owns the record from the call on, even when the skin has no slot to hold it.
        SkinnedMeshPreparedHierarchy::Destroy(record);
        return;
    }
    ReleaseRecord(slot);
    Slot& entry = *m_Slots[size_t(slot)];
    entry.record = record;
    if (record)
    {
        std::atomic<int32_t>& head = m_Buckets[GetBucket(record->rootInstanceID)];
        // The new entry is linked to the old head before it becomes the head, so a walk that
        // starts from the bucket finds the rest of the chain.
        entry.next.store(head.load(std::memory_order_seq_cst), std::memory_order_seq_cst);
        head.store(slot, std::memory_order_seq_cst);
    }
    uint32_t& word = m_DirtyBits[size_t(slot) / 32];
    const uint32_t bit = 1u << (uint32_t(slot) % 32);
    // A null record clears the bit as well; FindUsableRecord then returns null and the matrices
    // are worked out without a record.
    if (word & bit)
    {
        word &= ~bit;
        --m_DirtyCount;
    }
}

bool SkinnedMeshRendererManager::IsDirty(int32_t slot) const
{
    if (slot < 0 || size_t(slot) >= m_Slots.size())
        return true;
    return (m_DirtyBits[size_t(slot) / 32] >> (uint32_t(slot) % 32) & 1u) != 0;
}

const SkinnedMeshPreparedHierarchy* SkinnedMeshRendererManager::GetPreparedHierarchy(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_Slots.size() ? m_Slots[size_t(slot)]->record : nullptr;
}

uint32_t SkinnedMeshRendererManager::CountRecordsOfRoot(int32_t rootInstanceID) const
{
    uint32_t count = 0;
    for (int32_t at = m_Buckets[GetBucket(rootInstanceID)].load(std::memory_order_seq_cst); at >= 0;
         at = m_Slots[size_t(at)]->next.load(std::memory_order_seq_cst))
    {
        const SkinnedMeshPreparedHierarchy* record = m_Slots[size_t(at)]->record;
        count += record && record->rootInstanceID == rootInstanceID ? 1 : 0;
    }
    return count;
}

void SkinnedMeshRendererManager::SetChangeSystems(int32_t rendererSystem, int32_t rootSystem)
{
    m_RendererSystem = rendererSystem;
    m_RootSystem = rootSystem;
}

void SkinnedMeshRendererManager::ReleaseRecord(int32_t slot)
{
    Slot& entry = *m_Slots[size_t(slot)];
    SkinnedMeshPreparedHierarchy* record = entry.record;
    if (!record)
        return;
    // Unlink from the root's chain.
    std::atomic<int32_t>* link = &m_Buckets[GetBucket(record->rootInstanceID)];
    // The link is the field that leads to the current slot, either the bucket head or a
    // predecessor's next, so one store handles both cases. In a chain 5, 2, -1 releasing slot 2
    // writes -1 into the next of slot 5.
    for (int32_t at = link->load(std::memory_order_seq_cst); at >= 0; at = link->load(std::memory_order_seq_cst))
    {
        if (at == slot)
        {
            link->store(entry.next.load(std::memory_order_seq_cst), std::memory_order_seq_cst);
            break;
        }
        link = &m_Slots[size_t(at)]->next;
    }
    entry.next.store(-1, std::memory_order_seq_cst);
    entry.record = nullptr;
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    // Interest in the root is shared by its records and ends with the last one; this record is
    // already unlinked, so the count leaves it out.
    if (dispatch && m_RootSystem >= 0 && record->hierarchy && !record->hierarchyIndices.empty() &&
        CountRecordsOfRoot(record->rootInstanceID) == 0)
        dispatch->SetSystemInterested(*record->hierarchy, uint32_t(record->hierarchyIndices[0]), m_RootSystem, false);
    if (dispatch && m_RendererSystem >= 0 && entry.renderer)
        if (Transform* transform = entry.renderer->GetOwner().GetRenderingTransform())
        {
            const TransformAccess access = transform->GetTransformAccess();
            if (access.hierarchy)
                dispatch->SetSystemInterested(*access.hierarchy, access.index, m_RendererSystem, false);
        }
    // Destroyed last because the hierarchy and its indices are read above.
    SkinnedMeshPreparedHierarchy::Destroy(record);
}

void SkinnedMeshRendererManager::SetDirty(RendererSkin& renderer)
{
    SkinnedMeshRendererManager* manager = gSkinnedMeshRendererManager;
    const int32_t slot = renderer.GetManagerIndex();
    if (!manager || slot < 0 || size_t(slot) >= manager->m_Slots.size())
        return;
    uint32_t& word = manager->m_DirtyBits[size_t(slot) / 32];
    const uint32_t bit = 1u << (uint32_t(slot) % 32);
    if (!(word & bit))
    {
        word |= bit;
        ++manager->m_DirtyCount;
    }
    manager->ReleaseRecord(slot);
}

const SkinnedMeshPreparedHierarchy* SkinnedMeshRendererManager::FindUsableRecord(const RendererSkin& renderer) const
{
    const int32_t slot = renderer.GetManagerIndex();
    if (slot < 0 || IsDirty(slot))
        return nullptr;
    const Mesh* mesh = renderer.GetCachedMesh();
    const bool meshHasBindPoses = mesh && !mesh->GetSharedMeshData()->GetBindPoses().empty();
    // Without bone transforms a mesh with bind poses is posed through the hook, so a record is not
    // used even if present.
    if (!renderer.HasBoneTransforms() && meshHasBindPoses)
        return nullptr;
    return m_Slots[size_t(slot)]->record;
}

bool SkinnedMeshRendererManager::WalkPreparedHierarchy(const SkinnedMeshPreparedHierarchy& record, const Matrix4x4f& root,
                                                       const Matrix4x4f* bindPoses, Matrix4x4f* out, int32_t count)
{
    if (record.maxBoneCount < count || int32_t(record.boneSlots.size()) < count || !record.hierarchy)
        return false;
    const int32_t cached = record.cachedTransformCount;
    if (cached < 1 || int32_t(record.parentSlots.size()) < cached || int32_t(record.hierarchyIndices.size()) < cached)
        return false;
    ScopedSkinMatrices scoped(cached);
    Matrix4x4f* matrices = scoped.Get();
    // Entry 0 is the given root, whose own local transform is not read.
    matrices[0] = root;
    for (int32_t i = 1; i < cached; ++i)
    {
        const int32_t parent = record.parentSlots[size_t(i)];
        const TransformTRS& local = record.hierarchy->localTransforms[record.hierarchyIndices[size_t(i)]];
        Matrix4x4f trs;
        trs.SetTRS(local.t, local.q, local.s);
        // Parents come before children; anything else reads the root.
        matrices[i] = parent >= 0 && parent < i ? matrices[parent] : root;
        // Multiplies in place, parent times local: with parent slots 0 and 1 for entries 1 and 2,
        // entry 2 becomes root times local 1 times local 2.
        MultiplyMatrices4x4(matrices[i], trs);
    }
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t at = record.boneSlots[size_t(k)];
        out[k] = at >= 0 && at < cached ? matrices[at] : root;
        if (bindPoses)
            MultiplyMatrices4x4(out[k], bindPoses[k]);
    }
    // The matrices are written even when the record is marked invalid; the return value tells the
    // caller whether to use them.
    return record.valid != 0;
}

bool SkinnedMeshRendererManager::CalculateBoneMatrices(RendererSkin& renderer, Matrix4x4f* out, int32_t count)
{
    const Mesh* mesh = renderer.GetCachedMesh();
    const bool meshHasBindPoses = mesh && !mesh->GetSharedMeshData()->GetBindPoses().empty();
    if (renderer.HasBoneTransforms() || !meshHasBindPoses)
    {
        const SkinnedMeshRendererManager* manager = gSkinnedMeshRendererManager;
        // With an identity root and no bind poses the walk yields bone matrices that carry neither
        // factor.
        if (const SkinnedMeshPreparedHierarchy* record = manager ? manager->FindUsableRecord(renderer) : nullptr)
            return WalkPreparedHierarchy(*record, Matrix4x4f::identity, nullptr, out, count);
        const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
        if (count < 0 || int32_t(bones.size()) < count)
            return false;
        for (int32_t k = 0; k < count; ++k)
        {
            Transform* bone = bones[size_t(k)].Resolve();
            // An unresolved bone gets the identity, so its index still has a matrix.
            out[k] = bone ? bone->GetLocalToWorldMatrix() : Matrix4x4f::identity;
        }
        return count > 0;
    }
    const SkinPoseHook hook = GetSkinPoseHook();
    // Posing through the hook needs the hook itself, skeleton indices and an animator; the test
    // also guards the animator reads below.
    if (!hook || renderer.GetSkeletonIndices().empty() || !renderer.GetCachedAnimator())
        return false;
    // The animator's pose jobs write with aligned stores.
    if (reinterpret_cast<uintptr_t>(out) % 16 != 0)
    {
        SubmitLogEntry(MakeLogEntry("Skin matrices must be 16-byte aligned", kLogModeError, "Runtime/Graphics/Mesh/RendererSkin", 353));
        return false;
    }
    SkinPoseJobInput input;
    input.animator = renderer.GetCachedAnimator();
    input.skeletonIndices = renderer.GetSkeletonIndices().data();
    input.rootSkeletonIndex = renderer.GetRootSkeletonIndex();
    input.boneCount = count;
    input.animatorTransform = input.animator->GetGameObject().GetTransformPtr();
    input.outMatrices = out;
    return hook(input);
}

bool SkinnedMeshRendererManager::CalculateSkinMatrices(RendererSkin& renderer, const Matrix4x4f& root, const Matrix4x4f* bindPoses,
                                                       Matrix4x4f* out, int32_t count)
{
    const SkinnedMeshRendererManager* manager = gSkinnedMeshRendererManager;
    // The walk's verdict is final: if it rejects the record, the live bones are not tried.
    if (const SkinnedMeshPreparedHierarchy* record = manager ? manager->FindUsableRecord(renderer) : nullptr)
        return WalkPreparedHierarchy(*record, root, bindPoses, out, count);
    if (!CalculateBoneMatrices(renderer, out, count))
        return false;
    // The output array is also the input, so the bone matrices are replaced in place by root times
    // bone times bind pose.
    MultiplyMatrixChain4x4(&root, out, bindPoses, out, count);
    return true;
}
