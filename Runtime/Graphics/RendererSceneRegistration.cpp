/*
 * Puts renderers into the renderer scene and takes them out as their enabled flag, rendering
 * permission and game object's activity change. Every such change ends in UpdateSceneRegistration,
 * which compares the wanted state with the scene handle and calls AddToScene or RemoveFromScene.
 * Those two also keep the transform tracking, the probe anchors, texture streaming and a count per
 * game object in step, so a new side registration needs a line in both. The count decides when a
 * transform reports parent changes, which make its renderers leave their sorting groups.
 * WriteSceneNode refreshes the copy of the renderer's state that culling reads.
 */
#include "Runtime/Graphics/RendererSceneRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Graphics/LOD/LODGroupDescription.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// How many renderers of each game object are in the scene: the first one
// makes the transform interested in parent changes, the last one ends it.
struct SceneRendererCounts
{
    // Keyed by game object instance ID. An entry is erased when its count reaches 0, so a missing
    // key means none.
    core::hash_map<int32_t, int32_t> counts{kMemRenderer};
};
RuntimeStatic<SceneRendererCounts> gSceneRendererCounts(kMemRenderer);

// Index given by the hierarchy dispatch. While it is negative, SetParentHierarchyInterest does
// nothing.
int32_t gParentHierarchySystem = -1;

Transform* FindTransformOfGameObject(int32_t gameObjectID)
{
    // Looked up by ID and not through a kept pointer, because the game object may be gone by the
    // time its last renderer leaves.
    Object* const object = ResolveLoadedObject(gameObjectID);
    return object && object->Is<GameObject>() ? static_cast<GameObject*>(object)->GetTransformPtr() : nullptr;
}

void SetParentHierarchyInterest(Transform* transform, bool interested)
{
    TransformHierarchyChangeDispatch* const dispatch = GetTransformHierarchyChangeDispatchPtr();
    if (!transform || !dispatch || gParentHierarchySystem < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, gParentHierarchySystem, interested);
}

// The unused second parameter gives it the signature ForEachRendererOf calls; Deactivate calls it
// directly with null.
void LeaveSortingGroups(Renderer& renderer, void*)
{
    for (int32_t entry = 0; entry < renderer.GetSortingGroupEntryCount(); ++entry)
        renderer.SetSortingGroupID(kNoSortingGroupID, entry);
}

// A renderer under a new parent belongs to no sorting group until the sorting groups look again.
void OnRendererParentChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const Transform* const transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (const GameObject* const gameObject = transform ? transform->GetGameObjectPtr() : nullptr)
            ForEachRendererOf(*gameObject, &LeaveSortingGroups, nullptr);
    }
}

// Culling reads the layer from the node, so the copy must follow the renderer. A renderer without
// a slot is skipped: AddToScene writes its node when it enters.
void OnRendererLayersChanged(Object* receiver, int32_t, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    const SceneHandle handle = renderer.GetSceneHandle();
    RendererScene& scene = GetRendererScene();
    if (handle != kInvalidSceneHandle && static_cast<uint32_t>(handle) < scene.GetNodeCount())
        scene.GetNode(handle).layer = renderer.GetLayer();
}
} // namespace

// Can be called again: the hierarchy system from an earlier call is unregistered first, so two of
// them never run side by side.
void InitializeRendererSceneHooks()
{
    GetMessageHandler().RegisterMessageCallback(Renderer::GetClassType(), kOnLayersChanged, &OnRendererLayersChanged, nullptr);
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    if (gParentHierarchySystem >= 0)
        dispatch.UnregisterSystem(gParentHierarchySystem);
    gParentHierarchySystem = dispatch.RegisterSystem(Renderer::kSystemParentHierarchy, kHierarchyChangeParent, &OnRendererParentChanged);
}

void CleanupRendererSceneHooks()
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->UnregisterSystem(gParentHierarchySystem);
    gParentHierarchySystem = -1;
}

int GetRendererParentHierarchySystem()
{
    return gParentHierarchySystem;
}

