/*
 * Keeps a renderer's materials, property sheets, flags, sorting key and static batch range, and
 * turns them into render nodes. Changes that affect bounds only mark the renderer dirty with the
 * update manager; the bounds getters bring them up to date before returning. AddAsRenderNode runs
 * FillRendererNode, which writes the common block, property sheets, lighting and materials into
 * one node. The per-material sheet array is either empty or exactly as long as the material list,
 * and the slot methods rely on that. The hidden identity transform is available from
 * PostInitializeClass until CleanupClass.
 */
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include <cstdio>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeCommonFill.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/RendererSceneRegistration.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/RenderNodeMaterialEntries.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/Renderer";
Type gRendererType;
// The identity transform's game object is hidden from everything.
constexpr uint32_t kIdentityTransformHideFlags = 125;
// Per-material sheet arrays of nodes up to this size are built on the stack.
constexpr uint32_t kStackPropertySheets = 249;
// The renderer's own defaults beyond the block's: both probe usages 1.
constexpr uint32_t kRendererProbeUsageDefaults = (1u << kRendererReflectionProbeUsageShift) | (1u << kRendererLightProbeUsageShift);

// An instance id rather than a pointer, so each use looks the transform up again instead of
// holding on to a destroyed object. It is 0 outside the span between PostInitializeClass and
// CleanupClass.
int32_t gIdentityTransformID = 0;

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
// Only this holder's reference is given up; a render node that took its own keeps the sheet alive.
void ReleaseSheet(ShaderPropertySheet*& sheet)
{
    if (sheet)
        sheet->Release();
    sheet = nullptr;
}

// What colliders and other bounds readers see of a renderer.
void ReadRendererBounds(Component& component, RendererBoundsInfo& out)
{
    Renderer& renderer = static_cast<Renderer&>(component);
    // Has to come before the reads below, since the stored matrix and bounds may be stale until
    // then.
    renderer.UpdateTransformInfo();
    out.worldMatrix = renderer.GetTransformInfo().worldMatrix;
    out.localBounds = renderer.GetTransformInfo().localAABB;
    // Null tells the reader that the renderer draws under its own transform; only a batched one
    // names another.
    out.transform = renderer.IsStaticallyBatched() ? renderer.GetRenderingTransform() : nullptr;
}
} // namespace

void ForEachRendererOf(const GameObject& gameObject, void (*visit)(Renderer& renderer, void* userData), void* userData)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
        // The type is tested by the pair's runtime index, which makes the downcast valid for every
        // class derived from Renderer. Empty component entries are skipped.
        if (pair.component && Type::IsDerivedFromRuntimeIndex(pair.typeIndex, &gRendererType))
            visit(*static_cast<Renderer*>(pair.component), userData);
    }
}

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode, RendererKind kind)
    : Component(label, mode), BaseRenderer(kind), m_Materials(label), m_PerMaterialCustomProperties(label)
{
    // Or-ed in, so the flags that BaseRenderer has already set survive.
    GetRendererData().flags |= kRendererProbeUsageDefaults;
}

Renderer::~Renderer()
{
    ReleaseCustomProperties();
}

void Renderer::ReleaseCustomProperties()
{
    ReleaseSheet(m_CustomProperties);
    // Iterates by reference so that the array entries themselves are nulled, not copies of them.
    for (ShaderPropertySheet*& sheet : m_PerMaterialCustomProperties)
        ReleaseSheet(sheet);
    // An empty array, not one full of nulls, is what sends FillRendererNode down its short path.
    m_PerMaterialCustomProperties.clear();
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Renderer, Component, 25, .isAbstract = true,
                                      .initializeClass = &Renderer::InitializeClass,
                                      .postInitializeClass = &Renderer::PostInitializeClass,
                                      .cleanupClass = &Renderer::CleanupClass)

void Renderer::InitializeClass()
{
    InitializeRendererSceneHooks();
    SetRendererTransformInfoProvider({&gRendererType, &ReadRendererBounds});
    RegisterRendererAnimationBindings();
}

void Renderer::PostInitializeClass()
{
    GameObject* const holder = CreateGameObjectWithHideFlags("InternalIdentityTransform", false, 0, "Transform", nullptr);
    if (!holder)
        return;
    holder->SetHideFlags(kIdentityTransformHideFlags);
    Transform* const transform = holder->GetTransformPtr();
    // When the object or its transform could not be made the id stays 0, and GetRenderingTransform
    // has no fallback to offer a batched renderer whose root is missing.
    gIdentityTransformID = transform ? transform->GetInstanceID() : 0;
}

void Renderer::CleanupClass()
{
    gIdentityTransformID = 0;
    UnregisterRendererAnimationBindings();
    ResetRendererTransformInfoProviderForTests();
    CleanupRendererSceneHooks();
}

