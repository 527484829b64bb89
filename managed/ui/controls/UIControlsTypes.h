#pragma once
// "QuarnEngine.UI.dll": the selectable controls and navigation: the button,
// the toggle and its group, the slider, the scrollbar and the scroll view.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct Camera;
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

struct ToggleGroup;

// Toggle.ToggleTransition: how the check mark follows the value.
enum ToggleTransition : int32_t
{
    kToggleTransitionNone = 0,
    kToggleTransitionFade = 1,
};

// The value-changed event of a toggle.
struct ToggleEvent : Events::QuarnEventOf<bool>
{
    void ctor();
};

// An on/off control: a click or a submit flips it, its check graphic fades in
// or out, and in a group turning it on turns the group's others off.
struct Toggle : Selectable
{
    int32_t toggleTransition;
    Graphic* graphic;
    ToggleGroup* m_Group;
    ToggleEvent* onValueChanged;
    KavexBoolean m_IsOn;

    void ctor();
    ToggleGroup* get_group() { return m_Group; }
    void set_group(ToggleGroup* value);
    bool get_isOn() { return static_cast<bool>(m_IsOn); }
    void set_isOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    void OnPointerClick(PointerEventData* eventData);
    void OnSubmit(BaseEventData* eventData);
    // Stores a changed value; in a group that must keep one on, turning the
    // last one off turns it straight back on (and still notifies).
    void Set(bool value, bool sendCallback);

    void Rebuild(CanvasUpdate) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* get_transform();

    void Start() { PlayEffect(true); }
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnDidApplyAnimationProperties();

private:
    void InternalToggle();
    void PlayEffect(bool instant);
    // Leaves the old group; joins the new one while active (which may turn the group's others off).
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
};

// Keeps its registered toggles exclusive: turning one on turns the others
// off, and unless switching off is allowed one of them stays on.
struct ToggleGroup : UIBehaviour
{
    KavexBoolean m_AllowSwitchOff;
    ObjectList* m_Toggles;

    void ctor();
    bool get_allowSwitchOff() { return static_cast<bool>(m_AllowSwitchOff); }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = KavexBoolean::From(value); }
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // An unregistered toggle raises ArgumentException before anything changes.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback);
    void NotifyToggleOn(Toggle* toggle) { NotifyToggleOn(toggle, true); }
    void EnsureValidState();
    bool AnyTogglesOn();
    // The registered toggles that are on, read as the enumerator moves.
    System::Collections::IEnumerator* ActiveToggles();
    // Every toggle off, a strict group's rule set aside meanwhile.
    void SetAllTogglesOff(bool sendCallback);
    void SetAllTogglesOff() { SetAllTogglesOff(true); }
    void Start() { EnsureValidState(); }
};

// Slider.Direction and Scrollbar.Direction share these values; scripts and
// stored data name the two enumerations apart.
enum class SliderDirection : int32_t
{
    kLeftToRight = 0,
    kRightToLeft = 1,
    kBottomToTop = 2,
    kTopToBottom = 3,
};
enum class ScrollbarDirection : int32_t
{
    kLeftToRight = 0,
    kRightToLeft = 1,
    kBottomToTop = 2,
    kTopToBottom = 3,
};

// The value-changed event of a slider.
struct SliderEvent : Events::QuarnEventOf<float>
{
    void ctor();
};

// A number between a minimum and a maximum, set by dragging the handle,
// clicking the track or keys along the slider's axis. It shows the value by
// driving the anchors of a fill rect and a handle rect (or a filled image's
// amount). The engine records no driven properties here, so the slider keeps
// no tracker of them.
struct Slider : Selectable
{
    RectTransform* m_FillRect;
    RectTransform* m_HandleRect;
    int32_t m_Direction;
    float m_MinValue;
    float m_MaxValue;
    KavexBoolean m_WholeNumbers;
    float m_Value;
    SliderEvent* m_OnValueChanged;
    Image* m_FillImage;
    Transform* m_FillTransform;
    RectTransform* m_FillContainerRect;
    Transform* m_HandleTransform;
    RectTransform* m_HandleContainerRect;
    Vector2 m_Offset;

    void ctor();
    RectTransform* get_fillRect() { return m_FillRect; }
    void set_fillRect(RectTransform* value);
    RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    int32_t get_direction() { return m_Direction; }
    void set_direction(int32_t value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return static_cast<bool>(m_WholeNumbers); }
    void set_wholeNumbers(bool value);
    // Rounded, halves to even, when whole numbers are on.
    float get_value();
    void set_value(float value) { Set(value, true); }
    void SetValueWithoutNotify(float input) { Set(input, false); }
    // 0 when min and max are about equal; else where the value lies in [0, 1].
    float get_normalizedValue();
    // The weight is clamped to [0, 1].
    void set_normalizedValue(float value);
    SliderEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(SliderEvent* value);
    float get_stepSize();
    void SetDirection(int32_t direction, bool includeRectLayouts);
    // Clamps (and rounds) the input and stores a changed value; only then the
    // visuals follow and, when asked, the event fires.
    void Set(float input, bool sendCallback);

