/*
 * Resolves versioned playable handles to live playables, treating one flagged for destruction as
 * gone although its handle version still matches, and turns a failed lookup into a scripting
 * exception for callers that ask for one.
 */
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
const char kInvalidPlayableMessage[] = "The Playable is invalid. It has either been Disposed or was never created.";
const char kNullPlayableParameter[] = "The Playable is null.";
} // namespace

Playable* GetPlayableFromHandle(const HPlayable& handle)
{
    Playable* playable = handle.GetTarget();
    return playable && !playable->IsDestroyed() ? playable : nullptr;
}

bool PlayableHandleIsValid(const HPlayable& handle)
{
    return GetPlayableFromHandle(handle) != nullptr;
}

bool CheckPlayableHandle(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    // A stale handle still carries its node, so it does not pass as the null handle and ends in
    // the exception.
    if (PlayableHandleIsValid(handle) || IsNullPlayableHandle(handle))
        return true;
    if (exception)
        *exception = Scripting::CreateArgumentException("%s", kInvalidPlayableMessage);
    return false;
}

ScriptingObjectPtr GetPlayableTypeOf(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (!CheckPlayableHandle(handle, exception))
        return nullptr;
    // The check above accepts the null handle, which has no playable to dereference below.
    if (IsNullPlayableHandle(handle))
    {
        *exception = Scripting::CreateArgumentNullException(kNullPlayableParameter);
        return nullptr;
    }
    ScriptingClassPtr type = GetPlayableFromHandle(handle)->GetPlayableType();
    return type ? Scripting::ClassToSystemType(type) : nullptr;
}
