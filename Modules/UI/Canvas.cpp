/*
 * Maintains a canvas's place in the canvas tree, its serialized settings and the dirty flags that
 * request new batches. A canvas is listed with the manager when it has no parent or overrides
 * sorting, and otherwise in its parent's m_NestedCanvases. Hierarchy changes arrive through a
 * dispatch callback or a broadcast message and lead to UpdateParentCanvas, which moves the canvas
 * between those lists and refreshes its root-space matrix. Render mode, camera, display and scale
 * are read from the root canvas, while sorting and pixel-perfect settings come from the nearest
 * canvas up the chain that overrides them.
 */
#include "Modules/UI/Canvas.h"
#include <algorithm>
#include <cmath>
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace UI
{
namespace
{
constexpr int32_t kCanvasTransferVersion = 3;
// Data of this version or older kept uv1, normal and tangent for every canvas.
constexpr int32_t kCanvasChannelsBeforeVersion3 = kCanvasChannelUV1 | kCanvasChannelNormal | kCanvasChannelTangent;
// Lower bound that the scale factor and reference pixel setters apply, which keeps both values
// above zero.
constexpr float kMinimumCanvasScaleFactor = 0.0001f;
// CheckConsistency applies this larger bound to the scale factor: 0.0005 passes the setter but is
// raised to 0.001 here.
constexpr float kMinimumConsistentScaleFactor = 0.001f;
constexpr uint32_t kSortingLayerMetaFlags = 0x800001;
constexpr uint32_t kHideInInspectorMetaFlag = 1;
// Awake modes.
constexpr int32_t kAwakeFromLoadFile = 1;
constexpr int32_t kAwakeFromInstantiate = 2;
constexpr int32_t kAwakeFromActivation = 4;
constexpr int32_t kAwakeFromEditorChange = 8;
constexpr int32_t kAwakeFromSettingsChange = 16;

Type gCanvasType;
// A negative id means the system is not registered; Initialize and SetInterestedInChangeSystems
// both test for that.
int32_t gCanvasTRSSystem = -1;
int32_t gCanvasSiblingSystem = -1;
int32_t gCanvasParentSystem = -1;

// The cast relies on the callback being registered for gCanvasType, so the receiver is a canvas.
void OnCanvasHierarchyChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

void OnCanvasParentHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    // Re-finding parents sends messages that may move transform blocks: hold instance ids.
    dynamic_array<int32_t> canvasIDs(kMemTempAlloc);
    CollectCanvasInstanceIDs(accesses, count, canvasIDs);
    for (const int32_t id : canvasIDs)
    {
        // The id is resolved again for each entry, because handling an earlier one may have
        // destroyed this canvas.
        if (Object* object = Object::IDToPointer(id); object && object->Is<Canvas>())
            static_cast<Canvas*>(object)->UpdateParentCanvas();
    }
    // Sorting once after the loop is enough, however many canvases changed parents.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SortCanvases();
}
} // namespace

// Appends to ids without clearing it first. Entries without a transform or game object are
// skipped, and a game object with several canvases contributes an id for each.
void CollectCanvasInstanceIDs(const TransformAccess* accesses, uint64_t count, dynamic_array<int32_t>& ids)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        if (!gameObject)
            continue;
        for (int32_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            if (component.Is<Canvas>())
                ids.push_back(component.GetInstanceID());
        }
    }
}

// Returns the nearest canvas without looking at whether it is active or being destroyed;
// UpdateParentCanvas does that filtering itself.
Canvas* FindCanvasOnSelfOrAncestors(Transform* transform)
{
    for (; transform; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        // A transform without a game object does not end the search, because continue still steps
        // to its parent.
        if (!gameObject)
            continue;
        if (Component* canvas = gameObject->QueryComponentByType(&gCanvasType))
            return static_cast<Canvas*>(canvas);
    }
    return nullptr;
}

