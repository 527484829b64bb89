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
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/BuiltinGUISkin.h"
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

// The machine language that the next panel set-up will see. It is a global that no teardown
// clears, so each panel test assigns it before calling SetUp on its panel.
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
        // Both sides of each object are kept: the native pointers go to `natives`, in index order,
        // for reading texts back, and the managed wrappers go into the array the script uses.
        // Elements are stored through the write barrier because the array is a collected object
        // holding references.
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
    // The parameter count is part of the lookup, so a method of the right name with another
    // signature does not count. OnLanguageChanged and SetLanguage are the two entries here that
    // take an argument.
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
        // This stops the test at an unknown class, before the null class can reach the method
        // lookup below.
        ASSERT_NE(klass, nullptr) << entry.className;
        EXPECT_NE(QuarnEngine::CoreFindDeclaredMethod(klass, entry.message, entry.parameters), nullptr)
            << entry.className << "." << entry.message;
    }
}

TEST_F(LocalizedMenuTest, TheMainMenuRestoresTheStoredLanguageThenFillsItsEightyTexts)
{
    // The match is on the stored name, not on the code: "Francais" gives "fr", while "fr" itself
    // is as unknown as "Klingon" and ends in "en", the same result as an empty store.
    const struct
    {
        const char* stored; // null: no stored language
        const char* code;
    } cases[] = {{nullptr, "en"}, {"Francais", "fr"}, {"Espanol", "es"}, {"Deutsch", "de"}, {"Klingon", "en"}, {"fr", "en"}};
    for (const auto& probe : cases)
    {
        // Each case starts without a service, so the language loaded by one case cannot carry into
        // the next. Otherwise "de" from the "Deutsch" case could still be loaded when "Klingon" is
        // tried.
        QuarnLocalization::DestroyLocalizationService();
        ResetPlayerPrefsForTests(); // nothing was saved: the store starts empty
        if (probe.stored)
            PlayerPrefs::SetString(Game::kLanguageKey, probe.stored);
        GameObject* menuObject = NewObject("Menu");
        auto* menu = AddGameScript<Game::LocalizedMainMenu>(*menuObject, "LocalizedMainMenu");
        std::vector<GameObject*> texts;
        // The array has to be in place before ApplyTexts, which the test calls directly in place
        // of the engine's Start message.
        KavexGCWriteBarrier(&menu->menuTexts, TextObjects(Game::kMainMenuTextCount, texts));
        menu->ApplyTexts();
        EXPECT_EQ(LoadedCode(), probe.code) << (probe.stored ? probe.stored : "none");
        // Text i belongs to key i, so the order of the objects matters as well as their number.
        // With "Francais" stored, object 0 must read "fr:" followed by kMainMenuKeys[0].
        for (int32_t i = 0; i < Game::kMainMenuTextCount; ++i)
            EXPECT_EQ(TextOf(texts[i]), CatalogText(probe.code, Game::kMainMenuKeys[i])) << i;
    }
}

TEST_F(LocalizedMenuTest, RestoringReadsTheKeyAfreshForEachLanguage)
{
    // Switching to the second language stores the fourth: the later
    // comparisons see the new value.
    PlayerPrefs::SetString(Game::kLanguageKey, "Deutsch");
    // The trace is: "Deutsch" matches the second language and loads "de"; that change calls the
    // handler, which stores "Espanol"; the comparison with the fourth language then matches and
    // loads "es". Reading the key once up front would stop at "de".
    auto* rewriter = static_cast<StoredLanguageRewriter*>(KavexObjectNew(gKavexClassSlot<StoredLanguageRewriter>));
    Game::AddLanguageHandler(rewriter, "OnLanguageChanged");
    Game::RestoreStoredLanguage();
    EXPECT_EQ(LoadedCode(), "es");
}

