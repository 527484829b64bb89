#pragma once
// The native bodies of QuarnEngine.SceneManagement.SceneManager, Scene and
// QuarnEngine.AsyncOperation: the scene list of the running scene manager,
// loads by name handed to it, scene names by handle, and the operations that
// scripts wait for.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

// The managed LoadSceneParameters as it crosses by reference.
struct LoadSceneParametersRecord
{
    int32_t loadSceneMode;
    int32_t localPhysicsMode;
};

namespace SceneManagerBindings
{
int32_t get_sceneCount();
// Out of range raises System.IndexOutOfRangeException.
void GetSceneAt(int32_t index, int32_t* handle);
// A new managed AsyncOperation over the queued load, null when the scene
// manager refused it (it logged why).
ScriptingObjectPtr LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, int32_t buildIndex,
                                                   const LoadSceneParametersRecord* parameters, bool mustCompleteNextFrame);
} // namespace SceneManagerBindings

namespace SceneBindings
{
// Null when no scene has the handle.
ScriptingStringPtr GetNameInternal(int32_t handle);
} // namespace SceneBindings

namespace AsyncOperationBindings
{
// Drops the managed object's hold: its GC handle and one reference.
void InternalDestroy(void* operation);
// A null m_NativePtr raises System.ArgumentNullException for "_quarn_self".
bool get_isDone(ScriptingObjectPtr self);
void set_allowSceneActivation(ScriptingObjectPtr self, bool allow);
} // namespace AsyncOperationBindings
