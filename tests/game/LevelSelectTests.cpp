// The level select's locks, the scene loads of the menu, the scene lookup and
// the settings menu's start.
#include <string>
#include <vector>
#include "game/LanguageMenu.h"
#include "game/LevelSelect.h"
#include "game/PlantKeys.h"
#include "game/SceneQuery.h"
#include "game/SettingsMenu.h"
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/Localization/LocalizationService.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/game/MenuSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace MenuSceneTests
{
namespace
{
// Sets up a build list of three scenes and a reset scene manager, so a test can start a load and
// read the result from the scene list. The settings menu's tests build on the same set-up.
class LevelSelectTest : public MenuSceneTest
{
protected:
    void SetUp() override
    {
        MenuSceneTest::SetUp();
        // Starts from an empty scene list, so SceneNames shows the loads of this test alone.
        ResetSceneManagerForTests();
        BuildSettings* settings = NewRegisteredObject<BuildSettings>();
        for (const char* path : {"Assets/Scenes/Menu.quarn", "Assets/Scenes/Plant.quarn", "Assets/Scenes/Planet.quarn"})
            settings->GetScenesForEditing().push_back(core::string(path));
        SetManagerAtIndex(kManagerBuildSettings, settings);
    }
    void TearDown() override
    {
        // Empties the slot that SetUp filled. The base tear-down comes last, as the base set-up
        // came first.
        SetManagerAtIndex(kManagerBuildSettings, nullptr);
        DestroyPreloadManager();
        ResetSceneManagerForTests();
        MenuSceneTest::TearDown();
    }

    // A level select over twelve shown locks.
    Game::LevelSelectMenu* NewLevelSelect()
    {
        GameObject* menuObject = NewObject("LevelSelect");
        auto* menu = AddGameScript<Game::LevelSelectMenu>(*menuObject, "LevelSelectMenu");
        auto* locks = static_cast<KavexArrayOf<QuarnEngine::GameObject*>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::GameObject>, Game::kLockCount));
        // A test may build several menus in turn. Clearing makes HiddenLocks read the newest
        // menu's locks, not those of an earlier case.
        m_Locks.clear();
        for (int32_t k = 0; k < Game::kLockCount; ++k)
        {
            m_Locks.push_back(NewObject("Lock"));
            // A managed reference stored from native code goes through the write barrier so the
            // collector learns of it. The same holds for the array's own field below.
            KavexGCWriteBarrier(&(*locks)[k], Managed(m_Locks.back()));
        }
        KavexGCWriteBarrier(&menu->lockObjects, locks);
        return menu;
    }
    // Which locks are hidden, as "1..k" of their numbers.
    std::vector<int32_t> HiddenLocks() const
    {
        // Adds 1 to turn an index into a level number. The list rises, so it can be compared with
        // Numbers, and a gap in the hidden locks shows as a difference.
        std::vector<int32_t> hidden;
        for (int32_t k = 0; k < Game::kLockCount; ++k)
        {
            if (!IsShown(m_Locks[k]))
                hidden.push_back(k + 1);
        }
        return hidden;
    }
    // The numbers 1 to last, or an empty list when last is 0.
    static std::vector<int32_t> Numbers(int32_t last)
    {
        std::vector<int32_t> numbers;
        for (int32_t k = 1; k <= last; ++k)
            numbers.push_back(k);
        return numbers;
    }
    // The names of the scenes of the scene manager's list.
    static std::vector<std::string> SceneNames()
    {
        std::vector<std::string> names;
        for (uint64_t i = 0; i < GetSceneManager().GetSceneCount(); ++i)
            names.push_back(GetSceneManager().GetSceneAt(i)->GetName().c_str());
        return names;
    }

    std::vector<GameObject*> m_Locks;
};

