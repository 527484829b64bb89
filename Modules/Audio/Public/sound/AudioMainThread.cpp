#include "Modules/Audio/Public/sound/AudioMainThread.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void CheckAudioMainThread(const char* signature)
{
    // Until the engine names its main thread (programs that only run the
    // sound layer) there is no other thread to tell it from.
    if (GetMainThreadID() == ThreadId() || IsMainThread())
        return;
    const core::string message = Format("Function %s may only be called from main thread!", signature);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, __FILE__, __LINE__));
    __builtin_trap();
}
