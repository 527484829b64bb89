#pragma once
// "Game.dll": the menu's start: the stored language is chosen again through
// a copy of its button, and the one-time mode flag is turned over.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
struct SettingsMenu : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* startHiddenPanel;
    QuarnEngine::GameObject* languagePanel;
    QuarnEngine::GameObject* startShownPanel;
    QuarnEngine::GameObject* clickSoundObject; // carries the buttons' click sound
    QuarnEngine::GameObject* modePanel;
    QuarnEngine::GameObject* finalHiddenPanel;

    void SetUp();
};
} // namespace Game
