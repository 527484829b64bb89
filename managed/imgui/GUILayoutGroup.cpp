// The layout group: its options and margins, the two size passes (a row
// sums its children along the row and takes the largest across it, a
// column the other way round) and the two placement passes, which share
// the row's extra room by stretch weight and round each position to the
// nearest whole number, halves to even.
#include "managed/imgui/GUILayoutGroup.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kDebugIndentStep = 4;

// The share of the room between the children's minimum and maximum that
// every child gets, and the extra each stretch weight gets beyond the maximum.
void Distribution(float size, float childrenMin, float childrenMax, int32_t stretchWeight, float& share, float& extra)
{
    share = childrenMin == childrenMax ? 0.0f : Mathf::Clamp((size - childrenMin) / (childrenMax - childrenMin), 0.0f, 1.0f);
    extra = size > childrenMax && stretchWeight > 0 ? (size - childrenMax) / static_cast<float>(stretchWeight) : 0.0f;
}
} // namespace

GUILayoutGroup* NewGUILayoutGroup()
{
    auto* group = static_cast<GUILayoutGroup*>(NewGUILayoutObject(gKavexClassSlot<GUILayoutGroup>));
    group->ctor();
    return group;
}

void GUILayoutGroup::ctor()
{
    auto* entries = static_cast<GUILayoutEntryList*>(NewGUILayoutObject(gKavexClassSlot<GUILayoutEntryList>));
    KavexGCWriteBarrier(&m_Entries, entries);
    m_IsVertical = true;
    m_LocalOrigin = false;
    m_Spacing = 0.0f;
    m_WindowID = -1;
    m_Cursor = 0;
    m_StretchWeightX = m_StretchWeightY = 100;
    m_HeightOptionGiven = m_WidthOptionGiven = false;
    m_ChildrenMinWidth = m_ChildrenMaxWidth = m_ChildrenMinHeight = m_ChildrenMaxHeight = 100.0f;
    GUILayoutEntry::ctor(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
}

void GUILayoutGroup::ApplyStyleSettings(GUIStyle* style)
{
    EntryApplyStyleSettings(style);
    RectOffset* margin = style->get_margin();
    m_MarginLeft = margin->get_left();
    m_MarginRight = margin->get_right();
    m_MarginTop = margin->get_top();
    m_MarginBottom = margin->get_bottom();
}

void GUILayoutGroup::ApplyOptions(GUILayoutOptions* options)
{
    if (!options)
        return;
    EntryApplyOptions(options);
    for (uintptr_t i = 0; i < options->Length(); ++i)
    {
        GUILayoutOption* option = (*options)[i];
        switch (option->type)
        {
        case kLayoutFixedWidth:
        case kLayoutMinWidth:
        case kLayoutMaxWidth:
            m_WidthOptionGiven = true;
            break;
        case kLayoutFixedHeight:
        case kLayoutMinHeight:
        case kLayoutMaxHeight:
            m_HeightOptionGiven = true;
            break;
        case kLayoutSpacing:
            m_Spacing = static_cast<float>(GUILayoutOptionInt(option));
            break;
        default:
            break;
        }
    }
}

GUILayoutEntry* GUILayoutGroup::GetNext()
{
    if (m_Cursor < EntryCount())
        return EntryAt(m_Cursor++);
    char message[200];
    snprintf(message, sizeof(message), "Getting control %d's position in a group with only %d controls when doing raw event type %d",
             m_Cursor, EntryCount(), CurrentGUIEvent()->get_rawType());
    CorlibRaise("ArgumentException", message);
}

void GUILayoutGroup::Add(GUILayoutEntry* entry)
{
    m_Entries->Add(entry);
}

void GUILayoutGroup::CalcWidth()
{
    RectOffset* padding = RequireGUIObject(m_Style)->get_padding();
    const int32_t count = EntryCount();
    if (count == 0)
    {
        maxWidth = minWidth = static_cast<float>(padding->get_horizontal());
        return;
    }
    m_ChildrenMinWidth = m_ChildrenMaxWidth = 0.0f;
    m_StretchWeightX = 0;
    int32_t leftMargin = 0, rightMargin = 0;
    if (!m_IsVertical)
    {
        int32_t lastRight = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = EntryAt(i);
            child->CalcWidth();
            const float gap = i == 0 ? 0.0f : static_cast<float>(std::max(lastRight, child->get_marginLeft()));
            m_ChildrenMinWidth += child->minWidth + m_Spacing + gap;
            m_ChildrenMaxWidth += child->maxWidth + m_Spacing + gap;
            lastRight = child->get_marginRight();
            m_StretchWeightX += child->stretchWidth;
        }
        m_ChildrenMinWidth -= m_Spacing;
        m_ChildrenMaxWidth -= m_Spacing;
        leftMargin = EntryAt(0)->get_marginLeft();
        rightMargin = lastRight;
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = EntryAt(i);
            child->CalcWidth();
            const int32_t left = child->get_marginLeft();
            const int32_t right = child->get_marginRight();
            leftMargin = i == 0 ? left : std::min(left, leftMargin);
            rightMargin = i == 0 ? right : std::min(right, rightMargin);
            m_ChildrenMinWidth = std::max(child->minWidth + static_cast<float>(left + right), m_ChildrenMinWidth);
            m_ChildrenMaxWidth = std::max(child->maxWidth + static_cast<float>(left + right), m_ChildrenMaxWidth);
            m_StretchWeightX += child->stretchWidth;
        }
        m_ChildrenMinWidth -= static_cast<float>(leftMargin + rightMargin);
        m_ChildrenMaxWidth -= static_cast<float>(leftMargin + rightMargin);
    }

    // The empty style passes the children's margins on to the group's parent.
    float leftPadding = 0.0f, rightPadding = 0.0f;
    if (m_Style == GUIStyle::get_none() && !m_HeightOptionGiven)
    {
        m_MarginLeft = leftMargin;
        m_MarginRight = rightMargin;
    }
    else
    {
        leftPadding = static_cast<float>(std::max(padding->get_left(), leftMargin));
        rightPadding = static_cast<float>(std::max(padding->get_right(), rightMargin));
    }
    minWidth = std::max(minWidth, m_ChildrenMinWidth + leftPadding + rightPadding);
    if (maxWidth == 0.0f)
    {
        stretchWidth += m_StretchWeightX + (m_Style->get_stretchWidth() ? 1 : 0);
        maxWidth = m_ChildrenMaxWidth + leftPadding + rightPadding;
    }
    else
        stretchWidth = 0;
    maxWidth = std::max(maxWidth, minWidth);
    if (const float fixedWidth = m_Style->get_fixedWidth(); fixedWidth != 0.0f)
    {
        maxWidth = minWidth = fixedWidth;
        stretchWidth = 0;
    }
}

