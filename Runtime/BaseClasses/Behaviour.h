#pragma once
// The component that can be switched on and off. A behaviour is live while
// its enabled flag is set and its game object is active; it is registered
// with its managers exactly while live. What registering means is the
// subclass's AddToManager / RemoveFromManager.
#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Component
{
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode);
    ~Behaviour() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Called by the behaviour managers' passes.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Brings the registration in line with active && enabled.
    void UpdateEnabledState(bool active);
    bool IsAddedToManager() const { return m_IsAddedToManager != 0; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

protected:
    // Called right after m_IsAddedToManager changed.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

private:
    bool IsGameObjectActive() const;

    uint8_t m_Enabled;
    uint8_t m_IsAddedToManager;
};
