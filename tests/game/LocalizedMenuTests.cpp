// The menus' localized texts, the language buttons and the localization panel.
#include <string>
#include <vector>
#include "game/LanguageMenu.h"
#include "game/LocalizationPanel.h"
#include "game/LocalizedHandlers.h"
#include "game/LocalizedMenuKeys.h"
#include "game/LocalizedTexts.h"
#include "game/PlantKeys.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/GUILayout.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/Localization/LocalizationService.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/game/MenuSceneSupport.h"
#include "tests/managed/Localization/ScopedLocalizationCatalog.h"
#include "tests/Support/LogCapture.h"

namespace MenuSceneTests
{
namespace
{
using QuarnLocalization::LocalizationService;

std::string LoadedCode()
{
    QuarnLocalization::LocalizationLanguage* loaded = LocalizationService::get_Instance()->get_LoadedLanguage();
    return loaded ? Scripting::ScriptingStringToCoreString(loaded->languageCode).c_str() : "<none>";
}

// A handler that stores another language when the language changes.
struct StoredLanguageRewriter : KavexObject
{
    void OnLanguageChanged(QuarnLocalization::LocalizationService*) { PlayerPrefs::SetString(Game::kLanguageKey, "Espanol"); }
};

const char* gPanelMachineLanguage = nullptr;
const char* PanelMachineLanguage()
{
    return gPanelMachineLanguage;
}

class LocalizedMenuTest : public MenuSceneTest
{
protected:
    // `count` text objects in an array for a menu's field.
    Game::GameObjectArray* TextObjects(int32_t count, std::vector<GameObject*>& natives)
    {
        auto* array = static_cast<Game::GameObjectArray*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::GameObject>, count));
        for (int32_t i = 0; i < count; ++i)
        {
            natives.push_back(NewTextObject("MenuText"));
            KavexGCWriteBarrier(&(*array)[i], Managed(natives.back()));
        }
        return array;
    }
};

TEST_F(LocalizedMenuTest, TheScriptsAnswerTheEngineMessagesByTheirNames)
{
    const struct
    {
        const char* className;
        const char* message;
        int32_t parameters;
    } registered[] = {
        {"LocalizedMainMenu", "Start", 0},      {"LocalizedPanel", "Start", 0},         {"LocalizedText", "Start", 0},
        {"LocalizedTextWatcher", "Start", 0},   {"LocalizedTextWatcher", "OnDestroy", 0}, {"LocalizationPanel", "Start", 0},
        {"LocalizationPanel", "OnDestroy", 0},  {"LocalizationPanel", "OnGUI", 0},       {"LanguageMenu", "ChooseThirdLanguage", 0},
        {"LocalizedTextWatcher", "OnLanguageChanged", 1}, {"LocalizationPanel", "SetLanguage", 1},
    };
    for (const auto& entry : registered)
    {
        KavexClass* klass = KavexClassFromName(KavexFindImage("Game.dll"), "Game", entry.className);
        ASSERT_NE(klass, nullptr) << entry.className;
        EXPECT_NE(QuarnEngine::CoreFindDeclaredMethod(klass, entry.message, entry.parameters), nullptr)
            << entry.className << "." << entry.message;
    }
}

TEST_F(LocalizedMenuTest, TheMainMenuRestoresTheStoredLanguageThenFillsItsEightyTexts)
{
    const struct
    {
        const char* stored; // null: no stored language
        const char* code;
    } cases[] = {{nullptr, "en"}, {"Francais", "fr"}, {"Espanol", "es"}, {"Deutsch", "de"}, {"Klingon", "en"}, {"fr", "en"}};
    for (const auto& probe : cases)
    {
        QuarnLocalization::DestroyLocalizationService();
        ResetPlayerPrefsForTests(); // nothing was saved: the store starts empty
        if (probe.stored)
            PlayerPrefs::SetString(Game::kLanguageKey, probe.stored);
        GameObject* menuObject = NewObject("Menu");
        auto* menu = AddGameScript<Game::LocalizedMainMenu>(*menuObject, "LocalizedMainMenu");
        std::vector<GameObject*> texts;
        KavexGCWriteBarrier(&menu->menuTexts, TextObjects(Game::kMainMenuTextCount, texts));
        menu->ApplyTexts();
        EXPECT_EQ(LoadedCode(), probe.code) << (probe.stored ? probe.stored : "none");
        for (int32_t i = 0; i < Game::kMainMenuTextCount; ++i)
            EXPECT_EQ(TextOf(texts[i]), CatalogText(probe.code, Game::kMainMenuKeys[i])) << i;
    }
}