void GUILayoutGroup::CalcHeight()
{
    RectOffset* padding = RequireGUIObject(m_Style)->get_padding();
    const int32_t count = EntryCount();
    if (count == 0)
    {
        maxHeight = minHeight = static_cast<float>(padding->get_vertical());
        return;
    }
    m_ChildrenMinHeight = m_ChildrenMaxHeight = 0.0f;
    m_StretchWeightY = 0;
    int32_t topMargin = 0, bottomMargin = 0;
    if (m_IsVertical)
    {
        int32_t lastBottom = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = EntryAt(i);
            child->CalcHeight();
            const float gap = i == 0 ? 0.0f : static_cast<float>(std::max(lastBottom, child->get_marginTop()));
            m_ChildrenMinHeight += child->minHeight + m_Spacing + gap;
            m_ChildrenMaxHeight += child->maxHeight + m_Spacing + gap;
            lastBottom = child->get_marginBottom();
            m_StretchWeightY += child->stretchHeight;
        }
        m_ChildrenMinHeight -= m_Spacing;
        m_ChildrenMaxHeight -= m_Spacing;
        topMargin = EntryAt(0)->get_marginTop();
        bottomMargin = lastBottom;
    }
    else
    {
        // Across a row the children's heights are compared without their margins.
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = EntryAt(i);
            child->CalcHeight();
            const int32_t top = child->get_marginTop();
            const int32_t bottom = child->get_marginBottom();
            topMargin = i == 0 ? top : std::min(top, topMargin);
            bottomMargin = i == 0 ? bottom : std::min(bottom, bottomMargin);
            m_ChildrenMinHeight = std::max(child->minHeight, m_ChildrenMinHeight);
            m_ChildrenMaxHeight = std::max(child->maxHeight, m_ChildrenMaxHeight);
            m_StretchWeightY += child->stretchHeight;
        }
    }

    float topPadding = 0.0f, bottomPadding = 0.0f;
    if (m_Style == GUIStyle::get_none() && !m_WidthOptionGiven)
    {
        m_MarginTop = topMargin;
        m_MarginBottom = bottomMargin;
    }
    else
    {
        topPadding = static_cast<float>(std::max(padding->get_top(), topMargin));
        bottomPadding = static_cast<float>(std::max(padding->get_bottom(), bottomMargin));
    }
    minHeight = std::max(minHeight, m_ChildrenMinHeight + topPadding + bottomPadding);
    if (maxHeight == 0.0f)
    {
        stretchHeight += m_StretchWeightY + (m_Style->get_stretchHeight() ? 1 : 0);
        maxHeight = m_ChildrenMaxHeight + topPadding + bottomPadding;
    }
    else
        stretchHeight = 0;
    maxHeight = std::max(maxHeight, minHeight);
    if (const float fixedHeight = m_Style->get_fixedHeight(); fixedHeight != 0.0f)
    {
        maxHeight = minHeight = fixedHeight;
        stretchHeight = 0;
    }
}

