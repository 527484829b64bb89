#pragma once
// Dynamic fonts: glyphs rendered on demand through FreeType from the font's
// embedded file, its fallback fonts or the system's fonts, packed into the
// font's own 8-bit alpha texture. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

struct FT_FaceRec_;

namespace TextRendering
{
class Font;
class FontImpl;
struct RichTextTag;

// The class start and clean-up of fonts: the FreeType library, the fallback
// names and the "width" → "advance" name conversion of glyph records.
void InitializeDynamicFonts();
void CleanupDynamicFonts();
bool IsFreeTypeInitialized();

// The first face that has the character: the font's names (each with the
// style, then style 0; a name with " Bold" or " Italic" is retried without it
// and with the style bit), then the fallback names. Null when none has it.
FT_FaceRec_* FindFaceForCharacter(FontImpl& font, int32_t style, uint32_t character);

// Opens the embedded faces and fills missing ascent and line spacing.
void SetupDynamicFontFaces(FontImpl& font);
// Closes every face the font opened.
void CloseFontFaces(FontImpl& font);
// Empties the glyph set and clears (or resizes) the texture; false when the
// texture is missing, is not a Texture2D, or passed the size limit.
bool ResetCachedTexture(FontImpl& font);
// Renders the characters missing from the texture; tag characters of the
// layout's rich text are skipped and its sizes and styles asked for. Fixed
// fonts answer true at once.
bool RequestCharactersInTexture(FontImpl& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                const RichTextTag* tags, size_t tagCount, float scale);

// Tells scripts that a font's texture was rebuilt ("InvokeTextureRebuilt_Internal");
// installed by the scripting side, null until then.
using FontTextureRebuiltCallback = void (*)(Font& font);
void SetFontTextureRebuiltCallback(FontTextureRebuiltCallback callback);

struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr; // 8-bit grey, null when empty or failed
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
};
// False when no face has the character or FreeType failed.
bool RenderGlyph(FontImpl& font, uint32_t character, int32_t size, float scale, int32_t style, RenderedGlyph& out);

// Flushes every cached text mesh (after a rebuild and after a font is loaded).
void FontChanged();
// Resets every loaded font's texture, then flushes.
void RebuildAllFontTextures();

// The texture's size limit: min(device maximum, 4096).
int32_t GetDynamicFontTextureLimit();
// Test seam: the device maximum used for the limit (0 restores the caps').
void SetDynamicFontTextureLimitOverrideForTests(int32_t maximum);
} // namespace TextRendering
