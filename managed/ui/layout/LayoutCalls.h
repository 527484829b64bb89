#pragma once
// Calls of the layout interfaces' operations on the components that
// implement them, whatever their class. Each class's bodies are looked up
// once; what a body throws is raised in the caller. Main thread only.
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

float LayoutElementProperty(KavexObject* element, LayoutProperty property);
int32_t LayoutElementPriority(KavexObject* element);
// CalculateLayoutInputHorizontal (axis 0) or CalculateLayoutInputVertical.
void CalculateLayoutInput(KavexObject* element, int32_t axis);
// SetLayoutHorizontal (axis 0) or SetLayoutVertical.
void SetLayout(KavexObject* controller, int32_t axis);
bool LayoutIgnored(KavexObject* ignorer);
bool IsLayoutSelfController(KavexObject* controller);
// A behaviour that is not active and enabled; other components never are.
bool IsDisabledBehaviour(KavexObject* component);
// A behaviour that is active and enabled.
bool IsActiveBehaviour(KavexObject* component);

// The transform as a rect transform, or null when it is none (or missing).
RectTransform* AsRectTransform(Transform* transform);
// Fills the list with the components of the transform's game object that are
// of the class, in component order.
void LayoutComponentsOf(Transform* transform, KavexClass* klass, ObjectList* list);
// Whether the transform's game object has any component of the class.
bool HasLayoutComponent(Transform* transform, KavexClass* klass);
} // namespace QuarnEngine::UI