TEST_F(LocalizedMenuTest, RestoringReadsTheKeyAfreshForEachLanguage)
{
    // Switching to the second language stores the fourth: the later
    // comparisons see the new value.
    PlayerPrefs::SetString(Game::kLanguageKey, "Deutsch");
    auto* rewriter = static_cast<StoredLanguageRewriter*>(KavexObjectNew(gKavexClassSlot<StoredLanguageRewriter>));
    Game::AddLanguageHandler(rewriter, "OnLanguageChanged");
    Game::RestoreStoredLanguage();
    EXPECT_EQ(LoadedCode(), "es");
}

TEST_F(LocalizedMenuTest, ThePanelRefreshesItsSevenTextsInTheStoredLanguage)
{
    PlayerPrefs::SetString(Game::kLanguageKey, "Deutsch");
    GameObject* panelObject = NewObject("Panel");
    auto* panel = AddGameScript<Game::LocalizedPanel>(*panelObject, "LocalizedPanel");
    std::vector<GameObject*> texts;
    KavexGCWriteBarrier(&panel->panelTexts, TextObjects(Game::kPanelTextCount, texts));
    panel->Refresh();
    for (int32_t i = 0; i < Game::kPanelTextCount; ++i)
        EXPECT_EQ(TextOf(texts[i]), CatalogText("de", Game::kPanelKeys[i])) << i;
}

TEST_F(LocalizedMenuTest, ALocalizedTextKeepsTheLanguageOfItsStartAndAWatcherFollowsEveryChange)
{
    LocalizationService::get_Instance()->ChangeLanguage(KavexStringNew("de"));
    GameObject* authored = NewTextObject("Authored", "MenuQuit");
    auto* localized = AddGameScript<Game::LocalizedText>(*authored, "LocalizedText");
    localized->Apply();
    EXPECT_EQ(TextOf(authored), CatalogText("de", "MenuQuit"));

    GameObject* watched = NewTextObject("Watched");
    auto* watcher = AddGameScript<Game::LocalizedTextWatcher>(*watched, "LocalizedTextWatcher");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(watcher->key), Game::kTextWatcherDefaultKey);
    watcher->Subscribe();
    EXPECT_EQ(TextOf(watched), CatalogText("de", Game::kTextWatcherDefaultKey));

    GameObject* buttons = NewObject("Languages");
    AddGameScript<Game::LanguageMenu>(*buttons, "LanguageMenu")->ChooseThirdLanguage();
    EXPECT_EQ(TextOf(watched), CatalogText("fr", Game::kTextWatcherDefaultKey));
    EXPECT_EQ(TextOf(authored), CatalogText("de", "MenuQuit"));

    watcher->Unsubscribe();
    LocalizationService::get_Instance()->ChangeLanguage(KavexStringNew("es"));
    EXPECT_EQ(TextOf(watched), CatalogText("fr", Game::kTextWatcherDefaultKey));

    // A service gone first is left alone, not made again.
    QuarnLocalization::DestroyLocalizationService();
    watcher->Unsubscribe();
    EXPECT_FALSE(LocalizationService::get_HasInstance());
}

TEST_F(LocalizedMenuTest, EachLanguageButtonSwitchesStoresItsNameAndSaves)
{
    GameObject* buttons = NewObject("Languages");
    auto* menu = AddGameScript<Game::LanguageMenu>(*buttons, "LanguageMenu");
    void (Game::LanguageMenu::*choose[])() = {&Game::LanguageMenu::ChooseFirstLanguage, &Game::LanguageMenu::ChooseSecondLanguage,
                                               &Game::LanguageMenu::ChooseThirdLanguage, &Game::LanguageMenu::ChooseFourthLanguage};
    for (int32_t i = Game::kMenuLanguageCount - 1; i >= 0; --i)
    {
        (menu->*choose[i])();
        EXPECT_EQ(LoadedCode(), Game::kMenuLanguages[i].code);
        EXPECT_EQ(StoredLanguage(), Game::kMenuLanguages[i].storedName);
        // Saved: a fresh read of the store's file finds it.
        ResetPlayerPrefsForTests();
        EXPECT_EQ(StoredLanguage(), Game::kMenuLanguages[i].storedName);
    }
}

class LocalizationPanelTest : public LocalizedMenuTest
{
protected:
    void SetUp() override
    {
        LocalizedMenuTest::SetUp();
        QuarnLocalization::SetSystemLanguageSource(&PanelMachineLanguage);
    }
    void TearDown() override
    {
        QuarnLocalization::SetSystemLanguageSource(nullptr);
        LocalizedMenuTest::TearDown();
    }
    Game::LocalizationPanel* NewPanel()
    {
        GameObject* panelObject = NewObject("LocalizationPanel");
        return AddGameScript<Game::LocalizationPanel>(*panelObject, "LocalizationPanel");
    }
};

