#include "Runtime/Export/SceneManager/SceneManagerBindings.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// The managed object that owns the caller's reference of the operation and
// that the operation keeps alive until it completes; without the managed
// class the reference is dropped and the script gets null.
ScriptingObjectPtr WrapOperation(AsyncOperation* operation)
{
    const CoreScriptingClasses* classes = GetCoreScriptingClasses();
    return WrapAsyncOperation(operation, classes ? classes->AsyncOperation : nullptr);
}
} // namespace

int32_t SceneManagerBindings::get_sceneCount()
{
    return static_cast<int32_t>(GetSceneManager().GetSceneCount());
}

void SceneManagerBindings::GetSceneAt(int32_t index, int32_t* handle)
{
    RuntimeSceneManager& manager = GetSceneManager();
    if (index < 0 || static_cast<uint64_t>(index) >= manager.GetSceneCount())
        Scripting::RaiseManagedException(Scripting::CreateIndexOutOfRangeException("Scene index \"%d\" is out of range.", index));
    *handle = manager.GetSceneAt(static_cast<uint64_t>(index))->GetHandle();
}

ScriptingObjectPtr SceneManagerBindings::LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, int32_t buildIndex,
                                                                         const LoadSceneParametersRecord* parameters,
                                                                         bool mustCompleteNextFrame)
{
    AsyncOperation* operation = nullptr;
    {
        ManagedStringArgument sceneName(name);
        // Additive only for mode 1: any other mode loads as single.
        const bool additive = parameters && parameters->loadSceneMode == 1;
        const uint32_t physicsFlags = parameters ? static_cast<uint32_t>(parameters->localPhysicsMode) : 0u;
        operation = LoadSceneAsyncByNameOrIndex(sceneName.ToCoreString().c_str(), buildIndex, additive, physicsFlags,
                                                mustCompleteNextFrame);
    }
    return operation ? WrapOperation(operation) : nullptr;
}

ScriptingStringPtr SceneBindings::GetNameInternal(int32_t handle)
{
    const RuntimeScene* scene = GetSceneManager().GetSceneByHandle(handle);
    if (!scene)
        return nullptr;
    return Scripting::NewStringWithLength(scene->GetName().c_str(), scene->GetName().size());
}

void AsyncOperationBindings::InternalDestroy(void* pointer)
{
    if (!pointer)
        return;
    AsyncOperation* operation = static_cast<AsyncOperation*>(pointer);
    ReleaseManagedWrapper(*operation);
    operation->Release();
}

bool AsyncOperationBindings::get_isDone(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<AsyncOperation>(self).IsDone();
}

void AsyncOperationBindings::set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    Scripting::GetNativePtrSelf<AsyncOperation>(self).SetAllowSceneActivation(allow);
}
