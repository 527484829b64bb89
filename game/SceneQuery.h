#pragma once
// "Game.dll": the loaded scene at an index of the scene manager's list.
#include <cstdint>
#include "managed/CoreModule/CoreSceneTypes.h"

namespace Game
{
struct SceneQuery : KavexObject
{
    static QuarnEngine::SceneManagement::Scene GetScene(int32_t index);
};
} // namespace Game
