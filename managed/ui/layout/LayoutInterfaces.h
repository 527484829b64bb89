#pragma once
// The layout system's interfaces: what a component answers about its size,
// and what drives rect transforms in the layout passes. Sizes below zero mean
// "no value"; the UI's own components report -1.
#include "managed/ui/events/UIPools.h"

namespace QuarnEngine::UI
{
// CalculateLayoutInputHorizontal, CalculateLayoutInputVertical; minWidth,
// preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight
// (f32 getters); layoutPriority (i32 getter).
struct ILayoutElement : KavexObject {};
// SetLayoutHorizontal, SetLayoutVertical.
struct ILayoutController : KavexObject {};
// A controller that drives its children.
struct ILayoutGroup : ILayoutController {};
// A controller that drives its own rect transform.
struct ILayoutSelfController : ILayoutController {};
// ignoreLayout (bool getter).
struct ILayoutIgnorer : KavexObject {};
} // namespace QuarnEngine::UI
