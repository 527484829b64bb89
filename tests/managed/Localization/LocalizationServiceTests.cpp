// The localization service over catalog files: languages, texts, the
// machine's language, the change handlers and broken data.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/Localization/ScopedLocalizationCatalog.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace LocalizationServiceTests
{
using QuarnLocalization::LanguageChangedHandler;
using QuarnLocalization::LocalizationService;

constexpr const char kListenerImage[] = "LocalizationServiceTests.dll";

void RegisterLocalizationServiceInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gLocalizationServiceInternalCallsStaticInit(&RegisterLocalizationServiceInternalCalls, nullptr, 10);

const char kServiceLanguages[] = R"json({"languages": [
    {"code": "en", "name": "English", "displayName": "English"},
    {"code": "de", "name": "Deutsch", "displayName": "Deutsch"},
    {"code": "pt-BR", "name": "Portugues", "displayName": "Português (Brasil)"}]})json";
const char kServiceEnglish[] = R"({"code": "en", "texts": {"Play": "Play", "Quit": "Quit"}})";
const char kServiceGerman[] = R"({"code": "de", "texts": {"Quit": "Beenden", "Play": "Spielen", "Only": "Nur hier"}})";
const char kServicePortuguese[] = R"({"code": "pt-BR", "texts": {"Play": "Jogar"}})";

// Who was called, in order, and with what.
std::vector<std::string> gLanguageChangeCalls;
LocalizationService* gLanguageChangeService = nullptr;

struct LanguageChangeListener : KavexObject
{
    KavexString* name;
    LanguageChangedHandler* own;

    void Record(LocalizationService* service)
    {
        gLanguageChangeService = service;
        gLanguageChangeCalls.push_back(Scripting::ScriptingStringToCoreString(name).c_str());
    }
    // Records, then takes its own handler out of the service's list.
    void RecordAndLeave(LocalizationService* service)
    {
        Record(service);
        service->OnLanguageChanged = static_cast<LanguageChangedHandler*>(CorlibDelegateRemove(service->OnLanguageChanged, own));
    }
};

std::string TextOf(KavexString* text)
{
    return text ? Scripting::ScriptingStringToCoreString(text).c_str() : "<null>";
}

KavexString* Text(const char* text)
{
    return KavexStringNew(text);
}

const char* gMachineLanguage = nullptr;
const char* MachineLanguage()
{
    return gMachineLanguage;
}

class LocalizationServiceTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnLocalization::kLocalizationImage, 0}});
        gLanguageChangeCalls.clear();
        gLanguageChangeService = nullptr;
        QuarnLocalization::SetSystemLanguageSource(&MachineLanguage);
    }
    void TearDown() override
    {
        QuarnLocalization::SetSystemLanguageSource(nullptr);
        ObjectModelTest::TearDown();
    }

    static LanguageChangeListener* Listen(LocalizationService* service, const char* name, const char* method)
    {
        auto* listener = static_cast<LanguageChangeListener*>(KavexObjectNew(gKavexClassSlot<LanguageChangeListener>));
        KavexGCWriteBarrier(&listener->name, Text(name));
        auto* handler = static_cast<LanguageChangedHandler*>(CorlibDelegateCreate(
            gKavexClassSlot<LanguageChangedHandler>, listener,
            QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<LanguageChangeListener>, method, 1)));
        KavexGCWriteBarrier(&listener->own, handler);
        service->OnLanguageChanged =
            static_cast<LanguageChangedHandler*>(CorlibDelegateCombine(service->OnLanguageChanged, handler));
        return listener;
    }

    ScopedLocalizationCatalog m_Catalog{{"languages.json", kServiceLanguages},
                                        {"en.json", kServiceEnglish},
                                        {"de.json", kServiceGerman},
                                        {"pt-BR.json", kServicePortuguese}};
};

TEST_F(LocalizationServiceTest, StartsInTheFirstLanguageAndAnswersInTheChosenOne)
{
    EXPECT_FALSE(LocalizationService::get_HasInstance());
    LocalizationService* service = LocalizationService::get_Instance();
    EXPECT_TRUE(LocalizationService::get_HasInstance());
    EXPECT_EQ(LocalizationService::get_Instance(), service);
    ASSERT_EQ(service->get_LanguageCount(), 3);
    EXPECT_EQ(TextOf(service->get_LoadedLanguage()->languageCode), "en");
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Play"))), "Play");

    service->ChangeLanguage(Text("de"));
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Play"))), "Spielen");
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Only"))), "Nur hier");
    EXPECT_EQ(TextOf(service->get_LoadedLanguage()->ToString()), "Deutsch");

    QuarnLocalization::LanguageList* languages = service->get_AvailableLanguages();
    ASSERT_EQ(languages->get_Count(), 3);
    service->ChangeLanguageTo(languages->get_Item(2));
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Play"))), "Jogar");
    EXPECT_EQ(TextOf(languages->get_Item(2)->displayName), "Português (Brasil)");
    EXPECT_EQ(TextOf(languages->get_Item(2)->languageName), "Portugues");
}

