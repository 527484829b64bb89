/*
 * Keeps one entry of callbacks per renderer kind and runs them over the transforms that changed.
 * Registering a kind gives it a system in the transform change dispatch; tracking a renderer makes
 * its transform interested in that system, and changes then collect as bits in the transform's
 * hierarchy. A bounds pass prepares job data, gathers the changed transforms into the kind's
 * update and finalizes. UpdateSingleRendererBounds does the same for one transform and clears its
 * bits itself. A kind has to be registered before its renderers are tracked, since without a
 * system index tracking does nothing.
 */
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<RendererUpdateManager> gRendererUpdateManager(kMemRenderer, "Graphics", "RendererUpdateManager");

// Translation, rotation, scale and the renderer change kind.
constexpr uint32_t kRendererChangeKinds = 15;
// The memory label the manager's passes allocate their job data under.
constexpr int32_t kRendererJobDataLabel = kMemTempAllocId;

ProfilerMarker gPrepareRendererBoundsMarker(kProfilerCategoryRender, "PrepareUpdateRendererBoundingVolumes");
ProfilerMarker gUpdateRendererBoundsMarker(kProfilerCategoryRender, "UpdateRendererBoundingVolumes");
ProfilerMarker gFinalizeRendererBoundsMarker(kProfilerCategoryRender, "FinalizeUpdateRendererBoundingVolumes");
// Registered with the others; no pass of this build allocates debug data under it.
[[maybe_unused]] ProfilerMarker gRendererDebugDataAllocMarker(kProfilerCategoryRender, "Renderers.DebugDataAlloc");
ProfilerMarker gRendererOncePerFrameMarker(kProfilerCategoryRender, "Renderers.OncePerFrameUpdate");

// The renderer's own transform when it has one, its block built if missing.
bool GetRendererTransformAccess(const Renderer& renderer, TransformAccess& out)
{
    GameObject* const gameObject = renderer.GetGameObjectPtr();
    Transform* const transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return false;
    out = transform->GetTransformAccess();
    return out.hierarchy != nullptr;
}

// Carries the callback and its job data through the dispatch's untyped pointer. It lives on the
// stack of Gather and is valid only during that call.
struct KindGather
{
    RendererUpdateFunction update;
    RendererUpdateJobData* data;
};

void RunKindUpdate(void* userData, uint32_t, const TransformAccess* accesses, const uint64_t* changeBits, uint32_t count)
{
    const KindGather& gather = *static_cast<const KindGather*>(userData);
    gather.update(*gather.data, accesses, changeBits, count);
}
} // namespace

RendererUpdateManager& GetRendererUpdateManager()
{
    return *gRendererUpdateManager;
}

RendererUpdateManager::RendererUpdateManager() = default;

// Gives the dispatch systems back; entries that were never registered are skipped.
RendererUpdateManager::~RendererUpdateManager()
{
    for (int kind = 0; kind < kRendererKindCount; ++kind)
        UnregisterRendererKind(static_cast<RendererKind>(kind));
}

void RendererUpdateManager::RegisterRendererKind(RendererKind kind, uint64_t extraChangeBits, RendererUpdateFunction update,
                                                 RendererUpdatePrepareFunction prepare, RendererUpdatePrepareSingleFunction prepareSingle,
                                                 RendererUpdateFinalizeFunction finalize)
{
    KindEntry& entry = m_Kinds[kind];
    entry.update = update;
    entry.prepare = prepare;
    entry.prepareSingle = prepareSingle;
    entry.finalize = finalize;
    entry.systemIndex = GetTransformChangeDispatch().RegisterSystem(GetRendererKindName(kind), kRendererChangeKinds);
    // System index 5 without extra bits gives the mask 0x20. If no system was given and there are
    // no extra bits the mask is 0, and Gather then skips the kind.
    entry.changeMask = extraChangeBits | (entry.systemIndex >= 0 ? 1ull << entry.systemIndex : 0);
    entry.registered = true;
    RefreshSystemsMask();
}

void RendererUpdateManager::UnregisterRendererKind(RendererKind kind)
{
    KindEntry& entry = m_Kinds[kind];
    if (!entry.registered)
        return;
    // The dispatch may already be gone at shutdown; the entry is reset all the same.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->UnregisterSystem(entry.systemIndex);
    // Resets the whole entry, the per-frame callback included.
    entry = KindEntry();
    RefreshSystemsMask();
}