int GetSceneRendererCountOfGameObject(int gameObjectInstanceID)
{
    const auto& counts = gSceneRendererCounts->counts;
    const auto found = counts.find(gameObjectInstanceID);
    return found == counts.end() ? 0 : found->second;
}

// A missing game object counts as inactive, so a renderer without one is never wanted in the
// scene.
bool Renderer::ShouldBeInRendererScene() const
{
    const GameObject* const gameObject = GetGameObjectPtr();
    return m_Enabled && m_RenderingAllowed && gameObject && gameObject->IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateSceneRegistration();
}

void Renderer::SetRenderingAllowed(bool allowed)
{
    if (allowed == m_RenderingAllowed)
        return;
    m_RenderingAllowed = allowed;
    UpdateSceneRegistration();
}

// Registration comes first because WriteSceneNode needs a slot. The final write also covers a
// renderer that was in the scene already and so did not pass through AddToScene.
void Renderer::UpdateRegistration(bool force)
{
    UpdateSceneRegistration();
    UpdateSortingKey(force);
    WriteSceneNode();
}

// A queued add leaves the handle at -1. A renderer disabled meanwhile matches neither branch here;
// this test runs again when the queued add comes back.
void Renderer::UpdateSceneRegistration()
{
    const bool wanted = ShouldBeInRendererScene();
    const bool registered = GetSceneHandle() != kInvalidSceneHandle;
    if (wanted && !registered)
        AddToScene();
    else if (!wanted && registered)
        RemoveFromScene(false);
}

// A handle of -1 can still mean a queued add, which has to be cancelled or the renderer would be
// offered to the scene after its deactivation.
void Renderer::Deactivate(int32_t mode)
{
    Component::Deactivate(mode);
    if (GetSceneHandle() != kInvalidSceneHandle)
        RemoveFromScene(false);
    else
        GetRendererScene().CancelPendingAdd(*this);
    LeaveSortingGroups(*this, nullptr);
}

void Renderer::CleanupBeforeDelete()
{
    // Normally the renderer left with its game object's deactivation; an object
    // destroyed on its own must not leave the scene holding it.
    if (GetSceneHandle() != kInvalidSceneHandle)
        RemoveFromScene(true);
    else
        GetRendererScene().CancelPendingAdd(*this);
    // Repeated here for a renderer without a slot, which did not go through RemoveFromScene.
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->RemoveRenderer(*this);
    // The group must not keep listing a gone renderer.
    if (m_LODGroup)
        m_LODGroup->RemoveRenderer(*this);
    m_LODGroup = nullptr;
    Component::CleanupBeforeDelete();
}

// Stores the pointer and refreshes the node, whose extra bits carry the group's record index. The
// group's own list of renderers is not touched.
void Renderer::SetLODGroup(LODGroupDescription* group)
{
    m_LODGroup = group;
    WriteSceneNode();
}

uint8_t Renderer::GetSceneNodeLODMask() const
{
    // A record index of 0 stands for no group in the node, so the mask is 0 for it too.
    return m_LODGroup && m_LODGroup->recordIndex > 0 ? m_LODGroup->GetLODMask(*this) : 0;
}

void Renderer::AddToScene()
{
    const SceneHandle handle = GetRendererScene().AddRenderer(*this);
    // While the scene is iterated the add waits there and comes back through UpdateRegistration.
    if (handle == kInvalidSceneHandle)
        return;
    // The handle must be set before WriteSceneNode, which returns without writing while it is -1.
    SetSceneHandle(handle);
    WriteSceneNode();
    // -1 tells the next transform update that there is no earlier matrix, so the current one also
    // becomes the previous one and the renderer shows no motion from where it was before.
    m_LastTransformFrame = -1;
    GetRendererUpdateManager().SetRendererTracked(*this);
    CountGameObjectRenderer();
    AddToReflectionProbeAnchors();
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->AddRenderer(*this);
}

