#pragma once
// Calls of the layout interfaces' operations on the components that
// implement them, whatever their class. Each class's bodies are looked up
// once; the UI's own layout components are answered without an invoke.
// What a body throws is raised in the caller. Main thread only.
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
};
uint32_t LayoutKindsOf(KavexObject* component);

float LayoutElementProperty(KavexObject* element, LayoutProperty property);
// For an element that is not a disabled behaviour: its priority, then each
// of the axis's min, preferred and flexible sizes whose best priority so far
// is not above it (the others stay -1); false for a disabled behaviour.
bool ReadLayoutSizes(KavexObject* element, int32_t axis, const int32_t bestPriority[3], int32_t& priority, float sizes[3]);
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
RectTransform* AsRectTransform(Transform* transform);
} // namespace QuarnEngine::UI
