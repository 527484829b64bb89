/*
 * Keeps a behaviour's manager registration in step with its own enabled byte and its game object's
 * active state. AwakeFromLoad and SetEnabled both end in UpdateEnabledState, which calls
 * AddToManager or RemoveFromManager only when the registration has to change. Deactivate
 * unregisters directly, without asking the game object. Only the enabled byte is serialized;
 * m_IsAddedToManager is runtime state.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gBehaviourType;
// Hidden in the editor, value aligned to 4 after it.
constexpr uint32_t kEnabledMetaFlags = kHideInEditorMask | 0x0100u;
} // namespace

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(1), m_IsAddedToManager(0)
{
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Behaviour, Component, 8, .classNamespace = "Quarn", .isAbstract = true,
                                      .initializeClass = &InitializeBehaviourManagers,
                                      .cleanupClass = &CleanupBehaviourManagers)

bool Behaviour::IsGameObjectActive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    // A detached behaviour counts as inactive, so it is not registered.
    return gameObject && gameObject->IsActive();
}

// A read writes m_Enabled directly, past SetEnabled, so the registration is brought in line here.
void Behaviour::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    UpdateEnabledState(IsGameObjectActive());
}

// Leaves m_Enabled alone, so a later UpdateEnabledState(true) registers an enabled behaviour
// again. A repeated call finds the flag clear and does nothing.
void Behaviour::Deactivate(int32_t)
{
    if (!m_IsAddedToManager)
        return;
    m_IsAddedToManager = 0;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    // Compares truth values, not bytes: with a loaded value of 2, SetEnabled(true) returns here
    // and the 2 stays.
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsGameObjectActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool enabled = m_Enabled != 0;
    if (active)
    {
        // With active true, added 1 and enabled 0 falls through to the removal below, while added
        // 1 and enabled 1 returns here.
        if ((m_IsAddedToManager != 0) == enabled)
            return;
        if (enabled)
        {
            // The flag goes first so that code run from AddToManager sees it.
            m_IsAddedToManager = 1;
            AddToManager();
            return;
        }
    }
    else if (!m_IsAddedToManager)
    {
        return;
    }
    m_IsAddedToManager = 0;
    RemoveFromManager();
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}

template void Behaviour::Transfer(BinaryWriteTransfer&);
template void Behaviour::Transfer(BinaryReadTransfer&);
template void Behaviour::Transfer(PPtrRemapTransfer&);
template void Behaviour::Transfer(TypeTreeBuildTransfer&);
template void Behaviour::Transfer(SafeBinaryRead&);

void Behaviour::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void Behaviour::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void Behaviour::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void Behaviour::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void Behaviour::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}
