/*
 * Puts localized strings into UI Text components in three ways. The main menu and the panel walk
 * fixed key tables through FillTexts, after RestoreStoredLanguage has set the service's language.
 * LocalizedText uses the component's own text as the key, once. LocalizedTextWatcher holds its key
 * in a field and looks it up again at each language change. All of them read the strings from the
 * shared LocalizationService instance.
 */
#include "game/LocalizedTexts.h"
#include "game/GameController.h"
#include "game/LocalizedMenuKeys.h"
#include "game/LocalizedHandlers.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/SettingsMenuCalls.h"
#include "managed/Localization/LocalizationService.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnLocalization::LocalizationService;

void RestoreStoredLanguage()
{
    // The loop runs on after a match, so if two entries had the same stored name, the later one
    // would be applied last.
    for (const MenuLanguage& language : kMenuLanguages)
    {
        if (TextEquals(PreferenceString(kLanguageKey), language.storedName))
            LocalizationService::get_Instance()->ChangeLanguage(KavexStringNew(language.code));
    }
}

void FillTexts(GameObjectArray* textObjects, const char* const* keys, int32_t count)
{
    // The check comes before the first write, so a null or short array raises with no text
    // changed. Objects past count are left alone: with nine panel objects, the last two keep their
    // text.
    if (!textObjects || textObjects->Length() < static_cast<uintptr_t>(count))
        CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    for (int32_t i = 0; i < count; ++i)
    {
        KavexString* text = LocalizationService::get_Instance()->GetTextValue(KavexStringNew(keys[i]));
        ComponentOf<QuarnEngine::UI::Text>((*textObjects)[i])->set_text(text);
    }
}

void LocalizedMainMenu::ApplyTexts()
{
    RestoreStoredLanguage();
    FillTexts(menuTexts, kMainMenuKeys, kMainMenuTextCount);
}

void LocalizedPanel::Refresh()
{
    ApplyTexts();
}

void LocalizedPanel::ApplyTexts()
{
    RestoreStoredLanguage();
    FillTexts(panelTexts, kPanelKeys, kPanelTextCount);
}

// Meant to run once per component: set_text overwrites the key with its translation, so a second
// call would look up the translated text as a key.
void LocalizedText::Apply()
{
    KavexGCWriteBarrier(&text, QuarnEngine::GetComponent<QuarnEngine::UI::Text>(this));
    if (!text)
        RaiseMissingComponent();
    // The text authored in the scene is the key.
    text->set_text(LocalizationService::get_Instance()->GetTextValue(text->get_text()));
}

void LocalizedTextWatcher::ctor()
{
    KavexGCWriteBarrier(&key, KavexStringNew(kTextWatcherDefaultKey));
}

void LocalizedTextWatcher::Subscribe()
{
    // The Text must be stored before the direct call below, which writes to it. That call shows
    // the current language; the handler hears only later changes.
    KavexGCWriteBarrier(&text, QuarnEngine::GetComponent<QuarnEngine::UI::Text>(this));
    AddLanguageHandler(this, "OnLanguageChanged");
    OnLanguageChanged(LocalizationService::get_Instance());
}

// The parameter is unused; the service is taken from get_Instance, which is also what Subscribe
// passes.
void LocalizedTextWatcher::OnLanguageChanged(QuarnLocalization::LocalizationService*)
{
    if (!text)
        RaiseMissingComponent();
    text->set_text(LocalizationService::get_Instance()->GetTextValue(key));
}

void LocalizedTextWatcher::Unsubscribe()
{
    if (LocalizationService::get_HasInstance())
        RemoveLanguageHandler(this, "OnLanguageChanged");
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "LocalizedMainMenu", LocalizedMainMenu, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(menuTexts)
    kx.Method<&Self::ApplyTexts>("Start");
    // The language buttons fill the texts again in the language just chosen.
    KX_METHOD(ApplyTexts)
KX_END()

KX_CLASS(kGameImage, "Game", "LocalizedPanel", LocalizedPanel, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(panelTexts)
    kx.Method<&Self::Refresh>("Start");
    KX_METHOD(ApplyTexts)
KX_END()

KX_CLASS(kGameImage, "Game", "LocalizedText", LocalizedText, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(text)
    kx.Method<&Self::Apply>("Start");
KX_END()

KX_CLASS(kGameImage, "Game", "LocalizedTextWatcher", LocalizedTextWatcher, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(key)
    KX_FIELD(text)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Subscribe>("Start");
    KX_METHOD(OnLanguageChanged)
    kx.Method<&Self::Unsubscribe>("OnDestroy");
KX_END()