// Caches which systems listen to the renderer change kind, the ones MarkRendererDirty may flag. It
// has to be rebuilt whenever a kind comes or goes, or stale bits would be set.
void RendererUpdateManager::RefreshSystemsMask()
{
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    m_SystemsMask = dispatch ? dispatch->GetSystemsForChangeKinds(1u << kTransformChangeRenderer) : 0;
}

// Null means that the kind has no prepare callback or that the callback gave no data; the kind is
// then not gathered in this pass.
RendererUpdateJobData* RendererUpdateManager::Prepare(RendererScene& scene, RendererKind kind)
{
    const KindEntry& entry = m_Kinds[kind];
    RendererUpdateJobData* const data = entry.prepare ? entry.prepare(scene, kRendererJobDataLabel, kind) : nullptr;
    if (data)
    {
        data->systemsMask = m_SystemsMask;
        data->kindSystemBit = entry.systemIndex >= 0 ? 1ull << entry.systemIndex : 0;
    }
    return data;
}

void RendererUpdateManager::Gather(const KindEntry& entry, RendererUpdateJobData& data)
{
    if (!entry.update || entry.changeMask == 0)
        return;
    KindGather gather = {entry.update, &data};
    GetTransformChangeDispatch().GatherChangedTransforms(entry.changeMask, &RunKindUpdate, &gather, nullptr);
}

// Looks at the per-frame callback alone, independent of changed transforms.
void RendererUpdateManager::OncePerFrameUpdate(RendererScene& scene)
{
    ProfilerAutoSample sample(gRendererOncePerFrameMarker);
    for (const KindEntry& entry : m_Kinds)
        if (entry.perFrame)
            entry.perFrame(scene, m_FrameIndex);
}

// The stages run as separate loops: all kinds are prepared before the first gather, and all
// gathers are issued before the first finalize.
void RendererUpdateManager::UpdateRendererBoundingVolumes(RendererScene& scene)
{
    RendererUpdateJobData* data[kRendererKindCount] = {};
    {
        ProfilerAutoSample sample(gPrepareRendererBoundsMarker);
        for (int kind = 0; kind < kRendererKindCount; ++kind)
            if (m_Kinds[kind].registered)
                data[kind] = Prepare(scene, static_cast<RendererKind>(kind));
    }
    {
        ProfilerAutoSample sample(gUpdateRendererBoundsMarker);
        for (int kind = 0; kind < kRendererKindCount; ++kind)
            if (m_Kinds[kind].registered && data[kind])
                Gather(m_Kinds[kind], *data[kind]);
    }
    // Finalize is called even for a kind whose prepare gave null, so each finalize callback must
    // accept null.
    ProfilerAutoSample sample(gFinalizeRendererBoundsMarker);
    for (int kind = 0; kind < kRendererKindCount; ++kind)
        if (m_Kinds[kind].registered && m_Kinds[kind].finalize)
            m_Kinds[kind].finalize(data[kind], kRendererJobDataLabel);
}

// The full pass narrowed to one kind; an unregistered or out-of-range kind is ignored. As there,
// finalize runs even without data.
void RendererUpdateManager::UpdateKindBoundingVolumes(RendererScene& scene, RendererKind kind)
{
    if (kind >= kRendererKindCount || !m_Kinds[kind].registered)
        return;
    const KindEntry& entry = m_Kinds[kind];
    RendererUpdateJobData* data = nullptr;
    {
        ProfilerAutoSample sample(gPrepareRendererBoundsMarker);
        data = Prepare(scene, kind);
    }
    if (data)
    {
        ProfilerAutoSample sample(gUpdateRendererBoundsMarker);
        Gather(entry, *data);
    }
    ProfilerAutoSample sample(gFinalizeRendererBoundsMarker);
    if (entry.finalize)
        entry.finalize(data, kRendererJobDataLabel);
}

