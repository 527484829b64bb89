#pragma once
// The engine calls the game's scripts make on scene objects, the clock, the
// preferences and the random numbers, each through its managed extern.
#include <cstdint>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
[[noreturn]] void RaiseMissingComponent();
// The component of that type on the object. A missing one raises
// NullReferenceException, as a script's use of it would.
template <class T>
T* ComponentOf(QuarnEngine::GameObject* gameObject)
{
    T* component = QuarnEngine::GetComponent<T>(gameObject);
    if (!component) [[unlikely]]
        RaiseMissingComponent();
    return component;
}

void SetShown(QuarnEngine::GameObject* gameObject, bool shown);
// Hidden and shown again at once: restarts what the object plays when activated.
void Restart(QuarnEngine::GameObject* gameObject);
QuarnEngine::Transform* TransformOf(QuarnEngine::GameObject* gameObject);
void SetTimeScale(float scale);
// The integer preference of that key; 0 when absent.
int32_t PreferenceInt(const char* key);
// The current-level preference.
int32_t CurrentLevel();
// A random value in 0..1.
float RandomValue();
// InvokeRepeating of the behaviour's method of that name (game time, seconds).
void InvokeRepeating(QuarnEngine::KavexBehaviour* behaviour, const char* method, float firstCall, float period);
} // namespace Game