Transform* Renderer::GetIdentityTransform()
{
    Object* const object = ResolveLoadedObject(gIdentityTransformID);
    // The type is checked before the cast because an id by itself does not say what kind of object
    // it now names.
    return object && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

void Renderer::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    // Registration is forced only when the load activates the object; otherwise it is left to
    // UpdateRegistration to find out whether anything changed.
    UpdateRegistration((mode & kAwakeFromLoadActivation) != 0);
    // The anchor read last replaces the one held before; without a probe
    // manager there is no registration to move, only the record to clear.
    m_PreviousProbeAnchor = PPtr<Transform>();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    RendererData& data = GetRendererData();
    const int32_t count = GetMaterialCount();
    // Loaded data may claim more batched sub-meshes than there are materials: 5 with 3 slots
    // becomes 3. With no slots it becomes 0, and the renderer no longer counts as statically
    // batched.
    if (data.staticBatchSubMeshCount > count)
        data.staticBatchSubMeshCount = static_cast<uint16_t>(count);
}

void Renderer::AfterReset()
{
    Component::AfterReset();
    // Leaves exactly one slot: a list of three is cut down to its first material, an empty list
    // gains one empty slot.
    SetMaterialCount(1);
    m_SortingLayerID = 0;
    m_SortingOrder = 0;
    m_SortingLayer = 0;
}

int32_t Renderer::GetLayer() const
{
    const GameObject* const gameObject = GetGameObjectPtr();
    return gameObject ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
}

void Renderer::PrefetchNodeSources() const
{
    // Of the game object only its layer is read.
    const GameObject* const gameObject = GetGameObjectPtr();
    if (gameObject)
        __builtin_prefetch(gameObject->GetLayerAddress());
    // The data pointer may be null for a renderer without materials; a prefetch of such an address
    // does not fault.
    __builtin_prefetch(m_Materials.data());
}

int32_t Renderer::GetMaterial(int32_t slot) const
{
    return slot >= 0 && slot < GetMaterialCount() ? m_Materials[slot].GetInstanceID() : 0;
}

void Renderer::SetMaterial(int32_t instanceID, int32_t slot)
{
    if (slot < 0 || slot >= GetMaterialCount())
    {
        char message[160];
        snprintf(message, sizeof(message), "Material slot %d is out of range: the renderer has %d material slots.", slot, GetMaterialCount());
        LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__);
        // Ties the log entry to this renderer, so the error can be traced to the object.
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    m_Materials[slot].SetInstanceID(instanceID);
}

void Renderer::SetMaterialCount(int32_t count)
{
    const size_t size = static_cast<size_t>(count < 0 ? 0 : count);
    // An unchanged count leaves early and so does not mark the bounds dirty.
    if (size == m_Materials.size())
        return;
    m_Materials.resize_filled(size, PPtr<Material>());
    if (!m_PerMaterialCustomProperties.empty() && m_PerMaterialCustomProperties.size() != size)
    {
        // Entries about to be cut off must be released first, or their references would leak.
        // Going from 4 slots to 2 releases sheets 2 and 3; when growing, the loop does not run and
        // the new entries are null.
        for (size_t i = size; i < m_PerMaterialCustomProperties.size(); ++i)
            ReleaseSheet(m_PerMaterialCustomProperties[i]);
        m_PerMaterialCustomProperties.resize_filled(size, nullptr);
    }
    RendererData& data = GetRendererData();
    // Keeps the batch range within the slots; a count of 0 also ends static batching, as
    // IsStaticallyBatched tests for nonzero.
    if (data.staticBatchSubMeshCount > size)
        data.staticBatchSubMeshCount = static_cast<uint16_t>(size);
    BoundsChanged();
}

Material* Renderer::ResolveMaterial(int32_t slot) const
{
    return slot >= 0 && slot < GetMaterialCount() ? m_Materials[slot].Resolve() : nullptr;
}

Material* Renderer::GetOrCreateMaterialInstance(int32_t slot, bool dontLogEditMode)
{
    Material* const source = ResolveMaterial(slot);
    Material* const instance = Material::GetInstantiatedMaterial(source, *this, dontLogEditMode ? 1u : 0u);
    // Nothing is stored when no instance came back, when the slot already held the instance, or
    // when the slot is negative.
    if (!instance || instance == source || slot < 0)
        return instance;
    // Must precede the write below. Asking for slot 4 of a two-slot renderer grows the list to 5
    // and leaves slots 2 and 3 empty.
    if (GetMaterialCount() < slot + 1)
        SetMaterialCount(slot + 1);
    // Writes the slot directly, so an override of the virtual SetMaterial is not called for
    // instances.
    m_Materials[slot].SetInstanceID(instance->GetInstanceID());
    return instance;
}

