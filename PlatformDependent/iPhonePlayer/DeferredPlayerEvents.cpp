#include "Runtime/Input/DeferredPlayerEvents.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Input/PlatformLayer.h"

namespace
{
bool gDisplaysChanged = false;
bool gPauseQueued = false;
bool gResumeQueued = false;
bool gKeyboardShowRequested = false;

void SendPauseMessage(bool paused)
{
    MessageData data;
    data.type = GetMessageParameterType(kMessageParameterBool);
    data.value = paused ? 1 : 0;
    SendMessageToActiveGameObjects(kOnApplicationPause, data);
}
} // namespace

void NotifyDisplayListChanged() { gDisplaysChanged = true; }
bool IsDisplayListChangeQueued() { return gDisplaysChanged; }
void QueueApplicationPauseEvent() { gPauseQueued = true; }
void QueueApplicationResumeEvent() { gResumeQueued = true; }
bool IsApplicationPauseQueued() { return gPauseQueued; }
bool IsApplicationResumeQueued() { return gResumeQueued; }
void RequestKeyboardShow() { gKeyboardShowRequested = true; }
bool IsKeyboardShowRequested() { return gKeyboardShowRequested; }
void ClearKeyboardShowRequest() { gKeyboardShowRequested = false; }

void ProcessPlatformEvents()
{
    if (gDisplaysChanged)
    {
        EngineDisplaysChanged();
        gDisplaysChanged = false;
    }
    if (gPauseQueued)
    {
        SendPauseMessage(true);
        gPauseQueued = false;
    }
    if (gResumeQueued)
    {
        SendPauseMessage(false);
        gResumeQueued = false;
    }
}

void DeliverIosPlatformEvents()
{
    ProcessPlatformEvents();
}

void ResetDeferredPlayerEventsForTests()
{
    gDisplaysChanged = false;
    gPauseQueued = false;
    gResumeQueued = false;
    gKeyboardShowRequested = false;
}