// Start-up and shutdown of the state shared by all canvases: the manager, three change systems and
// the hierarchy message callback.
struct CanvasClassHooks
{
    static void Initialize()
    {
        CreateCanvasManager();
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        // The check keeps a repeated Initialize from registering a second system and losing the
        // first id.
        if (gCanvasTRSSystem < 0)
            gCanvasTRSSystem = dispatch.RegisterSystem("gTransformGlobalTRSChangeSystem", 7);
        if (gCanvasSiblingSystem < 0)
            gCanvasSiblingSystem = dispatch.RegisterSystem("gSiblingHierarchyChangeSystem", 1u << kTransformChangeSiblingOrder);
        TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
        if (gCanvasParentSystem < 0)
            gCanvasParentSystem = hierarchy.RegisterSystem("gParentHierarchyChangeSystem", kHierarchyChangeParent, &OnCanvasParentHierarchyChanged);
        GetMessageHandler().RegisterMessageCallback(&gCanvasType, kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage, nullptr);
    }

    static void Cleanup()
    {
        // The pointer getters are used here because a dispatcher may already be gone at shutdown.
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        {
            dispatch->UnregisterSystem(gCanvasTRSSystem);
            dispatch->UnregisterSystem(gCanvasSiblingSystem);
        }
        if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
            hierarchy->UnregisterSystem(gCanvasParentSystem);
        // Resetting the ids lets a later Initialize register the systems again.
        gCanvasTRSSystem = gCanvasSiblingSystem = gCanvasParentSystem = -1;
        DestroyCanvasManager();
    }
};

int32_t GetCanvasTRSChangeSystem() { return gCanvasTRSSystem; }
int32_t GetCanvasSiblingChangeSystem() { return gCanvasSiblingSystem; }
int32_t GetCanvasParentChangeSystem() { return gCanvasParentSystem; }

// The cached settings start equal to the live ones, such as 100 for both plane distances, so a
// first settings change is not mistaken for a difference. The bounds start inverted, meaning
// empty, and dirty.
Canvas::Canvas(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderMode(kCanvasWorldSpace), m_PlaneDistance(100.0f), m_PixelPerfect(false), m_ReceivesEvents(true),
      m_OverrideSorting(false), m_OverridePixelPerfect(false), m_SortingBucketNormalizedSize(0.0f), m_AdditionalShaderChannelsFlag(0),
      m_SortingLayerID(0), m_SortingOrder(0), m_TargetDisplay(0), m_ScaleFactor(1.0f), m_ReferencePixelsPerUnit(100.0f),
      m_ParentCanvas(nullptr), m_NestedCanvases(kMemRenderer), m_HierarchyIndex(-1.0f), m_RootWorldToLocal(Matrix4x4f::identity),
      m_BoundsMin(INFINITY, INFINITY, INFINITY), m_BoundsMax(-INFINITY, -INFINITY, -INFINITY), m_BoundsDirty(1),
      m_BeingDestroyed(0), m_CachedPlaneDistance(100.0f), m_CachedPixelPerfect(false), m_CachedOverrideSorting(false),
      m_CachedSortingBucketSize(0.0f), m_SortingLayerValue(0)
{
}

// Nothing is released here: jobs, batches and links to other canvases are dealt with in
// CleanupBeforeDelete, which has to run first.
Canvas::~Canvas() = default;

// The hooks are passed by address, so CanvasClassHooks has to be defined above this line.
QUARN_IMPLEMENT_CLASS(Canvas, Behaviour, 223, .classNamespace = "UI", .initializeClass = &CanvasClassHooks::Initialize,
                      .cleanupClass = &CanvasClassHooks::Cleanup)

template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    // m_ScaleFactor and m_ReferencePixelsPerUnit are not transferred, so values set at run time
    // are not saved with the canvas.
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kCanvasTransferVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingLayerMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInInspectorMetaFlag);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kHideInInspectorMetaFlag);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // This has to follow the transfer of m_AdditionalShaderChannelsFlag, because it replaces
        // whatever that call left there. Version 2 data gets uv1, normal and tangent; version 3
        // data keeps the value it stored.
        if (transfer.IsVersionAtMost(2))
            m_AdditionalShaderChannelsFlag = kCanvasChannelsBeforeVersion3;
    }
}

Transform* Canvas::GetTransform() const
{
    return GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
}

// Null when there is no game object and also when the transform is a plain one; CheckConsistency
// uses the second case to add the missing component.
RectTransform* Canvas::GetRectTransform() const
{
    Transform* transform = GetTransform();
    return transform && transform->Is<RectTransform>() ? static_cast<RectTransform*>(transform) : nullptr;
}

