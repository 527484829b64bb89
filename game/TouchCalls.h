#pragma once
// The engine calls of the touch layer: screen, clocks, play state, layers,
// cameras and key state, each through its managed extern.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Camera;
}

namespace Game
{
int32_t ScreenWidth();
int32_t ScreenHeight();
float ScreenDpi();
float UnscaledDeltaTime();
float UnscaledTime();
float DeltaTime();
bool IsPlaying();
int32_t LayerOf(QuarnEngine::GameObject* gameObject);
QuarnEngine::GameObject* GameObjectOf(QuarnEngine::Component* component);
QuarnEngine::Transform* TransformOfComponent(QuarnEngine::Component* component);
// A live engine object: neither null nor destroyed.
inline bool IsAlive(const QuarnEngine::Object* object)
{
    return object && object->m_CachedPtr;
}
} // namespace Game