// With quiet set, for destruction, no message or event is sent and no transform is touched; the
// scene, the count, the probe anchors and streaming are still left.
void Renderer::RemoveFromScene(bool quiet)
{
    // The game object may already be gone when the renderer is destroyed on its own.
    if (!quiet)
        GetRendererUpdateManager().SetRendererUntracked(*this);
    GetRendererScene().RemoveRenderer(GetSceneHandle());
    SetSceneHandle(kInvalidSceneHandle);
    // The handle is already -1 here, so a callback run by BecameInvisible finds the renderer out
    // of the scene.
    if (IsVisibleInScene())
    {
        if (quiet)
            GetRendererData().flags &= ~kRendererVisibleBit;
        else
            BecameInvisible();
    }
    UncountGameObjectRenderer(quiet);
    RemoveFromReflectionProbeAnchors();
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->RemoveRenderer(*this);
}

void Renderer::WriteSceneNode()
{
    const SceneHandle handle = GetSceneHandle();
    RendererScene& scene = GetRendererScene();
    if (handle != kInvalidSceneHandle && static_cast<uint32_t>(handle) < scene.GetNodeCount())
        scene.WriteRendererNode(*this);
}

// With two renderers on a game object, the first add takes the count from 0 to 1 and turns the
// interest on, the second only makes it 2. Removing them gives 1, then 0, which turns it off.
void Renderer::CountGameObjectRenderer()
{
    const GameObject* const gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    // Kept so that UncountGameObjectRenderer lowers the same entry even when the game object can
    // no longer be reached.
    m_CountedGameObjectID = gameObject->GetInstanceID();
    int32_t* const count = gSceneRendererCounts->counts.find_or_insert(m_CountedGameObjectID);
    if (count && (*count)++ == 0)
        SetParentHierarchyInterest(gameObject->GetTransformPtr(), true);
}

void Renderer::UncountGameObjectRenderer(bool quiet)
{
    const int32_t gameObjectID = m_CountedGameObjectID;
    // Cleared at once: a second call finds 0 and returns without lowering the count twice.
    m_CountedGameObjectID = 0;
    auto& counts = gSceneRendererCounts->counts;
    const auto found = counts.find(gameObjectID);
    if (gameObjectID == 0 || found == counts.end())
        return;
    if (--found->second > 0)
        return;
    counts.erase(found);
    // Objects destroyed on their own may take their transforms with them in any
    // order; an interest left behind finds no renderer and does nothing.
    if (!quiet)
        SetParentHierarchyInterest(FindTransformOfGameObject(gameObjectID), false);
}

void Renderer::BecameVisible()
{
    BaseRenderer::BecameVisible();
    InvokeEvent(0);
    SendMessageToGameObject(kOnBecameVisible);
}

// The reverse order of BecameVisible: the game object's message goes out before the event.
void Renderer::BecameInvisible()
{
    BaseRenderer::BecameInvisible();
    SendMessageToGameObject(kOnBecameInvisible);
    InvokeEvent(1);
}

void Renderer::SendMessageToGameObject(const MessageIdentifier& message)
{
    MessageData empty;
    SendMessageAny(message, empty);
}

uint32_t Renderer::GetSceneNodeExtraFlags() const
{
    const GameObject* const gameObject = GetGameObjectPtr();
    const int32_t id = kOnWillRenderObject.GetMessageID();
    // The supported messages are tested by shifting a 32-bit one, so only IDs 0 to 31 can be
    // looked up.
    const bool tracked = kOnWillRenderObject.HasOption(MessageIdentifier::kSupportedMessagesMask) && id >= 0 && id < 32;
    const uint32_t lodGroup = m_LODGroup && m_LODGroup->recordIndex > 0 ? uint32_t(m_LODGroup->recordIndex) & kSceneNodeLODGroupMask : 0u;
    const bool wantsCallback = tracked && gameObject && (gameObject->GetSupportedMessages() & (1u << id)) != 0;
    // Record index 5 with a wanted callback gives 0x10000005. The mask above keeps a large index
    // out of the flag bits from 28 up.
    return lodGroup | (wantsCallback ? kSceneNodeWillRenderObjectBit : 0u);
}

// The callback bit in the node comes from the supported messages, so it has to be written again
// when they change.
void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    Component::SupportedMessagesDidChange(mask);
    WriteSceneNode();
}
