// The layout entry and the word-wrap entry: construction, style settings,
// options, debug text, and the dispatch of the virtual operations to the
// layout class an object belongs to.
#include "managed/imgui/GUILayoutEntry.h"
#include <cmath>
#include <cstdio>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Number of kIndentText units put before an entry's debug text. All entries share it, so code that
// raises it while printing children must lower it again.
int32_t gDebugIndent = 0;

constexpr char kIndentText[] = " ";
constexpr char kNoStyleText[] = "<no style>";

// Takes the place of a virtual table: the dispatching methods below pick a body by the object's
// runtime class, not by its C++ type.
enum class LayoutKind
{
    kEntry,
    kWordWrap,
    kGroup,
    kScrollGroup,
};

// The nearest layout class of the object's class chain.
LayoutKind KindOf(const GUILayoutEntry* entry)
{
    // Starts at the object's own class and moves up, so a class derived from one of these four
    // behaves like its nearest listed ancestor. A scroll group therefore matches before its search
    // could reach a plain group.
    for (KavexClass* klass = KavexObjectGetClass(entry); klass; klass = KavexClassGetParent(klass))
    {
        if (klass == gKavexClassSlot<GUIScrollGroup>)
            return LayoutKind::kScrollGroup;
        if (klass == gKavexClassSlot<GUILayoutGroup>)
            return LayoutKind::kGroup;
        if (klass == gKavexClassSlot<GUIWordWrapEntry>)
            return LayoutKind::kWordWrap;
        if (klass == gKavexClassSlot<GUILayoutEntry>)
            return LayoutKind::kEntry;
    }
    return LayoutKind::kEntry;
}

bool IsGroup(LayoutKind kind)
{
    // A scroll group counts as a group, so margins, style, options and debug text use the group's
    // bodies for both.
    return kind == LayoutKind::kGroup || kind == LayoutKind::kScrollGroup;
}

GUILayoutGroup* Group(GUILayoutEntry* entry)
{
    // Unchecked, like the two casts below it: the caller must have tested KindOf first.
    return static_cast<GUILayoutGroup*>(entry);
}

GUIScrollGroup* ScrollGroup(GUILayoutEntry* entry)
{
    return static_cast<GUIScrollGroup*>(entry);
}

GUIWordWrapEntry* WordWrap(GUILayoutEntry* entry)
{
    return static_cast<GUIWordWrapEntry*>(entry);
}

void* RequireValue(GUILayoutOption* option, KavexClass* expected)
{
    KavexObject* value = RequireGUIObject(option)->value;
    if (!value)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // The class must match exactly and nothing is converted. An int32_t boxed in a width option
    // raises here; its bits are not misread as a float.
    if (KavexObjectGetClass(value) != expected)
        CorlibRaise("InvalidCastException", "Specified cast is not valid.");
    return KavexObjectUnbox(value);
}

std::string SizeText(float minimum, float maximum, int32_t stretch)
{
    char text[96];
    // Limits of 10 and 50 with a stretch of 1 give "10-50+".
    snprintf(text, sizeof(text), "%g-%g%s", minimum, maximum, stretch != 0 ? "+" : "");
    return text;
}
} // namespace

float GUILayoutOptionFloat(GUILayoutOption* option)
{
    return *static_cast<const float*>(RequireValue(option, gKavexClassSlot<float>));
}

int32_t GUILayoutOptionInt(GUILayoutOption* option)
{
    return *static_cast<const int32_t*>(RequireValue(option, gKavexClassSlot<int32_t>));
}

KavexObject* NewGUILayoutObject(KavexClass* klass)
{
    KavexObject* object = KavexObjectNew(klass);
    if (!object)
        CorlibRaise("InvalidOperationException", "Out of memory making a layout entry");
    return object;
}

GUILayoutEntry* NewGUILayoutEntry(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style,
                                  GUILayoutOptions* options)
{
    auto* entry = static_cast<GUILayoutEntry*>(NewGUILayoutObject(gKavexClassSlot<GUILayoutEntry>));
    entry->ctorWithOptions(minimumWidth, maximumWidth, minimumHeight, maximumHeight, style, options);
    return entry;
}

GUIWordWrapEntry* NewGUIWordWrapEntry(GUIStyle* style, GUIContent* content, GUILayoutOptions* options)
{
    auto* entry = static_cast<GUIWordWrapEntry*>(NewGUILayoutObject(gKavexClassSlot<GUIWordWrapEntry>));
    entry->ctor(style, content, options);
    return entry;
}