ShaderPropertySheet* Renderer::GetCustomPropertiesForWriting()
{
    // Render nodes hold references to this sheet, so writes have to go through here: a shared
    // sheet is copied first and nodes already filled keep the old values.
    return MakeUniquePropertySheet(m_CustomProperties, kMemShader);
}

ShaderPropertySheet* Renderer::GetPerMaterialCustomPropertiesForWriting(int32_t slot)
{
    if (slot < 0 || slot >= GetMaterialCount())
        return nullptr;
    // The first write to any slot creates entries for all of them, keeping the array as long as
    // the material list. The null entries stand for the renderer-wide sheet.
    if (m_PerMaterialCustomProperties.empty())
        m_PerMaterialCustomProperties.resize_filled(m_Materials.size(), nullptr);
    return MakeUniquePropertySheet(m_PerMaterialCustomProperties[slot], kMemShader);
}

void Renderer::SetShadowCastingMode(int32_t mode)
{
    uint32_t& flags = GetRendererData().flags;
    // The old two bits are cleared first; or-ing mode 2 over mode 1 would otherwise read as 3.
    // Modes beyond the two bits wrap, so 5 is stored as 1.
    flags = (flags & ~(3u << kRendererShadowModeShift)) | ((static_cast<uint32_t>(mode) & 3u) << kRendererShadowModeShift);
    WriteSceneNode();
}

void Renderer::SetReceiveShadows(bool receive)
{
    uint32_t& flags = GetRendererData().flags;
    flags = receive ? flags | kRendererReceiveShadowsBit : flags & ~kRendererReceiveShadowsBit;
}

void Renderer::SetSortingLayerValue(int16_t value)
{
    if (value == m_SortingLayer)
        return;
    m_SortingLayer = value;
    UpdateSortingKey(false);
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey(false);
}

uint32_t Renderer::GetSortingLayerID() const
{
    const TagManager* tags = GetTagManager();
    return tags ? tags->GetSortingLayerUniqueIDFromValue(m_SortingLayer) : 0;
}

void Renderer::UpdateSortingKey(bool force)
{
    // Both halves biased by 0x8000: unsigned keys order by layer, then order, negatives first.
    const uint32_t layer = static_cast<uint16_t>(m_SortingLayer);
    const uint32_t order = static_cast<uint16_t>(static_cast<int32_t>(m_SortingOrder) + 0x8000);
    // Layer 0 with order 0 gives 0x80008000; layer -1 with order 5 gives 0x7FFF8005, which sorts
    // before it. The key is stored signed, so it has to be compared as unsigned for this order to
    // hold.
    GetRendererData().sortingKey = static_cast<int32_t>(((layer << 16) ^ 0x80000000u) | order);
    // Outside a sorting group the key alone is enough. Callers pass force when membership must be
    // worked out again regardless.
    if (!force && GetSortingGroupID() == kNoSortingGroupID)
        return;
    UpdateRendererSortingGroup(*this);
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    // A sub-mesh count of 0 means not batched, whatever the first index is.
    RendererData& data = GetRendererData();
    data.staticBatchFirstSubMesh = firstSubMesh;
    data.staticBatchSubMeshCount = subMeshCount;
}

void Renderer::ClearStaticBatchInfo()
{
    SetStaticBatchInfo(0, 0);
    // The renderer now draws under its own transform instead of the batch root, so its matrix and
    // world bounds are stale.
    BoundsChanged();
}

Transform* Renderer::GetRenderingTransform() const
{
    if (!IsStaticallyBatched())
    {
        const GameObject* const gameObject = GetGameObjectPtr();
        return gameObject ? gameObject->GetTransformPtr() : nullptr;
    }
    // A root that is missing, not loaded or not a transform falls through to the identity
    // transform rather than to the game object's own.
    Object* const root = ResolveLoadedObject(m_StaticBatchRoot.GetInstanceID());
    if (root && root->Is<Transform>())
        return static_cast<Transform*>(root);
    return GetIdentityTransform();
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    GetTransformInfo().localAABB = bounds;
    BoundsChanged();
}

void Renderer::BoundsChanged()
{
    // A renderer outside the scene has no handle and is not tracked as dirty; UpdateTransformInfo
    // can still refresh it on demand.
    if (GetSceneHandle() != kInvalidSceneHandle)
        GetRendererUpdateManager().MarkRendererDirty(*this);
}

void Renderer::UpdateTransformInfo()
{
    GetRendererUpdateManager().UpdateSingleRendererBounds(*this, GetRendererScene());
}