TEST_F(LocalizedMenuTest, ThePanelRefreshesItsSevenTextsInTheStoredLanguage)
{
    // Nothing in this test switches the service, so German texts can come only from Refresh itself
    // restoring the stored language before it fills the array.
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
    // The authored text doubles as the key: Apply looks up "MenuQuit" and overwrites it with
    // "de:MenuQuit". After that the object no longer shows its key.
    GameObject* authored = NewTextObject("Authored", "MenuQuit");
    auto* localized = AddGameScript<Game::LocalizedText>(*authored, "LocalizedText");
    localized->Apply();
    EXPECT_EQ(TextOf(authored), CatalogText("de", "MenuQuit"));

    GameObject* watched = NewTextObject("Watched");
    auto* watcher = AddGameScript<Game::LocalizedTextWatcher>(*watched, "LocalizedTextWatcher");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(watcher->key), Game::kTextWatcherDefaultKey);
    // Subscribing also writes the text in the current language at once; the next check passes
    // without any language change in between.
    watcher->Subscribe();
    EXPECT_EQ(TextOf(watched), CatalogText("de", Game::kTextWatcherDefaultKey));

    // The switch to French goes through the menu button, not the service directly. The subscribed
    // watcher must move to "fr", while the text applied once stays at "de".
    GameObject* buttons = NewObject("Languages");
    AddGameScript<Game::LanguageMenu>(*buttons, "LanguageMenu")->ChooseThirdLanguage();
    EXPECT_EQ(TextOf(watched), CatalogText("fr", Game::kTextWatcherDefaultKey));
    EXPECT_EQ(TextOf(authored), CatalogText("de", "MenuQuit"));

    watcher->Unsubscribe();
    // After Unsubscribe a further change to Spanish must not reach the watcher, so its text stays
    // at the French one.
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
    // The entries must stand in the order of kMenuLanguages, because one index picks both the
    // method and the expected code and stored name.
    void (Game::LanguageMenu::*choose[])() = {&Game::LanguageMenu::ChooseFirstLanguage, &Game::LanguageMenu::ChooseSecondLanguage,
                                               &Game::LanguageMenu::ChooseThirdLanguage, &Game::LanguageMenu::ChooseFourthLanguage};
    // Going from last to first makes every press a real change. English is what loads when nothing
    // is stored, so starting with it could pass without any switch; here it comes last, after
    // German.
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
    // The GUI running over a 1334 x 400 screen, with the built-in skin whose
    // labels and buttons measure with the fixed test font (10 points a
    // letter, 5 a space, lines 10 high).
    void SetUp() override
    {
        // The base set-up comes first because installing the skin below needs the script manager
        // it starts.
        LocalizedMenuTest::SetUp();
        QuarnLocalization::SetSystemLanguageSource(&PanelMachineLanguage);
        TextRenderingModuleStartup();
        IMGUIModuleStartup();
        CreateScreenManager();
        // The width leaves room for two 460-wide cells side by side (920) and for the 960-wide
        // language buttons. The height is small so that both lists are taller than their views and
        // have to scroll.
        GetScreenManager().SetResolution(1334, kScreenHeight);
        QuarnEngine::GUISkin* skin = InstallBuiltinGUISkinForTests(*m_Manager, m_Files);
        ASSERT_NE(skin, nullptr);
        // Styles refer to their font by instance ID, so the ID is written into the native style
        // behind each managed one. Sizes checked in the tests, such as 10 for a line, depend on
        // this font.
        const int32_t font = MakeFixedTestFont()->GetInstanceID();
        for (QuarnEngine::GUIStyle* style : {skin->get_label(), skin->get_button()})
            static_cast<::GUIStyle*>(style->m_Ptr)->m_Font = font;
    }
    void TearDown() override
    {
        // The source is a function of this file, so it is taken out of the service before the next
        // fixture runs. The modules below then stop in the reverse of their start order, IMGUI
        // before text rendering.
        QuarnLocalization::SetSystemLanguageSource(nullptr);
        IMGUIModuleShutdown();
        TextRenderingModuleShutdown();
        DestroyScreenManager();
        QuarnEngine::GUISkin::CleanupRoots();
        // googletest runs TearDown even when SetUp stopped at a failed assertion, so the file
        // manager may not exist yet.
        if (m_Files)
            ResetBuiltinResourcesForTests();
        LocalizedMenuTest::TearDown();
        // The file manager is released last, so it is still there while the base fixture takes
        // down its objects.
        m_Files.reset();
    }
    Game::LocalizationPanel* NewPanel()
    {
        GameObject* panelObject = NewObject("LocalizationPanel");
        return AddGameScript<Game::LocalizationPanel>(*panelObject, "LocalizationPanel");
    }
    static int32_t InstanceID(Game::LocalizationPanel* panel)
    {
        // The panel's managed object is followed back to its native behaviour, whose instance ID
        // is the key under which LaidOut finds the panel's layout.
        return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(panel))->GetInstanceID();
    }
    // One event through the GUI manager: its Layout pass, then the event's own pass.
    static int64_t Send(int64_t type, Vector2f mouse = Vector2f(0, 0))
    {
        InputEvent event(0);
        event.type = type;
        event.mousePosition = mouse;
        IMGUI::GetGUIManager()->DoGUIEvent(event, type == QuarnEngine::kEventRepaint ? IMGUI::GUIManager::Mode::kRepaint
                                                                                     : IMGUI::GUIManager::Mode::kInput);
        // The type doubles as the result: a control that takes the event turns it into kEventUsed,
        // and an event nobody takes comes back with the type it was sent with.
        return event.type;
    }
    // The panel's tree as its last Layout pass recorded and placed it.
    static QuarnEngine::GUILayoutGroup* LaidOut(Game::LocalizationPanel* panel)
    {
        // This reads what is cached and lays out nothing, so a Send must come first. The
        // rectangles describe that pass, not any scroll or language change made since.
        return QuarnEngine::GUILayoutUtility::SelectLayoutCache(InstanceID(panel), false)->m_TopGroup;
    }
    static QuarnEngine::GUILayoutGroup* GroupAt(QuarnEngine::GUILayoutGroup* group, int32_t index)
    {
        return QuarnEngine::AsGUILayoutGroup(group->EntryAt(index));
    }

    static constexpr int32_t kScreenHeight = 400;
    std::unique_ptr<FakePersistentManager> m_Files;
};

