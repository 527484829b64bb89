#pragma once
// Unloading the previous scenes when a scene is loaded in single mode.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// Marks the loaded scenes unloading, destroys every game object that is
// neither persistent nor kept by hide flag 4, lets the scene manager complete
// the unload (the scenes still loading stay), fires
// didUnloadScenesForSingleLoad and prints the time taken.
void UnloadGameScene();
// Appends the ids of the live game objects that scene unloading destroys.
void GetGameObjectsToUnload(dynamic_array<int32_t>& ids);
