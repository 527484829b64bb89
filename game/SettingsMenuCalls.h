#pragma once
// The engine calls of the menu scripts: string preferences, scene loads,
// scene object lookups and copies, each through its managed method or extern.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"

namespace Game
{
// The string preference of that key; empty when absent.
KavexString* PreferenceString(const char* key);
bool HasPreference(const char* key);
void SetPreferenceString(const char* key, const char* value);
void SetPreferenceInt(const char* key, int32_t value);
void SavePreferences();
void LoadScene(const char* name);
void LoadSceneAsync(const char* name);
QuarnEngine::SceneManagement::Scene SceneAt(int32_t index);
// The active scene object of that name, or null.
QuarnEngine::GameObject* FindObject(KavexString* name);
// Object.Instantiate of the object.
QuarnEngine::GameObject* Copy(QuarnEngine::GameObject* original);
// Whether the string holds exactly that text (plain ASCII, as the game's own texts are).
bool TextEquals(KavexString* text, const char* expected);
} // namespace Game