void GUILayoutEntry::ctor(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style)
{
    minWidth = minimumWidth;
    maxWidth = maximumWidth;
    minHeight = minimumHeight;
    maxHeight = maximumHeight;
    // A null style is replaced because applying one raises. set_style also goes through the
    // dispatch, so a group under construction gets its own ApplyStyleSettings.
    set_style(style ? style : GUIStyle::get_none());
}

void GUILayoutEntry::ctorWithOptions(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style,
                                     GUILayoutOptions* options)
{
    ctor(minimumWidth, maximumWidth, minimumHeight, maximumHeight, style);
    // Comes after the style, so that options override the limits and stretch settings made by
    // ctor.
    ApplyOptions(options);
}

void GUILayoutEntry::set_style(GUIStyle* value)
{
    ApplyStyleSettings(value);
}

int32_t GUILayoutEntry::get_debugIndent()
{
    return gDebugIndent;
}

void GUILayoutEntry::set_debugIndent(int32_t value)
{
    gDebugIndent = value;
}

int32_t GUILayoutEntry::EntryMarginLeft()
{
    // Margins are read from the style at each call, so a change to the style shows without
    // rebuilding the entry.
    return RequireGUIObject(m_Style)->get_margin()->get_left();
}

int32_t GUILayoutEntry::EntryMarginRight()
{
    return RequireGUIObject(m_Style)->get_margin()->get_right();
}

int32_t GUILayoutEntry::EntryMarginTop()
{
    return RequireGUIObject(m_Style)->get_margin()->get_top();
}

int32_t GUILayoutEntry::EntryMarginBottom()
{
    return RequireGUIObject(m_Style)->get_margin()->get_bottom();
}

void GUILayoutEntry::EntrySetHorizontal(float x, float width)
{
    // Only the horizontal half of the rectangle is written. The two halves are separate because
    // wrapped text needs its width before its height can be measured.
    rect.m_X = x;
    rect.m_Width = width;
}

void GUILayoutEntry::EntrySetVertical(float y, float height)
{
    rect.m_Y = y;
    rect.m_Height = height;
}

void GUILayoutEntry::EntryApplyStyleSettings(GUIStyle* style)
{
    RequireGUIObject(style);
    // A fixed size beats the style's stretch flag: a fixedWidth of 80 with stretchWidth on still
    // gives 0.
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    KavexGCWriteBarrier(&m_Style, style);
}

