/*
 * Lets callers give sizing options where the GUI controls want a rectangle. The text overloads
 * fill the shared temporary content, take a style from the current skin and go on to the content
 * overloads. Each Begin call pushes a layout group and needs its matching End in nested order,
 * since EndGroup is not told which group to close. A scroll view opens both a layout group and a
 * GUI scroll view, while its scroll position stays with the caller.
 */
#include "managed/imgui/GUILayout.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIUtility.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
GUISkin* CurrentSkin()
{
    return RequireGUIObject(GUI::get_skin());
}

GUIScrollGroup* AsScrollGroup(GUILayoutGroup* group)
{
    // static_cast checks nothing itself, so the runtime class has to be tested before the scroll
    // group's extra fields are touched.
    if (!KavexClassIsSubclassOf(KavexObjectGetClass(group), gKavexClassSlot<GUIScrollGroup>, false))
        CorlibRaise("InvalidCastException", "Specified cast is not valid.");
    return static_cast<GUIScrollGroup*>(group);
}
} // namespace

void GUILayout::Label(KavexString* text, GUILayoutOptions* options)
{
    DoLabel(GUIContent::Temp(text), CurrentSkin()->get_label(), options);
}

void GUILayout::DoLabel(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    // The same content and style go to the reservation and to the drawing, so the space measured
    // is the space the label needs.
    GUI::Label(GUILayoutUtility::ReserveRect(content, style, options), content, style);
}

bool GUILayout::Button(KavexString* text, GUILayoutOptions* options)
{
    return DoButton(GUIContent::Temp(text), CurrentSkin()->get_button(), options);
}

bool GUILayout::DoButton(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    // True only in the event that completes the press, a mouse release or a key press, as
    // GUI::DoControl decides.
    return GUI::Button(GUILayoutUtility::ReserveRect(content, style, options), content, style);
}

void GUILayout::BeginHorizontal(GUILayoutOptions* options)
{
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    GUILayoutGroup* group = GUILayoutUtility::BeginGroup(style, options, GUILayoutGroupType());
    group->m_IsVertical = false;
    // Both are compared by reference. A newly made content without text is not the shared one, so
    // it still runs GUI::Box, which also requests a control id.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndHorizontal()
{
    GUILayoutUtility::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUILayoutOptions* options)
{
    GUISkin* skin = CurrentSkin();
    return BeginScrollView(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                           skin->get_scrollView(), options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background,
                                   GUILayoutOptions* options)
{
    GUIUtility::RequireGUIPass();
    // The options are held back here and applied below, after the scroll group's defaults. That
    // order lets a Width option, for example, turn off the stretch of 1 set for every scroll view.
    GUIScrollGroup* group = AsScrollGroup(GUILayoutUtility::BeginGroup(background, nullptr, GUIScrollGroupType()));
    if (CurrentGUIEvent()->get_type() == kEventLayout)
    {
        group->m_IsVertical = true;
        group->m_LocalOrigin = true;
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        KavexGCWriteBarrier(&group->m_HorizontalScrollbarStyle, horizontalScrollbar);
        KavexGCWriteBarrier(&group->m_VerticalScrollbarStyle, verticalScrollbar);
        // The always-show flags are only the starting values of these fields, written afresh in
        // each Layout event.
        group->m_HasHorizontalScrollbar = alwaysShowHorizontal;
        group->m_HasVerticalScrollbar = alwaysShowVertical;
        group->ApplyOptions(options);
    }
    // The content rectangle starts at (0, 0) and takes its size from the group. The returned
    // position has to be kept by the caller and passed in at the next call, as nothing here stores
    // it.
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0.0f, 0.0f, group->m_ContentWidth, group->m_ContentHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
}

void GUILayout::EndScrollView()
{
    EndScrollView(true);
}

void GUILayout::EndScrollView(bool handleScrollWheel)
{
    // Both things opened by BeginScrollView must be closed. Without the first call, later controls
    // would still be placed in the scroll group.
    GUILayoutUtility::EndGroup();
    GUI::EndScrollView(handleScrollWheel);
}

GUILayoutOption* GUILayout::Width(float width)
{
    // The float parameter selects the overload that boxes a float, which kind 0 requires, even if
    // the caller wrote an integer.
    return NewGUILayoutOption(kLayoutFixedWidth, width);
}

GUILayoutOption* GUILayout::Height(float height)
{
    return NewGUILayoutOption(kLayoutFixedHeight, height);
}
} // namespace QuarnEngine

using QuarnEngine::GUILayout;

KX_CLASS(QuarnEngine::kIMGUIModuleImage, "QuarnEngine", "GUILayout", GUILayout, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(Label)
    KX_STATIC(DoLabel)
    KX_STATIC(Button)
    KX_STATIC(DoButton)
    kx.StaticMethod<static_cast<void (*)(QuarnEngine::GUILayoutOptions*)>(&Self::BeginHorizontal)>("BeginHorizontal");
    // The casts spell out the signature because the bare name of an overloaded method is ambiguous
    // as a template argument.
    kx.StaticMethod<static_cast<void (*)(QuarnEngine::GUIContent*, QuarnEngine::GUIStyle*, QuarnEngine::GUILayoutOptions*)>(
        &Self::BeginHorizontal)>("BeginHorizontal");
    KX_STATIC(EndHorizontal)
    kx.StaticMethod<static_cast<QuarnEngine::Vector2 (*)(QuarnEngine::Vector2, QuarnEngine::GUILayoutOptions*)>(&Self::BeginScrollView)>(
        "BeginScrollView");
    kx.StaticMethod<static_cast<QuarnEngine::Vector2 (*)(QuarnEngine::Vector2, bool, bool, QuarnEngine::GUIStyle*, QuarnEngine::GUIStyle*,
                                                         QuarnEngine::GUIStyle*, QuarnEngine::GUILayoutOptions*)>(&Self::BeginScrollView)>(
        "BeginScrollView");
    kx.StaticMethod<static_cast<void (*)()>(&Self::EndScrollView)>("EndScrollView");
    kx.StaticMethod<static_cast<void (*)(bool)>(&Self::EndScrollView)>("EndScrollView");
    KX_STATIC(Width)
    KX_STATIC(Height)
KX_END()
