#pragma once
// QuarnEngine.GUIContent, what a control shows (the native side reads its
// three fields by name, in this order), and QuarnEngine.GUILayoutOption,
// one sizing hint of the layout controls.
#include <cstdint>
#include "managed/CoreModule/CoreTexture.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUIContent : KavexObject
{
    KavexString* m_Text;
    Texture* m_Image;
    KavexString* m_Tooltip;

    void ctor();
    void ctorText(KavexString* text);
    void ctorTextImageTooltip(KavexString* text, Texture* image, KavexString* tooltip);
    // Raises NullReferenceException for a null source.
    void ctorCopy(GUIContent* source);

    KavexString* get_text() { return m_Text; }
    void set_text(KavexString* value);
    void set_image(Texture* value);
    KavexString* get_tooltip() { return m_Tooltip; }
    void set_tooltip(KavexString* value);

    // The one shared temporary content holding the text and no tooltip:
    // valid only until the next call.
    static GUIContent* Temp(KavexString* text);
    static void ClearStaticCache();
    // No text, image or tooltip; compared by reference.
    static GUIContent* get_none();
};

GUIContent* NewGUIContent();

enum GUILayoutOptionType : int32_t
{
    kLayoutFixedWidth = 0,
    kLayoutFixedHeight = 1,
    kLayoutMinWidth = 2,
    kLayoutMaxWidth = 3,
    kLayoutMinHeight = 4,
    kLayoutMaxHeight = 5,
    kLayoutStretchWidth = 6,
    kLayoutStretchHeight = 7,
    kLayoutSpacing = 13,
};

// The value is boxed: a float for kinds 0 to 5, an integer for 6, 7 and 13.
struct GUILayoutOption : KavexObject
{
    int32_t type;
    KavexObject* value;

    void ctor(int32_t kind, KavexObject* boxedValue);
};
using GUILayoutOptions = KavexArrayOf<GUILayoutOption*>;

GUILayoutOption* NewGUILayoutOption(int32_t kind, float value);
GUILayoutOption* NewGUILayoutOption(int32_t kind, int32_t value);
} // namespace QuarnEngine
