/*
 * Gives scripts a static method that returns the scene SceneAt finds for an index, passed on
 * without a range check here.
 */
#include "game/SceneQuery.h"
#include "game/GameController.h"
#include "game/SettingsMenuCalls.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
QuarnEngine::SceneManagement::Scene SceneQuery::GetScene(int32_t index)
{
    return SceneAt(index);
}
} // namespace Game

using Game::SceneQuery;

// Sealed and abstract together make a static class.
KX_CLASS(Game::kGameImage, "Game", "SceneQuery", SceneQuery, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    KX_STATIC(GetScene)
KX_END()
