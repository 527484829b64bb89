#pragma once
// A reader that meets an id it has no handler for cannot tell where the next
// command begins: the stream has no lengths, so going on would run payload bytes
// as commands. The stream ends there instead. A display list's run returns to its
// caller; the command ring cannot be resynchronised, so the process stops through
// the fatal-stop hook (ForceCrash unless a test installs its own).
#include <cstdint>

enum class GfxCommandSource : int32_t
{
    kCommandRing,
    kDisplayList,
};

using GfxFatalStopHook = void (*)();
// Null restores ForceCrash.
void SetGfxFatalStopHook(GfxFatalStopHook hook);

// Logs "Gfx command not handled: <id> (Last command: <lastId>)" and, for the ring,
// runs the fatal-stop hook. The reader stops reading that stream either way.
void ReportGfxCommandNotHandled(int32_t id, int32_t lastId, GfxCommandSource source);
