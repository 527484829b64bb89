#pragma once
// "Game.dll": the menus' localized texts. The main menu and the panel fill
// fixed sets of texts at start after restoring the stored language; a
// localized text translates the text authored on it once; a text watcher
// follows every change of language until it is destroyed.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine::UI
{
struct Text;
}
namespace QuarnLocalization
{
struct LocalizationService;
}

namespace Game
{
using GameObjectArray = KavexArrayOf<QuarnEngine::GameObject*>;

// Switches the service to the language whose stored name the language key
// holds; the key is read afresh for each language. Without a match the
// service keeps its language.
void RestoreStoredLanguage();
// Each object's UI Text gets the text of its key, in order.
void FillTexts(GameObjectArray* textObjects, const char* const* keys, int32_t count);

struct LocalizedMainMenu : QuarnEngine::KavexBehaviour
{
    GameObjectArray* menuTexts; // eighty text objects

    void ApplyTexts();
};

struct LocalizedPanel : QuarnEngine::KavexBehaviour
{
    GameObjectArray* panelTexts; // seven text objects

    void Refresh();
    void ApplyTexts();
};

struct LocalizedText : QuarnEngine::KavexBehaviour
{
    QuarnEngine::UI::Text* text;

    void Apply();
};

struct LocalizedTextWatcher : QuarnEngine::KavexBehaviour
{
    KavexString* key;
    QuarnEngine::UI::Text* text;

    void ctor();
    void Subscribe();
    void OnLanguageChanged(QuarnLocalization::LocalizationService* service);
    void Unsubscribe();
};
} // namespace Game
