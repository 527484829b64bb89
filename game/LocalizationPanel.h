#pragma once
// "Game.dll": an immediate-mode panel over the localization service: the
// loaded language, every key with its text, and a button per language.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/Localization/LocalizationService.h"

namespace Game
{
struct LocalizationPanel : QuarnEngine::KavexBehaviour
{
    QuarnLocalization::KeyList* keys;
    QuarnLocalization::LanguageList* languages;
    QuarnLocalization::LocalizationService* service;
    QuarnEngine::Vector2 keyScroll;
    QuarnEngine::Vector2 languageScroll;

    void SetUp();
    void SetLanguage(QuarnLocalization::LocalizationService* changed);
    void Unsubscribe();
    void OnGUI();
};

// The panel's fixed texts.
inline constexpr const char kPanelLanguagePrefix[] = "Loaded language: ";
inline constexpr const char kPanelKeyHeader[] = "Key";
inline constexpr const char kPanelTextHeader[] = "Text";
inline constexpr const char kPanelNoSystemLanguage[] = "The device's language is not among the available languages.";
inline constexpr const char kPanelNoLanguages[] = "The localization service has no languages.";
} // namespace Game
