#pragma once
// The scene node: a named holder of components with a layer, a tag and an
// active flag.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Containers/CoreString.h"

class AwakeFromLoadQueue;
class Component;
class GameObject;
class Transform;
class MessageIdentifier;
struct MessageData;

struct ComponentPair
{
    static const char* GetTypeString() { return "ComponentPair"; }
    uint32_t typeIndex = kRuntimeTypeIndexUnassigned;
    Component* component = nullptr;

    static ComponentPair FromComponent(Component* component);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A link of the circular active-object lists; a list's head is a link
// without an owner.
struct GameObjectListNode
{
    GameObjectListNode* next = this;
    GameObjectListNode* previous = this;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != this; }
    void Unlink();
    void InsertAfter(GameObjectListNode& head);
};

struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};
// Null before GameObject's class initialisation and after its clean-up.
ActiveGameObjectLists* GetActiveGameObjectLists();

class GameObject : public EditorExtension
{
public:
    static constexpr uint32_t kMaxLayers = 32;
    static constexpr uint32_t kBeingDestroyed = 16;
    static constexpr uint8_t kActiveUnknown = 255;

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    void AwakeFromLoad(int32_t mode) override;
    // Leaves the active list while the registry still guards the object: its
    // destructor may run on another thread.
    void CleanupBeforeDelete() override;
    void CheckConsistency() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    uint32_t GetLayer() const { return m_Layer; }
    // Where the layer is kept, for code that asks for it ahead of reading it.
    const void* GetLayerAddress() const { return &m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    // Active in the hierarchy (cached).
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    uint32_t GetActivationState() const { return m_ActivationState; }

    // Activation: the own flag, and the walk over the subtree it starts.
    void SetSelfActive(bool active);
    void Activate();
    void Deactivate(int32_t mode);
    static void ActivateAwakeRecursively(GameObject& gameObject, int32_t mode);
    static void ActivateAwakeRecursivelyInternal(GameObject& gameObject, int32_t mode, AwakeFromLoadQueue& queue);
    // Re-runs the walk when the cached state is known (after re-parenting).
    void RefreshActivation();
    // The own flag as loading sets it; no walk.
    void SetSelfActiveFlagForLoading(bool active) { m_IsActive = active ? 1 : 0; }
    Transform* GetTransformPtr() const;
    // Takes over the first entry's place, parent, children and slot.
    void ReplaceTransform(Transform& replacement);

    int32_t GetComponentCount() const { return static_cast<int32_t>(m_Component.size()); }
    Component& GetComponentAtIndex(int32_t index) const { return *m_Component[index].component; }
    const ComponentPair& GetComponentPairAtIndex(int32_t index) const { return m_Component[index]; }
    int32_t GetComponentIndex(const Component* component) const;
    Component* QueryComponentByType(const Type* type) const;
    Component* QueryComponentByExactType(const Type* type) const;

    void AddComponentInternal(Component* component);
    void AddComponentAtFront(Component* component);
    void AddComponentNoNotify(Component* component);
    void ReserveComponents(uint64_t count) { m_Component.reserve(count); }
    void RemoveComponentAtIndex(int32_t index);
    // Takes the component out of the list without messages: one destroyed on
    // its own (its siblings may be going too) or moved away by a read.
    void ForgetComponent(const Component* component);

    void UpdateSupportedMessages();
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateActiveGOList();
    bool IsInActiveList() const { return m_ActiveLink.IsLinked(); }

    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    void WillDestroyGameObject();
    // The handle of the object's scene, else the current scene's, else -1.
    int32_t GetScene() const;
    void CopyFrom(const GameObject& other);
    void CollectReferences() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    void FinishAddingComponent(Component* component);
    bool EnsureSingleTransform();
    void LogConsistencyError(const char* message) const;

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    // Engine string until the common string table is in place.
    core::string m_Name;
    GameObjectListNode m_ActiveLink;
};
