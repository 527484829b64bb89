// Pause and resume, focus, low memory and the URL that opened the application.
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include <cstdint>
#include <cstdio>
#include "Platform/Shell/ShellRunLoop.h"
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryState.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// The pause functions change engine state that only the main thread may
// touch: from another thread they warn and run later on the main run loop.
bool IsOffMainThread(void (*call)(void*), void* argument)
{
    if (IsMainThread())
        return false;
    std::printf("Warning: Calling QuarnPause functions should be done on the main thread!");
    std::fflush(stdout);
    ShellRunOnMainRunLoop(call, argument);
    return true;
}

void PostedPause(void* argument) { QuarnPause(static_cast<int>(reinterpret_cast<intptr_t>(argument))); }
void PostedWillPause(void*) { EngineWillPause(); }
void PostedWillResume(void*) { EngineWillResume(); }
} // namespace

void QuarnPause(int pause)
{
    if (IsOffMainThread(&PostedPause, reinterpret_cast<void*>(static_cast<intptr_t>(pause))))
        return;
    EngineEntryState& state = GetEngineEntryState();
    if (!state.pauseMessageQueued)
    {
        MessageData data;
        data.type = GetMessageParameterType(kMessageParameterBool);
        data.value = pause == 1 ? 1 : 0;
        SendMessageToActiveGameObjects(kOnApplicationPause, data);
    }
    state.pauseMessageQueued = false;
    GetPlayerServices().setPause(pause != 0 ? kPlayerPaused : kPlayerRunning, true);
    PlayerPrefsSync();
}

bool EngineIsPaused()
{
    return GetPlayerServices().getPause() == kPlayerPaused;
}

void EngineWillPause()
{
    if (IsOffMainThread(&PostedWillPause, nullptr) || EngineIsPaused())
        return;
    if (IsApplicationResumeQueued())
        return;
    GetEngineEntryState().pauseMessageQueued = true;
    QueueApplicationPauseEvent();
}

void EngineWillResume()
{
    if (IsOffMainThread(&PostedWillResume, nullptr) || !EngineIsPaused())
        return;
    if (IsApplicationPauseQueued())
        return;
    GetEngineEntryState().pauseMessageQueued = true;
    QueueApplicationResumeEvent();
}

void EngineSetFocus(int focused)
{
    GetPlayerServices().setFocus(focused != 0, false);
}

void EngineLowMemory()
{
    GetPlayerServices().lowMemory();
}

void EngineOpenURL(const char* url)
{
    GetPlayerServices().setAbsoluteURL(url);
}
