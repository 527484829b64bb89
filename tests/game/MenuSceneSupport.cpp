/*
 * Builds the world in which the menu scripts run: a catalog generated from the game's own key and
 * language tables, a temporary preference store and a script manager with the needed images
 * loaded. SetUp puts these in place in that order, and TearDown removes the test's objects before
 * the catalog and the store they may still use. Tests then create native objects, attach scripts
 * to them by class name and call the returned managed instances directly. Texts and the stored
 * language are read back as plain strings, with markers for missing values.
 */
#include "tests/game/MenuSceneSupport.h"
#include "game/LocalizedMenuKeys.h"
#include "game/PlantKeys.h"
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "tests/managed/Localization/ScopedLocalizationCatalog.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace MenuSceneTests
{
namespace
{
std::string MenuLanguageList()
{
    std::string text = R"({"languages": [)";
    for (const Game::MenuLanguage& language : Game::kMenuLanguages)
    {
        // The comma depends on the last character written: after "[" there is none, after the "}"
        // of an earlier entry there is one. Names go in unescaped, so they must hold no quotes or
        // backslashes.
        text += std::string(text.back() == '[' ? "" : ",") + R"({"code": ")" + language.code + R"(", "name": ")" +
                language.storedName + R"(", "displayName": ")" + language.displayName + R"("})";
    }
    return text + "]}";
}

std::string MenuLanguageTable(const char* code)
{
    std::string text = std::string(R"({"code": ")") + code + R"(", "texts": {)";
    bool first = true;
    const auto add = [&](const char* key) {
        // The search includes both quotes and the colon, so only a whole key counts as a repeat. A
        // value such as "de:MenuQuit" does not match, because its opening quote stands before the
        // code.
        const std::string entry = std::string("\"") + key + "\"";
        if (text.find(entry + ":") != std::string::npos)
            return;
        text += (first ? "" : ", ") + entry + ": \"" + code + ":" + key + "\"";
        first = false;
    };
    // Main menu keys go first and a panel key already among them is skipped, so the table begins
    // with kMainMenuKeys[0] in every language.
    for (const char* key : Game::kMainMenuKeys)
        add(key);
    for (const char* key : Game::kPanelKeys)
        add(key);
    return text + "}}";
}
} // namespace

// Defined here and not in the header, where the types held by the unique_ptr members are only
// declared and could not be destroyed.
MenuSceneTest::MenuSceneTest() = default;
MenuSceneTest::~MenuSceneTest() = default;

void MenuSceneTest::SetUp()
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    m_Preferences = std::make_unique<ScopedPreferencesFolder>();
    // An empty root means there is no temporary folder, so the test stops before it can write any
    // preferences.
    ASSERT_FALSE(m_Preferences->Root().empty());
    m_Catalog = std::make_unique<ScopedLocalizationCatalog>(std::initializer_list<ScopedLocalizationCatalog::File>{
        {"languages.json", MenuLanguageList()},
        {"en.json", MenuLanguageTable("en")},
        {"de.json", MenuLanguageTable("de")},
        {"fr.json", MenuLanguageTable("fr")},
        {"es.json", MenuLanguageTable("es")}});
    m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                           {"QuarnEngine.CoreModule.dll", 2},
                                           {QuarnEngine::UI::kUIImage, 0},
                                           {QuarnEngine::kAudioModuleImage, 2},
                                           {QuarnEngine::kIMGUIModuleImage, 2},
                                           {QuarnLocalization::kLocalizationImage, 0},
                                           {"Game.dll", 0}});
}

void MenuSceneTest::TearDown()
{
    // The base goes first, while the catalog and the preferences still exist; those two then go in
    // the reverse of the order they were made.
    ObjectModelTest::TearDown();
    m_Catalog.reset();
    m_Preferences.reset();
}

GameObject* MenuSceneTest::NewObject(const char* name, bool active)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->SetName(name);
    // The transform is added before activation, so the object is complete when it becomes active.
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    if (active)
        gameObject->Activate();
    return gameObject;
}

KavexObject* MenuSceneTest::AddScript(GameObject& gameObject, const char* image, const char* nameSpace, const char* className)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string(nameSpace), core::string(image));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    // The behaviour joins its object before it gets its script, so the instance belongs to a
    // behaviour that already has an object. The script itself must be initialised and registered
    // by then, as its class is found from the image, namespace and class name.
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject.AddComponentInternal(behaviour);
    behaviour->SetScript(script);
    return static_cast<KavexObject*>(behaviour->GetInstance());
}

GameObject* MenuSceneTest::NewTextObject(const char* name, const char* text)
{
    GameObject* gameObject = NewObject(name);
    auto* component = reinterpret_cast<QuarnEngine::UI::Text*>(AddScript(*gameObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Text"));
    component->set_text(KavexStringNew(text));
    return gameObject;
}

QuarnEngine::GameObject* MenuSceneTest::Managed(GameObject* gameObject)
{
    return static_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(gameObject));
}

std::string MenuSceneTest::TextOf(GameObject* textObject)
{
    KavexString* value = QuarnEngine::GetComponent<QuarnEngine::UI::Text>(Managed(textObject))->get_text();
    // A null string is kept apart from an empty one, so a text that was never set does not pass as
    // "".
    return value ? Scripting::ScriptingStringToCoreString(value).c_str() : "<null>";
}

std::string MenuSceneTest::StoredLanguage()
{
    // Asking HasKey first tells a key that was never stored from one stored as an empty string.
    return PlayerPrefs::HasKey(Game::kLanguageKey) ? PlayerPrefs::GetString(Game::kLanguageKey, "").c_str() : "<absent>";
}

bool MenuSceneTest::IsShown(GameObject* gameObject)
{
    return gameObject->IsSelfActive();
}
} // namespace MenuSceneTests