// A canvas without a parent is its own root. Overriding sorting does not cut the link, so such a
// canvas still resolves to the root above it.
Canvas* Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

void Canvas::BroadcastOverSubtree(const MessageIdentifier& message)
{
    if (Transform* transform = GetTransform())
    {
        MessageData data;
        transform->BroadcastMessageAny(message, data);
    }
}

// Reads the root through m_ParentCanvas, so call it after the parent link has been updated.
// Without a root transform the matrix falls back to identity.
void Canvas::CopyRootWorldToLocal()
{
    Transform* rootTransform = GetRootCanvas()->GetTransform();
    m_RootWorldToLocal = rootTransform ? rootTransform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

// Goes upward only, this canvas included; nested canvases below keep their state.
void Canvas::MarkBoundsDirtyUpTheChain()
{
    for (Canvas* canvas = this; canvas; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = 1;
}

// Finds the nearest usable canvas above this one and moves the listing if it differs from the
// current parent. If C sits under B and B under A, and B is neither active nor added to the
// manager, C gets A as its parent.
void Canvas::UpdateParentCanvas()
{
    Transform* transform = GetTransform();
    Canvas* candidate = nullptr;
    for (Transform* from = transform ? transform->GetParent() : nullptr; from;)
    {
        candidate = FindCanvasOnSelfOrAncestors(from);
        if (!candidate)
            break;
        const bool live = candidate->GetGameObject().IsActive() || candidate->IsAddedToManager();
        if (live && !candidate->IsBeingDestroyed())
            break;
        Transform* candidateTransform = candidate->GetTransform();
        from = candidateTransform ? candidateTransform->GetParent() : nullptr;
        // Reset so that running out of ancestors ends with no parent instead of the rejected
        // candidate.
        candidate = nullptr;
    }
    if (candidate == m_ParentCanvas)
        return;

    // Both the old and the new chain are marked, since one loses this canvas's area and the other
    // gains it.
    m_BoundsDirty = 1;
    if (m_ParentCanvas)
        m_ParentCanvas->MarkBoundsDirtyUpTheChain();
    if (candidate)
        candidate->MarkBoundsDirtyUpTheChain();

    // Removal has to use the old parent and insertion the new one, so the pointer changes between
    // the two steps. The same condition picks the list both times; if they disagreed, the canvas
    // could end up in both lists or in neither.
    if (!m_ParentCanvas || m_OverrideSorting)
        GetCanvasManager().RemoveCanvas(this);
    else
        m_ParentCanvas->RemoveNestedCanvas(this);
    m_ParentCanvas = candidate;
    if (!m_ParentCanvas || m_OverrideSorting)
        GetCanvasManager().AddCanvas(this);
    else
        m_ParentCanvas->AddNestedCanvas(this);
    TakeNewRootSpace();
}

// Requires m_ParentCanvas to be set already. The canvas updates itself before it descends, and
// each child finds the root by walking up its own parent links.
void Canvas::TakeNewRootSpace()
{
    // Geometry is kept in the root canvas's space, and a new parent may bring a new root.
    CopyRootWorldToLocal();
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
    for (Canvas* child : m_NestedCanvases)
        child->TakeNewRootSpace();
}

void Canvas::AddNestedCanvas(Canvas* child)
{
    // Adding a child twice leaves one entry, yet the order is marked dirty either way.
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), child) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(child);
    m_Elements.SetFlags(kCanvasElementOrderDirty);
}

// A child that is not listed is tolerated. The manager is asked to drop the child's entry too, so
// callers that move a child to the manager must call this before AddCanvas.
void Canvas::RemoveNestedCanvas(Canvas* child)
{
    auto found = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), child);
    if (found != m_NestedCanvases.end())
        m_NestedCanvases.erase(found);
    m_Elements.SetFlags(kCanvasElementOrderDirty);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveCanvasEntry(child);
}

void Canvas::OnCanvasHierarchyChanged()
{
    m_Elements.SetFlags(kCanvasElementOrderDirty);
    // A canvas that is not added only remembers that its order is stale; AddToManager sets up its
    // parent and matrix later.
    if (!IsAddedToManager())
        return;
    UpdateParentCanvas();
    // UpdateParentCanvas returns early when the direct parent is unchanged, but the root further
    // up may still be a different one, so the matrix is copied regardless.
    CopyRootWorldToLocal();
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
}