void GUILayoutEntry::EntryApplyOptions(GUILayoutOptions* options)
{
    if (!options)
        return;
    // Options act in array order and later ones win. MinWidth 50 then Width 30 ends as 30-30, but
    // Width 30 then MinWidth 50 ends as 50-50.
    for (uintptr_t i = 0; i < options->Length(); ++i)
    {
        GUILayoutOption* option = RequireGUIObject((*options)[i]);
        switch (option->type)
        {
        case kLayoutFixedWidth:
            minWidth = maxWidth = GUILayoutOptionFloat(option);
            stretchWidth = 0;
            break;
        case kLayoutFixedHeight:
            minHeight = maxHeight = GUILayoutOptionFloat(option);
            stretchHeight = 0;
            break;
        case kLayoutMinWidth:
            minWidth = GUILayoutOptionFloat(option);
            // The maximum is pulled up even from 0, so MinWidth 100 on an entry of 0-0 gives
            // 100-100.
            if (minWidth > maxWidth)
                maxWidth = minWidth;
            break;
        case kLayoutMaxWidth:
            maxWidth = GUILayoutOptionFloat(option);
            // The option just read wins over the older minimum: MaxWidth 40 on an entry of 100-200
            // gives 40-40. It also ends stretching, unless a later option turns that on again.
            if (maxWidth < minWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case kLayoutMinHeight:
            minHeight = GUILayoutOptionFloat(option);
            if (minHeight > maxHeight)
                maxHeight = minHeight;
            break;
        case kLayoutMaxHeight:
            maxHeight = GUILayoutOptionFloat(option);
            if (maxHeight < minHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case kLayoutStretchWidth:
            // Stored as given, not reduced to 0 or 1.
            stretchWidth = GUILayoutOptionInt(option);
            break;
        case kLayoutStretchHeight:
            stretchHeight = GUILayoutOptionInt(option);
            break;
        // Other kinds, kLayoutSpacing among them, mean nothing to a single entry and are passed
        // over without an error.
        default:
            break;
        }
    }
    // Catches limits that the constructor received in reverse: 50-20 becomes 50-50. A maximum of 0
    // is left alone, since the word-wrap entry reads 0 as not yet measured. With null options the
    // early return skips this step.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

KavexString* GUILayoutEntry::EntryToString()
{
    std::string text;
    for (int32_t i = 0; i < gDebugIndent; ++i)
        text += kIndentText;
    char line[256];
    // Temporary strings behind the c_str() calls live until the end of this full expression, so
    // the pointers hold for the whole call. Text beyond 255 characters is cut; the indent is added
    // separately and does not count.
    snprintf(line, sizeof(line), "%s %s (%g - %g, %g - %g) width %s height %s",
             m_Style ? GUIUtf8Of(m_Style->get_name()).c_str() : kNoStyleText, KavexClassGetName(KavexObjectGetClass(this)), rect.m_X,
             rect.get_xMax(), rect.m_Y, rect.get_yMax(), SizeText(minWidth, maxWidth, stretchWidth).c_str(),
             SizeText(minHeight, maxHeight, stretchHeight).c_str());
    text += line;
    return KavexStringNew(text.c_str());
}

// The dispatch: the body of the layout class the object belongs to.
int32_t GUILayoutEntry::get_marginLeft()
{
    // This relies on the group class declaring its own get_marginLeft. If it did not, the call
    // would resolve to this method again and never end. The same holds for each dispatching method
    // below.
    return IsGroup(KindOf(this)) ? Group(this)->get_marginLeft() : EntryMarginLeft();
}

int32_t GUILayoutEntry::get_marginRight()
{
    return IsGroup(KindOf(this)) ? Group(this)->get_marginRight() : EntryMarginRight();
}

int32_t GUILayoutEntry::get_marginTop()
{
    return IsGroup(KindOf(this)) ? Group(this)->get_marginTop() : EntryMarginTop();
}

int32_t GUILayoutEntry::get_marginBottom()
{
    return IsGroup(KindOf(this)) ? Group(this)->get_marginBottom() : EntryMarginBottom();
}

void GUILayoutEntry::CalcWidth()
{
    // The measuring and placing passes test for scroll groups separately, because those have their
    // own bodies for all four.
    switch (KindOf(this))
    {
    case LayoutKind::kScrollGroup:
        return ScrollGroup(this)->CalcWidth();
    case LayoutKind::kGroup:
        return Group(this)->CalcWidth();
    case LayoutKind::kWordWrap:
        return WordWrap(this)->CalcWidth();
    case LayoutKind::kEntry:
        return EntryCalcWidth();
    }
}

void GUILayoutEntry::CalcHeight()
{
    switch (KindOf(this))
    {
    case LayoutKind::kScrollGroup:
        return ScrollGroup(this)->CalcHeight();
    case LayoutKind::kGroup:
        return Group(this)->CalcHeight();
    case LayoutKind::kWordWrap:
        return WordWrap(this)->CalcHeight();
    case LayoutKind::kEntry:
        return EntryCalcHeight();
    }
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    switch (KindOf(this))
    {
    case LayoutKind::kScrollGroup:
        return ScrollGroup(this)->SetHorizontal(x, width);
    case LayoutKind::kGroup:
        return Group(this)->SetHorizontal(x, width);
    // Word-wrap entries are placed like plain ones; only their measuring differs.
    default:
        return EntrySetHorizontal(x, width);
    }
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    switch (KindOf(this))
    {
    case LayoutKind::kScrollGroup:
        return ScrollGroup(this)->SetVertical(y, height);
    case LayoutKind::kGroup:
        return Group(this)->SetVertical(y, height);
    default:
        return EntrySetVertical(y, height);
    }
}

void GUILayoutEntry::ApplyStyleSettings(GUIStyle* style)
{
    if (IsGroup(KindOf(this)))
        return Group(this)->ApplyStyleSettings(style);
    EntryApplyStyleSettings(style);
}

void GUILayoutEntry::ApplyOptions(GUILayoutOptions* options)
{
    if (IsGroup(KindOf(this)))
        return Group(this)->ApplyOptions(options);
    EntryApplyOptions(options);
}

KavexString* GUILayoutEntry::ToString()
{
    if (IsGroup(KindOf(this)))
        return Group(this)->ToString();
    return EntryToString();
}

GUILayoutGroup* AsGUILayoutGroup(GUILayoutEntry* entry)
{
    // Null and entries that are not groups both give null, so a caller can test the result and
    // need not ask for the class.
    return entry && IsGroup(KindOf(entry)) ? Group(entry) : nullptr;
}

void GUIWordWrapEntry::ctor(GUIStyle* style, GUIContent* content, GUILayoutOptions* options)
{
    // All limits start at 0, which CalcWidth and CalcHeight take to mean that the text still has
    // to be measured.
    GUILayoutEntry::ctor(0.0f, 0.0f, 0.0f, 0.0f, style);
    GUIContent* copy = NewGUIContent();
    // A copy is needed because the content may be the shared one from GUIContent::Temp, whose text
    // the next control replaces before this entry is measured. A null content raises here.
    copy->ctorCopy(content);
    KavexGCWriteBarrier(&m_Content, copy);
    ApplyOptions(options);
    // Read after the options, when a nonzero height can only be one the caller asked for.
    // CalcHeight overwrites minHeight and maxHeight, so without these copies a measured height
    // would pass for a forced one next time.
    m_ForcedMinHeight = minHeight;
    m_ForcedMaxHeight = maxHeight;
}

void GUIWordWrapEntry::CalcWidth()
{
    // Measured widths go into the same fields as requested ones, so once both are nonzero later
    // calls stop here.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float minimum = 0.0f, maximum = 0.0f;
    RequireGUIObject(m_Style)->CalcMinMaxWidth(m_Content, KavexOut<float>{&minimum}, KavexOut<float>{&maximum});
    // Rounded up so that text 41.2 wide gets 42 and does not wrap for lack of a fraction.
    if (minWidth == 0.0f)
        minWidth = std::ceil(minimum);
    if (maxWidth == 0.0f)
        maxWidth = std::ceil(maximum);
}

void GUIWordWrapEntry::CalcHeight()
{
    if (m_ForcedMinHeight != 0.0f && m_ForcedMaxHeight != 0.0f)
        return;
    // Wrapped height depends on the final width, so SetHorizontal must have run before this.
    const float height = RequireGUIObject(m_Style)->CalcHeight(m_Content, rect.m_Width);
    // Each limit is filled in on its own. With only MaxHeight 60 set, the forced minimum is 0, so
    // text measuring 35 gives 35-60.
    minHeight = m_ForcedMinHeight == 0.0f ? height : m_ForcedMinHeight;
    maxHeight = m_ForcedMaxHeight == 0.0f ? height : m_ForcedMaxHeight;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUILayoutEntry", GUILayoutEntry, KavexObject)
    KX_FIELD(minWidth)
    KX_FIELD(maxWidth)
    KX_FIELD(minHeight)
    KX_FIELD(maxHeight)
    KX_FIELD(rect)
    KX_FIELD(stretchWidth)
    KX_FIELD(stretchHeight)
    kx.Field("m_Style", &Self::m_Style, kKavexFieldPrivate);
    kx.StaticField("s_DebugIndent", &gDebugIndent, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::ctorWithOptions>(".ctor");
    KX_METHOD(get_style)
    KX_METHOD(set_style)
    KX_METHOD(get_marginHorizontal)
    KX_METHOD(get_marginVertical)
    kx.Method<&Self::EntryMarginLeft>("get_marginLeft", kKavexMethodPublic | kKavexMethodVirtual);
    // The Entry bodies are registered, not the dispatching methods. The runtime's virtual call has
    // already chosen the class, and dispatching again would send a group's call to its base body
    // back to the group.
    kx.Method<&Self::EntryMarginRight>("get_marginRight", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryMarginTop>("get_marginTop", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryMarginBottom>("get_marginBottom", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryCalcWidth>("CalcWidth", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryCalcHeight>("CalcHeight", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntrySetHorizontal>("SetHorizontal", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntrySetVertical>("SetVertical", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryApplyStyleSettings>("ApplyStyleSettings", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryApplyOptions>("ApplyOptions", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::EntryToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIWordWrapEntry", GUIWordWrapEntry, GUILayoutEntry)
    kx.Field("m_Content", &Self::m_Content, kKavexFieldPrivate);
    kx.Field("m_ForcedMinHeight", &Self::m_ForcedMinHeight, kKavexFieldPrivate);
    kx.Field("m_ForcedMaxHeight", &Self::m_ForcedMaxHeight, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // Only the two measuring methods are overridden; the other virtual methods come from
    // GUILayoutEntry.
    kx.Method<&Self::CalcWidth>("CalcWidth", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::CalcHeight>("CalcHeight", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
