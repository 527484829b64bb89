#pragma once
// The player loop's system table: one process-wide record of 234 pointer-sized
// entries that every module with per-frame work fills at start-up.
//
//   entries   0-109  the managed type of each system ("Phase/System" in
//                    QuarnEngine.Experimental.PlayerLoop), in execution order
//   entries 110-219  the update function of each system, same order; null is a
//                    system without work
//   entries 220-233  fourteen frame hooks the player calls while rendering
//
// A system's index is its place in the execution order across all seven
// phases ("EarlyUpdate/UpdatePreloading" is 19, its update lives in entry
// 129). The loop reads the slots at every call, so a slot filled late takes
// effect the next time the walk reaches it. Main thread only.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

using PlayerLoopSystemCallback = void (*)();
using PlayerLoopDisplayHook = void (*)(int32_t displayIndex);
using PlayerLoopPresentHook = void (*)(int32_t presenting);

constexpr uint32_t kPlayerLoopSystemCount = 110;
constexpr uint32_t kPlayerLoopPhaseCount = 7;
constexpr uint32_t kPlayerLoopUpdateEntryBase = 110;
constexpr uint32_t kPlayerLoopHookEntryBase = 220;
constexpr uint32_t kPlayerLoopTableEntryCount = 234;

// The frame hooks, entries 220-233.
struct PlayerLoopFrameHooks
{
    PlayerLoopPresentHook beforePresent;     // 220: (1) before, (0) after a present
    PlayerLoopSystemCallback willRenderCanvases; // 221
    PlayerLoopSystemCallback willRenderCanvasesLate; // 222
    PlayerLoopSystemCallback emitGeometry;   // 223
    PlayerLoopSystemCallback emitGeometryFirst; // 224: called before 223
    PlayerLoopDisplayHook perDisplay;        // 225: the screen-space canvases of a display
    PlayerLoopDisplayHook perDisplayGUI;     // 226
    PlayerLoopSystemCallback xrFrameStarted; // 227
    PlayerLoopSystemCallback xrFrameComplete; // 228
    PlayerLoopSystemCallback xrPostPresent;  // 229
    PlayerLoopSystemCallback inputFrameStarted; // 230
    PlayerLoopSystemCallback beforeRender;   // 231
    PlayerLoopSystemCallback frameStartedSpare; // 232
    PlayerLoopSystemCallback cleanupCachedData; // 233
};

struct PlayerLoopSystemTable
{
    ScriptingClassPtr types[kPlayerLoopSystemCount];
    PlayerLoopSystemCallback updates[kPlayerLoopSystemCount];
    PlayerLoopFrameHooks hooks;
};
static_assert(sizeof(PlayerLoopSystemTable) == kPlayerLoopTableEntryCount * sizeof(void*));

PlayerLoopSystemTable& GetPlayerLoopSystemTable();

// "Phase/System" of index 0-109; null past the end.
const char* GetPlayerLoopSystemName(uint32_t index);
// The index of "Phase/System", -1 when no system has the name.
int32_t FindPlayerLoopSystemIndex(const char* name);

// The phases in execution order: name, first system index, system count.
struct PlayerLoopPhase
{
    const char* name;
    uint32_t firstSystem;
    uint32_t systemCount;
};
const PlayerLoopPhase& GetPlayerLoopPhase(uint32_t phase);

// Stores the update of the system with that name (entry 110 + index); an
// unknown name is logged and changes nothing.
void RegisterPlayerLoopSystem(const char* name, PlayerLoopSystemCallback callback);
// The update stored for a system; null for an empty slot or an unknown name.
PlayerLoopSystemCallback FindPlayerLoopSystem(const char* name);
// Number of systems whose update slot is filled.
uint32_t GetPlayerLoopSystemCount();

// The player's own 45 systems and its before-render hook
// (Runtime/Misc/PlayerFrameSystems); the last step of InitializeEngineNoGraphics.
void RegisterPlayerLoopSystems();

// Entries 0-109 from the core scripting classes of the running domain (null
// for each without a domain).
void FillPlayerLoopSystemTypes();
// Every entry back to zero (tests).
void ResetPlayerLoopSystemsForTests();
