#pragma once
// QuarnEngine.GUISkin, the asset that bundles the GUI's styles: a font,
// twenty built-in style slots, custom styles known by name and the text
// settings; one skin is current at a time. QuarnEngine.GUISettings: the
// text-editing settings.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct Font;
struct GUIStyle;
using GUIStyles = KavexArrayOf<GUIStyle*>;

struct GUISettings : KavexObject
{
    bool doubleClickSelectsWord;
    bool tripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed; // negative: the platform's speed
    Color m_SelectionColor;

    void ctor();
    bool get_doubleClickSelectsWord() { return doubleClickSelectsWord; }
    bool get_tripleClickSelectsLine() { return tripleClickSelectsLine; }
    Color get_cursorColor() { return m_CursorColor; }
    // Seconds per blink.
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }
};

// The style cache: names folded to upper case (ordinal, ignoring case).
using GUIStyleCache = System::Collections::Generic::Dictionary<KavexString*, KavexObject*>;

struct GUISkin : ScriptableObject
{
    static constexpr int32_t kSlotCount = 20;

    Font* m_Font;
    // The built-in slots 1 to 20, in order.
    GUIStyle* m_Box;
    GUIStyle* m_Button;
    GUIStyle* m_Style3; // toggles
    GUIStyle* m_Label;
    GUIStyle* m_TextField;
    GUIStyle* m_Style6;  // text areas
    GUIStyle* m_Style7;  // windows
    GUIStyle* m_Style8;  // horizontal sliders
    GUIStyle* m_Style9;  // their thumbs
    GUIStyle* m_Style10; // vertical sliders
    GUIStyle* m_Style11; // their thumbs
    GUIStyle* m_HorizontalScrollbar;
    GUIStyle* m_Style13; // its thumb
    GUIStyle* m_Style14; // its left button
    GUIStyle* m_Style15; // its right button
    GUIStyle* m_VerticalScrollbar;
    GUIStyle* m_Style17; // its thumb
    GUIStyle* m_Style18; // its up button
    GUIStyle* m_Style19; // its down button
    GUIStyle* m_ScrollView;
    GUIStyles* m_CustomStyles;
    GUISettings* m_Settings;
    GUIStyleCache* m_StyleCache;

    void ctor();
    // The engine's message when the asset is enabled or loaded.
    void OnEnable();

    Font* get_font() { return m_Font; }
    void set_font(Font* value);
    // Slots 1 to 20; setting one stores it and applies the skin again.
    GUIStyle* GetSlot(int32_t slot);
    void SetSlot(int32_t slot, GUIStyle* value);
    GUIStyle* get_box() { return m_Box; }
    void set_box(GUIStyle* value) { SetSlot(1, value); }
    GUIStyle* get_button() { return m_Button; }
    void set_button(GUIStyle* value) { SetSlot(2, value); }
    GUIStyle* get_toggle() { return m_Style3; }
    void set_toggle(GUIStyle* value) { SetSlot(3, value); }
    GUIStyle* get_label() { return m_Label; }
    void set_label(GUIStyle* value) { SetSlot(4, value); }
    GUIStyle* get_textField() { return m_TextField; }
    void set_textField(GUIStyle* value) { SetSlot(5, value); }
    GUIStyle* get_textArea() { return m_Style6; }
    void set_textArea(GUIStyle* value) { SetSlot(6, value); }
    GUIStyle* get_window() { return m_Style7; }
    void set_window(GUIStyle* value) { SetSlot(7, value); }
    GUIStyle* get_horizontalSlider() { return m_Style8; }
    void set_horizontalSlider(GUIStyle* value) { SetSlot(8, value); }
    GUIStyle* get_horizontalSliderThumb() { return m_Style9; }
    void set_horizontalSliderThumb(GUIStyle* value) { SetSlot(9, value); }
    GUIStyle* get_verticalSlider() { return m_Style10; }
    void set_verticalSlider(GUIStyle* value) { SetSlot(10, value); }
    GUIStyle* get_verticalSliderThumb() { return m_Style11; }
    void set_verticalSliderThumb(GUIStyle* value) { SetSlot(11, value); }
    GUIStyle* get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(GUIStyle* value) { SetSlot(12, value); }
    GUIStyle* get_horizontalScrollbarThumb() { return m_Style13; }
    void set_horizontalScrollbarThumb(GUIStyle* value) { SetSlot(13, value); }
    GUIStyle* get_horizontalScrollbarLeftButton() { return m_Style14; }
    void set_horizontalScrollbarLeftButton(GUIStyle* value) { SetSlot(14, value); }
    GUIStyle* get_horizontalScrollbarRightButton() { return m_Style15; }
    void set_horizontalScrollbarRightButton(GUIStyle* value) { SetSlot(15, value); }
    GUIStyle* get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(GUIStyle* value) { SetSlot(16, value); }
    GUIStyle* get_verticalScrollbarThumb() { return m_Style17; }
    void set_verticalScrollbarThumb(GUIStyle* value) { SetSlot(17, value); }
    GUIStyle* get_verticalScrollbarUpButton() { return m_Style18; }
    void set_verticalScrollbarUpButton(GUIStyle* value) { SetSlot(18, value); }
    GUIStyle* get_verticalScrollbarDownButton() { return m_Style19; }
    void set_verticalScrollbarDownButton(GUIStyle* value) { SetSlot(19, value); }
    GUIStyle* get_scrollView() { return m_ScrollView; }
    void set_scrollView(GUIStyle* value) { SetSlot(20, value); }
    GUIStyles* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(GUIStyles* value);
    GUISettings* get_settings() { return m_Settings; }

    void Apply();
    void BuildStyleCache();
    // Null when the skin holds no style of that name (case ignored).
    GUIStyle* FindStyle(KavexString* styleName);
    // The error style, with a warning, when the skin holds none of that name.
    GUIStyle* GetStyle(KavexString* styleName);
    void MakeCurrent();
    // The cache's styles in its order.
    GUIStyles* GetStyles();

    static GUIStyle* get_error();
    static GUISkin* get_current();
    static void CleanupRoots();
};

// The fixed name of a built-in slot (1 to 20).
const char* GUISkinSlotName(int32_t slot);
// The order in which the slots are visited: 1, 2, 3, 4, 7, 5, 6, 8 ... 20.
extern const int32_t kGUISkinSlotOrder[GUISkin::kSlotCount];
} // namespace QuarnEngine
