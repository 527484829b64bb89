#pragma once
// The UI tests' scripting set-up: the core modules, the UI assembly and the
// tests' own classes, on a fresh object model; game objects with UI scripts.
#include <cstdint>
#include <string>
#include <vector>
// The engine headers of the text and image tests come first: they name types
// that the tests' using-declarations would make ambiguous when the test
// files compile together as one unit.
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

class GameObject;
class KavexManager;

namespace UITests
{
inline constexpr char kUITestsImage[] = "UITests.dll";

// Hits its own game object at a fixed distance and sorting order.
struct FixedHitRaycaster : QuarnEngine::UI::BaseRaycaster
{
    float m_HitDistance;
    int32_t m_HitSortingOrder;

    void Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results);
};

// A raycaster with a camera and priorities the test sets; it hits nothing.
struct PrioritizedRaycaster : QuarnEngine::UI::BaseRaycaster
{
    QuarnEngine::Camera* m_Camera;
    int32_t m_SortOrder;
    int32_t m_RenderOrder;

    void Raycast(QuarnEngine::UI::PointerEventData*, QuarnEngine::UI::RaycastResultList*) {}
    QuarnEngine::Camera* get_eventCamera() { return m_Camera; }
    int32_t get_sortOrderPriority() { return m_SortOrder; }
    int32_t get_renderOrderPriority() { return m_RenderOrder; }
};

// What the tests' handlers and modules did, in order ("click A", "select B", ...).
std::vector<std::string>& UIEventLog();

// Handles clicks, selection and deselection, logging each under its tag;
// it may throw, or select another object from its select handler.
struct LoggingHandler : QuarnEngine::KavexBehaviour
{
    KavexString* m_Tag;
    bool m_Throws;
    QuarnEngine::GameObject* m_SelectFromHandler;
    int32_t m_NestedHierarchyDepth; // > 0: a click delivers another hierarchy click from the object this many levels up

    void OnPointerClick(QuarnEngine::UI::PointerEventData* eventData);
    void OnSelect(QuarnEngine::UI::BaseEventData* eventData);
    void OnDeselect(QuarnEngine::UI::BaseEventData* eventData);
};

// A click handler that is a component but not a behaviour: it has no enabled state.
struct ComponentClickHandler : QuarnEngine::Component
{
    void OnPointerClick(QuarnEngine::UI::PointerEventData*) { UIEventLog().push_back("click component"); }
};

// An input module whose answers the test sets, logging every step.
struct ScriptedInputModule : QuarnEngine::UI::BaseInputModule
{
    KavexString* m_Tag;
    bool m_Supported;
    bool m_WantsToActivate;

    bool IsModuleSupported();
    bool ShouldActivateModule();
    void UpdateModule();
    void ActivateModule();
    void DeactivateModule();
    void Process();
};

class UITest : public ObjectModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new instance as the engine makes one: allocated, then constructed.
    template <class T>
    static T* NewUI()
    {
        return reinterpret_cast<T*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<T>));
    }

    // A game object with its transform, under the parent when given.
    static ::GameObject* NewObject(const char* name, ::GameObject* parent = nullptr, bool active = true);
    static QuarnEngine::GameObject* Managed(::GameObject* gameObject);
    // Adds a script component of the class (UI or test assembly) and returns its instance.
    template <class T>
    T* AddScript(::GameObject& gameObject, const char* image, const char* nameSpace, const char* className)
    {
        return static_cast<T*>(AddScriptInstance(gameObject, image, nameSpace, className));
    }
    LoggingHandler* AddHandler(::GameObject& gameObject, const char* tag);

    KavexManager* m_Manager = nullptr;

private:
    void* AddScriptInstance(::GameObject& gameObject, const char* image, const char* nameSpace, const char* className);
};
} // namespace UITests
