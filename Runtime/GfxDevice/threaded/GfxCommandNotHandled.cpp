/*
 * Logs a command id that a reader could not handle and, when it came from the command ring, calls
 * a replaceable hook that by default crashes the process.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandNotHandled.h"
#include <atomic>
#include "Runtime/Utilities/FatalError.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kNotHandledFile = "Runtime/GfxDevice/threaded/GfxDeviceWorker";

void StopWithForceCrash()
{
    ForceCrash();
}

std::atomic<GfxFatalStopHook> gGfxFatalStopHook{&StopWithForceCrash};
} // namespace

void SetGfxFatalStopHook(GfxFatalStopHook hook)
{
    // The release store pairs with the acquire load in the report, so a thread that runs the hook
    // also sees what its installer wrote beforehand.
    gGfxFatalStopHook.store(hook ? hook : &StopWithForceCrash, std::memory_order_release);
}

void ReportGfxCommandNotHandled(int32_t id, int32_t lastId, GfxCommandSource source)
{
    const core::string message = Format("Gfx command not handled: %d (Last command: %d)", id, lastId);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kNotHandledFile, __LINE__));
    if (source == GfxCommandSource::kCommandRing)
        gGfxFatalStopHook.load(std::memory_order_acquire)();
}
