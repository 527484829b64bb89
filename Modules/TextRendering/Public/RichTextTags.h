#pragma once
// The rich-text tag language of laid-out text: bold, italic, colour, size,
// material, inline quads and links, parsed from UTF-16 text into records in
// text order. Unbalanced tags drop every record (the text then shows its
// tags as ordinary characters).
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
enum RichTextTagBits : uint32_t
{
    kTagBold = 0x01,
    kTagItalic = 0x02,
    kTagColor = 0x04,
    kTagSize = 0x08,
    kTagMaterial = 0x10,
    kTagQuad = 0x20,
    kTagClosing = 0x8000,
};

struct RichTextTag
{
    int32_t start = 0;
    int32_t length = 0; // "<" to ">" inclusive; 0 for a quad's implicit closing record
    ColorRGBA color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
    uint32_t flags = 0;
};

struct TextLinkRange
{
    int32_t start = 0;
    int32_t end = 0;
};

// Clears both outputs, then fills them; both stay empty when the tags do not balance.
void ParseRichTextTags(const uint16_t* text, int32_t length, dynamic_array<RichTextTag>& tags, dynamic_array<TextLinkRange>& links);

// A decimal value saturated at the int range (leading blanks, one sign, digits).
int32_t SaturatingStringToInt(const char* text);
// Truncation of a float into the int range, saturating; NaN gives 0.
int32_t SaturatingFloatToInt(double value);
} // namespace TextRendering
