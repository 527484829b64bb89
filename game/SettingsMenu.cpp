#include "game/SettingsMenu.h"
#include "game/GameController.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/SettingsMenuCalls.h"
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"
#include "managed/SharedInternals/ScriptStrings.h"

namespace Game
{
namespace
{
// Clicks a copy of the stored language's button, with the click sound held
// back. False when no scene object bears that name (an edited or stale value).
bool ChooseStoredLanguageAgain(KavexString* storedName, QuarnEngine::GameObject* clickSoundObject)
{
    QuarnEngine::GameObject* button = FindObject(storedName);
    if (!button)
        return false;
    QuarnEngine::GameObject* copy = Copy(button);
    QuarnEngine::UI::Button* click = ComponentOf<QuarnEngine::UI::Button>(copy);
    QuarnEngine::AudioSource* sound = ComponentOf<QuarnEngine::AudioSource>(clickSoundObject);
    sound->set_playOnAwake(false);
    click->get_onClick()->Invoke();
    sound->set_playOnAwake(true);
    return true;
}
} // namespace

void SettingsMenu::SetUp()
{
    SetShown(startHiddenPanel, false);
    SetShown(startShownPanel, true);
    if (HasPreference(kLanguageKey))
    {
        KavexString* stored = PreferenceString(kLanguageKey);
        // A stale value must not cost the rest of the start: it is named once
        // and the menu goes on without the copy and its click.
        if (!ChooseStoredLanguageAgain(stored, clickSoundObject))
        {
            const std::string name = QuarnEngine::ManagedStringToUTF8(stored);
            const std::string message = "The stored language \"" + std::string(name.c_str()) +
                                        "\" has no button in the menu; the language is not chosen again.";
            QuarnEngine::DebugLogWarning(QuarnEngine::NewManagedString(message), nullptr);
        }
        SetShown(languagePanel, false);
    }
    if (TextEquals(PreferenceString(kModeKey), kModeSecondScene))
    {
        SetPreferenceString(kModeKey, kModeReturned);
        SetShown(modePanel, false);
    }
    SetShown(finalHiddenPanel, false);
}
} // namespace Game

using Game::SettingsMenu;

KX_CLASS(Game::kGameImage, "Game", "SettingsMenu", SettingsMenu, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(startHiddenPanel)
    KX_FIELD(languagePanel)
    KX_FIELD(startShownPanel)
    KX_FIELD(clickSoundObject)
    KX_FIELD(modePanel)
    KX_FIELD(finalHiddenPanel)
    kx.Method<&Self::SetUp>("Start");
KX_END()