TEST_F(LevelSelectTest, OnlyTheLocksOfUnlockedLevelsAreHidden)
{
    // A stored level n hides the locks 1 to n - 1, held between none and twelve: 5 hides four, 13
    // hides twelve and 40 still twelve, while 0 and -7 hide none. As -1 marks the missing key, it
    // cannot be a stored value here.
    const struct
    {
        int32_t stored; // -1: absent
        int32_t hiddenThrough;
    } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {5, 4}, {12, 11}, {13, 12}, {40, 12}, {-7, 0}};
    for (const auto& probe : cases)
    {
        // Wiped for each case, so no stored level carries over into the next one.
        ResetPlayerPrefsForTests();
        if (probe.stored != -1)
            PlayerPrefs::SetInt(Game::kHighestUnlockedLevelKey, probe.stored);
        Game::LevelSelectMenu* menu = NewLevelSelect();
        menu->SetUp();
        // The field keeps the stored value as it is, even 40 or -7; the limits apply to the hiding
        // alone.
        EXPECT_EQ(menu->unlockedLevel, probe.stored == -1 ? 0 : probe.stored);
        EXPECT_EQ(HiddenLocks(), Numbers(probe.hiddenThrough)) << probe.stored;
    }
    // The cases call SetUp directly, so they would not notice a missing Start. This checks that
    // the class declares one without parameters.
    KavexClass* klass = KavexClassFromName(KavexFindImage("Game.dll"), "Game", "LevelSelectMenu");
    EXPECT_NE(QuarnEngine::CoreFindDeclaredMethod(klass, "Start", 0), nullptr);
}

TEST_F(LevelSelectTest, UnlockAllStoresTwelveAndResetShowsEveryLockAndStoresZero)
{
    Game::LevelSelectMenu* menu = NewLevelSelect();
    menu->UnlockAll();
    EXPECT_EQ(PlayerPrefs::GetInt(Game::kHighestUnlockedLevelKey, -1), 12);
    EXPECT_EQ(HiddenLocks(), Numbers(11)); // the twelfth lock waits for level 12's success

    // Changes the stored value behind the menu's back: Refresh has to read it again, since the
    // field still holds the old level.
    PlayerPrefs::SetInt(Game::kHighestUnlockedLevelKey, 13);
    menu->Refresh();
    EXPECT_EQ(HiddenLocks(), Numbers(12));
    // Begins with twelve hidden locks, so the reset has to show every one of them again.
    menu->ResetLocks();
    // The default of -1 tells a stored 0 from a removed key.
    EXPECT_EQ(PlayerPrefs::GetInt(Game::kHighestUnlockedLevelKey, -1), 0);
    EXPECT_EQ(menu->unlockedLevel, 0);
    EXPECT_TRUE(HiddenLocks().empty());
}

TEST_F(LevelSelectTest, ALevelButtonStoresItsLevelAndLoadsTheLevelScene)
{
    GameObject* loaderObject = NewObject("Loader");
    auto* loader = AddGameScript<Game::SceneLoader>(*loaderObject, "SceneLoader");
    loader->LoadLevel(7);
    EXPECT_EQ(PlayerPrefs::GetInt(Game::kCurrentLevelKey, -1), 7);
    // No frame has run since the call, so the scene must be in the list by the time LoadLevel
    // returns.
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{Game::kLevelScene}));
}

TEST_F(LevelSelectTest, TheModeChoiceLoadsTheLevelSceneTheSecondSceneOrNothing)
{
    GameObject* loaderObject = NewObject("Loader");
    auto* loader = AddGameScript<Game::SceneLoader>(*loaderObject, "SceneLoader");
    // Stored beforehand to show that choosing a mode leaves the current level alone.
    PlayerPrefs::SetInt(Game::kCurrentLevelKey, 4);

    // Values other than 0 and 1 must neither load a scene nor write the mode key.
    loader->ChooseMode(2);
    loader->ChooseMode(-1);
    EXPECT_TRUE(SceneNames().empty());
    EXPECT_FALSE(PlayerPrefs::HasKey(Game::kModeKey));

    // Choice 1 loads the level scene without storing a mode; choice 0 below also stores one, which
    // the settings menu reads at its next start.
    loader->ChooseMode(1);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{Game::kLevelScene}));
    EXPECT_EQ(PlayerPrefs::GetInt(Game::kCurrentLevelKey, -1), 4);
    EXPECT_FALSE(PlayerPrefs::HasKey(Game::kModeKey));

    loader->ChooseMode(0);
    // The second load is added behind the first, so the list holds both names in the order of the
    // calls.
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{Game::kLevelScene, Game::kSecondScene}));
    EXPECT_EQ(PlayerPrefs::GetString(Game::kModeKey, ""), Game::kModeSecondScene);
}

