#include "game/Level01.h"
#include "game/GameController.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using Game::Level01;

KX_CLASS(Game::kGameImage, "Game", "Level01", Level01, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(CompleteTutorial)
KX_END()
