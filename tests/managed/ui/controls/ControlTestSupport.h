#pragma once
// Controls on a native canvas with an event system: rect objects placed in
// their parents, pointers at points of a rect (the points the pointer gives
// are world points: no camera looks at the canvas), navigation moves, a
// clock stepped by whole frames, and listeners that log the values their
// events carry.
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
// Logs "TAG VALUE" for each value an event passes to it.
struct ValueLogger : KavexObject
{
    KavexString* m_Tag;
    System::Collections::Generic::List<KavexObject*>* m_ClearsList; // emptied by OnRecord when set

    void Log(const char* value)
    {
        UIEventLog().push_back(std::string(Scripting::ScriptingStringToCoreString(m_Tag).c_str()) + " " + value);
    }
    void OnBool(bool value) { Log(value ? "true" : "false"); }
    void OnFloat(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        Log(text);
    }
    void OnInt(int32_t value) { Log(std::to_string(value).c_str()); }
    void OnString(KavexString* value) { Log(value ? Scripting::ScriptingStringToCoreString(value).c_str() : "(none)"); }
    // Logs "TAG record"; a tag starting with '!' raises after logging.
    void OnRecord(QuarnEngine::UI::BaseEventData* eventData);
    void OnVector(QuarnEngine::Vector2 value)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%g %g", value.x, value.y);
        Log(text);
    }
};

double& ControlTestClock();

class ControlTest : public GraphicTest
{
public:
    static constexpr double kFrameSeconds = 1.0 / 30.0;

protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        ControlTestClock() = 10.0;
        SetTimeSinceStartupSource([] { return ControlTestClock(); });
        ResetTimeManagerForTests();
        m_Canvas = NewCanvas("Canvas");
        ::GameObject* systemObject = NewRectObject("EventSystem", nullptr, 0.0f, 0.0f);
        systemObject->Activate();
        m_System = AddScript<QuarnEngine::UI::EventSystem>(*systemObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "EventSystem");
        // Steady frames: the first one only starts the clock.
        for (int32_t i = 0; i < 3; ++i)
            Frame();
    }
    void TearDown() override
    {
        ClearStaticList(gKavexClassSlot<QuarnEngine::UI::EventSystem>, "s_EventSystems");
        QuarnEngine::UI::Selectable::s_SelectableCount = 0;
        QuarnEngine::UI::Selectable::s_IsDirty = false;
        SetTimeSinceStartupSource(nullptr);
        ResetTimeManagerForTests();
        GraphicTest::TearDown();
    }

public:
    // One frame of the clock (a zero-time one when asked).
    static void Frame(double seconds = kFrameSeconds)
    {
        ControlTestClock() += seconds;
        GetTimeManager().Update();
    }

    // An inactive rect of the size under the parent (the canvas when none),
    // anchored between the two anchors and placed at the position.
    ::GameObject* NewPlacedRect(const char* name, ::GameObject* parent, Vector2f size, Vector2f position = Vector2f(0.0f, 0.0f),
                                Vector2f anchorMin = Vector2f(0.5f, 0.5f), Vector2f anchorMax = Vector2f(0.5f, 0.5f))
    {
        ::GameObject* object = NewRectObject(name, parent ? parent : &ObjectOf(m_Canvas), size.x, size.y);
        auto& rect = NativeRectOf(*object);
        rect.SetAnchorMin(anchorMin);
        rect.SetAnchorMax(anchorMax);
        rect.SetAnchoredPosition(position);
        return object;
    }
    // A stretched child filling its parent but for the insets on each side.
    ::GameObject* NewStretchedRect(const char* name, ::GameObject* parent, Vector2f inset = Vector2f(0.0f, 0.0f))
    {
        return NewPlacedRect(name, parent, Vector2f(-2.0f * inset.x, -2.0f * inset.y), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f),
                             Vector2f(1.0f, 1.0f));
    }
    template <class T>
    T* AddControl(::GameObject& object, const char* className)
    {
        return AddScript<T>(object, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", className);
    }

    static ::RectTransform& NativeRectOf(::GameObject& object) { return *static_cast<::RectTransform*>(object.GetTransformPtr()); }
    static QuarnEngine::RectTransform* RectOf(::GameObject& object)
    {
        return static_cast<QuarnEngine::RectTransform*>(Scripting::ScriptingWrapperFor(object.GetTransformPtr()));
    }
    // The point of the rect at the fractions of its width and height, as a pointer gives it.
    static QuarnEngine::Vector2 PointIn(::GameObject& object, float u, float v)
    {
        ::RectTransform& rect = NativeRectOf(object);
        const Rectf r = rect.GetRect();
        const Vector3f world = rect.TransformPoint(Vector3f(r.x + r.width * u, r.y + r.height * v, 0.0f));
        return QuarnEngine::Vector2(world.x, world.y);
    }

    QuarnEngine::UI::PointerEventData* Pointer(QuarnEngine::Vector2 position, int32_t button = QuarnEngine::UI::kInputButtonLeft)
    {
        auto* data = static_cast<QuarnEngine::UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::UI::PointerEventData>));
        data->ctor(m_System);
        data->button = button;
        data->set_position(position);
        return data;
    }
    QuarnEngine::UI::AxisEventData* Move(int32_t direction)
    {
        auto* data = static_cast<QuarnEngine::UI::AxisEventData*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::UI::AxisEventData>));
        data->ctor(m_System);
        data->moveDir = direction;
        return data;
    }

    // A listener logging "TAG VALUE" through the logger's method for the event's argument.
    template <class T>
    static ValueLogger* LogValues(QuarnEngine::Events::QuarnEventOf<T>* event, const char* tag, const char* method)
    {
        auto* logger = static_cast<ValueLogger*>(KavexObjectNew(gKavexClassSlot<ValueLogger>));
        KavexGCHandleNew(logger, false);
        KavexGCWriteBarrier(&logger->m_Tag, KavexStringNew(tag));
        event->AddListener(static_cast<QuarnEngine::Events::QuarnActionOf<T>*>(
            CorlibDelegateCreate(gKavexClassSlot<QuarnEngine::Events::QuarnActionOf<T>>, logger,
                                 QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ValueLogger>, method, 1))));
        return logger;
    }

    QuarnEngine::Canvas* m_Canvas = nullptr;
    QuarnEngine::UI::EventSystem* m_System = nullptr;
};
} // namespace UITests
