#pragma once
// Menu objects built in memory for the menu scripts' tests: the script
// manager over the engine's, the UI's, the localization service's and the
// game's images, an empty preference store, and a catalog of the four
// languages whose every text reads "<code>:<key>".
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "tests/Support/ObjectModelTestSupport.h"

class GameObject;
class KavexManager;
class ScopedLocalizationCatalog;
class ScopedPreferencesFolder;
struct KavexObject;
namespace QuarnEngine
{
struct GameObject;
}

namespace MenuSceneTests
{
class MenuSceneTest : public ObjectModelTest
{
protected:
    MenuSceneTest();
    ~MenuSceneTest() override;
    void SetUp() override;
    void TearDown() override;

    // The catalog's text of a key in a language.
    static std::string CatalogText(const char* code, const char* key) { return std::string(code) + ":" + key; }
    // A scene object, active unless asked.
    static GameObject* NewObject(const char* name, bool active = true);
    // A script of that class on the object; its instance.
    KavexObject* AddScript(GameObject& gameObject, const char* image, const char* nameSpace, const char* className);
    template <class T>
    T* AddGameScript(GameObject& gameObject, const char* className)
    {
        return reinterpret_cast<T*>(AddScript(gameObject, "Game.dll", "Game", className));
    }
    // An object with a UI Text showing the text.
    GameObject* NewTextObject(const char* name, const char* text = "");
    static QuarnEngine::GameObject* Managed(GameObject* gameObject);
    static std::string TextOf(GameObject* textObject);
    static std::string StoredLanguage();
    static bool IsShown(GameObject* gameObject);

    KavexManager* m_Manager = nullptr;
    std::unique_ptr<ScopedPreferencesFolder> m_Preferences;
    std::unique_ptr<ScopedLocalizationCatalog> m_Catalog;
};
} // namespace MenuSceneTests