TEST_F(LocalizationPanelTest, DrawsTheLanguageTheKeysAndTheLanguageButtons)
{
    gPanelMachineLanguage = "de-CH";
    Game::LocalizationPanel* panel = NewPanel();
    panel->SetUp();
    EXPECT_EQ(LoadedCode(), "de");
    panel->keyScroll = QuarnEngine::Vector2(0.0f, 35.0f);
    panel->OnGUI();

    using QuarnEngine::GUILayoutCall;
    const dynamic_array<QuarnEngine::GUILayoutRecord>& drawn = QuarnEngine::RecordedGUILayout();
    const int32_t keyCount = panel->keys->get_Count();
    ASSERT_EQ(keyCount, 69);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(1 + 4 + 1 + 4 * keyCount + 1 + 1 + 4 + 1));
    EXPECT_EQ(drawn[0].call, GUILayoutCall::kLabel);
    EXPECT_STREQ(drawn[0].text.c_str(), "Loaded language: Deutsch");
    EXPECT_EQ(drawn[1].call, GUILayoutCall::kBeginHorizontal);
    EXPECT_STREQ(drawn[2].text.c_str(), Game::kPanelKeyHeader);
    EXPECT_EQ(drawn[2].width, 460.0f);
    EXPECT_EQ(drawn[3].width, 460.0f);
    EXPECT_EQ(drawn[4].call, GUILayoutCall::kEndHorizontal);
    EXPECT_EQ(drawn[5].call, GUILayoutCall::kBeginScrollView);
    EXPECT_EQ(drawn[5].scroll.y, 35.0f);
    EXPECT_EQ(panel->keyScroll.y, 35.0f);
    // The first key's row.
    EXPECT_EQ(drawn[6].call, GUILayoutCall::kBeginHorizontal);
    EXPECT_STREQ(drawn[7].text.c_str(), Game::kMainMenuKeys[0]);
    EXPECT_EQ(drawn[8].text.c_str(), CatalogText("de", Game::kMainMenuKeys[0]));
    EXPECT_EQ(drawn[8].width, 460.0f);
    const size_t buttons = 6 + 4 * keyCount + 2;
    EXPECT_EQ(drawn[buttons - 2].call, GUILayoutCall::kEndScrollView);
    EXPECT_EQ(drawn[buttons - 1].call, GUILayoutCall::kBeginScrollView);
    for (int32_t i = 0; i < Game::kMenuLanguageCount; ++i)
    {
        EXPECT_EQ(drawn[buttons + i].call, GUILayoutCall::kButton);
        EXPECT_STREQ(drawn[buttons + i].text.c_str(), Game::kMenuLanguages[i].displayName);
        EXPECT_EQ(drawn[buttons + i].width, 960.0f);
    }
    EXPECT_EQ(drawn.back().call, GUILayoutCall::kEndScrollView);

    // A pressed button switches; the panel re-reads the keys of the new language.
    QuarnEngine::ClearRecordedGUILayout();
    QuarnEngine::PressGUILayoutButton("Español");
    QuarnLocalization::KeyList* before = panel->keys;
    panel->OnGUI();
    EXPECT_EQ(LoadedCode(), "es");
    EXPECT_NE(panel->keys, before);
    panel->Unsubscribe();
    LocalizationService::get_Instance()->ChangeLanguage(KavexStringNew("en"));
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(panel->keys->get_Item(0)), Game::kMainMenuKeys[0]);
}

TEST_F(LocalizationPanelTest, WithoutTheMachinesLanguageItLogsAndKeepsTheCurrentOne)
{
    gPanelMachineLanguage = "ja-JP";
    ScopedLogCapture capture;
    NewPanel()->SetUp();
    EXPECT_EQ(LoadedCode(), "en");
    EXPECT_EQ(capture.CountContaining(Game::kPanelNoSystemLanguage), 1u);
}

TEST_F(LocalizationPanelTest, WithoutLanguagesItLogsAnErrorAndDrawsNothing)
{
    m_Catalog->Write("languages.json", "{}");
    gPanelMachineLanguage = "en";
    ScopedLogCapture capture;
    Game::LocalizationPanel* panel = NewPanel();
    panel->SetUp();
    EXPECT_EQ(capture.CountContaining(Game::kPanelNoLanguages), 1u);
    EXPECT_EQ(panel->keys, nullptr);
    panel->OnGUI();
    EXPECT_TRUE(QuarnEngine::RecordedGUILayout().empty());
}
} // namespace
} // namespace MenuSceneTests

KX_CLASS("MenuSceneTests.dll", "MenuSceneTests", "StoredLanguageRewriter", MenuSceneTests::StoredLanguageRewriter, KavexObject)
    KX_METHOD(OnLanguageChanged)
KX_END()
