/*
 * Four menu buttons share one routine: each passes its own entry of the language table to a helper
 * that switches the localization service, records the choice and saves it at once.
 */
#include "game/LanguageMenu.h"
#include "game/GameController.h"
#include "game/PlantKeys.h"
#include "game/SettingsMenuCalls.h"
#include "managed/Localization/LocalizationService.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// The table entry carries two texts: its code goes to the localization service, its stored name to
// the preferences.
void ChooseLanguage(const MenuLanguage& language)
{
    QuarnLocalization::LocalizationService::get_Instance()->ChangeLanguage(KavexStringNew(language.code));
    SetPreferenceString(kLanguageKey, language.storedName);
    SavePreferences();
}
} // namespace

void LanguageMenu::ChooseFirstLanguage()
{
    // The button order is the table order, so reordering kMenuLanguages changes what each button
    // selects.
    ChooseLanguage(kMenuLanguages[0]);
}

void LanguageMenu::ChooseSecondLanguage()
{
    ChooseLanguage(kMenuLanguages[1]);
}

void LanguageMenu::ChooseThirdLanguage()
{
    ChooseLanguage(kMenuLanguages[2]);
}

void LanguageMenu::ChooseFourthLanguage()
{
    ChooseLanguage(kMenuLanguages[3]);
}
} // namespace Game

using Game::LanguageMenu;

KX_CLASS(Game::kGameImage, "Game", "LanguageMenu", LanguageMenu, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(ChooseFirstLanguage)
    KX_METHOD(ChooseSecondLanguage)
    KX_METHOD(ChooseThirdLanguage)
    KX_METHOD(ChooseFourthLanguage)
KX_END()
