/*
 * Keeps two function pointers that one call replaces together and two others invoke if set; the
 * slots are plain globals, so passing null for either argument empties that slot again.
 */
#include "Runtime/Core/Callbacks/PlayerScriptUpdateHooks.h"

namespace
{
PlayerScriptUpdateHook gAfterScriptUpdateHook = nullptr;
PlayerScriptUpdateHook gAfterScriptLateUpdateHook = nullptr;
} // namespace

void SetPlayerScriptUpdateHooks(PlayerScriptUpdateHook afterUpdate, PlayerScriptUpdateHook afterLateUpdate)
{
    gAfterScriptUpdateHook = afterUpdate;
    gAfterScriptLateUpdateHook = afterLateUpdate;
}

void CallPlayerAfterScriptUpdateHook()
{
    if (gAfterScriptUpdateHook)
        gAfterScriptUpdateHook();
}

void CallPlayerAfterScriptLateUpdateHook()
{
    if (gAfterScriptLateUpdateHook)
        gAfterScriptLateUpdateHook();
}
