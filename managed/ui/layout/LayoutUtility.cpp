// QuarnEngine.UI.LayoutUtility: one size of a rect transform chosen among its
// layout elements by priority.
#include "managed/ui/layout/LayoutUtility.h"
#include <climits>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutComponentCache.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Any axis other than 0 is taken as vertical; there is no range check.
float LayoutUtility::GetMinSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

float LayoutUtility::GetMinWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, kLayoutMinWidth, 0.0f);
}

// Runs two separate selections, so the minimum and the preferred width may come from different
// elements. A minimum of 50 with a preferred width of 30 gives 50.
float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    const float minimum = GetLayoutProperty(rect, kLayoutMinWidth, 0.0f);
    const float preferred = GetLayoutProperty(rect, kLayoutPreferredWidth, 0.0f);
    return preferred > minimum ? preferred : minimum;
}

float LayoutUtility::GetFlexibleWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, kLayoutFlexibleWidth, 0.0f);
}

float LayoutUtility::GetMinHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, kLayoutMinHeight, 0.0f);
}

float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    const float minimum = GetLayoutProperty(rect, kLayoutMinHeight, 0.0f);
    const float preferred = GetLayoutProperty(rect, kLayoutPreferredHeight, 0.0f);
    return preferred > minimum ? preferred : minimum;
}

float LayoutUtility::GetFlexibleHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, kLayoutFlexibleHeight, 0.0f);
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue, KavexObject** source)
{
    // Cleared before the first return, so a caller never reads a stale element when nothing is
    // chosen.
    if (source)
        *source = nullptr;
    if (!IsPresentObject(rect))
        return 0.0f;
    const LayoutComponentScope scope;
    const LayoutComponents components = LayoutComponentsOf(rect);
    float best = defaultValue;
    // The lowest possible priority lets an element of any higher priority replace the default,
    // even with a smaller value: a default of 10 gives way to a reported 4.
    int32_t bestPriority = INT32_MIN;
    for (int32_t i = 0; i < components.count; ++i)
    {
        KavexObject* element = components.At(i);
        // Disabled behaviours are passed over before they are asked for anything, so they cannot
        // block an enabled element of lower priority.
        if (!(components.KindsAt(i) & kLayoutElementKind) || IsDisabledBehaviour(element))
            continue;
        // The priority is asked first: an element of lower priority is never asked for the value.
        const int32_t priority = LayoutElementPriority(element);
        if (priority < bestPriority)
            continue;
        const float value = LayoutElementProperty(element, property);
        // Skipped before bestPriority is raised, so an element without a value does not hide those
        // below it: priority 1 reporting -1 and priority 0 reporting 40 gives 40.
        if (value < 0.0f)
            continue;
        // A higher priority wins whatever its value, and an equal one only with a larger value: 20
        // then 35 at the same priority gives 35. On a full tie the earlier element stays, also as
        // the source.
        if (priority > bestPriority || value > best)
        {
            best = value;
            bestPriority = priority;
            if (source)
                *source = element;
        }
    }
    return best;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "LayoutUtility", LayoutUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // Only the per-size getters are exposed to managed code here; GetLayoutProperty and
    // GetLayoutSizes are left out of this list.
    KX_STATIC(GetMinSize)
    KX_STATIC(GetPreferredSize)
    KX_STATIC(GetFlexibleSize)
    KX_STATIC(GetMinWidth)
    KX_STATIC(GetPreferredWidth)
    KX_STATIC(GetFlexibleWidth)
    KX_STATIC(GetMinHeight)
    KX_STATIC(GetPreferredHeight)
    KX_STATIC(GetFlexibleHeight)
KX_END()
