#pragma once
// QuarnEngine.UI.LayoutUtility: the minimum, preferred and flexible size of a
// rect transform along an axis (0 horizontal, 1 vertical), as the layout
// elements on its game object report it. The element of the highest layout
// priority decides; among equal priorities the largest value wins; negative
// values are no value. Main thread only.
#include "managed/ui/layout/LayoutCalls.h"

namespace QuarnEngine::UI
{
struct LayoutSizes
{
    float min;
    float preferred;
    float flexible;
};

struct LayoutUtility : KavexObject
{
    static float GetMinSize(RectTransform* rect, int32_t axis);
    static float GetPreferredSize(RectTransform* rect, int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, int32_t axis);
    static float GetMinWidth(RectTransform* rect);
    // Never below the minimum width.
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);
    // The chosen value of the property, or defaultValue when no enabled
    // element reports one; 0 for a missing rect. source, when given, receives
    // the element that decided (none when the default stands).
    static float GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue,
                                   KavexObject** source = nullptr);
    // GetMinSize, GetPreferredSize and GetFlexibleSize of the axis at once:
    // each element is asked for its priority once. A layout group asks it of
    // every child on each pass: inline.
    static LayoutSizes GetLayoutSizes(RectTransform* rect, int32_t axis)
    {
        float best[3];
        ChooseLayoutSizes(rect, axis, best);
        return LayoutSizes{best[0], best[1] > best[0] ? best[1] : best[0], best[2]};
    }
};
} // namespace QuarnEngine::UI
