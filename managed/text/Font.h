#pragma once
// QuarnEngine.Font: the scripts' face of the engine's font asset, and the
// announcements of rebuilt glyph textures that every text using the font
// follows.
#include <cstdint>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/text/TextRenderingModuleTypes.h"

namespace QuarnEngine
{
// A font's own rebuild callback: no arguments.
struct FontTextureRebuildCallback : System::MulticastDelegate {};
// The handlers of Font.textureRebuilt: the font whose texture was rebuilt.
struct FontTextureRebuiltHandler : System::MulticastDelegate {};

struct Font : Object
{
    FontTextureRebuildCallback* m_FontTextureRebuildCallback;

    // A new native font with no name, bound to this object.
    void ctor();
    Material* get_material();
    bool get_dynamic();
    int32_t get_fontSize();
    // Dynamic fonts: whether the face has the glyph; fixed fonts: whether the
    // glyph table holds the code at the font's own size and style 0.
    bool HasCharacter(char16_t c);
    // Lock-free: the stored list is replaced by compare-and-swap.
    static void add_textureRebuilt(FontTextureRebuiltHandler* handler);
    static void remove_textureRebuilt(FontTextureRebuiltHandler* handler);
    // Called by the native font after it rebuilt its texture: the
    // subscribers first, then the font's own callback. A missing font raises
    // NullReferenceException after the subscribers ran.
    static void InvokeTextureRebuilt_Internal(Font* font);
};
} // namespace QuarnEngine
