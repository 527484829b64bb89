#pragma once
// The native bodies of QuarnEngine.Application (quit, play state, platform,
// folders and version texts, URL opening, language), of QuarnEngine.Screen
// and QuarnEngine.Cursor over the screen manager, and of
// QuarnEngine.QualitySettings' colour space over the player settings.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace ApplicationBindings
{
// Both quit-request flags and the exit code; the quit follows the frame.
void Quit(int32_t exitCode);
bool get_isPlaying();
int32_t get_platform();
// The stored runInBackground keeps its value.
void set_runInBackground(bool run);
ScriptingStringPtr get_persistentDataPath();
ScriptingStringPtr get_quarnVersion();
ScriptingStringPtr get_version();
ScriptingStringPtr get_cloudProjectId();
// A null URL is handed on as "".
void OpenURL(ScriptingStringPtr url);
int32_t get_systemLanguage();
} // namespace ApplicationBindings

namespace ScreenBindings
{
int32_t get_width();
int32_t get_height();
float get_dpi();
int32_t GetScreenOrientation();
} // namespace ScreenBindings

namespace CursorBindings
{
int32_t get_lockState();
} // namespace CursorBindings

namespace QualitySettingsBindings
{
// 0 gamma, 1 linear.
int32_t get_activeColorSpace();
} // namespace QualitySettingsBindings