TEST_F(LevelSelectTest, TheSceneQueryAnswersTheLoadedSceneAtTheIndex)
{
    GameObject* loaderObject = NewObject("Loader");
    AddGameScript<Game::SceneLoader>(*loaderObject, "SceneLoader")->ChooseMode(1);
    // An assertion rather than an expectation, because the next line reads the scene at index 0.
    ASSERT_EQ(GetSceneManager().GetSceneCount(), 1u);
    // Compares handles, which identify the scene itself rather than one that shares its name.
    EXPECT_EQ(Game::SceneQuery::GetScene(0).m_Handle, GetSceneManager().GetSceneAt(0)->GetHandle());
}

// Puts a settings menu over six objects, with a language menu and its four buttons beside it. The
// settings menu gets no reference to the buttons, so their object names, which are the stored
// language names, tie a stored language to its button.
class SettingsMenuTest : public LevelSelectTest
{
protected:
    void SetUp() override
    {
        LevelSelectTest::SetUp();
        m_StartHidden = NewObject("StartHidden");
        m_Language = NewObject("LanguagePanel");
        // Begins hidden, so the tests can see SetUp show it.
        m_StartShown = NewObject("StartShown", false);
        m_ClickSound = NewObject("ClickSound");
        m_Sound = NewRegisteredObject<AudioSource>();
        // Switched on here so a test can check that it is on again after SetUp has held the sound
        // back.
        m_Sound->SetPlayOnAwake(true);
        m_ClickSound->AddComponentInternal(m_Sound);
        m_Mode = NewObject("ModePanel");
        m_FinalHidden = NewObject("FinalHidden");
        // The four language buttons, each clicking its choice on the language menu.
        GameObject* languageMenuObject = NewObject("LanguageMenu");
        auto* languageMenu = AddGameScript<Game::LanguageMenu>(*languageMenuObject, "LanguageMenu");
        // Must keep the order of kMenuLanguages, because button i gets the i-th method name.
        const char* choices[] = {"ChooseFirstLanguage", "ChooseSecondLanguage", "ChooseThirdLanguage", "ChooseFourthLanguage"};
        for (int32_t i = 0; i < Game::kMenuLanguageCount; ++i)
        {
            GameObject* buttonObject = NewObject(Game::kMenuLanguages[i].storedName);
            auto* button = reinterpret_cast<QuarnEngine::UI::Button*>(AddScript(*buttonObject, "QuarnEngine.UI.dll", "QuarnEngine.UI", "Button"));
            AddClick(button->get_onClick(), languageMenu, choices[i]);
        }
        GameObject* settingsObject = NewObject("Settings");
        m_Settings = AddGameScript<Game::SettingsMenu>(*settingsObject, "SettingsMenu");
        // Pairs each field's address with its object, so one loop can write them all through the
        // barrier.
        const std::pair<QuarnEngine::GameObject**, GameObject*> fields[] = {
            {&m_Settings->startHiddenPanel, m_StartHidden}, {&m_Settings->languagePanel, m_Language},
            {&m_Settings->startShownPanel, m_StartShown},   {&m_Settings->clickSoundObject, m_ClickSound},
            {&m_Settings->modePanel, m_Mode},               {&m_Settings->finalHiddenPanel, m_FinalHidden}};
        for (const auto& [field, object] : fields)
            KavexGCWriteBarrier(field, Managed(object));
    }

