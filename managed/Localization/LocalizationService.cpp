/*
 * Holds one localization service for the process, together with the native catalog it reads from.
 * The first get_Instance loads the catalog, builds the managed language list from it and selects
 * the first language; ChangeLanguage then moves the selection and calls the handlers. A single
 * index ties everything together: it selects the same language in the catalog's languages, in its
 * text tables and in the managed list, so the three must keep the same order. Text lookups go to
 * the native table of the loaded language and make a new managed string for each hit.
 * DestroyLocalizationService drops the service, catalog and warned keys together.
 */
#include "managed/Localization/LocalizationService.h"
#include <algorithm>
#include <cstring>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibListDescription.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Localization/LocalizationTables.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"

namespace QuarnLocalization
{
namespace
{
LocalizationService* gService = nullptr;
Localization::Catalog gCatalog;
// The keys already warned about as unknown, sorted.
dynamic_array<core::string> gWarnedKeys{kMemString};
// Never null: SetSystemLanguageSource puts the default back when it is given null, so
// GetSystemLanguage can call it without a test.
SystemLanguageSource gSystemLanguageSource = &QueryPreferredLanguage;

KavexString* NewText(const core::string& text)
{
    return Scripting::NewStringWithLength(text.c_str(), text.size());
}

void LogWarning(const core::string& message)
{
    QuarnEngine::DebugLogWarning(NewText(message), nullptr);
}

// True the first time the key is seen.
bool FirstWarningFor(const core::string& key)
{
    // lower_bound gives the key's own place or the place where it belongs, so inserting there
    // keeps the array sorted. With "a" and "c" stored, "b" finds the position of "c" and goes in
    // before it.
    core::string* at = std::lower_bound(gWarnedKeys.begin(), gWarnedKeys.end(), key);
    if (at != gWarnedKeys.end() && *at == key)
        return false;
    gWarnedKeys.insert(at, key);
    return true;
}

LocalizationLanguage* NewLanguage(const Localization::Language& language)
{
    auto* record = static_cast<LocalizationLanguage*>(KavexObjectNew(gKavexClassSlot<LocalizationLanguage>));
    KavexGCWriteBarrier(&record->languageCode, NewText(language.code));
    KavexGCWriteBarrier(&record->languageName, NewText(language.name));
    KavexGCWriteBarrier(&record->displayName, NewText(language.displayName));
    return record;
}

// Compares exact bytes, so upper and lower case differ. The separate length lets a caller look up
// just the front part of a longer code; -1 means there is no match.
int32_t IndexOfCode(const char* code, size_t length)
{
    for (size_t i = 0; i < gCatalog.languages.size(); ++i)
    {
        const core::string& candidate = gCatalog.languages[i].code;
        if (candidate.size() == length && memcmp(candidate.c_str(), code, length) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Reads the files; without them (or with a broken one) the service has no languages.
LocalizationService* NewService()
{
    auto* service = static_cast<LocalizationService*>(KavexObjectNew(gKavexClassSlot<LocalizationService>));
    // Set before loading, so a service without languages keeps -1 and the index tests in
    // GetTextValue and GetAllKeys hold.
    service->m_LoadedIndex = -1;
    core::string error;
    // A failed load is logged but still gives a service. As get_Instance then has an instance,
    // loading is not tried again until DestroyLocalizationService.
    if (!Localization::LoadCatalog(Localization::kCatalogFolder, gCatalog, error))
        QuarnEngine::DebugLogError(NewText(Format("The localization data cannot be read: %s", error.c_str())));
    auto* languages = static_cast<LanguageList*>(KavexObjectNew(gKavexClassSlot<LanguageList>));
    KavexGCWriteBarrier(&service->m_Languages, languages);
    for (const Localization::Language& language : gCatalog.languages)
        languages->Add(NewLanguage(language));
    // Without a stored choice the service speaks its list's first language.
    if (languages->get_Count() > 0)
    {
        service->m_LoadedIndex = 0;
        KavexGCWriteBarrier(&service->m_Loaded, languages->get_Item(0));
    }
    return service;
}
} // namespace

KavexString* LocalizationLanguage::ToString()
{
    return displayName;
}

void LanguageChangedHandler::Invoke(LocalizationService* service)
{
    void* arguments[] = {service};
    CorlibDelegateInvoke(this, arguments);
}

LocalizationService* LocalizationService::get_Instance()
{
    if (!gService)
        KavexGCWriteBarrier(&gService, NewService());
    return gService;
}

bool LocalizationService::get_HasInstance()
{
    return gService != nullptr;
}

void LocalizationService::ChangeLanguage(KavexString* code)
{
    if (!code)
        CorlibRaise("ArgumentNullException", "Value cannot be null.\nParameter name: code");
    const core::string text = Scripting::ScriptingStringToCoreString(code);
    const int32_t index = IndexOfCode(text.c_str(), text.size());
    // An unknown code returns before a field is touched, and the handlers are not called.
    if (index < 0)
    {
        LogWarning(Format("There is no language with the code \"%s\"; the language stays as it is.", text.c_str()));
        return;
    }
    // Index and record change together and before the handlers run, so a handler that calls
    // GetTextValue already gets the new language. Choosing the language that is already loaded
    // calls the handlers as well.
    m_LoadedIndex = index;
    KavexGCWriteBarrier(&m_Loaded, m_Languages->get_Item(index));
    // The list as it is now: a handler that removes itself (or another) only
    // changes the field, so every handler of this change is still called.
    if (LanguageChangedHandler* handlers = OnLanguageChanged)
        handlers->Invoke(this);
}

void LocalizationService::ChangeLanguageTo(LocalizationLanguage* language)
{
    if (!language)
        CorlibRaise("ArgumentNullException", "Value cannot be null.\nParameter name: language");
    // Only the code of the record counts, so a record from elsewhere works if its code is in the
    // catalog. A record whose code is null raises the exception for "code".
    ChangeLanguage(language->languageCode);
}

KavexString* LocalizationService::GetTextValue(KavexString* key)
{
    if (!key)
        CorlibRaise("ArgumentNullException", "Value cannot be null.\nParameter name: key");
    const core::string text = Scripting::ScriptingStringToCoreString(key);
    if (m_LoadedIndex >= 0)
    {
        if (const core::string* found = gCatalog.tables[m_LoadedIndex].Find(text.c_str(), text.size()))
            return NewText(*found);
    }
    // The warned keys are kept across language changes, so a key absent from two languages is
    // reported only for the first of them.
    if (FirstWarningFor(text))
        LogWarning(Format("The key \"%s\" has no text in the loaded language; the key is shown.", text.c_str()));
    return key;
}

LocalizationLanguage* LocalizationService::GetSystemLanguage()
{
    const char* code = gSystemLanguageSource();
    if (!code || !*code)
        return nullptr;
    // "de-DE" is German: the whole code first, then its language part.
    int32_t index = IndexOfCode(code, strlen(code));
    // strcspn counts the characters before the first '-' or '_': "pt_BR" gives 2, and "pt" is
    // looked up. A code without a separator is compared whole again and fails again.
    if (index < 0)
        index = IndexOfCode(code, strcspn(code, "-_"));
    return index < 0 ? nullptr : m_Languages->get_Item(index);
}

int32_t LocalizationService::get_LanguageCount()
{
    return m_Languages->get_Count();
}

KeyList* LocalizationService::GetAllKeys()
{
    // A new list for each call, empty without a loaded language, so the caller may change it
    // freely. get_AvailableLanguages instead returns the service's own list, whose order the index
    // depends on.
    auto* keys = static_cast<KeyList*>(KavexObjectNew(gKavexClassSlot<KeyList>));
    if (m_LoadedIndex >= 0)
    {
        for (const Localization::Text& text : gCatalog.tables[m_LoadedIndex].texts)
            keys->Add(NewText(text.key));
    }
    return keys;
}

LanguageList* LocalizationService::get_AvailableLanguages()
{
    return m_Languages;
}

LocalizationLanguage* LocalizationService::get_LoadedLanguage()
{
    return m_Loaded;
}

// Fetch the service again through get_Instance after this: one held from before keeps its index,
// while the tables it refers to have been cleared. The source of the system language stays as set.
void DestroyLocalizationService()
{
    gService = nullptr;
    gCatalog.languages.clear();
    gCatalog.tables.clear();
    gWarnedKeys.clear();
}

void SetSystemLanguageSource(SystemLanguageSource source)
{
    gSystemLanguageSource = source ? source : &QueryPreferredLanguage;
}
} // namespace QuarnLocalization

using namespace QuarnLocalization;

KX_CLASS(kLocalizationImage, "QuarnLocalization", "LocalizationLanguage", LocalizationLanguage, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    KX_FIELD(languageCode)
    KX_FIELD(languageName)
    KX_FIELD(displayName)
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", LanguageList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this list to the open List`1 definition, so it counts as that generic class with
    // LocalizationLanguage as its element.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kLocalizationImage, "QuarnLocalization", "LocalizationService", LocalizationService, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    KX_FIELD(OnLanguageChanged)
    kx.Field("m_Languages", &Self::m_Languages, kKavexFieldPrivate);
    kx.Field("m_Loaded", &Self::m_Loaded, kKavexFieldPrivate);
    kx.Field("m_LoadedIndex", &Self::m_LoadedIndex, kKavexFieldPrivate);
    KX_STATIC(get_Instance)
    KX_STATIC(get_HasInstance)
    KX_METHOD(ChangeLanguage)
    KX_METHOD(ChangeLanguageTo)
    KX_METHOD(GetTextValue)
    KX_METHOD(GetSystemLanguage)
    KX_METHOD(get_LanguageCount)
    KX_METHOD(GetAllKeys)
    KX_METHOD(get_AvailableLanguages)
    KX_METHOD(get_LoadedLanguage)
KX_END()

KX_CLASS(kLocalizationImage, "QuarnLocalization", "LanguageChangedHandler", LanguageChangedHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // In C++ the handler stands beside the service; in the managed view it is a type nested inside
    // LocalizationService.
    kx.NestedIn<LocalizationService>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