// Turns change tracking for this canvas's own transform on or off in all registered systems. It
// does nothing when there is no transform or hierarchy.
void Canvas::SetInterestedInChangeSystems(bool interested)
{
    Transform* transform = GetTransform();
    if (!transform)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (!access.hierarchy)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        if (gCanvasTRSSystem >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, gCanvasTRSSystem, interested);
        if (gCanvasSiblingSystem >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, gCanvasSiblingSystem, interested);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr(); hierarchy && gCanvasParentSystem >= 0)
        hierarchy->SetSystemInterested(*access.hierarchy, access.index, gCanvasParentSystem, interested);
}

// Enters the canvas with the manager as if it were a root; the broadcast then lets
// UpdateParentCanvas move it below a parent.
void Canvas::AddToManager()
{
    SetInterestedInChangeSystems(true);
    GetCanvasManager().AddCanvas(this);
    // Must be cleared before the broadcast, because UpdateParentCanvas rejects candidates that are
    // being destroyed and canvases below would pass this one over.
    m_BeingDestroyed = 0;
    BroadcastOverSubtree(kOnCanvasHierarchyChanged);
    UpdateCanvasRectTransform(true);
    CopyRootWorldToLocal();
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
    // Read only now, since handling the broadcast may have just set the parent.
    if (m_ParentCanvas)
        m_ParentCanvas->m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
}

void Canvas::RemoveFromManager()
{
    // The parent link decides which list to leave, so it is cleared only after this step.
    if (!m_ParentCanvas || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveCanvas(this);
    }
    else
    {
        m_ParentCanvas->RemoveNestedCanvas(this);
    }
    BroadcastOverSubtree(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    // Wait first, so that no job of this canvas is still running when its elements are cleared.
    WaitForCanvasJobs(m_Batches);
    m_Elements.Clear();
    SetInterestedInChangeSystems(false);
}

void Canvas::WillDestroyComponent()
{
    // Set before the broadcast, so that canvases below skip this one in UpdateParentCanvas and
    // attach to one further up.
    m_BeingDestroyed = 1;
    BroadcastOverSubtree(kOnCanvasHierarchyChanged);
}

// Cuts all links between this canvas and the others before it is deleted. Jobs are waited for
// first, because the steps after that drop the elements and batches they may be using.
void Canvas::CleanupBeforeDelete()
{
    WaitForCanvasJobs(m_Batches);
    // Queued requests are destroyed later with their camera's list; they keep nothing alive.
    CanvasBatchIntermediateRenderer::ReleaseRequestsOfCanvas(m_DrawRequests);
    m_Elements.Clear();
    ClearBatches();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveCanvas(this);
    if (m_ParentCanvas)
        m_ParentCanvas->RemoveNestedCanvas(this);
    for (Canvas* child : m_NestedCanvases)
    {
        // Only links that still point here are cleared; a child that has already found another
        // parent keeps it.
        if (child->m_ParentCanvas == this)
            child->m_ParentCanvas = nullptr;
    }
    // Children that sort themselves are listed with the manager, not here, and must not keep this canvas either.
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        for (Canvas* canvas : manager->GetCanvases())
        {
            if (canvas->m_ParentCanvas == this)
                canvas->m_ParentCanvas = nullptr;
        }
    }
    m_NestedCanvases.clear();
    m_ParentCanvas = nullptr;
    Behaviour::CleanupBeforeDelete();
}

// Releasing the batches and setting both flags belong together: without the flags nothing would
// ask for the batches to be rebuilt.
void Canvas::ClearBatches()
{
    ReleaseCanvasBatches(m_Batches);
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
}

void Canvas::RefreshSortingLayerValue()
{
    TagManager* tags = GetTagManager();
    // The layer id is looked up to get the layer's sorting value, which is narrowed to 16 bits.
    // Without a tag manager the value is 0.
    m_SortingLayerValue = tags ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID))) : 0;
}