    void Rebuild(CanvasUpdate) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* get_transform();

    void OnEnable();
    void OnRectTransformDimensionsChange();
    void OnDidApplyAnimationProperties();
    void OnPointerDown(PointerEventData* eventData);
    void OnDrag(PointerEventData* eventData);
    void OnInitializePotentialDrag(PointerEventData* eventData) { eventData->useDragThreshold = false; }
    void OnMove(AxisEventData* eventData);
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();

private:
    int32_t Axis() const;
    bool Reversed() const;
    float ClampValue(float input);
    bool MayDrag(PointerEventData* eventData);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(PointerEventData* eventData, Camera* camera);
};

// Scrollbar.Axis.
enum ScrollbarAxis : int32_t
{
    kScrollbarHorizontal = 0,
    kScrollbarVertical = 1,
};

// The value-changed event of a scrollbar.
struct ScrollEvent : Events::QuarnEventOf<float>
{
    void ctor();
};

// A handle inside a container: its value (0 to 1, quantised by a number of
// steps) places the handle, its size is the handle's share of the
// container. Dragging moves the handle with the pointer; holding the track
// beside the handle pages it towards the pointer once a frame.
struct Scrollbar : Selectable
{
    RectTransform* m_HandleRect;
    int32_t m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_NumberOfSteps;
    ScrollEvent* m_OnValueChanged;
    RectTransform* m_ContainerRect;
    Vector2 m_Offset;
    Coroutine* m_PointerDownRepeat;
    bool isPointerDownAndNotDragging;

    void ctor();
    RectTransform* get_handleRect() { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    int32_t get_direction() { return m_Direction; }
    void set_direction(int32_t value);
    // Quantised to the steps (halves to even) when there are two or more.
    float get_value();
    void set_value(float value) { Set(value, true); }
    void SetValueWithoutNotify(float input) { Set(input, false); }
    float get_size() { return m_Size; }
    // Clamped to [0, 1].
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    ScrollEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(ScrollEvent* value);
    float get_stepSize();
    void SetDirection(int32_t direction, bool includeRectLayouts);
    // Stores the input unquantised; notifies unless the quantised value
    // equals the value stored before.
    void Set(float input, bool sendCallback);

    void Rebuild(CanvasUpdate) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* get_transform();

    void OnEnable();
    void OnRectTransformDimensionsChange();
    void OnInitializePotentialDrag(PointerEventData* eventData) { eventData->useDragThreshold = false; }
    void OnBeginDrag(PointerEventData* eventData);
    void OnDrag(PointerEventData* eventData);
    void OnPointerDown(PointerEventData* eventData);
    void OnPointerUp(PointerEventData* eventData);
    void OnMove(AxisEventData* eventData);
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    // One page of the click repeat: the handle a size towards the pointer
    // when the pointer is beside it.
    void PageTowards(PointerEventData* eventData);

private:
    int32_t get_axis() const;
    bool ReverseValue() const;
    bool MayDrag(PointerEventData* eventData);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(PointerEventData* eventData);
};

// ScrollRect.MovementType.
enum ScrollMovementType : int32_t
{
    kMovementUnrestricted = 0,
    kMovementElastic = 1,
    kMovementClamped = 2,
};

// ScrollRect.ScrollbarVisibility.
enum ScrollbarVisibility : int32_t
{
    kScrollbarPermanent = 0,
    kScrollbarAutoHide = 1,
    kScrollbarAutoHideAndExpandViewport = 2,
};

// The value-changed event of a scroll view: its normalized position.
struct ScrollRectEvent : Events::QuarnEventOf<Vector2>
{
    void ctor();
};

// A scroll view: it moves its content inside the viewport by drags and the
// wheel, lets it run on with inertia, pulls it back elastically or clamps it,
// and keeps two optional scrollbars in step (showing, hiding and making room
// for them). Positions are in the viewport's local space.
struct ScrollRect : UIBehaviour
{
    RectTransform* m_Content;
    KavexBoolean m_Horizontal;
    KavexBoolean m_Vertical;
    int32_t m_MovementType;
    float m_Elasticity;
    KavexBoolean m_Inertia;
    float m_DecelerationRate;
    float m_ScrollSensitivity;
    RectTransform* m_Viewport;
    Scrollbar* m_HorizontalScrollbar;
    Scrollbar* m_VerticalScrollbar;
    int32_t m_HorizontalScrollbarVisibility;
    int32_t m_VerticalScrollbarVisibility;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;
    ScrollRectEvent* m_OnValueChanged;
    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    RectTransform* m_ViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging;
    bool m_Scrolling;
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout;
    bool m_HSliderExpand;
    bool m_VSliderExpand;
    float m_HSliderHeight;
    float m_VSliderWidth;
    RectTransform* m_Rect;
    RectTransform* m_HorizontalScrollbarRect;
    RectTransform* m_VerticalScrollbarRect;
    KavexArrayOf<Vector3>* m_Corners;