TEST_F(LocalizationPanelTest, LaysOutTheLanguageTheKeysAndTheLanguageButtonsAndAClickOnOneSwitches)
{
    // The catalog has "de" but no "de-CH", so the region must be dropped for the language to be
    // found.
    gPanelMachineLanguage = "de-CH";
    Game::LocalizationPanel* panel = NewPanel();
    panel->SetUp();
    EXPECT_EQ(LoadedCode(), "de");
    // One offset lies within its range and one far beyond it: 35 must survive the pass unchanged,
    // while 1000 must be cut back to the end of the languages' view.
    panel->keyScroll = QuarnEngine::Vector2(0.0f, 35.0f);
    panel->languageScroll = QuarnEngine::Vector2(0.0f, 1000.0f); // to the end
    EXPECT_EQ(Send(QuarnEngine::kEventRepaint), QuarnEngine::kEventRepaint);

    // The label, the header row, the keys' view and the languages' view, down the screen.
    QuarnEngine::GUILayoutGroup* top = LaidOut(panel);
    ASSERT_EQ(top->EntryCount(), 4);
    const QuarnEngine::Rect label = top->EntryAt(0)->rect;
    QuarnEngine::GUILayoutGroup* header = GroupAt(top, 1);
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->m_IsVertical);
    ASSERT_EQ(header->EntryCount(), 2);
    const QuarnEngine::Rect keyCell = header->EntryAt(0)->rect, textCell = header->EntryAt(1)->rect;
    EXPECT_EQ(label.m_Height, 10.0f) << "one line of text";
    EXPECT_EQ(keyCell.m_Width, 460.0f);
    EXPECT_EQ(textCell.m_Width, 460.0f);
    EXPECT_EQ(textCell.m_X, keyCell.get_xMax()) << "side by side";
    EXPECT_EQ(textCell.m_Y, label.get_yMax());

    auto* keys = static_cast<QuarnEngine::GUIScrollGroup*>(GroupAt(top, 2));
    auto* languages = static_cast<QuarnEngine::GUIScrollGroup*>(GroupAt(top, 3));
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(languages, nullptr);
    const int32_t keyCount = panel->keys->get_Count();
    // These are the distinct keys of the catalog, which writes a key shared by the main menu and
    // the panel once. At 10 a row they make the content height of 690 checked below.
    ASSERT_EQ(keyCount, 69);
    ASSERT_EQ(keys->EntryCount(), keyCount);
    EXPECT_EQ(GroupAt(keys, 0)->EntryAt(1)->rect.m_Width, 460.0f);
    EXPECT_EQ(keys->m_ContentHeight, 690.0f) << "69 rows";
    EXPECT_LT(keys->rect.m_Height, 690.0f) << "they scroll";
    // The view is lower than the 400-high screen, so at least 290 of the 690 can be scrolled and
    // 35 needs no clamping.
    EXPECT_EQ(panel->keyScroll.y, 35.0f);
    EXPECT_EQ(languages->rect.get_yMax(), float(kScreenHeight)) << "the views share the rest of the screen";
    ASSERT_EQ(languages->EntryCount(), Game::kMenuLanguageCount);
    for (int32_t i = 0; i < Game::kMenuLanguageCount; ++i)
        EXPECT_EQ(languages->EntryAt(i)->rect.m_Width, 960.0f) << i;
    // The largest offset is the content height less the view height. It must be above zero, or the
    // clamping check would say nothing.
    const float lastScroll = languages->m_ContentHeight - languages->rect.m_Height;
    ASSERT_GT(lastScroll, 0.0f);
    EXPECT_EQ(panel->languageScroll.y, lastScroll) << "clamped to the end";

    // A click on "Español", the last button, scrolled into view, switches;
    // the panel re-reads the keys of the new language.
    const int32_t spanishIndex = Game::kMenuLanguageCount - 1;
    ASSERT_STREQ(Game::kMenuLanguages[spanishIndex].displayName, "Español");
    // A button's rectangle is relative to the scrolled content, while the mouse is in screen
    // coordinates, so the view's origin is added and the scroll offset subtracted. Say the view
    // starts at y 300, the offset is 15 and the button sits at 30 with height 10: its centre is at
    // 300 + 30 - 15 + 5 = 320.
    const QuarnEngine::Rect spanish = languages->EntryAt(spanishIndex)->rect;
    const Vector2f centre(languages->rect.m_X + spanish.m_X + spanish.m_Width / 2,
                          languages->rect.m_Y + spanish.m_Y - lastScroll + spanish.m_Height / 2);
    QuarnLocalization::KeyList* before = panel->keys;
    // The press is taken but switches nothing; the language changes on release over the same
    // button. Both events are needed to make a click.
    EXPECT_EQ(Send(QuarnEngine::kEventMouseDown, centre), QuarnEngine::kEventUsed);
    EXPECT_EQ(LoadedCode(), "de");
    EXPECT_EQ(Send(QuarnEngine::kEventMouseUp, centre), QuarnEngine::kEventUsed);
    EXPECT_EQ(LoadedCode(), "es");
    EXPECT_NE(panel->keys, before);
    panel->Unsubscribe();
    LocalizationService::get_Instance()->ChangeLanguage(KavexStringNew("en"));
    // Every language's table starts with the same key, so this shows that the list is still held
    // and readable after Unsubscribe, whichever language it was read from.
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(panel->keys->get_Item(0)), Game::kMainMenuKeys[0]);
}

