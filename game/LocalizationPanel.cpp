/*
 * Draws the immediate-mode panel and keeps its data in step with the localization service. SetUp
 * fetches the service and its lists, then adds SetLanguage as a language handler; OnGUI draws from
 * the stored service, keys and languages. A click on a language button goes to the service, and
 * the change comes back through SetLanguage, which fetches the keys again. Unsubscribe takes the
 * handler away when the component is destroyed.
 */
#include "game/LocalizationPanel.h"
#include "game/GameController.h"
#include "game/LocalizedHandlers.h"
#include "managed/imgui/GUILayout.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"
#include "managed/SharedInternals/ScriptStrings.h"

namespace Game
{
namespace
{
using QuarnEngine::GUILayout;
using QuarnEngine::GUILayoutOptions;
using QuarnLocalization::LocalizationService;

constexpr float kColumnWidth = 460.0f;
constexpr float kButtonWidth = 960.0f;

GUILayoutOptions* Width(float width)
{
    auto* options = static_cast<GUILayoutOptions*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::GUILayoutOption>, 1));
    KavexGCWriteBarrier(&(*options)[0], GUILayout::Width(width));
    return options;
}

GUILayoutOptions* NoOptions()
{
    return static_cast<GUILayoutOptions*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::GUILayoutOption>, 0));
}

KavexString* Concatenated(const char* prefix, KavexString* text)
{
    return QuarnEngine::NewManagedString(prefix + QuarnEngine::ManagedStringToUTF8(text));
}
} // namespace

void LocalizationPanel::SetUp()
{
    KavexGCWriteBarrier(&service, LocalizationService::get_Instance());
    // A null result means the device's language is not available, and the service then keeps the
    // language it has. The panel's own handler is not added yet, so this change does not reach
    // SetLanguage; the keys are fetched below instead.
    if (QuarnLocalization::LocalizationLanguage* system = service->GetSystemLanguage())
        service->ChangeLanguageTo(system);
    else
        QuarnEngine::DebugLog(KavexStringNew(kPanelNoSystemLanguage));
    if (service->get_LanguageCount() > 0)
    {
        KavexGCWriteBarrier(&keys, service->GetAllKeys());
        KavexGCWriteBarrier(&languages, service->get_AvailableLanguages());
    }
    else
        QuarnEngine::DebugLogError(KavexStringNew(kPanelNoLanguages));
    AddLanguageHandler(this, "SetLanguage");
}

void LocalizationPanel::SetLanguage(LocalizationService* changed)
{
    KavexGCWriteBarrier(&keys, changed->GetAllKeys());
}

void LocalizationPanel::Unsubscribe()
{
    if (LocalizationService::get_HasInstance())
        RemoveLanguageHandler(this, "SetLanguage");
}

void LocalizationPanel::OnGUI()
{
    // Leaves before any layout group is opened, so every Begin below is matched by its End.
    if (!service || service->get_LanguageCount() <= 0)
        return;
    if (QuarnLocalization::LocalizationLanguage* loaded = service->get_LoadedLanguage())
        GUILayout::Label(Concatenated(kPanelLanguagePrefix, loaded->ToString()), NoOptions());

    GUILayout::BeginHorizontal(NoOptions());
    GUILayout::Label(KavexStringNew(kPanelKeyHeader), Width(kColumnWidth));
    GUILayout::Label(KavexStringNew(kPanelTextHeader), Width(kColumnWidth));
    GUILayout::EndHorizontal();

    // The returned scroll position is stored and passed in again at the next call; without that
    // the view could not keep the place it was scrolled to.
    keyScroll = GUILayout::BeginScrollView(keyScroll, NoOptions());
    for (int32_t i = 0; keys && i < keys->get_Count(); ++i)
    {
        KavexString* key = keys->get_Item(i);
        GUILayout::BeginHorizontal(NoOptions());
        GUILayout::Label(key, Width(kColumnWidth));
        GUILayout::Label(service->GetTextValue(key), Width(kColumnWidth));
        GUILayout::EndHorizontal();
    }
    GUILayout::EndScrollView();

    languageScroll = GUILayout::BeginScrollView(languageScroll, NoOptions());
    for (int32_t i = 0; languages && i < languages->get_Count(); ++i)
    {
        QuarnLocalization::LocalizationLanguage* language = languages->get_Item(i);
        // Button returns true on a click. If the change runs SetLanguage at once, that replaces
        // keys, not the languages list this loop is walking.
        if (GUILayout::Button(language->displayName, Width(kButtonWidth)))
            service->ChangeLanguageTo(language);
    }
    GUILayout::EndScrollView();
}
} // namespace Game

using Game::LocalizationPanel;

KX_CLASS(Game::kGameImage, "Game", "LocalizationPanel", LocalizationPanel, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(keys)
    KX_FIELD(languages)
    KX_FIELD(service)
    KX_FIELD(keyScroll)
    KX_FIELD(languageScroll)
    kx.Method<&Self::SetUp>("Start");
    // AddLanguageHandler looks this method up by its registered name, so the name must stay equal
    // to the string that SetUp and Unsubscribe pass.
    KX_METHOD(SetLanguage)
    kx.Method<&Self::Unsubscribe>("OnDestroy");
    kx.Method<&Self::OnGUI>("OnGUI");
KX_END()