void GUILayoutGroup::SetHorizontal(float x, float width)
{
    EntrySetHorizontal(x, width);
    if (m_LocalOrigin)
        x = 0.0f;
    RectOffset* padding = RequireGUIObject(m_Style)->get_padding();
    const bool plain = m_Style == GUIStyle::get_none();
    const int32_t count = EntryCount();
    if (m_IsVertical)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = EntryAt(i);
            const float childLeft = static_cast<float>(child->get_marginLeft());
            const float childRight = static_cast<float>(child->get_marginRight());
            float childX, childWidth;
            if (plain)
            {
                childX = x - static_cast<float>(m_MarginLeft) + childLeft;
                childWidth = width + static_cast<float>(m_MarginLeft + m_MarginRight) - (childLeft + childRight);
            }
            else
            {
                const float left = std::max(childLeft, static_cast<float>(padding->get_left()));
                const float right = std::max(childRight, static_cast<float>(padding->get_right()));
                childX = x + left;
                childWidth = width - right - left;
            }
            if (child->stretchWidth != 0)
                child->SetHorizontal(childX, childWidth);
            else
                child->SetHorizontal(childX, Mathf::Clamp(childWidth, child->minWidth, child->maxWidth));
        }
        return;
    }

    if (!plain)
    {
        float left = static_cast<float>(padding->get_left());
        float right = static_cast<float>(padding->get_right());
        if (count > 0)
        {
            left = std::max(left, static_cast<float>(EntryAt(0)->get_marginLeft()));
            right = std::max(right, static_cast<float>(EntryAt(count - 1)->get_marginRight()));
        }
        width -= right + left;
        x += left;
    }
    width -= m_Spacing * static_cast<float>(count - 1);
    float share, extra;
    Distribution(width, m_ChildrenMinWidth, m_ChildrenMaxWidth, m_StretchWeightX, share, extra);
    int32_t lastRight = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = EntryAt(i);
        const float childWidth =
            child->minWidth + (child->maxWidth - child->minWidth) * share + extra * static_cast<float>(child->stretchWidth);
        const int32_t gap = std::max(lastRight, i == 0 ? 0 : child->get_marginLeft());
        x += static_cast<float>(gap);
        lastRight = child->get_marginRight();
        child->SetHorizontal(Mathf::Round(x), Mathf::Round(childWidth));
        x += childWidth + m_Spacing;
    }
}