// The shared empty entry has no callbacks and no system, so callers need no range check of their
// own. It must stay unchanged, as it is returned by reference.
const RendererUpdateManager::KindEntry& RendererUpdateManager::EntryOf(const Renderer& renderer) const
{
    // The flags word has room for kinds past the table: those have no entry.
    static const KindEntry kNoEntry;
    const uint32_t kind = renderer.GetRendererKind();
    return kind < kRendererKindCount ? m_Kinds[kind] : kNoEntry;
}

bool RendererUpdateManager::IsRendererUpToDate(const Renderer& renderer) const
{
    const KindEntry& entry = EntryOf(renderer);
    TransformAccess access;
    if (!entry.registered || entry.systemIndex < 0 || !GetRendererTransformAccess(renderer, access))
        return false;
    const TransformHierarchy& block = *access.hierarchy;
    const uint64_t kindBit = 1ull << entry.systemIndex;
    // A clear changed bit proves something only if the transform is interested, since bits are not
    // set for systems it has no interest in. With index 5 and mask 0x20, changed bits of 0x04
    // still count as up to date, 0x24 do not.
    return (block.systemInterested[access.index] & kindBit) != 0 && (block.systemChanged[access.index] & entry.changeMask) == 0;
}

// Brings one renderer's bounds up to date ahead of the next pass. It returns early if nothing is
// pending, the kind has no single prepare callback or there is no transform.
void RendererUpdateManager::UpdateSingleRendererBounds(Renderer& renderer, RendererScene& scene)
{
    const KindEntry& entry = EntryOf(renderer);
    TransformAccess access;
    if (IsRendererUpToDate(renderer) || !entry.prepareSingle || !GetRendererTransformAccess(renderer, access))
        return;
    RendererUpdateJobData* const data = entry.prepareSingle(scene, renderer, kRendererJobDataLabel);
    // Returning before the bits are cleared leaves the change pending for a later pass.
    if (!data)
        return;
    const uint64_t kindBit = entry.systemIndex >= 0 ? 1ull << entry.systemIndex : 0;
    data->systemsMask = m_SystemsMask;
    data->kindSystemBit = kindBit;
    // Outside the scene the renderer has no node to write.
    if (renderer.GetSceneHandle() == kInvalidSceneHandle)
        data->sceneNodes = nullptr;
    uint64_t& changed = access.hierarchy->systemChanged[access.index];
    // Read before the next line clears them. The kind's own bit is always put in, because an
    // untracked renderer gets here without any changed bit set.
    const uint64_t bits = kindBit | (changed & entry.changeMask);
    // Clears this kind's bits only: with mask 0x20, a word of 0x26 becomes 0x06 and other systems
    // still see their changes.
    changed &= ~entry.changeMask;
    if (entry.update)
        entry.update(*data, &access, &bits, 1);
    if (entry.finalize)
        entry.finalize(data, kRendererJobDataLabel);
}

// Flags the transform for each interested system that listens to the renderer change kind, which
// can include kinds other than this renderer's.
void RendererUpdateManager::MarkRendererDirty(Renderer& renderer)
{
    TransformAccess access;
    if (!GetRendererTransformAccess(renderer, access))
        return;
    TransformHierarchy& block = *access.hierarchy;
    const uint64_t bits = m_SystemsMask & block.systemInterested[access.index];
    block.systemChanged[access.index] |= bits;
    // The hierarchy's combined word sums up its transforms' bits, so it has to be raised together
    // with the single word, and the hierarchy queued for the next gather.
    block.combinedSystemChanged |= bits;
    GetTransformChangeDispatch().QueueHierarchy(block);
}

void RendererUpdateManager::SetRendererTracked(Renderer& renderer)
{
    const int32_t system = EntryOf(renderer).systemIndex;
    TransformAccess access;
    if (system < 0 || !GetRendererTransformAccess(renderer, access))
        return;
    // Interest comes before the dirty mark, which skips systems the transform is not interested
    // in. In the other order a renderer new to the scene would get no first bounds update.
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, system, true);
    MarkRendererDirty(renderer);
}

void RendererUpdateManager::SetRendererUntracked(Renderer& renderer)
{
    const int32_t system = EntryOf(renderer).systemIndex;
    TransformAccess access;
    // Without a system or a transform there is no interest bit to take back.
    if (system < 0 || !GetRendererTransformAccess(renderer, access))
        return;
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, system, false);
}