    void ctor();
    RectTransform* get_content() { return m_Content; }
    void set_content(RectTransform* value);
    bool get_horizontal() { return static_cast<bool>(m_Horizontal); }
    void set_horizontal(bool value) { m_Horizontal = KavexBoolean::From(value); }
    bool get_vertical() { return static_cast<bool>(m_Vertical); }
    void set_vertical(bool value) { m_Vertical = KavexBoolean::From(value); }
    int32_t get_movementType() { return m_MovementType; }
    void set_movementType(int32_t value) { m_MovementType = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return static_cast<bool>(m_Inertia); }
    void set_inertia(bool value) { m_Inertia = KavexBoolean::From(value); }
    float get_decelerationRate() { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    RectTransform* get_viewport() { return m_Viewport; }
    // A new viewport is the view rect from then on.
    void set_viewport(RectTransform* value);
    Scrollbar* get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Scrollbar* value);
    Scrollbar* get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value);
    int32_t get_horizontalScrollbarVisibility() { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(int32_t value) { m_HorizontalScrollbarVisibility = value; SetDirtyCaching(); }
    int32_t get_verticalScrollbarVisibility() { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(int32_t value) { m_VerticalScrollbarVisibility = value; SetDirtyCaching(); }
    float get_horizontalScrollbarSpacing() { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value) { m_HorizontalScrollbarSpacing = value; SetDirty(); }
    float get_verticalScrollbarSpacing() { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value) { m_VerticalScrollbarSpacing = value; SetDirty(); }
    ScrollRectEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(ScrollRectEvent* value);
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
    RectTransform* get_viewRect();
    RectTransform* get_rectTransform();
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition() { return NormalizedPositionOnAxis(0); }
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition() { return NormalizedPositionOnAxis(1); }
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // The scrollbars' listeners.
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    void StopMovement() { m_Velocity = Vector2(0.0f, 0.0f); }

    void Rebuild(CanvasUpdate executing);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* get_transform();
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return -1.0f; }
    float get_preferredWidth() { return -1.0f; }
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return -1.0f; }
    float get_preferredHeight() { return -1.0f; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return -1; }
    void SetLayoutHorizontal();
    void SetLayoutVertical();
    // Active while its content exists.
    bool IsActive();

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }
    void OnInitializePotentialDrag(PointerEventData* eventData);
    void OnBeginDrag(PointerEventData* eventData);
    void OnEndDrag(PointerEventData* eventData);
    void OnDrag(PointerEventData* eventData);
    void OnScroll(PointerEventData* eventData);
    // Spring-back, inertia, the drag's velocity, the change notice and the
    // scrollbars' visibility.
    void LateUpdate();

    // Every move of the content goes through one of these two.
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedPosition(float value, int32_t axis);
    // (1 - 1 / (|d| * 0.55 / viewSize + 1)) * viewSize, with d's sign.
    static float RubberDelta(float overStretching, float viewSize);

private:
    float NormalizedPositionOnAxis(int32_t axis);
    bool HScrollingNeeded();
    bool VScrollingNeeded();
    void SetDirty();
    void SetDirtyCaching();
    void EnsureLayoutHasRebuilt();
    void UpdateCachedData();
    void UpdateBounds();
    Bounds GetBounds();
    // How far the content, moved by delta, must move back to respect the bounds.
    Vector2 CalculateOffset(Vector2 delta);
    void UpdatePrevData();
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarLayout();
    void RebuildContentLayout();
    void UpdateScrollbarVisibility();
    // Moves the listener from the old scrollbar in the field to the new one.
    void ReplaceScrollbar(Scrollbar** field, Scrollbar* value, const char* listener);
    // The content moves through the virtual setters.
    void MoveContent(Vector2 position);
    void MoveContentOnAxis(float value, int32_t axis);
};
} // namespace QuarnEngine::UI
