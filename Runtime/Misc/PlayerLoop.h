#pragma once
// One frame of the engine: the default tree of seven phases and their systems
// (Runtime/Misc/PlayerLoopSystems), built on the first frame and walked once
// per frame; "FixedUpdate" repeats while the time manager says a fixed step
// is due. Main thread only.
#include <cstdint>

using PlayerLoopSystemCallback = void (*)();

// One node of a loop; a loop is a flat array in depth-first order.
struct PlayerLoopNode
{
    const char* name = "";
    // Nodes in this node's subtree, the node itself not counted.
    uint64_t subSystemCount = 0;
    void* type = nullptr;
    // The system's update slot in the table; null for phases and the root.
    PlayerLoopSystemCallback* nativeSlot = nullptr;
    // When set, the children run again for as long as it returns true.
    bool (*loopCondition)() = nullptr;
};

constexpr uint32_t kDefaultPlayerLoopNodeCount = 118;

// One frame. Re-entered from inside a frame it logs the recursion error and
// returns at once.
void PlayerLoop();
// IsWorldPlaying as sampled at the start of the current frame.
bool IsWorldPlayingThisFrame();
// The default loop; null before the first frame.
const PlayerLoopNode* GetDefaultPlayerLoop();
const PlayerLoopNode* GetCurrentPlayerLoop();
const PlayerLoopNode* GetPendingPlayerLoop();
uint64_t GetDefaultPlayerLoopNodeCount();
// Frees the default loop and both installed-loop buffers; a later frame builds
// the tree again.
void FreePlayerLoop();
