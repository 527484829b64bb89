// The scroll group: a group that measures its content as it would lay out
// unbounded (its natural sizes), asks its parent for at most 32 points
// along each scrolling direction unless options say otherwise, and lays the
// content out at its natural size when the view is smaller, showing a bar.
#include <algorithm>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUIStyle.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
constexpr float kMinimumScrollExtent = 32.0f;

// The room a horizontal bar takes below the content.
float HorizontalBarExtent(GUIStyle* style)
{
    RequireGUIObject(style);
    return style->get_fixedHeight() + static_cast<float>(style->get_margin()->get_top());
}

// The room a vertical bar takes beside the content.
float VerticalBarExtent(GUIStyle* style)
{
    RequireGUIObject(style);
    return style->get_fixedWidth() + static_cast<float>(style->get_margin()->get_left());
}

// Along a scrolling direction: sizes that options gave win; without one the
// content's minimum is cut to 32 points, and a given maximum ends stretching.
void AskForScrollExtent(float givenMin, float givenMax, float& min, float& max, int32_t& stretch)
{
    if (givenMin != 0.0f)
        min = givenMin;
    else if (min > kMinimumScrollExtent)
        min = kMinimumScrollExtent;
    if (givenMax != 0.0f)
    {
        max = givenMax;
        stretch = 0;
    }
}
} // namespace

void GUIScrollGroup::ctor()
{
    GUILayoutGroup::ctor();
    m_AllowHorizontalScroll = true;
    m_AllowVerticalScroll = true;
}

void GUIScrollGroup::CalcWidth()
{
    const float givenMin = minWidth;
    const float givenMax = maxWidth;
    if (m_AllowHorizontalScroll)
        minWidth = maxWidth = 0.0f;
    GUILayoutGroup::CalcWidth();
    m_NaturalMinWidth = minWidth;
    m_NaturalMaxWidth = maxWidth;
    if (m_AllowHorizontalScroll)
        AskForScrollExtent(givenMin, givenMax, minWidth, maxWidth, stretchWidth);
}

void GUIScrollGroup::CalcHeight()
{
    const float givenMin = minHeight;
    const float givenMax = maxHeight;
    if (m_AllowVerticalScroll)
        minHeight = maxHeight = 0.0f;
    GUILayoutGroup::CalcHeight();
    m_NaturalMinHeight = minHeight;
    m_NaturalMaxHeight = maxHeight;
    // Only the horizontal bar is counted here: the width pass has already
    // decided whether it shows.
    if (m_HasHorizontalScrollbar)
    {
        const float bar = HorizontalBarExtent(m_HorizontalScrollbarStyle);
        minHeight += bar;
        maxHeight += bar;
    }
    if (m_AllowVerticalScroll)
        AskForScrollExtent(givenMin, givenMax, minHeight, maxHeight, stretchHeight);
}

void GUIScrollGroup::SetHorizontal(float x, float width)
{
    const float available = m_HasVerticalScrollbar ? width - VerticalBarExtent(m_VerticalScrollbarStyle) : width;
    if (m_AllowHorizontalScroll && available < m_NaturalMinWidth)
    {
        m_HasHorizontalScrollbar = true;
        minWidth = m_NaturalMinWidth;
        maxWidth = m_NaturalMaxWidth;
        GUILayoutGroup::SetHorizontal(x, m_NaturalMinWidth);
        rect.m_Width = width;
        m_ContentWidth = m_NaturalMinWidth;
        return;
    }
    m_HasHorizontalScrollbar = false;
    if (m_AllowHorizontalScroll)
    {
        minWidth = m_NaturalMinWidth;
        maxWidth = m_NaturalMaxWidth;
    }
    GUILayoutGroup::SetHorizontal(x, available);
    rect.m_Width = width;
    m_ContentWidth = available;
}

void GUIScrollGroup::SetVertical(float y, float height)
{
    const float available = m_HasHorizontalScrollbar ? height - HorizontalBarExtent(m_HorizontalScrollbarStyle) : height;
    if (m_AllowVerticalScroll && available < m_NaturalMinHeight)
    {
        // A vertical bar appears: the content gets narrower by its width,
        // which can change its height.
        if (!m_HasHorizontalScrollbar && !m_HasVerticalScrollbar)
        {
            m_ContentWidth = std::max(rect.m_Width - VerticalBarExtent(m_VerticalScrollbarStyle), m_NaturalMinWidth);
            const float width = rect.m_Width;
            SetHorizontal(rect.m_X, m_ContentWidth);
            CalcHeight();
            rect.m_Width = width;
        }
        const float heldMin = minHeight;
        const float heldMax = maxHeight;
        minHeight = m_NaturalMinHeight;
        maxHeight = m_NaturalMaxHeight;
        GUILayoutGroup::SetVertical(y, m_NaturalMinHeight);
        minHeight = heldMin;
        maxHeight = heldMax;
        rect.m_Height = height;
        m_ContentHeight = m_NaturalMinHeight;
        return;
    }
    if (m_AllowVerticalScroll)
    {
        minHeight = m_NaturalMinHeight;
        maxHeight = m_NaturalMaxHeight;
    }
    GUILayoutGroup::SetVertical(y, available);
    rect.m_Height = height;
    m_ContentHeight = available;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIScrollGroup", GUIScrollGroup, GUILayoutGroup)
    kx.Field("m_NaturalMinWidth", &Self::m_NaturalMinWidth);
    kx.Field("m_NaturalMaxWidth", &Self::m_NaturalMaxWidth);
    kx.Field("m_NaturalMinHeight", &Self::m_NaturalMinHeight);
    kx.Field("m_NaturalMaxHeight", &Self::m_NaturalMaxHeight);
    kx.Field("m_ContentWidth", &Self::m_ContentWidth);
    kx.Field("m_ContentHeight", &Self::m_ContentHeight);
    kx.Field("m_AllowHorizontalScroll", &Self::m_AllowHorizontalScroll);
    kx.Field("m_AllowVerticalScroll", &Self::m_AllowVerticalScroll);
    kx.Field("m_HasHorizontalScrollbar", &Self::m_HasHorizontalScrollbar);
    kx.Field("m_HasVerticalScrollbar", &Self::m_HasVerticalScrollbar);
    kx.Field("m_HorizontalScrollbarStyle", &Self::m_HorizontalScrollbarStyle);
    kx.Field("m_VerticalScrollbarStyle", &Self::m_VerticalScrollbarStyle);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::CalcWidth>("CalcWidth", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::CalcHeight>("CalcHeight", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetHorizontal>("SetHorizontal", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetVertical>("SetVertical", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
