#pragma once
// QuarnEngine.GUI: the state every immediate-mode control shares in a GUI
// pass (control-kind hints, the current skin, the open scroll views, the
// scrollbar repeat timing, the text field that owns the on-screen keyboard),
// the native GUI state's colour, changed flag, mouse capture and materials,
// the window callback, and the controls. QuarnEngine.GUIClip: the native
// clip stack. Controls are called once per event of a pass and draw only on
// Repaint; outside a pass they raise ArgumentException.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/imgui/GUIUtility.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUIContent;
struct GUISkin;
struct GUIStyle;

// A window's contents: called with the window id.
struct WindowCallback : System::MulticastDelegate {};

// A scroll view's state between passes, kept per control id.
struct ScrollViewState : KavexObject
{
    Rect m_Position;
    Rect m_VisibleRect;
    Rect m_ViewRect;
    Vector2 m_ScrollPosition;
    bool m_ApplyScroll; // the wheel stored a position the next begin takes

    void ctor() {}
};

struct GUI : KavexObject
{
    // The native GUI state.
    static Color get_color();
    static void set_changed(bool value);
    static bool get_usePageScrollbars();
    static Material* get_blendMaterial();
    static Material* get_blitMaterial();
    static Material* get_roundedRectMaterial();
    static void GrabMouseControl(int32_t controlID);
    static bool HasMouseControl(int32_t controlID);
    static void ReleaseMouseControl();
    static void InternalRepaintEditorWindow();

    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);
    // A missing or destroyed skin installs the default skin.
    static void DoSetSkin(GUISkin* newSkin);
    static int32_t get_scrollTroughSide();
    static void set_scrollTroughSide(int32_t value);
    static System::DateTime get_nextScrollStepTime();
    static void set_nextScrollStepTime(System::DateTime value);
    // The open scroll views, innermost last.
    static System::Collections::Generic::List<KavexObject*>* get_scrollViewStates();
    // The native side's call when a window's contents must run.
    static void CallWindowDelegate(WindowCallback* callback, int32_t id, int32_t instanceID, GUISkin* skin, int32_t forceRect,
                                   float width, float height, GUIStyle* style);

    // Controls.
    static void Label(Rect position, KavexString* text);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void DoLabel(Rect position, GUIContent* content, GUIStyle* style);
    static void DrawTexture(Rect position, Texture* image);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                            float borderWidth, float borderRadius);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                            Vector4 borderWidths, float borderRadius);
    static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                            Vector4 borderWidths, Vector4 borderRadiuses);
    static void Box(Rect position, KavexString* text);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, KavexString* text);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect position, int32_t id, GUIContent* content, GUIStyle* style);
    static bool DoControl(Rect position, int32_t id, bool on, bool hover, GUIContent* content, GUIStyle* style);
    static bool DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, int32_t focusType);
    static KavexString* TextField(Rect position, KavexString* text);
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style);
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                            KavexString* secureText, char16_t maskChar);
    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz,
                        int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                          GUIStyle* leftButton, GUIStyle* rightButton, bool horiz);
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                                   GUIStyle* background);
    static void EndScrollView(bool handleScrollWheel);
};

struct GUIClip : KavexObject
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    static Rect get_visibleRect();
};

// The screen and texture rectangles of an image of that aspect fitted into
// the rectangle; false for an unknown mode (nothing filled).
bool GUIScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect& screenRect, Rect& sourceRect);

// The current date and time as the scrollbar repeat reads it; null restores
// the real clock.
using GUIClock = System::DateTime (*)();
void SetGUIClock(GUIClock clock);
System::DateTime GUINow();
// The time that many milliseconds later.
System::DateTime GUITimeAfter(System::DateTime time, int64_t milliseconds);
bool GUITimeAtOrAfter(System::DateTime time, System::DateTime other);

// The control-kind hints (string hashes of fixed per-kind names).
int32_t GUIBoxHash();
int32_t GUIButtonHash();
int32_t GUIRepeatButtonHash();
int32_t GUISliderHash();
int32_t GUIScrollviewHash();
// The text field that owns the on-screen keyboard (-1: none) and the
// scrollbar whose arrow is held (0: none).
int32_t GUIHotTextField();
void SetGUIHotTextField(int32_t controlID);
int32_t GUIScrollControlID();
void SetGUIScrollControlID(int32_t controlID);

// Whether the text field takes the on-screen keyboard path; null restores
// the touch keyboard's own answer (supported on this build).
using GUITouchKeyboardQuery = bool (*)();
void SetGUITouchKeyboardQuery(GUITouchKeyboardQuery query);
} // namespace QuarnEngine