const AABB& Renderer::GetWorldAABB()
{
    UpdateTransformInfo();
    // The reference points into the live transform info, so a later update changes what the caller
    // sees; copy it to keep the value.
    return GetTransformInfo().worldAABB;
}

const AABB& Renderer::GetLocalAABB()
{
    UpdateTransformInfo();
    return GetTransformInfo().localAABB;
}

int32_t Renderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    // Fills the slot that the context already chose, on the main-thread path and with lighting.
    FillRendererNode(queue.GetNodes()[context.nodeIndex], context, false, true);
    return static_cast<int32_t>(context.nodeIndex);
}

void Renderer::FillPerMaterialCustomProperties(PerThreadPageAllocator& allocator, RenderNode& node) const
{
    const uint32_t perMaterial = static_cast<uint32_t>(m_PerMaterialCustomProperties.size());
    ShaderPropertySheet* stackSheets[kStackPropertySheets];
    dynamic_array<ShaderPropertySheet*> heapSheets(kMemTempAlloc);
    ShaderPropertySheet** sheets = stackSheets;
    // Up to 249 sheets fit the stack array; 250 or more move to temporary memory, which is freed
    // when the method returns.
    if (perMaterial > kStackPropertySheets)
    {
        heapSheets.resize_uninitialized(perMaterial);
        sheets = heapSheets.data();
    }
    // A slot without a sheet takes the renderer-wide one, which may itself be null, so null
    // entries can still reach the node.
    for (uint32_t i = 0; i < perMaterial; ++i)
        sheets[i] = m_PerMaterialCustomProperties[i] ? m_PerMaterialCustomProperties[i] : m_CustomProperties;
    RenderNode::SetCustomProperties(sheets, perMaterial, GetRendererData().staticBatchFirstSubMesh, allocator, node);
}

void Renderer::FillNodeLighting(RenderNode& node, const RenderNodeAddContext& context)
{
    // A shared empty context stands in when the caller has no lighting snapshot, so the fill below
    // always gets a valid reference.
    static const LightProbeContext kNoLightProbes;
    const LightProbeContext& probes =
        context.lightingSnapshot ? *static_cast<const LightProbeContext*>(context.lightingSnapshot) : kNoLightProbes;
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager();
    // Stays -1 when there is no volume manager.
    const int32_t volume = volumes ? volumes->FindProxyVolumeForRenderer(*this) : -1;
    FillRenderNodeLightingData(m_ProbeAnchor.GetInstanceID(), m_LightProbeHint, volume, probes, node);
}

void Renderer::FillRendererNode(RenderNode& node, const RenderNodeAddContext& context, bool onWorkerThread, bool withLighting)
{
    PerThreadPageAllocator& allocator = *context.allocator;
    FillRenderNodeCommonWithLayer(*this, context.lodFade, GetLayer(), node);

    // Per-material sheets fall back on the renderer-wide one.
    if (m_PerMaterialCustomProperties.empty())
    {
        // The renderer-wide sheet alone, written here: most renderers have no other.
        ShaderPropertySheet* const sheet = m_CustomProperties;
        // All five fields are written even without a sheet, so nothing left over in the slot can
        // pass for property data.
        node.propertyBlock = sheet;
        node.perSubMeshBlocks = false;
        node.firstSubMeshBlock = 0;
        node.subMeshBlocks = nullptr;
        node.subMeshBlockCount = 0;
        // The node keeps the pointer after this call, so it takes a reference of its own; the
        // renderer may release or replace its sheet meanwhile.
        if (sheet)
            sheet->AddRef();
    }
    else
        FillPerMaterialCustomProperties(allocator, node);
    node.lodMask = 0;
    node.instanceID = GetInstanceID();

    if (withLighting)
        FillNodeLighting(node, context);
    // A material run in the context takes precedence over the thread choice. Without one,
    // onWorkerThread picks between the threaded and the main-thread fill. A single slot skips the
    // general loop.
    if (context.materials && GetMaterialCount() == 1)
    {
        RenderNodeMaterial* const entry = context.materials->AcquireSingle(GetMaterial(0), allocator);
        // Without an entry the count is 0 and the pointer null, so the two always agree.
        node.materialCount = entry ? 1 : 0;
        node.materials = entry;
    }
    else if (context.materials)
    {
        RenderNodeMaterialRun& run = *context.materials;
        FillRenderNodeMaterialEntries(*this, allocator, node, [&run](int32_t instanceID) { return run.Acquire(instanceID); });
    }
    else if (onWorkerThread)
        FillRenderNodeMaterialsThreaded(*this, allocator, node);
    else
        FillRenderNodeMaterials(*this, allocator, node);

    // Cleared on every fill, so a concrete renderer that draws through callbacks has to set them
    // after this method returns.
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.extraCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
}

