#pragma once
// "Game.dll": the four language buttons. Each switches the localization
// service to its language, stores the language's name and saves.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
struct LanguageMenu : QuarnEngine::KavexBehaviour
{
    void ChooseFirstLanguage();
    void ChooseSecondLanguage();
    void ChooseThirdLanguage();
    void ChooseFourthLanguage();
};
} // namespace Game