// Expects m_OverrideSorting to hold the new value already. A root canvas changes no list, as it
// belongs to the manager in both cases, but the messages and flags still go out.
void Canvas::ApplyOverrideSortingChange()
{
    if (m_ParentCanvas)
    {
        if (m_OverrideSorting)
        {
            // Leave the parent first: RemoveNestedCanvas also drops the manager's entry, which
            // would undo an earlier AddCanvas.
            m_ParentCanvas->RemoveNestedCanvas(this);
            GetCanvasManager().AddCanvas(this);
        }
        else
        {
            m_ParentCanvas->AddNestedCanvas(this);
            GetCanvasManager().RemoveCanvas(this);
        }
    }
    BroadcastOverSubtree(kOnCanvasHierarchyChanged);
    CopyRootWorldToLocal();
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
}

// Loading and instantiating record the settings as a baseline, and a settings change is compared
// with it. If m_PlaneDistance goes from 100 to 50 on a root canvas, mode 16 sorts the canvases and
// sets both dirty flags, while mode 1 just stores 50 as the new baseline.
void Canvas::AwakeFromLoad(int32_t mode)
{
    Behaviour::AwakeFromLoad(mode);
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
    if ((mode & (kAwakeFromLoadFile | kAwakeFromActivation)) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        BroadcastOverSubtree(kOnRectTransformDimensionsChange);
    }
    if ((mode & (kAwakeFromLoadFile | kAwakeFromActivation | kAwakeFromEditorChange)) != 0)
        RefreshSortingLayerValue();
    if ((mode & (kAwakeFromLoadFile | kAwakeFromInstantiate)) != 0)
    {
        m_CachedPlaneDistance = m_PlaneDistance;
        m_CachedPixelPerfect = m_PixelPerfect;
        m_CachedOverrideSorting = m_OverrideSorting;
        m_CachedSortingBucketSize = m_SortingBucketNormalizedSize;
    }
    // The comparisons below run for settings changes only; other modes end here.
    if ((mode & kAwakeFromSettingsChange) == 0)
        return;
    if (m_PlaneDistance != m_CachedPlaneDistance)
    {
        m_CachedPlaneDistance = m_PlaneDistance;
        // Plane distance matters for the order of root canvases only, so a nested canvas just
        // records the new value.
        if (!m_ParentCanvas)
        {
            GetCanvasManager().SortCanvases();
            m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
        }
    }
    if (m_PixelPerfect != m_CachedPixelPerfect)
    {
        m_CachedPixelPerfect = m_PixelPerfect;
        BroadcastOverSubtree(kOnRectTransformDimensionsChange);
    }
    if (m_OverrideSorting != m_CachedOverrideSorting)
    {
        m_CachedOverrideSorting = m_OverrideSorting;
        ApplyOverrideSortingChange();
    }
    // Clamping comes before the comparison, so going from 1 to 1.5 counts as no change. NaN
    // becomes 0, because fmax returns its other argument.
    m_SortingBucketNormalizedSize = std::fmin(std::fmax(m_SortingBucketNormalizedSize, 0.0f), 1.0f);
    if (m_SortingBucketNormalizedSize != m_CachedSortingBucketSize)
    {
        m_CachedSortingBucketSize = m_SortingBucketNormalizedSize;
        m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_ScaleFactor < kMinimumConsistentScaleFactor)
        m_ScaleFactor = kMinimumConsistentScaleFactor;
    if (m_ParentCanvas)
    {
        auto& siblings = m_ParentCanvas->m_NestedCanvases;
        const bool listed = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        bool repaired = false;
        // Restores the listing rule when the override flag was changed without
        // ApplyOverrideSortingChange: a canvas that does not override belongs in the parent's
        // list, one that does belongs to the manager.
        if (!m_OverrideSorting && !listed)
        {
            m_ParentCanvas->AddNestedCanvas(this);
            GetCanvasManager().RemoveCanvas(this);
            repaired = true;
        }
        else if (m_OverrideSorting && listed)
        {
            m_ParentCanvas->RemoveNestedCanvas(this);
            GetCanvasManager().AddCanvas(this);
            repaired = true;
        }
        if (repaired)
        {
            BroadcastOverSubtree(kOnCanvasHierarchyChanged);
            CopyRootWorldToLocal();
            m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
        }
    }
    if (GetRootCanvas()->GetRenderMode() == kCanvasScreenSpaceOverlay)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
    }
    // A canvas needs a RectTransform for its layout, so one is added when its game object has only
    // a plain transform.
    if (GetGameObjectPtr() && !GetRectTransform())
        AddComponentByName(GetGameObject(), "RectTransform", nullptr);
    m_Elements.SetFlags(kCanvasBatchesDirty | kCanvasElementOrderDirty);
}

