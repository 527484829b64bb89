#pragma once
// "QuarnEngine.UI.dll": the selectable controls, navigation, the button, the
// slider's value and the scroll view's state.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct Sprite;
}

namespace QuarnEngine::UI
{
struct Graphic;
struct Image;
struct Selectable;

// SelectionState: the look a control shows.
enum SelectionState : int32_t
{
    kSelectionNormal = 0,
    kSelectionHighlighted = 1,
    kSelectionPressed = 2,
    kSelectionSelected = 3,
    kSelectionDisabled = 4,
};

// Selectable.Transition: how a control shows its state.
enum SelectableTransition : int32_t
{
    kTransitionNone = 0,
    kTransitionColorTint = 1,
    kTransitionSpriteSwap = 2,
    kTransitionAnimation = 3,
};

// NavigationMode: the low two bits are the automatic search's axes.
enum NavigationMode : int32_t
{
    kNavigationNone = 0,
    kNavigationHorizontal = 1,
    kNavigationVertical = 2,
    kNavigationAutomatic = 3,
    kNavigationExplicit = 4,
};

// How keyboard and controller moves leave a control.
struct Navigation
{
    int32_t m_Mode;
    Selectable* m_SelectOnUp;
    Selectable* m_SelectOnDown;
    Selectable* m_SelectOnLeft;
    Selectable* m_SelectOnRight;

    static Navigation get_defaultNavigation() { return Navigation{kNavigationAutomatic, nullptr, nullptr, nullptr, nullptr}; }
    // Equal modes and neighbours by engine-object equality.
    bool Equals(const Navigation& other) const;
};

// The tint of each state, a multiplier and the fade's duration.
struct ColorBlock
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_SelectedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    static ColorBlock get_defaultColorBlock();
    bool Equals(const ColorBlock& other) const;
};

// The sprite of each state but the normal one.
struct SpriteState
{
    Sprite* m_HighlightedSprite;
    Sprite* m_PressedSprite;
    Sprite* m_SelectedSprite;
    Sprite* m_DisabledSprite;

    bool Equals(const SpriteState& other) const;
};

// The animator trigger of each state.
struct AnimationTriggers : KavexObject
{
    KavexString* m_NormalTrigger;
    KavexString* m_HighlightedTrigger;
    KavexString* m_PressedTrigger;
    KavexString* m_SelectedTrigger;
    KavexString* m_DisabledTrigger;

    void ctor();
};

// The base of the interactive controls: three pointer flags give one of five
// looks, shown by tint, sprite or animator trigger; every enabled control is
// in one static array that navigation searches.
struct Selectable : UIBehaviour
{
    Navigation m_Navigation;
    int32_t m_Transition;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    AnimationTriggers* m_AnimationTriggers;
    KavexBoolean m_Interactable;
    Graphic* m_TargetGraphic;
    bool m_GroupsAllowInteraction;
    bool m_PendingRemoval;
    bool isPointerInside;
    bool isPointerDown;
    bool hasSelection;
    ObjectList* m_CanvasGroupCache;

    static KavexArrayOf<Selectable*>* s_Selectables;
    static int32_t s_SelectableCount;
    static bool s_IsDirty;

    void ctor();
    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    int32_t get_transition() { return m_Transition; }
    void set_transition(int32_t value);
    ColorBlock get_colors() { return m_Colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    AnimationTriggers* get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(AnimationTriggers* value);
    Graphic* get_targetGraphic() { return m_TargetGraphic; }
    void set_targetGraphic(Graphic* value);
    bool get_interactable() { return static_cast<bool>(m_Interactable); }
    // Turned off while selected, the event system's selection is cleared.
    void set_interactable(bool value);
    Image* get_image();
    void set_image(Image* value);
    int32_t get_currentSelectionState();

    // The enabled controls, after dropping the ones disabled since.
    static KavexArrayOf<Selectable*>* get_allSelectablesArray();
    static int32_t get_allSelectableCount() { return s_SelectableCount; }
    static int32_t AllSelectablesNoAlloc(KavexArrayOf<Selectable*>* selectables);

    bool IsInteractable() { return m_GroupsAllowInteraction && static_cast<bool>(m_Interactable); }
    bool IsHighlighted();
    bool IsPressed();
    void InstantClearState();
    void DoStateTransition(int32_t state, bool instant);
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    // The best enabled, interactable, navigable control ahead in the direction:
    // the largest dot(dir, v) / |v|^2, the first of equal scores.
    Selectable* FindSelectable(Vector3 dir);
    void OnMove(AxisEventData* eventData);
    void OnPointerDown(PointerEventData* eventData);
    void OnPointerUp(PointerEventData* eventData);
    void OnPointerEnter(PointerEventData* eventData);
    void OnPointerExit(PointerEventData* eventData);
    void OnSelect(BaseEventData* eventData);
    void OnDeselect(BaseEventData* eventData);
    void Select();

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnCanvasGroupChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties() { OnSetProperty(); }

protected:
    void OnSetProperty();
    void EvaluateAndTransitionToSelectionState();
    void StartColorTween(Color target, bool instant);
    void DoSpriteSwap(Sprite* sprite);
    void TriggerAnimation(KavexString* name);
    static void RemoveInvalidSelectables();
};

// The click event of a button: a persistent event without arguments.
struct ButtonClickedEvent : Events::QuarnEvent
{
    void ctor();
};

// Runs its click event on a primary click or a submit; a submit shows the
// pressed look for one fade duration of real time.
struct Button : Selectable
{
    ButtonClickedEvent* m_OnClick;

    void ctor();
    ButtonClickedEvent* get_onClick() { return m_OnClick; }
    void set_onClick(ButtonClickedEvent* value);
    void OnPointerClick(PointerEventData* eventData);
    void OnSubmit(BaseEventData* eventData);

private:
    // Invokes the event when the button is active and interactable.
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
