#pragma once
// "QuarnEngine.UI.dll": the selectable controls and the scroll view. State
// only: values clamp and events run, nothing is drawn or driven by input yet.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// The base of the interactive controls.
struct Selectable : UIBehaviour
{
    KavexBoolean m_Interactable;

    void ctor();
    bool get_interactable() { return static_cast<bool>(m_Interactable); }
    void set_interactable(bool value);
    bool IsInteractable() { return static_cast<bool>(m_Interactable); }
};

// The click event of a button: a persistent event without arguments.
struct ButtonClickedEvent : Events::QuarnEvent
{
    void ctor();
};

struct Button : Selectable
{
    ButtonClickedEvent* m_OnClick;

    void ctor();
    ButtonClickedEvent* get_onClick() { return m_OnClick; }
    void set_onClick(ButtonClickedEvent* value);
    // A click: invokes the event when the button is active and interactable.
    void Press();
};

// A number between a minimum and a maximum.
struct Slider : Selectable
{
    float m_MinValue;
    float m_MaxValue;
    float m_Value;

    void ctor();
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    float get_value() { return m_Value; }
    // Clamped to [min, max].
    void set_value(float value) { Set(value); }
    // 0 when min and max are about equal; else where the value lies in [0, 1].
    float get_normalizedValue();
    // The weight is clamped to [0, 1].
    void set_normalizedValue(float value);
    // Clamps the input into the range and stores it.
    void Set(float input);
};

// A scroll view: its content, the directions it may move in and its inertia.
struct ScrollRect : UIBehaviour
{
    RectTransform* m_Content;
    KavexBoolean m_Horizontal;
    KavexBoolean m_Vertical;
    Vector2 m_Velocity;

    void ctor();
    RectTransform* get_content() { return m_Content; }
    void set_content(RectTransform* value);
    bool get_horizontal() { return static_cast<bool>(m_Horizontal); }
    void set_horizontal(bool value) { m_Horizontal = KavexBoolean::From(value); }
    bool get_vertical() { return static_cast<bool>(m_Vertical); }
    void set_vertical(bool value) { m_Vertical = KavexBoolean::From(value); }
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
};
} // namespace QuarnEngine::UI