// Properties ---------------------------------------------------------------------------

int32_t Canvas::GetRenderMode()
{
    Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == kCanvasScreenSpaceCamera && !root->GetCamera())
        return kCanvasScreenSpaceOverlay;
    return root->m_RenderMode;
}

Camera* Canvas::GetCamera()
{
    return GetRootCanvas()->m_Camera;
}

// Stores an instance id, 0 for null, on this canvas itself, whereas GetCamera reads the root's.
void Canvas::SetCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>::FromInstanceID(camera ? camera->GetInstanceID() : 0);
}

int32_t Canvas::GetTargetDisplay()
{
    return GetRootCanvas()->m_TargetDisplay;
}

float Canvas::GetScaleFactor()
{
    return GetRootCanvas()->m_ScaleFactor;
}

// Works on the root whichever canvas it is called on. 0 becomes 0.0001, and an unchanged value
// sends no messages.
void Canvas::SetScaleFactor(float value)
{
    Canvas* root = GetRootCanvas();
    // NaN has to be caught here, because both comparisons below are false for it and it would be
    // stored.
    if (std::isnan(value))
        return;
    if (value < kMinimumCanvasScaleFactor)
        value = kMinimumCanvasScaleFactor;
    if (value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    root->UpdateCanvasRectTransform(true);
    root->BroadcastOverSubtree(kOnRectTransformDimensionsChange);
}

float Canvas::GetReferencePixelsPerUnit()
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas* root = GetRootCanvas();
    // Written as a negated test so that NaN also ends up at the minimum, where SetScaleFactor
    // ignores it.
    if (!(value >= kMinimumCanvasScaleFactor))
        value = kMinimumCanvasScaleFactor;
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    root->BroadcastOverSubtree(kOnRectTransformDimensionsChange);
}

// Stops at the first canvas that overrides the setting, or at the root. If only the middle one of
// three nested canvases overrides, it and the innermost use its value and the root uses its own.
bool Canvas::GetPixelPerfect()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

// The canvas whose order and layer apply to this one: itself if it overrides sorting, otherwise
// the nearest overriding canvas above, or the root.
Canvas* Canvas::GetSortingCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

int32_t Canvas::GetSortingOrder()
{
    return GetSortingCanvas()->m_SortingOrder;
}

int32_t Canvas::GetSortingLayerID()
{
    return GetSortingCanvas()->m_SortingLayerID;
}

void Canvas::SetOverrideSorting(bool value)
{
    if (!m_ParentCanvas || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    // Updating the cached copy as well keeps a later settings awake from applying the same change
    // twice.
    m_CachedOverrideSorting = value;
    ApplyOverrideSortingChange();
}

void Canvas::SetSortingOrder(int32_t order)
{
    // A nested canvas that does not override sorting takes its order from above, so the call is
    // ignored.
    if (m_ParentCanvas && !m_OverrideSorting)
        return;
    // Only 16 bits are kept: 40000 is stored as -25536.
    m_SortingOrder = static_cast<int16_t>(order);
    if (GetRenderMode() == kCanvasScreenSpaceOverlay)
        GetCanvasManager().SortCanvases();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    // Layers are not set on overlay canvases, nor on nested ones that follow their parent's
    // sorting.
    if (GetRenderMode() == kCanvasScreenSpaceOverlay || (m_ParentCanvas && !m_OverrideSorting))
        return;
    TagManager* tags = GetTagManager();
    // Unknown ids, or a missing tag manager, select layer 0 instead of failing.
    if (!tags || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
}

// The position in the manager's list, so it can change whenever the canvases are sorted again.
int32_t Canvas::GetRenderOrder()
{
    return GetCanvasManager().IndexOfCanvas(this);
}
} // namespace UI

IMPLEMENT_OBJECT_TRANSFER(UI::Canvas)
