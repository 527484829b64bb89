#pragma once
// Layouts of rect transforms with the UI's layout components and test-only
// ones: an element reporting sizes the test sets (as an image or a text
// would), a logging group and self controller, and an ignorer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/ui/layout/LayoutRebuilder.h"
#include "managed/ui/layout/LayoutUtility.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Runtime/Math/RectOffset.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
// Reports the sizes the test gives it (priority 0 unless set, as images and
// texts have); with a tag it logs "calc-h T" and "calc-v T", and it counts
// how often a size was asked.
struct FixedLayoutElement : QuarnEngine::UI::UIBehaviour
{
    QuarnEngine::Vector2 m_Min;
    QuarnEngine::Vector2 m_Preferred;
    QuarnEngine::Vector2 m_Flexible;
    int32_t m_Priority;
    int32_t m_SizeReads;
    KavexString* m_Tag;

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    float get_minWidth() { return Read(m_Min.x); }
    float get_preferredWidth() { return Read(m_Preferred.x); }
    float get_flexibleWidth() { return Read(m_Flexible.x); }
    float get_minHeight() { return Read(m_Min.y); }
    float get_preferredHeight() { return Read(m_Preferred.y); }
    float get_flexibleHeight() { return Read(m_Flexible.y); }
    int32_t get_layoutPriority() { return m_Priority; }

private:
    float Read(float value)
    {
        ++m_SizeReads;
        return value;
    }
};

// A layout group that lays out nothing: it logs "calc-h T", "calc-v T",
// "set-h T" and "set-v T".
struct LoggingLayoutGroup : QuarnEngine::UI::UIBehaviour
{
    KavexString* m_Tag;

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    float get_minWidth() { return -1.0f; }
    float get_preferredWidth() { return -1.0f; }
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return -1.0f; }
    float get_preferredHeight() { return -1.0f; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }
    void SetLayoutHorizontal();
    void SetLayoutVertical();
};

// A self controller that logs "set-h T" and "set-v T".
struct LoggingSelfController : QuarnEngine::UI::UIBehaviour
{
    KavexString* m_Tag;

    void SetLayoutHorizontal();
    void SetLayoutVertical();
};

// Answers ignoreLayout with the test's value.
struct TestLayoutIgnorer : QuarnEngine::UI::UIBehaviour
{
    bool m_Ignore;

    bool get_ignoreLayout() { return m_Ignore; }
};

// Logs "dims T" on each "OnRectTransformDimensionsChange"; with a pivot to
// take, its first message sets its rect's pivot, as a script reacting to
// its resize might.
struct DimensionsChangeRecorder : QuarnEngine::UI::UIBehaviour
{
    KavexString* m_Tag;
    QuarnEngine::Vector2 m_PivotToTake;
    KavexBoolean m_TakesPivot;

    void OnRectTransformDimensionsChange();
};

class LayoutTest : public GraphicTest
{
protected:
    // An active object with a rect transform of the size under the parent,
    // anchored and pivoted at the centre of it.
    static ::GameObject* NewRect(const char* name, ::GameObject* parent, float width = 100.0f, float height = 100.0f)
    {
        ::GameObject* gameObject = NewRectObject(name, parent, width, height);
        gameObject->Activate();
        return gameObject;
    }
    // A UI component of the class added to the object.
    template <class T>
    T* AddUI(::GameObject& gameObject, const char* className)
    {
        return AddScript<T>(gameObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", className);
    }
    template <class T>
    T* AddTest(::GameObject& gameObject, const char* className)
    {
        return AddScript<T>(gameObject, kUITestsImage, "UITests", className);
    }
    FixedLayoutElement* AddFixed(::GameObject& gameObject, QuarnEngine::Vector2 min, QuarnEngine::Vector2 preferred,
                                 QuarnEngine::Vector2 flexible = {-1.0f, -1.0f}, int32_t priority = 0, const char* tag = nullptr);
    LoggingLayoutGroup* AddLoggingGroup(::GameObject& gameObject, const char* tag);
    LoggingSelfController* AddLoggingSelfController(::GameObject& gameObject, const char* tag);
    DimensionsChangeRecorder* AddDimensionsChangeRecorder(::GameObject& gameObject, const char* tag);

    static QuarnEngine::RectTransform* RectOf(::GameObject& gameObject)
    {
        return static_cast<QuarnEngine::RectTransform*>(Scripting::ScriptingWrapperFor(gameObject.GetTransformPtr()));
    }
    static ::RectTransform& NativeRect(::GameObject& gameObject)
    {
        return *static_cast<::RectTransform*>(gameObject.GetTransformPtr());
    }
    static void SetPadding(QuarnEngine::UI::LayoutGroup* group, int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        *static_cast<::RectOffset*>(group->m_Padding->m_NativePtr) = {left, right, top, bottom};
    }
    static void Rebuild(::GameObject& root) { QuarnEngine::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(root)); }

    // The names of the roots the layout queue holds, in queue order.
    static std::vector<std::string> QueuedRoots();
    // The rebuilders waiting in the pool.
    static int32_t PooledRebuilders();
};
} // namespace UITests
