#include "Runtime/Misc/Player.h"
#include "artifacts/iOS/codegenerator/CoreScriptingClasses.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlatformLayer.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
bool gRuntimeInitialized = false;
int32_t gPauseState = kPlayerRunning;
bool gFocus = true;
RuntimeStatic<core::string> gAbsoluteURL(kMemManager, "Player", "AbsoluteURL", RuntimeStaticCreation::kOnFirstUse);

void SendBoolMessage(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.type = GetMessageParameterType(kMessageParameterBool);
    data.value = value ? 1 : 0;
    SendMessageToActiveGameObjects(message, data);
}

} // namespace

void PlayerInitializeRuntime()
{
    if (gRuntimeInitialized)
        return;
    gRuntimeInitialized = true;
    RuntimeInitialize();
}

void PlayerCleanupRuntime()
{
    if (!gRuntimeInitialized)
        return;
    gRuntimeInitialized = false;
    RuntimeCleanup();
}

bool PlayerInitEngineGraphics()
{
    return true;
}

AsyncOperation* PlayerLoadFirstScene(bool)
{
    return nullptr;
}

void PlayerLoop()
{
    DeliverIosPlatformEvents();
    GetMemoryManager()->FrameMaintenance(false);
}

void PlayerRenderSplashFrame(bool) {}

bool PlayerCleanup(bool)
{
    MessageData none;
    SendMessageToActiveGameObjects(kOnApplicationQuit, none);
    PlayerShutdownEngineNoGraphics();
    ShutdownScriptingRoot();
    return true;
}

int32_t GetPlayerPause()
{
    return gPauseState;
}

void SetPlayerPause(int32_t state, bool)
{
    if (state == gPauseState || (state == kPlayerPausing && gPauseState == kPlayerPaused))
        return;
    gPauseState = state;
}

bool GetPlayerFocus()
{
    return gFocus;
}

void SetPlayerFocus(bool focus, bool force)
{
    if (focus == gFocus && !force)
        return;
    gFocus = focus;
    if (!focus)
        ResetTouchInput();
    if (GetScriptingManager())
        CoreScriptingInvokers::Application_InvokeFocusChanged(focus);
    SendBoolMessage(kOnApplicationFocus, focus);
}

void PlayerLowMemory()
{
    if (!GetScriptingManager())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (core && core->Application_CallLowMemory)
        ScriptingInvocation(core->Application_CallLowMemory).Invoke();
}

void SetPlayerAbsoluteURL(const char* url)
{
    *gAbsoluteURL = url ? url : "";
    // The player settings keep it as the deep link and tell scripts.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->SetDeepLinkURL(gAbsoluteURL->c_str());
    else if (GetScriptingManager())
        CoreScriptingInvokers::Application_InvokeDeepLinkActivated(gAbsoluteURL->c_str());
}

const char* GetPlayerAbsoluteURL()
{
    return gAbsoluteURL.IsCreated() ? gAbsoluteURL->c_str() : "";
}

bool IsPlayerQuitRequested()
{
    return false;
}

bool IsPlayerStopRequested()
{
    return false;
}

bool GetPlayerSettingsForPlatform(PlayerSettingsForPlatform& out)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return false;
    out.allowedAutorotateToPortrait = settings->m_AllowedAutorotateToPortrait;
    out.allowedAutorotateToPortraitUpsideDown = settings->m_AllowedAutorotateToPortraitUpsideDown;
    out.allowedAutorotateToLandscapeRight = settings->m_AllowedAutorotateToLandscapeRight;
    out.allowedAutorotateToLandscapeLeft = settings->m_AllowedAutorotateToLandscapeLeft;
    out.defaultScreenOrientation = settings->m_DefaultScreenOrientation;
    out.disableOldInputManagerSupport = settings->m_DisableOldInputManagerSupport;
    out.enableNativePlatformBackendsForNewInputSystem = settings->m_EnableNativePlatformBackendsForNewInputSystem;
    out.iosUseCustomAppBackgroundBehavior = settings->m_IosUseCustomAppBackgroundBehavior;
    return true;
}

void ResetPlayerStateForTests()
{
    gPauseState = kPlayerRunning;
    gFocus = true;
}
