#pragma once
// Managed-heap and script-component housekeeping that engine start-up, scene
// loading and shutdown ask for. Without a running scripting domain there is
// nothing to collect and no managed instance to clean up.

#include <cstdint>

class Object;

// Runs a full collection of the managed heap.
void CollectGarbage();
uint32_t GetGarbageCollectionCount();
// Invokes the script's destroy-time methods on the component's managed
// instance when that instance is still alive.
void CleanupManagedScriptComponent(Object& scriptComponent);

// Prepares a clone's managed reference for the original's script (from the
// original's script object, else its managed class): the clone gets its own
// instance before the original's fields are copied into it.
void SetupManagedObjectHostForClone(Object& clone, const Object& original);

// The scripting layer installs the clean-up of script components; null puts
// back the one that does nothing.
using ManagedScriptCleanupFunction = void (*)(Object& scriptComponent);
void SetManagedScriptCleanupFunction(ManagedScriptCleanupFunction function);

void ResetScriptingLifecycleForTests();
