#pragma once
// Unloading the previous scenes when a scene is loaded in single mode.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class TimeSlice;

// Marks the loaded scenes unloading, destroys every game object that is
// neither persistent nor kept by hide flag 4, lets the scene manager complete
// the unload (the scenes still loading stay), fires
// didUnloadScenesForSingleLoad and prints the time taken.
void UnloadGameScene();

// UnloadGameScene spread over time slices: Begin marks the scenes and lists
// the game objects, DestroyInSlice destroys them (roots first) while the slice
// lasts, Finish completes the unload. Once the destruction has spanned
// several slices, frames ran in between: an object that was made persistent
// or given hide flag 4 meanwhile is spared, and Finish also destroys the game
// objects made meanwhile, as the whole call would have.
class GameSceneUnload
{
public:
    // The list lives under the label: TempAlloc only when it ends within the frame.
    explicit GameSceneUnload(MemLabelId label = kMemTempAlloc);
    void Begin();
    // True once every listed game object has had its turn.
    bool DestroyInSlice(TimeSlice& slice);
    void Finish();

private:
    dynamic_array<int32_t> m_IDs;
    uint64_t m_Start;
    uint64_t m_Next;
    bool m_RootPass;
    bool m_Resumed;
    bool m_Interrupted;
};
// Appends the ids of the live game objects that scene unloading destroys.
void GetGameObjectsToUnload(dynamic_array<int32_t>& ids);
