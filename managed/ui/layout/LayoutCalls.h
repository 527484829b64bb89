#pragma once
// Calls of the layout interfaces' operations on the components that
// implement them, whatever their class. Each class's bodies are looked up
// once; the UI's own layout components are answered without an invoke.
// What a body throws is raised in the caller. Main thread only.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/core/ComponentRunCache.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutInterfaces.h"

namespace QuarnEngine
{
struct RectTransform;
}

namespace QuarnEngine::UI
{
// The size getters of ILayoutElement, in declaration order.
enum LayoutProperty : int32_t
{
    kLayoutMinWidth,
    kLayoutPreferredWidth,
    kLayoutFlexibleWidth,
    kLayoutMinHeight,
    kLayoutPreferredHeight,
    kLayoutFlexibleHeight,
};

// The min, preferred and flexible getters of an axis (0 horizontal, 1 vertical).
inline LayoutProperty MinSizeProperty(int32_t axis) { return axis == 0 ? kLayoutMinWidth : kLayoutMinHeight; }
inline LayoutProperty PreferredSizeProperty(int32_t axis) { return axis == 0 ? kLayoutPreferredWidth : kLayoutPreferredHeight; }
inline LayoutProperty FlexibleSizeProperty(int32_t axis) { return axis == 0 ? kLayoutFlexibleWidth : kLayoutFlexibleHeight; }

// The layout interfaces a component implements, as bits.
enum LayoutKind : uint32_t
{
    kLayoutElementKind = 1,
    kLayoutControllerKind = 2,
    kLayoutSelfControllerKind = 4,
    kLayoutGroupKind = 8,
    kLayoutIgnorerKind = 16,
    // Elements whose class runs the UI's own empty body for the calculation
    // of that axis.
    kLayoutCalculatesNothingHorizontallyKind = 32,
    kLayoutCalculatesNothingVerticallyKind = 64,
};
uint32_t LayoutKindsOf(KavexObject* component);
inline uint32_t CalculatesNothingKind(int32_t axis)
{
    return axis == 0 ? kLayoutCalculatesNothingHorizontallyKind : kLayoutCalculatesNothingVerticallyKind;
}

float LayoutElementProperty(KavexObject* element, LayoutProperty property);
// The axis's min, preferred and flexible sizes chosen among the rect's layout
// elements that are not disabled behaviours, each by the layout utility's
// rule (highest priority, then largest value; negative values are none; 0
// when none reports one, or the rect is missing). Each element is asked for
// its priority once, and for a size only when its priority does not fall
// below that size's best. Its components are held by a scope of its own.
void ChooseLayoutSizes(RectTransform* rect, int32_t axis, float best[3]);
int32_t LayoutElementPriority(KavexObject* element);
// CalculateLayoutInputHorizontal (axis 0) or CalculateLayoutInputVertical.
void CalculateLayoutInput(KavexObject* element, int32_t axis);
// SetLayoutHorizontal (axis 0) or SetLayoutVertical.
void SetLayout(KavexObject* controller, int32_t axis);
bool LayoutIgnored(KavexObject* ignorer);
// A behaviour that is not active and enabled; other components never are.
bool IsDisabledBehaviour(KavexObject* component);
// A behaviour that is active and enabled.
bool IsActiveBehaviour(KavexObject* component);

// The transform as a rect transform, or null when it is none (or missing).
// Inline: every child of every walk is looked at through it.
inline RectTransform* AsRectTransform(Transform* transform)
{
    if (!IsPresentObject(transform) || transform->m_Class != gKavexClassSlot<RectTransform>)
        return nullptr;
    return static_cast<RectTransform*>(transform);
}
} // namespace QuarnEngine::UI
