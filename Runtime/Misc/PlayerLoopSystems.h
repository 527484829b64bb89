#pragma once
// The player loop's systems by name ("Phase/System"), each with the callback
// the loop runs. Engine start-up installs the core's systems once; the player
// loop that runs them in phase order comes with the player.
#include <cstdint>

using PlayerLoopSystemCallback = void (*)();

// Records the system; a second registration under the same name replaces the callback.
void RegisterPlayerLoopSystem(const char* name, PlayerLoopSystemCallback callback);
// Installs the core's systems: behaviour passes, delayed-call passes and the
// per-frame memory maintenance.
void RegisterPlayerLoopSystems();
uint32_t GetPlayerLoopSystemCount();
const char* GetPlayerLoopSystemName(uint32_t index);
// Null when no system has the name.
PlayerLoopSystemCallback FindPlayerLoopSystem(const char* name);
void ResetPlayerLoopSystemsForTests();
