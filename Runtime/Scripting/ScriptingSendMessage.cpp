/*
 * Delivers a message by name to the scripts of one game object. The sender first gathers the ids
 * of the script components, then resolves each id again just before use, finds the method on the
 * class of its managed instance and calls it. A call can change or destroy the game object, so
 * ids, not component pointers, are carried from one call to the next.
 */
#include "Runtime/Scripting/ScriptingSendMessage.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/LazyScriptCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/Scripting";
const char kRestrictedText[] = "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.";

// The receiver of the id when it is still a script component of the game object.
KavexBehaviour* ReceiverOf(int32_t instanceID, const GameObject& gameObject)
{
    Object* object = Object::IDToPointer(instanceID);
    // Types are compared for equality, so a component of a derived native type would not count as
    // a receiver; the cast below relies on this check.
    if (!object || object->GetType() != KavexBehaviour::GetClassType())
        return nullptr;
    KavexBehaviour* behaviour = static_cast<KavexBehaviour*>(object);
    return behaviour->GetGameObjectPtr() == &gameObject ? behaviour : nullptr;
}
} // namespace

bool Scripting::SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!methodName || !gameObject.IsActive())
        return false;
    if (GetMessageRestrictionFlags() & kRestrictSendMessageDuringAwake)
    {
        // The warning carries the game object's id but does not stop the send.
        LogEntry entry = MakeLogEntry(kRestrictedText, kLogModeWarningWithFileLine, kSourceFile, __LINE__);
        entry.instanceID = gameObject.GetInstanceID();
        SubmitLogEntry(entry);
    }

    // Receivers may add, remove or destroy components: the walk runs over the
    // ids the game object had when the message was sent, each looked up again.
    dynamic_array<int32_t> receivers(kMemTempAlloc);
    const Type* scriptType = KavexBehaviour::GetClassType();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetType() == scriptType)
            receivers.push_back(component.GetInstanceID());
    }

    // Read before the first call, because a receiver may destroy the game object and the reference
    // can then no longer be asked for its id.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    for (const int32_t receiverID : receivers)
    {
        KavexBehaviour* behaviour = ReceiverOf(receiverID, gameObject);
        if (!behaviour || !behaviour->IsInstanceAlive())
            continue;
        ScriptingMethodPtr method = LazyScriptCache::FindMethod(Scripting::GetObjectClass(behaviour->GetInstance()), methodName);
        if (!method)
            continue;
        behaviour->CallMethodOrCoroutine(method, argument);
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return true;
        // Set by one call and not cleared by later misses: if only the second of three scripts has
        // the method, the result is still true.
        received = true;
    }
    return received;
}

bool Scripting::SendScriptingMessageString(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument)
{
    return SendScriptingMessage(gameObject, methodName.c_str(), argument);
}