    // Adds a listener to the event's stored calls, in the form a scene keeps it: a target, a
    // method name, a mode without argument and a call state. The method is found by name, so a
    // misspelt one still compiles.
    static void AddClick(QuarnEngine::Events::QuarnEvent* event, QuarnEngine::Object* target, const char* method)
    {
        using namespace QuarnEngine::Events;
        auto* listener = static_cast<StoredListener*>(KavexObjectNew(gKavexClassSlot<StoredListener>));
        // The constructor is run explicitly after the allocation and before the fields are
        // written, so its defaults cannot overwrite them.
        QuarnEngine::CoreInvokeOrRaise(QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<StoredListener>, ".ctor", 0), listener, nullptr);
        KavexGCWriteBarrier(&listener->m_Target, target);
        KavexGCWriteBarrier(&listener->m_MethodName, KavexStringNew(method));
        listener->m_Mode = kModeNoArgument;
        listener->m_CallState = kStateEditorAndPlayer;
        event->m_PersistentCalls->m_Calls->Add(listener);
        // The listener went straight into the stored list, so the event has to be told that its
        // bindings no longer match it.
        event->m_BindingStale = true;
    }
    static std::string LoadedLanguageCode()
    {
        return Scripting::ScriptingStringToCoreString(
                   QuarnLocalization::LocalizationService::get_Instance()->get_LoadedLanguage()->languageCode)
            .c_str();
    }
    // Shown states: start hidden, language, start shown, mode, final hidden.
    std::vector<bool> Panels() const
    {
        return {IsShown(m_StartHidden), IsShown(m_Language), IsShown(m_StartShown), IsShown(m_Mode), IsShown(m_FinalHidden)};
    }

    GameObject* m_StartHidden = nullptr;
    GameObject* m_Language = nullptr;
    GameObject* m_StartShown = nullptr;
    GameObject* m_ClickSound = nullptr;
    AudioSource* m_Sound = nullptr;
    GameObject* m_Mode = nullptr;
    GameObject* m_FinalHidden = nullptr;
    Game::SettingsMenu* m_Settings = nullptr;
};

TEST_F(SettingsMenuTest, WithoutAStoredLanguageTheLanguagePanelStaysAsTheSceneHasIt)
{
    m_Settings->SetUp();
    // SetUp hides the first and last panels and shows the third whether or not a language is
    // stored; the language panel and the mode panel keep their state.
    EXPECT_EQ(Panels(), (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(LoadedLanguageCode(), "en");
    EXPECT_FALSE(PlayerPrefs::HasKey(Game::kLanguageKey));
}

TEST_F(SettingsMenuTest, TheStoredLanguagesButtonIsCopiedAndClickedWithTheSoundHeldBack)
{
    PlayerPrefs::SetString(Game::kLanguageKey, "Francais");
    // Capturing has to begin before SetUp, or its messages would be missed.
    ScopedLogCapture capture;
    m_Settings->SetUp();
    // The message is read only when there is one, since an empty capture has no entry 0.
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : "");
    // The stored name and the loaded code are different strings: "Francais" leads to "fr".
    EXPECT_EQ(LoadedLanguageCode(), "fr");
    EXPECT_EQ(PlayerPrefs::GetString(Game::kLanguageKey, ""), "Francais");
    EXPECT_TRUE(m_Sound->GetPlayOnAwake());
    EXPECT_EQ(Panels(), (std::vector<bool>{false, false, true, true, false}));
}

TEST_F(SettingsMenuTest, AStaleLanguageIsNamedOnceAndTheRestOfTheStartStillRuns)
{
    PlayerPrefs::SetString(Game::kLanguageKey, "Klingon");
    // A mode is stored as well, to show that the steps after the failed language still run.
    PlayerPrefs::SetString(Game::kModeKey, Game::kModeSecondScene);
    ScopedLogCapture capture;
    m_Settings->SetUp();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_NE(capture.Entry(0).message.find("\"Klingon\""), std::string::npos) << capture.Entry(0).message;
    EXPECT_EQ(LoadedLanguageCode(), "en");
    EXPECT_EQ(PlayerPrefs::GetString(Game::kModeKey, ""), Game::kModeReturned);
    // The language panel is hidden though no button matched: a stored name is enough for that,
    // valid or not.
    EXPECT_EQ(Panels(), (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(SettingsMenuTest, TheSecondScenesModeIsTurnedOverOnceOnly)
{
    PlayerPrefs::SetString(Game::kModeKey, Game::kModeSecondScene);
    m_Settings->SetUp();
    EXPECT_EQ(PlayerPrefs::GetString(Game::kModeKey, ""), Game::kModeReturned);
    EXPECT_FALSE(IsShown(m_Mode));

    // Shown again by hand, so a second SetUp that still hid the panel would be noticed. The stored
    // mode is already kModeReturned, so it stays shown.
    m_Mode->Activate();
    m_Settings->SetUp();
    EXPECT_EQ(PlayerPrefs::GetString(Game::kModeKey, ""), Game::kModeReturned);
    EXPECT_TRUE(IsShown(m_Mode));
}
} // namespace
} // namespace MenuSceneTests
