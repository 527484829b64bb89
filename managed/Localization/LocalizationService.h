#pragma once
// The game's localization service, an assembly of its own: the available
// languages, the current one, the text of a key in it, and the handlers
// called after each change. Its data are the JSON files of the asset
// catalog's Localization folder (Platform/Localization reads them).
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibTypes.h"

namespace QuarnLocalization
{
inline constexpr const char kLocalizationImage[] = "QuarnLocalization.dll";

// One available language.
struct LocalizationLanguage : KavexObject
{
    KavexString* languageCode;
    KavexString* languageName; // the name the game stores
    KavexString* displayName;

    // The display name.
    KavexString* ToString();
};

using LanguageList = System::Collections::Generic::List<LocalizationLanguage*>;
using KeyList = System::Collections::Generic::List<KavexString*>;

struct LocalizationService;

// Called with the service after each change of language.
struct LanguageChangedHandler : System::MulticastDelegate
{
    void Invoke(LocalizationService* service);
};

struct LocalizationService : KavexObject
{
    // The handlers called after each change, in the order they were added.
    LanguageChangedHandler* OnLanguageChanged;
    LanguageList* m_Languages;
    LocalizationLanguage* m_Loaded; // null before a language is loaded
    int32_t m_LoadedIndex;          // into the catalog; -1 without one

    // The service, made and loaded at the first call.
    static LocalizationService* get_Instance();
    static bool get_HasInstance();

    // An unknown code logs a warning and keeps the language.
    void ChangeLanguage(KavexString* code);
    void ChangeLanguageTo(LocalizationLanguage* language);
    // An unknown key answers itself, with one warning per key.
    KavexString* GetTextValue(KavexString* key);
    // The available language of the machine's language code, or null.
    LocalizationLanguage* GetSystemLanguage();
    int32_t get_LanguageCount();
    KeyList* GetAllKeys();
    LanguageList* get_AvailableLanguages();
    LocalizationLanguage* get_LoadedLanguage();
};

// Drops the service and its data (at shutdown and between tests); the next
// get_Instance loads the files again.
void DestroyLocalizationService();
// The language code the service asks for as the machine's; null for none.
// Tests replace it; null restores the default, the device's preferred language.
using SystemLanguageSource = const char* (*)();
void SetSystemLanguageSource(SystemLanguageSource source);
} // namespace QuarnLocalization