TEST_F(LocalizationPanelTest, WithoutTheMachinesLanguageItLogsAndKeepsTheCurrentOne)
{
    gPanelMachineLanguage = "ja-JP";
    // The capture must be open before SetUp runs, since the message is logged from there.
    ScopedLogCapture capture;
    NewPanel()->SetUp();
    EXPECT_EQ(LoadedCode(), "en");
    EXPECT_EQ(capture.CountContaining(Game::kPanelNoSystemLanguage), 1u);
}

TEST_F(LocalizationPanelTest, WithoutLanguagesItLogsAnErrorAndLaysOutNothing)
{
    // The language list is emptied before the panel first asks for it. The machine language is a
    // code the catalog normally has, so the error can come only from the missing list.
    m_Catalog->Write("languages.json", "{}");
    gPanelMachineLanguage = "en";
    ScopedLogCapture capture;
    Game::LocalizationPanel* panel = NewPanel();
    panel->SetUp();
    EXPECT_EQ(capture.CountContaining(Game::kPanelNoLanguages), 1u);
    EXPECT_EQ(panel->keys, nullptr);
    // The GUI pass runs with a null key list, which the panel has to tolerate by adding no entries
    // at all.
    Send(QuarnEngine::kEventRepaint);
    EXPECT_EQ(LaidOut(panel)->EntryCount(), 0);
}
} // namespace
} // namespace MenuSceneTests

// Registration gives the handler a managed class, which KavexObjectNew needs to create it and
// through which its method can be found by the name "OnLanguageChanged".
KX_CLASS("MenuSceneTests.dll", "MenuSceneTests", "StoredLanguageRewriter", MenuSceneTests::StoredLanguageRewriter, KavexObject)
    KX_METHOD(OnLanguageChanged)
KX_END()
