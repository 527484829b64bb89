/*
 * Gives the menu scripts plain C++ calls for preferences, scenes and scene objects. Text keys and
 * names become managed strings here, so callers such as SettingsMenu::SetUp pass literals. Reads
 * go through call sites kept in function statics; the setters, SceneAt and Copy invoke a managed
 * method found by name and parameter count.
 */
#include "game/SettingsMenuCalls.h"
#include <cstring>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
using QuarnEngine::GameObject;

namespace
{
KavexClass* const* PreferencesClass()
{
    static KavexClass* const prefs = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "PlayerPrefs");
    // The address is handed out because call sites take a pointer to the class pointer; the static
    // keeps that address valid after the return.
    return &prefs;
}

// A static managed method of the class, by name and parameter count.
void InvokeStatic(KavexClass* const* klass, const char* name, int32_t parameterCount, void** arguments)
{
    QuarnEngine::CoreInvokeOrRaise(QuarnEngine::CoreFindDeclaredMethod(*klass, name, parameterCount), nullptr, arguments);
}
} // namespace

KavexString* PreferenceString(const char* key)
{
    static const KavexInternalCallSite<KavexString*(KavexString*, KavexString*)> site(PreferencesClass(), "GetString", 2);
    return site(KavexStringNew(key), KavexStringNew(""));
}

bool HasPreference(const char* key)
{
    static const KavexInternalCallSite<bool(KavexString*)> site(PreferencesClass(), "HasKey", 1);
    return site(KavexStringNew(key));
}

void SetPreferenceString(const char* key, const char* value)
{
    void* arguments[] = {KavexStringNew(key), KavexStringNew(value)};
    InvokeStatic(PreferencesClass(), "SetString", 2, arguments);
}

void SetPreferenceInt(const char* key, int32_t value)
{
    // The integer goes in by address, unlike the strings, which are already object pointers.
    void* arguments[] = {KavexStringNew(key), &value};
    InvokeStatic(PreferencesClass(), "SetInt", 2, arguments);
}

void SavePreferences()
{
    // Neither setter above calls this, so a caller that wants a save has to ask for it.
    static const KavexInternalCallSite<void()> site(PreferencesClass(), "Save", 0);
    site();
}

void LoadScene(const char* name)
{
    QuarnEngine::SceneManagement::SceneManagerLoadScene(KavexStringNew(name), QuarnEngine::SceneManagement::LoadSceneMode::Single);
}

void LoadSceneAsync(const char* name)
{
    QuarnEngine::SceneManagement::SceneManagerLoadSceneAsync(KavexStringNew(name),
                                                             QuarnEngine::SceneManagement::LoadSceneMode::Single);
}

QuarnEngine::SceneManagement::Scene SceneAt(int32_t index)
{
    void* arguments[] = {&index};
    KavexObject* boxed = QuarnEngine::CoreInvokeOrRaise(
        QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::SceneManagement::SceneManager>, "GetSceneAt", 1),
        nullptr, arguments);
    // A struct result comes back boxed; the dereference copies it out, so the caller does not
    // depend on the box.
    return *static_cast<QuarnEngine::SceneManagement::Scene*>(KavexObjectUnbox(boxed));
}

GameObject* FindObject(KavexString* name)
{
    static const KavexInternalCallSite<GameObject*(KavexString*)> site(&gKavexClassSlot<GameObject>, "Find", 1);
    return site(name);
}

GameObject* Copy(GameObject* original)
{
    void* arguments[] = {original};
    return static_cast<GameObject*>(QuarnEngine::CoreInvokeOrRaise(
        QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::Object>, "Instantiate", 1), nullptr, arguments));
}

bool TextEquals(KavexString* text, const char* expected)
{
    // Comparing lengths first rejects a mere prefix, such as "on" against "one", and keeps the
    // loop inside both texts. A null string equals nothing, not even a text of length zero.
    const size_t length = strlen(expected);
    if (!text || static_cast<size_t>(KavexStringGetLength(text)) != length)
        return false;
    const char16_t* chars = KavexStringGetChars(text);
    for (size_t i = 0; i < length; ++i)
    {
        // Without the cast a byte above 127 could turn negative where char is signed, and would
        // then match no UTF-16 unit.
        if (chars[i] != static_cast<unsigned char>(expected[i]))
            return false;
    }
    return true;
}
} // namespace Game
