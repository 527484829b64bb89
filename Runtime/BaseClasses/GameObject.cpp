/*
 * Keeps a game object's components, active state, message mask and place in the two global lists
 * of active objects in step. A change of activation walks the transform tree, works out each
 * object's state again, and either queues its components to awake or deactivates them on the spot.
 * Adding a component sets its back pointer and, except in the variant without notification,
 * refreshes the mask and awakes it. Calls into components may destroy objects, so activation and
 * message sending look the instance id up again before they go on. CheckConsistency repairs the
 * component list and the layer.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include <cstdio>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/BaseClasses/UnusedAssetsMarker.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/GameObject";
const char* const kLayerRangeError = "A game object can only be in one layer. The layer needs to be in the range [0...31]";
Type gGameObjectType;
ActiveGameObjectLists* gActiveLists = nullptr;

void CreateActiveLists()
{
    void* memory = AllocateMemory(sizeof(ActiveGameObjectLists), alignof(ActiveGameObjectLists), kMemBaseObject, 0, kSourceFile, __LINE__);
    gActiveLists = new (memory) ActiveGameObjectLists();
}

void DestroyActiveLists()
{
    if (!gActiveLists)
        return;
    // Objects still linked leave the lists, which are about to go.
    for (GameObjectListNode* head : {&gActiveLists->tagged, &gActiveLists->untagged})
    {
        // Each pass takes the first node off the ring, until the head is alone.
        while (head->IsLinked())
            head->next->Unlink();
    }
    gActiveLists->~ActiveGameObjectLists();
    FreeMemory(gActiveLists, kMemBaseObject);
    gActiveLists = nullptr;
}

void Log(const char* message, int32_t mode, int32_t instanceID, int line)
{
    LogEntry entry = MakeLogEntry(message, mode, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}
}

// Lists ---------------------------------------------------------------------------

void GameObjectListNode::Unlink()
{
    // The lists are rings, so both neighbours exist and no null test is needed. Pointing the node
    // at itself makes a second Unlink harmless.
    next->previous = previous;
    previous->next = next;
    next = this;
    previous = this;
}

void GameObjectListNode::InsertAfter(GameObjectListNode& head)
{
    // The node must not be in a list here, or its old neighbours would still point at it. The old
    // head.next has to be read before it is replaced: head, A becomes head, this, A.
    next = head.next;
    previous = &head;
    head.next->previous = this;
    head.next = this;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return gActiveLists;
}

ComponentPair ComponentPair::FromComponent(Component* component)
{
    ComponentPair pair;
    pair.component = component;
    // The index is kept beside the pointer so that searches and message dispatch can test the
    // class without touching the component. An empty pair gets the unassigned index.
    pair.typeIndex = component ? component->GetRuntimeTypeIndex() : kRuntimeTypeIndexUnassigned;
    return pair;
}

template <class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    // The pointer alone goes through the transfer. The type index is worked out from it after
    // reading, since it is not part of the data.
    TransferDirectPointerField(transfer, component, "component");
    if constexpr (TransferFunction::IsReading())
        typeIndex = component ? component->GetRuntimeTypeIndex() : kRuntimeTypeIndexUnassigned;
}

// GameObject ------------------------------------------------------------------------

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
    , m_Component(label)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(0)
    , m_IsActiveCached(kActiveUnknown)
    , m_ActivationState(0)
    , m_SupportedMessages(0)
    , m_Name(label)
{
    m_ActiveLink.owner = this;
}

GameObject::~GameObject()
{
    if (m_ActiveLink.IsLinked())
        m_ActiveLink.Unlink();
}

void GameObject::CleanupBeforeDelete()
{
    if (m_ActiveLink.IsLinked())
        m_ActiveLink.Unlink();
    // Components that outlive their game object (objects destroyed one by one,
    // the game object first) are left detached, never pointing at freed memory.
    for (ComponentPair& pair : m_Component)
    {
        // A component that already belongs to another game object keeps its pointer.
        if (pair.component && pair.component->m_GameObject == this)
            pair.component->m_GameObject = nullptr;
    }
    m_Component.clear();
    EditorExtension::CleanupBeforeDelete();
}

// The active lists exist from class initialization to class cleanup. Outside that time
// gActiveLists is null, which UpdateActiveGOList has to allow for.
QUARN_IMPLEMENT_CLASS(GameObject, EditorExtension, 1, .isSealed = true, .initializeClass = &CreateActiveLists,
                      .cleanupClass = &DestroyActiveLists)

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::AwakeFromLoad(int32_t mode)
{
    // A reload may have changed the object's own flag. The cached answer must go first, because
    // UpdateActiveGOList below asks IsActive and would file the object by the old state.
    if (mode == kAwakeFromLoadReload)
        m_IsActiveCached = kActiveUnknown;
    UpdateSupportedMessages();
    UpdateActiveGOList();
}

void GameObject::SetName(const char* name)
{
    const char* text = name ? name : "";
    const size_t length = strlen(text);
    if (length == m_Name.size() && memcmp(text, m_Name.c_str(), length) == 0)
        return;
    m_Name.assign(text, length);
}

void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (const ComponentPair& pair : m_Component)
    {
        // The qualified call runs the base version on the component and bypasses any override in
        // its class.
        if (pair.component)
            pair.component->Object::SetHideFlags(flags);
    }
}

void GameObject::SetLayer(uint32_t layer)
{
    // Layers 0 to 31 pass. Any other value is logged, and the old layer stays with no message
    // sent.
    if (layer >= kMaxLayers)
    {
        Log(kLayerRangeError, kLogModeError, GetInstanceID(), __LINE__);
        return;
    }
    m_Layer = layer;
    MessageData empty;
    SendMessageAny(kOnLayersChanged, empty);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // A linked object may have to change lists, since tag 0 goes to the untagged list and other
    // tags to the tagged one. An unlinked object stays out of both.
    if (m_ActiveLink.IsLinked())
        UpdateActiveGOList();
}

// Answers for the whole hierarchy and caches the result until it is set back to kActiveUnknown. An
// object whose own flag is 0, or that is persistent, is inactive without asking the parent.
// Otherwise the parent decides, and the recursion fills the caches of the ancestors it reaches.
// With own flag 1 under a parent whose flag is 0, the parent caches 0 and so does this object.
bool GameObject::IsActive() const
{
    if (m_IsActiveCached != kActiveUnknown)
        return m_IsActiveCached != 0;
    m_IsActiveCached = (m_IsActive != 0 && !IsPersistent()) ? 1 : 0;
    const Transform* transform = GetTransformPtr();
    const Transform* parent = transform ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent ? parent->GetGameObjectPtr() : nullptr;
    if (!parentObject)
        return m_IsActiveCached != 0;
    if (m_IsActiveCached)
        m_IsActiveCached = parentObject->IsActive() ? 1 : 0;
    return m_IsActiveCached != 0;
}

Transform* GameObject::GetTransformPtr() const
{
    for (const ComponentPair& pair : m_Component)
    {
        // Classes derived from Transform match too, and the first match wins. Callers must expect
        // null when the object has no transform.
        if (pair.component && Type::IsDerivedFromRuntimeIndex(pair.typeIndex, Transform::GetClassType()))
            return static_cast<Transform*>(pair.component);
    }
    return nullptr;
}

void GameObject::SetSelfActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    // IsActive includes the parents. Under an inactive parent an object gets past this test and
    // has its own flag set, but the walk then finds its state still 0 and does not wake its
    // components.
    if (IsActive())
        return;
    if (m_ActivationState & kBeingDestroyed)
    {
        Log("GameObjects can not be made active when they are being destroyed.", kLogModeError, GetInstanceID(), __LINE__);
        return;
    }
    m_IsActive = 1;
    ActivateAwakeRecursively(*this, 0);
}

void GameObject::Deactivate(int32_t mode)
{
    // Must be asked before the flag is cleared. It gives the old state and also fills the cache,
    // which the walk compares with the new state. If the object was inactive already, the cached 0
    // remains right and no walk is needed.
    const bool wasActive = IsActive();
    m_IsActive = 0;
    if (wasActive)
        ActivateAwakeRecursively(*this, mode);
}

void GameObject::RefreshActivation()
{
    // An unknown cache means that no state has been worked out since the last reset, so there is
    // nothing to bring up to date.
    if (m_IsActiveCached != kActiveUnknown)
        ActivateAwakeRecursively(*this, 0);
}

void GameObject::ActivateAwakeRecursively(GameObject& gameObject, int32_t mode)
{
    // Deactivation happens during the walk, but awaking waits in this queue until the walk is
    // over. Components therefore awake when the tree already has its new active state.
    AwakeFromLoadQueue queue;
    ActivateAwakeRecursivelyInternal(gameObject, mode, queue);
    queue.AwakeAllAfterActivation(kAwakeFromLoadActivation);
}

void GameObject::ActivateAwakeRecursivelyInternal(GameObject& go, int32_t mode, AwakeFromLoadQueue& queue)
{
    constexpr uint32_t kPhaseMask = 15;
    // The low four bits mark a walk in progress: 1 or 4 while the children are visited, 2 or 8
    // while the object's own components are handled. A component call that leads back to this
    // object is refused here instead of recursing.
    if (go.m_ActivationState & kPhaseMask)
    {
        Log("GameObject is already being activated or deactivated.", kLogModeError, go.GetInstanceID(), __LINE__);
        return;
    }
    // The old answer has to be saved before the cache is reset, or IsActive would just return it.
    // Remembered 1 with a parent that is now inactive gives active 0, a change. An unknown old
    // state counts as a change as well, so the first walk handles the components.
    const uint8_t remembered = go.m_IsActiveCached;
    go.m_IsActiveCached = kActiveUnknown;
    const bool active = go.IsActive();
    const bool changed = remembered == kActiveUnknown || (remembered != 0) != active;
    const uint32_t destroyed = go.m_ActivationState & kBeingDestroyed;
    go.m_ActivationState = destroyed | (active ? 1u : 4u);

    // Children first, through a snapshot of ids: a component call may destroy parts of the tree.
    if (Transform* transform = go.GetTransformPtr())
    {
        dynamic_array<int32_t> children(kMemTempAlloc);
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            const Transform* child = transform->GetChild(i);
            if (child && child->GetGameObjectPtr())
                children.push_back(child->GetGameObjectPtr()->GetInstanceID());
        }
        for (const int32_t id : children)
        {
            Object* object = Object::IDToPointer(id);
            if (object && object->Is<GameObject>())
                ActivateAwakeRecursivelyInternal(*static_cast<GameObject*>(object), mode, queue);
        }
    }

    // The children have been visited even when this object's state is the same; only its own
    // components are left alone then.
    if (changed)
    {
        go.m_ActivationState = destroyed | (active ? 2u : 8u);
        const int32_t selfID = go.GetInstanceID();
        for (int32_t i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* component = go.m_Component[i].component;
            if (!component)
                continue;
            if (active)
            {
                component->m_GameObject = &go;
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(mode);
                // Deactivate may have destroyed this game object. The id is compared without
                // reading the object, and on a mismatch the walk leaves without writing to it.
                if (Object::IDToPointer(selfID) != &go)
                    return;
            }
        }
        go.UpdateActiveGOList();
    }
    // Ends the phase but keeps the destruction bit that was set on entry.
    go.m_ActivationState = destroyed;
}

int32_t GameObject::GetComponentIndex(const Component* component) const
{
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int32_t>(i);
    }
    return -1;
}

Component* GameObject::QueryComponentByType(const Type* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (Type::IsDerivedFromRuntimeIndex(pair.typeIndex, type))
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentByExactType(const Type* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        // Compares the index alone, so a component of a derived class does not match. The type
        // must not be null.
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.component;
    }
    return nullptr;
}

// The component must already be in m_Component, because the mask is built from that list. The back
// pointer, hide flags and mask are set before AwakeFromLoad, so the component finds its game
// object complete when it awakes.
void GameObject::FinishAddingComponent(Component* component)
{
    component->m_GameObject = this;
    component->Object::SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component->AwakeFromLoad(IsActive() ? kAwakeFromLoadActivation : kAwakeFromLoadDefault);
}

void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    FinishAddingComponent(component);
}

void GameObject::AddComponentAtFront(Component* component)
{
    m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(component));
    FinishAddingComponent(component);
}

void GameObject::AddComponentNoNotify(Component* component)
{
    // Hide flags, message mask and awaking are left out. The object's own AwakeFromLoad brings the
    // mask up to date later.
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->m_GameObject = this;
}

void GameObject::RemoveComponentAtIndex(int32_t index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    // The entry is erased and the back pointer cleared before the message goes out. The remaining
    // components receive it, while the removed one is just its data, null for an empty entry.
    Component* removed = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (removed)
        removed->m_GameObject = nullptr;
    MessageData data = MessageData::FromPointer(Component::GetClassType(), removed);
    SendMessageAny(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

void GameObject::ForgetComponent(const Component* component)
{
    // Drops the entry without sending a message, refreshing the mask or writing to the component.
    // An unknown component is ignored.
    const int32_t index = GetComponentIndex(component);
    if (index >= 0)
        m_Component.erase(m_Component.begin() + index);
}

void GameObject::UpdateSupportedMessages()
{
    const uint32_t previous = m_SupportedMessages;
    m_SupportedMessages = 0;
    // During destruction the mask stays 0 and the components are not told of the change.
    if (m_ActivationState & kBeingDestroyed)
        return;
    const MessageHandler& handler = GetMessageHandler();
    const uint32_t maskCount = GetMaskMessageCount();
    // Shifting a 32-bit value by 32 is undefined, so a count of 32 or more takes the full mask. A
    // count of 5 gives 31, the lowest five bits.
    const uint32_t maskedMessages = maskCount >= 32 ? UINT32_MAX : (1u << maskCount) - 1;
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (!pair.component)
            continue;
        mask |= handler.GetFirstMessageBits(pair.typeIndex) & maskedMessages;
        mask |= pair.component->GetSupportedMessages();
    }
    m_SupportedMessages = mask;
    // Components hear about the mask only when it differs. It is stored before they are called, so
    // they already see the new value on the game object.
    if (mask == previous)
        return;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component)
            m_Component[i].component->SupportedMessagesDidChange(mask);
    }
}

void GameObject::UpdateActiveGOList()
{
    // Unlinking first lets the same call serve for a new tag, a new active state or both: the
    // object is then filed afresh, or left out when inactive.
    if (m_ActiveLink.IsLinked())
        m_ActiveLink.Unlink();
    if (!gActiveLists || !IsActive())
        return;
    m_ActiveLink.InsertAfter(m_Tag == 0 ? gActiveLists->untagged : gActiveLists->tagged);
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // This is a warning only; the message is still delivered.
    if (GetMessageRestrictionFlags() & kRestrictSendMessageDuringAwake)
        Log("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", kLogModeAssetWarning, GetInstanceID(), __LINE__);

    // A handler may destroy this object (with or without a managed wrapper):
    // after every delivery the id must still resolve to this object.
    const int32_t instanceID = GetInstanceID();
    const MessageHandler& handler = GetMessageHandler();
    const int32_t messageID = message.GetMessageID();
    for (int32_t i = 0; i < GetComponentCount(); ++i)
    {
        // The pair is copied and the count read again in each round, because a handler may add or
        // remove components and so move the array.
        const ComponentPair pair = m_Component[i];
        if (!pair.component || !handler.HasMessageCallback(pair.typeIndex, messageID))
            continue;
        handler.HandleMessage(pair.typeIndex, pair.component, messageID, data);
        if (Object::IDToPointer(instanceID) != this)
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component && handler.HasMessageCallback(pair.typeIndex, message.GetMessageID()) &&
            handler.WillHandleMessage(pair.component, pair.typeIndex, message))
            return true;
    }
    return false;
}

void GameObject::WillDestroyGameObject()
{
    // The bit is set before any component is called. From then on Activate refuses to switch an
    // inactive object on, and a refresh of the message mask gives 0. The assignment also drops any
    // activation phase.
    m_ActivationState = kBeingDestroyed;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component)
            m_Component[i].component->WillDestroyComponent();
    }
}

int32_t GameObject::GetScene() const
{
    // The transform's scene comes first. Without a transform or a scene of its own, the object
    // reports the active or loading scene, and -1 if there is none.
    if (Transform* transform = GetTransformPtr())
    {
        if (const RuntimeScene* scene = transform->GetScene())
            return scene->GetHandle();
    }
    const RuntimeScene* scene = GetSceneManager().GetActiveSceneOrLoading();
    return scene ? scene->GetHandle() : -1;
}

void GameObject::CopyFrom(const GameObject& other)
{
    m_Layer = other.m_Layer;
    m_Tag = other.m_Tag;
    m_IsActive = other.m_IsActive;
    // The copy has its own parent, so the other object's cached state cannot be taken over.
    // Components are not copied here.
    m_IsActiveCached = kActiveUnknown;
    SetName(other.GetName());
}

void GameObject::CollectReferences() const
{
    for (const ComponentPair& pair : m_Component)
        MarkInstanceIDAsUsed(pair.component ? pair.component->GetInstanceID() : 0);
}

void GameObject::LogConsistencyError(const char* message) const
{
    Log(message, kLogModeError, GetInstanceID(), __LINE__);
}

// The order of the steps matters. Step 2 removes empty and unavailable entries, so steps 3 and 4
// can use each pointer without a null test. Step 3 renews the type indices that the transform
// check relies on.
void GameObject::CheckConsistency()
{
    char message[1024];

    // 1. Duplicate entries of one component.
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component;
        if (!component)
            continue;
        // Going from the back, an erase does not move entries still to be compared, and the first
        // entry survives. For A, B, A the entry at index 2 goes.
        for (uint64_t j = m_Component.size(); j > i + 1; --j)
        {
            Component* later = m_Component[j - 1].component;
            if (!later || later->GetInstanceID() != component->GetInstanceID())
                continue;
            snprintf(message, sizeof(message), "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                     GetType()->GetName(), GetName(), component->GetType()->GetName());
            LogConsistencyError(message);
            m_Component.erase(m_Component.begin() + (j - 1));
        }
    }

    // 2. Components that cannot be loaded.
    for (uint64_t i = m_Component.size(); i > 0; --i)
    {
        Component* component = m_Component[i - 1].component;
        // Empty entries fail this test too and are removed with the same message.
        if (component && Object::IsObjectAvailable(component->GetInstanceID()))
            continue;
        LogConsistencyError("Component could not be loaded when loading game object. Cleaning up!");
        m_Component.erase(m_Component.begin() + (i - 1));
    }

    // 3. Type indices from the components themselves.
    for (ComponentPair& pair : m_Component)
        pair.typeIndex = pair.component->GetRuntimeTypeIndex();

    // 4. Back references.
    for (uint64_t i = m_Component.size(); i > 0; --i)
    {
        Component* component = m_Component[i - 1].component;
        // A missing back pointer is filled in. One that names another game object is respected:
        // the component stays with that object and leaves this list.
        if (component->m_GameObject == this)
            continue;
        if (!component->m_GameObject)
        {
            snprintf(message, sizeof(message), "Component (%s) has a broken GameObject reference. Fixing!", component->GetType()->GetName());
            LogConsistencyError(message);
            component->m_GameObject = this;
            continue;
        }
        snprintf(message, sizeof(message), "Component (%s) added to multiple GameObjects! Removing it!", component->GetType()->GetName());
        LogConsistencyError(message);
        m_Component.erase(m_Component.begin() + (i - 1));
    }

    // 5 and 6. Exactly one transform, at index 0 (prefab assets are only reported).
    EnsureSingleTransform();

    // Data may name a layer past the mask's width.
    if (m_Layer >= kMaxLayers)
    {
        LogConsistencyError(kLayerRangeError);
        m_Layer = 0;
    }
}

// Folds several transforms into one, creates one if there is none, and puts the result at index 0.
// Returns false when a persistent object has more than one, or when the new transform cannot be
// produced.
bool GameObject::EnsureSingleTransform()
{
    int32_t keeper = -1;
    int32_t found = 0;
    bool merged = false;
    bool failed = false;
    for (int32_t i = 0; i < GetComponentCount(); ++i)
    {
        if (!Type::IsDerivedFromRuntimeIndex(m_Component[i].typeIndex, Transform::GetClassType()))
            continue;
        ++found;
        if (keeper < 0)
        {
            keeper = i;
            continue;
        }
        // The search stops at the second transform, and nothing is merged or destroyed. The first
        // one can still be moved to the front below.
        if (IsPersistent())
        {
            failed = true;
            break;
        }
        Transform* kept = static_cast<Transform*>(m_Component[keeper].component);
        Transform* further = static_cast<Transform*>(m_Component[i].component);
        const bool sameClass = kept->GetType() == further->GetType();
        Transform* absorbed = further;
        // Only the first merge can change the keeper. Once something has been merged, further
        // transforms go into the same keeper whatever their class.
        if (sameClass || merged)
        {
            kept->MergeFrom(*further, !sameClass);
        }
        else
        {
            // A derived transform class keeps its own data: it absorbs the plain one.
            further->MergeFrom(*kept, true);
            absorbed = kept;
            keeper = i;
        }
        merged = true;
        // Indices must follow the erase. With a plain transform at 0 and a derived one at 2, the
        // derived one becomes keeper 2. Erasing index 0 makes keeper 1 and i 1, and the loop goes
        // on at 2, the next entry not yet seen.
        const int32_t absorbedIndex = GetComponentIndex(absorbed);
        m_Component.erase(m_Component.begin() + absorbedIndex);
        if (absorbedIndex < keeper)
            --keeper;
        --i;
        // Already out of the list, the absorbed transform also loses its back pointer before it is
        // destroyed, so it no longer refers to this object.
        absorbed->m_GameObject = nullptr;
        DestroySingleObject(absorbed);
    }

    if (found == 0)
    {
        LogConsistencyError("Transform component could not be found on game object. Adding one!");
        Object* created = Object::Produce(Transform::GetClassType(), Transform::GetClassType(), 0, GetMemoryLabel(), kCreateRegistered);
        if (!created)
            return false;
        Transform* transform = static_cast<Transform*>(created);
        AddComponentAtFront(transform);
        RuntimeScene* last = GetSceneManager().GetLastLoadedScene();
        // Only a transform without a parent is moved to the last loaded scene, as a root there;
        // one that is already in that scene stays.
        if (last && transform->GetScene() != last && !transform->GetParent())
        {
            transform->LeaveScene();
            transform->SetSceneRoot(last);
        }
        keeper = 0;
    }
    if (keeper > 0)
    {
        // Erase and insert keep the order of the others: A, T, B becomes T, A, B. A plain swap
        // could reorder the rest.
        const ComponentPair pair = m_Component[keeper];
        m_Component.erase(m_Component.begin() + keeper);
        m_Component.insert(m_Component.begin(), pair);
    }
    // The count includes transforms merged away above, so the report still appears after a
    // successful merge.
    if (found > 1)
        LogConsistencyError(IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                                           : "GameObject has multiple Transform components! Merged into single one.");
    return !failed;
}

void GameObject::ReplaceTransform(Transform& replacement)
{
    // Works only when a transform sits at index 0, the place that EnsureSingleTransform gives it.
    if (m_Component.empty() || !Type::IsDerivedFromRuntimeIndex(m_Component[0].typeIndex, Transform::GetClassType()))
        return;
    Transform* old = static_cast<Transform*>(m_Component[0].component);
    if (old == &replacement)
        return;
    // The replacement takes over while the old transform is still attached. The slot is then
    // switched in place, so index 0 is never empty, and the old transform is destroyed last, after
    // the new one has awoken.
    replacement.TakeOverFrom(*old);
    m_Component[0] = ComponentPair::FromComponent(&replacement);
    old->m_GameObject = nullptr;
    FinishAddingComponent(&replacement);
    DestroySingleObject(old);
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    transfer.SetVersion(6);
    // The component list is left out when an object is being duplicated; the other fields go
    // through in either case. Reading, writing and remapping share this one method, so a change of
    // field order affects them all.
    if ((transfer.GetOptions() & kDuplicatingObject) == 0)
        transfer.Transfer(m_Component, "m_Component", kHideInEditorMask | kStrongReferenceFlag | (1u << 28));
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

// The template body is in this source file, so each transfer class used elsewhere needs its
// instantiation here to link.
template void GameObject::Transfer(BinaryWriteTransfer&);
template void GameObject::Transfer(BinaryReadTransfer&);
template void GameObject::Transfer(PPtrRemapTransfer&);
template void GameObject::Transfer(TypeTreeBuildTransfer&);
template void GameObject::Transfer(SafeBinaryRead&);

void GameObject::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void GameObject::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void GameObject::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void GameObject::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void GameObject::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    // After a failed read the entries may be incomplete, so the list is emptied and later walks
    // find no components.
    if (transfer.HasFailed())
        m_Component.clear();
}
