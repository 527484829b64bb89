/*
 * Ties a component to the game object that holds it through the raw pointer m_GameObject, which is
 * null while detached. Names and broadcast messages are forwarded to that game object, while
 * SendMessage dispatches to this component alone. The link has two sides, this pointer and the
 * game object's component list: CheckConsistency restores a missing list entry, and
 * CleanupBeforeDelete and a reading Transfer take the component off a list it no longer belongs
 * to.
 */
#include "Runtime/BaseClasses/Component.h"
#include <cstdio>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/UnusedAssetsMarker.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/Component";
Type gComponentType;
}

Component::Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

QUARN_IMPLEMENT_CLASS(Component, EditorExtension, 2, .classNamespace = "Quarn")

void Component::SetEnabled(bool)
{
    char message[512];
    snprintf(message, sizeof(message), "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
             GetType()->GetName());
    // The instance ID is attached so that the log entry can be traced back to this component.
    LogEntry entry = MakeLogEntry(message, kLogModeAssetWarning, kSourceFile, __LINE__);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : GetType()->GetName();
}

// Renames the whole game object, and with it what GetName returns for its other components; a
// detached component ignores the call.
void Component::SetName(const char* name)
{
    if (m_GameObject)
        m_GameObject->SetName(name);
}

void Component::CheckConsistency()
{
    // A negative index means the list lacks this component although the pointer is set, for
    // example after a read that filled in only this side.
    if (!m_GameObject || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    char message[512];
    snprintf(message, sizeof(message), "CheckConsistency: GameObject does not reference component %s. Fixing.", GetType()->GetName());
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
    m_GameObject->AddComponentInternal(this);
}

void Component::CleanupBeforeDelete()
{
    // The list entry must go while m_GameObject is still known; clearing the pointer first would
    // leave the game object holding a deleted component.
    if (m_GameObject)
        m_GameObject->ForgetComponent(this);
    m_GameObject = nullptr;
    EditorExtension::CleanupBeforeDelete();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject)
        m_GameObject->SendMessageAny(message, data);
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    // Callbacks are looked up by the runtime class, so a class that registered none for this
    // message is skipped silently.
    if (handler.HasMessageCallback(GetRuntimeTypeIndex(), message.GetMessageID()))
        handler.HandleMessage(GetRuntimeTypeIndex(), this, message.GetMessageID(), data);
}

void Component::CollectReferences() const
{
    // A detached component reports instance ID 0.
    MarkInstanceIDAsUsed(m_GameObject ? m_GameObject->GetInstanceID() : 0);
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    // A duplicate must not take over the original's game object, so the pointer is left out of the
    // data and keeps its current value.
    if ((transfer.GetOptions() & kDuplicatingObject) != 0)
        return;
    // Taken before the transfer because a read overwrites m_GameObject. Reading B into a component
    // attached to A makes A forget it; reading A again, or starting detached, changes no list.
    GameObject* const before = m_GameObject;
    TransferDirectPointerField(transfer, m_GameObject, "m_GameObject", kHideInEditorMask | kStrongReferenceFlag);
    // A read that moves an attached component away leaves the old list, which
    // would otherwise go on holding it after its destruction.
    if constexpr (TransferFunction::IsReading())
    {
        if (before && before != m_GameObject)
            before->ForgetComponent(this);
    }
}

// The template body is visible only in this file, so each transfer type used elsewhere needs its
// instantiation here.
template void Component::Transfer(BinaryWriteTransfer&);
template void Component::Transfer(BinaryReadTransfer&);
template void Component::Transfer(PPtrRemapTransfer&);
template void Component::Transfer(TypeTreeBuildTransfer&);
template void Component::Transfer(SafeBinaryRead&);

void Component::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void Component::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void Component::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void Component::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void Component::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}