void GUILayoutGroup::SetVertical(float y, float height)
{
    EntrySetVertical(y, height);
    const int32_t count = EntryCount();
    if (count == 0)
        return;
    if (m_LocalOrigin)
        y = 0.0f;
    RectOffset* padding = RequireGUIObject(m_Style)->get_padding();
    const bool plain = m_Style == GUIStyle::get_none();
    if (!m_IsVertical)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = EntryAt(i);
            const float childTop = static_cast<float>(child->get_marginTop());
            const float childBottom = static_cast<float>(child->get_marginBottom());
            float childY, childHeight;
            if (plain)
            {
                childY = y - static_cast<float>(m_MarginTop) + childTop;
                childHeight = height + static_cast<float>(m_MarginTop + m_MarginBottom) - (childTop + childBottom);
            }
            else
            {
                const float top = std::max(childTop, static_cast<float>(padding->get_top()));
                const float bottom = std::max(childBottom, static_cast<float>(padding->get_bottom()));
                childY = y + top;
                childHeight = height - bottom - top;
            }
            if (child->stretchHeight != 0)
                child->SetVertical(childY, childHeight);
            else
                child->SetVertical(childY, Mathf::Clamp(childHeight, child->minHeight, child->maxHeight));
        }
        return;
    }

    if (!plain)
    {
        const float top = std::max(static_cast<float>(padding->get_top()), static_cast<float>(EntryAt(0)->get_marginTop()));
        const float bottom =
            std::max(static_cast<float>(padding->get_bottom()), static_cast<float>(EntryAt(count - 1)->get_marginBottom()));
        height -= bottom + top;
        y += top;
    }
    height -= m_Spacing * static_cast<float>(count - 1);
    float share, extra;
    Distribution(height, m_ChildrenMinHeight, m_ChildrenMaxHeight, m_StretchWeightY, share, extra);
    int32_t lastBottom = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = EntryAt(i);
        const float childHeight =
            child->minHeight + (child->maxHeight - child->minHeight) * share + extra * static_cast<float>(child->stretchHeight);
        const int32_t gap = std::max(lastBottom, i == 0 ? 0 : child->get_marginTop());
        y += static_cast<float>(gap);
        lastBottom = child->get_marginBottom();
        child->SetVertical(Mathf::Round(y), Mathf::Round(childHeight));
        y += childHeight + m_Spacing;
    }
}

KavexString* GUILayoutGroup::ToString()
{
    const std::string own = GUIUtf8Of(EntryToString());
    char line[64];
    snprintf(line, sizeof(line), " children min height %g {", m_ChildrenMinHeight);
    std::string text = own + line;
    set_debugIndent(get_debugIndent() + kDebugIndentStep);
    for (int32_t i = 0; i < EntryCount(); ++i)
        text += "\n" + GUIUtf8Of(EntryAt(i)->ToString());
    set_debugIndent(get_debugIndent() - kDebugIndentStep);
    text += "\n";
    for (int32_t i = 0; i < get_debugIndent(); ++i)
        text += " ";
    text += "}";
    return KavexStringNew(text.c_str());
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", GUILayoutEntryList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUILayoutGroup", GUILayoutGroup, GUILayoutEntry)
    kx.Field("m_Entries", &Self::m_Entries);
    kx.Field("m_IsVertical", &Self::m_IsVertical);
    kx.Field("m_LocalOrigin", &Self::m_LocalOrigin);
    kx.Field("m_Spacing", &Self::m_Spacing);
    kx.Field("m_WindowID", &Self::m_WindowID);
    kx.Field("m_Cursor", &Self::m_Cursor);
    kx.Field("m_StretchWeightX", &Self::m_StretchWeightX, kKavexFieldPrivate);
    kx.Field("m_StretchWeightY", &Self::m_StretchWeightY, kKavexFieldPrivate);
    kx.Field("m_HeightOptionGiven", &Self::m_HeightOptionGiven, kKavexFieldPrivate);
    kx.Field("m_WidthOptionGiven", &Self::m_WidthOptionGiven, kKavexFieldPrivate);
    kx.Field("m_ChildrenMinWidth", &Self::m_ChildrenMinWidth, kKavexFieldPrivate);
    kx.Field("m_ChildrenMaxWidth", &Self::m_ChildrenMaxWidth, kKavexFieldPrivate);
    kx.Field("m_ChildrenMinHeight", &Self::m_ChildrenMinHeight, kKavexFieldPrivate);
    kx.Field("m_ChildrenMaxHeight", &Self::m_ChildrenMaxHeight, kKavexFieldPrivate);
    kx.Field("m_MarginLeft", &Self::m_MarginLeft, kKavexFieldPrivate);
    kx.Field("m_MarginRight", &Self::m_MarginRight, kKavexFieldPrivate);
    kx.Field("m_MarginTop", &Self::m_MarginTop, kKavexFieldPrivate);
    kx.Field("m_MarginBottom", &Self::m_MarginBottom, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_marginLeft>("get_marginLeft", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_marginRight>("get_marginRight", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_marginTop>("get_marginTop", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_marginBottom>("get_marginBottom", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::CalcWidth>("CalcWidth", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::CalcHeight>("CalcHeight", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetHorizontal>("SetHorizontal", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::SetVertical>("SetVertical", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ApplyStyleSettings>("ApplyStyleSettings", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ApplyOptions>("ApplyOptions", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(ResetCursor)
    KX_METHOD(GetNext)
    KX_METHOD(Add)
KX_END()
