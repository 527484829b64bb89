#pragma once
// QuarnEngine.GUIStyle: the script's handle on a native GUI style, which
// holds the look and does all drawing and measuring; the handle owns it,
// keeps views of its normal state and two offsets, picks the native draw
// path and blinks the text cursor. QuarnEngine.GUIStyleState: one state of a
// style, or a state of its own.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct Font;
struct GUIContent;
struct GUIStyle;

struct GUIStyleState : KavexObject
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle; // null when the native state is this object's own

    void ctor();
    void Finalize();
    void set_textColor(Color value);
};

struct GUIStyle : KavexObject
{
    void* m_Ptr; // the native style (first field: the serializers read it); 0 once destroyed
    GUIStyleState* m_Normal;
    RectOffset* m_Margin;
    RectOffset* m_Padding;

    void ctor();
    void Finalize();
    // The shared empty style.
    static GUIStyle* get_none();

    KavexString* get_name();
    void set_name(KavexString* value);
    Font* get_font();
    int32_t get_imagePosition();
    bool get_wordWrap();
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    void set_Internal_clipOffset(Vector2 value);
    float get_fixedWidth();
    float get_fixedHeight();
    bool get_stretchWidth();
    bool get_stretchHeight();
    void set_stretchHeight(bool value);

    GUIStyleState* get_normal();
    RectOffset* get_margin();
    RectOffset* get_padding();
    // The font's line height, rounded half to even.
    float get_lineHeight();
    bool get_heightDependsOnWidth();

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on, bool hover);
    // Only on Repaint.
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter);

    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, KavexOut<float> minWidth, KavexOut<float> maxWidth);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    KavexString* Internal_GetSelectedRenderedText(Rect position, GUIContent* content, int32_t first, int32_t last);

    static void SetMouseTooltip(KavexString* tooltip, Rect screenRect);
    static void SetDefaultFont(Font* font);
    static float Internal_GetCursorFlashOffset();
    KavexString* ToString();

    // Both flags and ids go to the native side: -1 draws by the flags, any
    // other id lets the native side work them out.
    void DrawShared(Rect position, GUIContent* content, int32_t controlID, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
};

GUIStyle* NewGUIStyle();
// The cursor's colour now: the settings' cursor colour in the first half of
// each blink period from the flash offset (always with a flash speed of 0),
// else clear.
Color GUICursorColor(float flashSpeed, Color cursorColor, float realtime, float flashOffset);
} // namespace QuarnEngine
