/*
 * Answers script queries about the application, screen, cursor and quality settings by forwarding
 * each to the engine object or platform function that holds the value. The bodies keep no state of
 * their own. Those that read the screen manager or the player settings fetch the pointer on every
 * call and return 0 or an empty string when there is none. Text goes back as managed strings made
 * for the call.
 */
#include "Runtime/Export/Application/ApplicationBindings.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "PlatformDependent/iPhonePlayer/SystemLanguage.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/VersionString.h"
#include "Runtime/File/ApplicationDataFolders.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// The size is handed over with the characters, so the length does not have to be found from the
// terminator.
ScriptingStringPtr NewScriptingString(const core::string& text)
{
    return Scripting::NewStringWithLength(text.c_str(), text.size());
}
} // namespace

void ApplicationBindings::Quit(int32_t exitCode)
{
    // This only files a request, and the exit code is dropped when there is no input manager.
    if (InputManager* input = GetInputManagerPtr())
        input->RequestQuit(exitCode);
}

bool ApplicationBindings::get_isPlaying()
{
    return IsWorldPlaying();
}

int32_t ApplicationBindings::get_platform()
{
    return systeminfo::GetRuntimePlatform();
}

void ApplicationBindings::set_runInBackground(bool)
{
    // The player always pauses in the background: the setting is read-only here.
}

ScriptingStringPtr ApplicationBindings::get_persistentDataPath()
{
    return NewScriptingString(GetPersistentDataPathApplicationSpecific());
}

ScriptingStringPtr ApplicationBindings::get_quarnVersion()
{
    return NewQuarnVersionString();
}

ScriptingStringPtr ApplicationBindings::get_version()
{
    return NewScriptingString(GetApplicationShortVersion());
}

ScriptingStringPtr ApplicationBindings::get_cloudProjectId()
{
    // Without settings the script gets an empty string, not null.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? NewScriptingString(settings->GetCloudProjectId()) : Scripting::NewString("");
}

void ApplicationBindings::OpenURL(ScriptingStringPtr url)
{
    core::string copy(kMemString);
    {
        // The inner scope ends the managed string argument before the URL is opened; the copy is
        // what lives on through that call.
        ManagedStringArgument text(url);
        copy = text.ToCoreString();
    }
    OpenURLInSystem(copy.c_str());
}

int32_t ApplicationBindings::get_systemLanguage()
{
    return systeminfo::GetSystemLanguage();
}

int32_t ScreenBindings::get_width()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetWidth() : 0;
}

int32_t ScreenBindings::get_height()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetHeight() : 0;
}

float ScreenBindings::get_dpi()
{
    // A caller that scales by the density must allow for 0, returned while there is no screen
    // manager.
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetDPI() : 0.0f;
}

int32_t ScreenBindings::GetScreenOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetScreenOrientation() : 0;
}

int32_t CursorBindings::get_lockState()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetCursorLockState() : 0;
}

int32_t QualitySettingsBindings::get_activeColorSpace()
{
    // Missing settings read as 0, the same answer as gamma.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetColorSpace() : 0;
}
