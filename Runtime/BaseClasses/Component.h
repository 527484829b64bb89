#pragma once
// The base of everything attached to a game object.
#include "Runtime/BaseClasses/EditorExtension.h"

class GameObject;
class MessageIdentifier;
struct MessageData;

class Component : public EditorExtension
{
public:
    Component(MemLabelId label, ObjectCreationMode mode);
    ~Component() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Operations the game object and the activation walk call, in table order.
    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t /*mask*/) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(int32_t /*mode*/) {}
    virtual bool HasEnabledFlag() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Warns: only classes with an enabled flag support it.
    virtual void SetEnabled(bool enabled);

    // The game object's name when attached, else the class name.
    const char* GetName() const override;
    void SetName(const char* name) override;
    void CheckConsistency() override;
    // A component destroyed on its own leaves its game object's list.
    void CleanupBeforeDelete() override;

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsAttached() const { return m_GameObject != nullptr; }

    // To every component of the game object; nothing when detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // To this component only.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void CollectReferences() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    friend class GameObject;
    GameObject* m_GameObject;
};