TEST_F(LocalizationServiceTest, AllKeysAreANewListOfTheLoadedLanguageInFileOrder)
{
    LocalizationService* service = LocalizationService::get_Instance();
    service->ChangeLanguage(Text("de"));
    QuarnLocalization::KeyList* keys = service->GetAllKeys();
    ASSERT_EQ(keys->get_Count(), 3);
    EXPECT_EQ(TextOf(keys->get_Item(0)), "Quit");
    EXPECT_EQ(TextOf(keys->get_Item(2)), "Only");
    keys->Clear();
    EXPECT_EQ(service->GetAllKeys()->get_Count(), 3);
}

TEST_F(LocalizationServiceTest, AnUnknownKeyAnswersItselfWithOneWarningPerKey)
{
    LocalizationService* service = LocalizationService::get_Instance();
    ScopedLogCapture capture;
    KavexString* missing = Text("Missing");
    EXPECT_EQ(service->GetTextValue(missing), missing);
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Missing"))), "Missing");
    service->ChangeLanguage(Text("de"));
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Missing"))), "Missing");
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Other"))), "Other");
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_NE(capture.Entry(0).message.find("\"Missing\""), std::string::npos) << capture.Entry(0).message;
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_NE(capture.Entry(1).message.find("\"Other\""), std::string::npos);
}

TEST_F(LocalizationServiceTest, AnUnknownCodeWarnsAndChangesNothing)
{
    LocalizationService* service = LocalizationService::get_Instance();
    Listen(service, "watcher", "Record");
    ScopedLogCapture capture;
    service->ChangeLanguage(Text("fr"));
    EXPECT_EQ(TextOf(service->get_LoadedLanguage()->languageCode), "en");
    EXPECT_TRUE(gLanguageChangeCalls.empty());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("\"fr\""), std::string::npos);
}

TEST_F(LocalizationServiceTest, TheSystemLanguageIsTheMachinesCodeOrItsLanguagePart)
{
    LocalizationService* service = LocalizationService::get_Instance();
    const struct
    {
        const char* machine;
        const char* expected; // code, or null for no record
    } cases[] = {{"de", "de"}, {"de-AT", "de"}, {"pt-BR", "pt-BR"}, {"pt", nullptr}, {"fr-FR", nullptr}, {"", nullptr}, {nullptr, nullptr}};
    for (const auto& probe : cases)
    {
        gMachineLanguage = probe.machine;
        QuarnLocalization::LocalizationLanguage* found = service->GetSystemLanguage();
        if (probe.expected)
            EXPECT_EQ(found ? TextOf(found->languageCode) : "<null>", probe.expected) << probe.machine;
        else
            EXPECT_EQ(found, nullptr) << (probe.machine ? probe.machine : "null");
    }
}

TEST_F(LocalizationServiceTest, HandlersRunInOrderAndOneLeavingDuringTheCallBreaksNothing)
{
    LocalizationService* service = LocalizationService::get_Instance();
    Listen(service, "first", "Record");
    Listen(service, "leaving", "RecordAndLeave");
    Listen(service, "last", "Record");
    service->ChangeLanguage(Text("de"));
    EXPECT_EQ(gLanguageChangeCalls, (std::vector<std::string>{"first", "leaving", "last"}));
    EXPECT_EQ(gLanguageChangeService, service);
    gLanguageChangeCalls.clear();
    service->ChangeLanguage(Text("en"));
    EXPECT_EQ(gLanguageChangeCalls, (std::vector<std::string>{"first", "last"}));
}

TEST_F(LocalizationServiceTest, BrokenDataLeaveNoLanguagesAndNameTheFile)
{
    m_Catalog.Write("de.json", R"({"code": "de", "texts": {"Play": 1}})");
    ScopedLogCapture capture;
    LocalizationService* service = LocalizationService::get_Instance();
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    EXPECT_NE(capture.Entry(0).message.find("res:Localization/de.json: the text of \"Play\" is not a string"), std::string::npos)
        << capture.Entry(0).message;
    EXPECT_EQ(service->get_LanguageCount(), 0);
    EXPECT_EQ(service->get_LoadedLanguage(), nullptr);
    EXPECT_EQ(service->GetAllKeys()->get_Count(), 0);
    EXPECT_EQ(TextOf(service->GetTextValue(Text("Play"))), "Play");
    gMachineLanguage = "en";
    EXPECT_EQ(service->GetSystemLanguage(), nullptr);
}
} // namespace LocalizationServiceTests

using LocalizationServiceTests::LanguageChangeListener;

KX_CLASS(LocalizationServiceTests::kListenerImage, "LocalizationServiceTests", "LanguageChangeListener", LanguageChangeListener, KavexObject)
    KX_FIELD(name)
    KX_FIELD(own)
    KX_METHOD(Record)
    KX_METHOD(RecordAndLeave)
KX_END()
