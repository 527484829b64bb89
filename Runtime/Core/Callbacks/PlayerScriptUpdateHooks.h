#pragma once
// Two slots the player calls right after the scripts' update and right after
// the scripts' late update; the graphics device fills them with its present
// timing points. Empty slots are skipped.
using PlayerScriptUpdateHook = void (*)();

void SetPlayerScriptUpdateHooks(PlayerScriptUpdateHook afterUpdate, PlayerScriptUpdateHook afterLateUpdate);
void CallPlayerAfterScriptUpdateHook();
void CallPlayerAfterScriptLateUpdateHook();
