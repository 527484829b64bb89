/*
 * Measures GUI styles by combining three sources: the font, the text rendering module's generators
 * and the size of the content's image. Most questions follow one path: the padded rect and measure
 * colour go into GetGUITextGenerator, which works out a wrap width and asks RequestGUIText for a
 * generator, and the size or cursor position is then read from it. Fonts are kept as instance IDs
 * and resolved again on each use, so a font that has gone away falls through to the next choice.
 * When no module, font or text is available the generator is null, and the measures treat that as
 * empty text.
 */
#include "Modules/IMGUI/GUIStyleText.h"
#include <algorithm>
#include <cmath>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleLayout.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingModuleInterface.h"
#include "Runtime/Utilities/LogAssert.h"

namespace IMGUI
{
namespace
{
const char kGUIStyleTextSourceFile[] = "Modules/IMGUI/GUIStyleText.cpp";
// These are the values compared with a style's m_ImagePosition; any other value falls to the
// default cases, which add neither image nor text.
constexpr int32_t kGUIImageLeft = 0;
constexpr int32_t kGUIImageAbove = 1;
constexpr int32_t kGUIImageOnly = 2;
constexpr int32_t kGUITextOnly = 3;
// Without a font, sizes below 1 mean this one.
constexpr int32_t kGUIFallbackFontSize = 16;
// Word-wrapped styles never claim less than this minimum width.
constexpr float kGUIWrappedMinWidth = 32.0f;

// Instance IDs rather than pointers, with 0 for none, so neither can dangle when its font is
// destroyed.
int32_t gGUIDefaultFont = 0;
int32_t gGUIBuiltinFont = 0;

// Without a module or a font the metrics keep their default values.
TextFontMetrics GUIFontMetrics(Object* font)
{
    TextFontMetrics metrics;
    if (TextRenderingModule* text = GetTextRenderingModule(); text && font)
        text->GetFontMetrics(font, metrics);
    return metrics;
}

// A size set on the style wins, then the font's own size, then the fallback; a style size of 0 or
// less counts as unset.
int32_t GUIStyleFontSize(const GUIStyle& style, Object* font)
{
    if (style.m_FontSize >= 1)
        return style.m_FontSize;
    return font ? GUIFontMetrics(font).fontSize : kGUIFallbackFontSize;
}

// An image that does not resolve measures (0, 0), which callers take to mean there is no image.
Vector2f GUIImageSize(int32_t image)
{
    const Texture* texture = ResolveGUITexture(image);
    return texture ? Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight())) : Vector2f(0.0f, 0.0f);
}

// The padded rect, snapped, its width rounded up to whole 128ths so that
// near-equal widths share one cached layout.
Rectf GUITextRequestRect(const GUIStyle& style, const Rectf& rect)
{
    Rectf r = SnapGUIRect(ShrinkByOffset(rect, style.m_Padding));
    // A width of 100.003 becomes 12801 / 128 = 100.0078125. Rounding up rather than to nearest
    // means the text never gets less room than the snapped rect had.
    r.width = std::ceil(r.width * 128.0f) / 128.0f;
    return r;
}

// A wrapWidth of 0 asks for text that is not wrapped. The colour and scale are part of the
// request, so callers that want the same generator must pass the same values.
void* RequestGUIText(const GUIStyle& style, const GUIContent& content, float wrapWidth, float scale, ColorRGBA color)
{
    TextRenderingModule* text = GetTextRenderingModule();
    if (!text || !content.HasText())
        return nullptr;
    Object* font = GetGUIStyleFont(style);
    if (!font)
        return nullptr;
    // A style without a size asks for the font's own (0): naming that size
    // would count as an override, which fonts with fixed glyphs warn about.
    const int32_t size = style.m_FontSize >= 1 ? style.m_FontSize : 0;
    // The size sits in the low 32 bits and the font style in the high 32: size 12 with style 1
    // packs to 0x10000000C. Going through uint32_t keeps a negative value from spreading its sign
    // into the other half.
    const uint64_t sizeAndStyle = uint64_t(uint32_t(size)) | (uint64_t(uint32_t(style.m_FontStyle)) << 32);
    return text->GetGenerator(content.text.data(), int32_t(content.text.size()), font, style.m_Alignment, 3, style.m_RichText, true, color,
                              wrapWidth, 16.0f, 1.0f, scale, sizeAndStyle, 5);
}

Vector2f ScaledByFactor(Vector2f image, float factor)
{
    return Vector2f(image.x * factor, image.y * factor);
}

// The image shrunk to the width left beside the text, its height following.
Vector2f ImageFittedBesideText(Vector2f image, float maxWidth, float textWidth)
{
    // An image of 100 x 50 beside text 40 wide with a maximum of 90 gets width 50, so it scales by
    // 0.5 to 50 x 25. The caller must have checked that image.x is above 0.
    const float width = maxWidth - textWidth;
    return ScaledByFactor(image, width / image.x);
}
} // namespace

Object* ResolveGUIFont(int32_t instanceID)
{
    TextRenderingModule* text = GetTextRenderingModule();
    if (!text || instanceID == 0)
        return nullptr;
    // Loaded on first use, as a stored style names its font by instance ID.
    Object* object = ResolvePPtrInstanceID(instanceID);
    TextFontMetrics metrics;
    // Asking for metrics doubles as the type test: an ID that resolves to some other kind of
    // object fails here and yields null.
    return object && text->GetFontMetrics(object, metrics) ? object : nullptr;
}

void SetGUIDefaultFont(int32_t instanceID)
{
    gGUIDefaultFont = instanceID;
}

int32_t GetGUIDefaultFont()
{
    return gGUIDefaultFont;
}

void ResetGUIStyleFonts()
{
    // Both IDs go together, so the next style without a font of its own looks the built-in one up
    // again.
    gGUIDefaultFont = 0;
    gGUIBuiltinFont = 0;
}

Object* GetGUIStyleFont(const GUIStyle& style)
{
    if (Object* font = ResolveGUIFont(style.m_Font))
        return font;
    if (Object* font = ResolveGUIFont(gGUIDefaultFont))
        return font;
    // The remembered built-in font is tried before the module is asked for it again.
    if (Object* font = ResolveGUIFont(gGUIBuiltinFont))
        return font;
    TextRenderingModule* text = GetTextRenderingModule();
    Object* builtin = text ? text->GetBuiltinFont() : nullptr;
    if (!builtin)
    {
        // Nothing is remembered on failure, so each later call tries again and logs again.
        SubmitLogEntry(MakeLogEntry("Couldn't load default font or font material!", kLogModeLog, kGUIStyleTextSourceFile, __LINE__));
        return nullptr;
    }
    gGUIBuiltinFont = builtin->GetInstanceID();
    return builtin;
}

// Scales the font's line spacing from its own size to the style's: spacing 18 at font size 16
// gives 18 * 24 / 16 = 27 for a style of size 24. Sizes above 500 count as 500.
float GetGUIStyleLineHeight(const GUIStyle& style)
{
    Object* font = GetGUIStyleFont(style);
    if (!font)
        return 0.0f;
    const TextFontMetrics metrics = GUIFontMetrics(font);
    const int32_t size = GUIStyleFontSize(style, font);
    // A zero size on either side returns the spacing unscaled, which also keeps the division below
    // from dividing by zero.
    if (size == 0 || metrics.fontSize == 0)
        return metrics.lineSpacing;
    return metrics.lineSpacing * float(std::min(size, 500)) / float(metrics.fontSize);
}

void* GetGUITextGenerator(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, ColorRGBA color)
{
    const Rectf r = GUITextRequestRect(style, rect);
    float wrapWidth = 0.0f;
    if (style.m_WordWrap)
    {
        // Only wrapped styles stop here; an unwrapped image-only style still gets a generator if
        // asked, so callers that must not measure its text check first.
        if (style.m_ImagePosition == kGUIImageOnly)
            return nullptr;
        wrapWidth = r.width;
        const Vector2f image = GUIImageSize(content.image);
        if (style.m_ImagePosition == kGUIImageLeft && image.x > 0.0f && image.y > 0.0f)
        {
            // The image's share of the width follows its scaled-down size. A 64 x 32 image in a
            // 200 x 16 rect gets k = min(0.5, 3.125) = 0.5, takes 32 and leaves 168 for wrapping.
            // The clamp to 1 keeps small images from being enlarged.
            const float k = std::clamp(std::min(r.height / image.y, r.width / image.x), 0.0f, 1.0f);
            // Adding a half before flooring rounds the image width to the nearest whole unit.
            wrapWidth -= std::floor(image.x * k + 0.5f);
        }
    }
    // The scale includes the current GUI matrix, so the same content under a different matrix
    // scale is a different request.
    return RequestGUIText(style, content, wrapWidth, state.pixelsPerPoint * state.clipState.GetMatrixScale(), color);
}

// Uses state 0, whatever the control's hover or focus, so the measure colour does not vary with
// interaction. A disabled GUI halves the alpha.
ColorRGBA GetGUIMeasureColor(const GUIStyle& style, const GUIState& state)
{
    ColorRGBAf color = MultiplyGUIColors(MultiplyGUIColors(state.color, state.contentColor), style.m_States[0].m_TextColor);
    if (!state.enabled)
        color.a *= 0.5f;
    return ToGUIColor(color);
}

Vector2f GetGUITextSize(void* generator)
{
    TextRenderingModule* text = GetTextRenderingModule();
    return generator && text ? text->GetPreferredSize(generator) : Vector2f(0.0f, 0.0f);
}

Vector2f CalcGUIStyleSize(const GUIStyle& style, const GUIState& state, const GUIContent& content, Vector2f maximum)
{
    // With both sides fixed the answer needs no measuring, so no generator is requested.
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    const int32_t p = style.m_ImagePosition;
    const ColorRGBA color = GetGUIMeasureColor(style, state);
    // The text is measured in an empty rect, because its final place is not known yet; image-only
    // styles skip it.
    const Vector2f text = content.HasText() && p != kGUIImageOnly
                              ? GetGUITextSize(GetGUITextGenerator(style, state, Rectf(0, 0, 0, 0), content, color))
                              : Vector2f(0.0f, 0.0f);
    Vector2f image = p != kGUITextOnly ? GUIImageSize(content.image) : Vector2f(0.0f, 0.0f);
    const float mw = maximum.x, mh = maximum.y;
    Vector2f size(0.0f, 0.0f);
    switch (p)
    {
        case kGUIImageLeft:
            if (image.x > 0.0f)
            {
                const bool widthLimited = mw > 0.0f && mw < text.x + image.x;
                if (mh > 0.0f && mh < image.y)
                {
                    // When both limits bite, the tighter ratio decides. For a 100 x 100 image,
                    // text 40 wide and a maximum of 80 x 90, 0.8 <= 0.9, so the image is fitted
                    // beside the text at 40 x 40; otherwise its height becomes the maximum and its
                    // width follows.
                    if (widthLimited && mw / image.x <= mh / image.y)
                        image = ImageFittedBesideText(image, mw, text.x);
                    else
                        image = Vector2f(image.x * mh / image.y, mh);
                }
                else if (widthLimited)
                    image = ImageFittedBesideText(image, mw, text.x);
            }
            size = Vector2f(text.x + image.x, std::max(image.y, text.y));
            break;
        case kGUIImageAbove:
            if (image.y > 0.0f)
            {
                if (mh > 0.0f && mh < text.y + image.y)
                {
                    // The height left under the text limit sets the scale: a 100 x 80 image with
                    // text 20 high and a maximum height of 60 scales by 40 / 80 to 50 x 40,
                    // totalling 60.
                    if (mw <= 0.0f || image.x <= mw || mh / image.y < mw / image.x)
                        image = ScaledByFactor(image, (mh - text.y) / image.y);
                    else
                        image = ScaledByFactor(image, mw / image.x);
                }
                // Without a height limit only a width below the text's
                // narrows the image, and never widens it past that width.
                else if (mw > 0.0f && mw < text.x && image.x > mw)
                    image = ScaledByFactor(image, mw / image.x);
            }
            size = Vector2f(std::max(image.x, text.x), text.y + image.y);
            break;
        case kGUIImageOnly: size = image; break;
        case kGUITextOnly: size = text; break;
        default: break;
    }
    // Content that measures as nothing still gets one line of height, so an empty label or text
    // field does not collapse to its padding. Image-only styles are left at zero.
    if (p != kGUIImageOnly && image.x <= 0.0f && image.y <= 0.0f && text.x <= 0.0f && text.y <= 0.0f)
        size.y = GetGUIStyleLineHeight(style);
    const RectOffset& pad = style.m_Padding;
    // Each side is settled on its own. A fixed side is final and already includes the padding, so
    // a fixed width of 120 stays 120, while a measured 50 with 4 of padding on both sides becomes
    // 58.
    return Vector2f(style.m_FixedWidth != 0.0f ? style.m_FixedWidth : size.x + float(pad.m_Left + pad.m_Right),
                    style.m_FixedHeight != 0.0f ? style.m_FixedHeight : size.y + float(pad.m_Top + pad.m_Bottom));
}

float CalcGUIStyleHeight(const GUIStyle& style, const GUIState& state, const GUIContent& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    const float image = GUIImageSize(content.image).y;
    // The generous height of 1000 leaves the width as the usual limit when a wrapped style makes
    // room for an image on the left.
    const float text =
        GetGUITextSize(GetGUITextGenerator(style, state, Rectf(0.0f, 0.0f, width, 1000.0f), content, GetGUIMeasureColor(style, state))).y;
    float height = 0.0f;
    switch (style.m_ImagePosition)
    {
        case kGUIImageLeft: height = std::max(image, text); break;
        case kGUIImageAbove: height = image + text; break;
        case kGUIImageOnly: height = image; break;
        case kGUITextOnly: height = text; break;
        default: break;
    }
    return height + float(style.m_Padding.m_Top + style.m_Padding.m_Bottom);
}

Vector2f CalcGUIStyleMinMaxWidth(const GUIStyle& style, const GUIState& state, const GUIContent& content)
{
    if (style.m_FixedWidth != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedWidth);
    // A wrap width of 0 gives the text's unwrapped width, which is the most it can use.
    const float max = GetGUITextSize(RequestGUIText(style, content, 0.0f, state.pixelsPerPoint, ColorRGBA(255, 255, 255, 255))).x;
    // Wrapped text 200 wide gives a range of 32 to 200, but text only 20 wide stays at 20 for both
    // ends.
    float lo = style.m_WordWrap && max > kGUIWrappedMinWidth ? kGUIWrappedMinWidth : max;
    float hi = max;
    const float image = GUIImageSize(content.image).x;
    // Without an image the range is the text's alone, even for an image-only style.
    if (image > 0.0f)
    {
        switch (style.m_ImagePosition)
        {
            case kGUIImageOnly: lo = hi = image; break;
            case kGUIImageAbove:
                lo = std::max(lo, image);
                hi = std::max(hi, image);
                break;
            // An image on the left cannot wrap, so it widens both ends: 32 to 200 with a 16 wide
            // image becomes 48 to 216.
            case kGUIImageLeft:
                lo += image;
                hi += image;
                break;
            default: break;
        }
    }
    const float pad = float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    return Vector2f(lo + pad, hi + pad);
}

Vector2f GetGUICursorPixelPosition(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content,
                                   int32_t index)
{
    TextRenderingModule* text = GetTextRenderingModule();
    void* generator = GetGUITextGenerator(style, state, rect, content, GetGUIMeasureColor(style, state));
    if (!generator || !text)
        return Vector2f(0.0f, 0.0f);
    // The position is asked for in the same request rect the generator was laid out with, then
    // moved by the content and clip offsets to where the text appears.
    return text->GetCursorPosition(generator, GUITextRequestRect(style, rect), index) + style.m_ContentOffset + style.m_ClipOffset;
}

int32_t GetGUICursorStringIndex(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, Vector2f point)
{
    TextRenderingModule* text = GetTextRenderingModule();
    void* generator = GetGUITextGenerator(style, state, rect, content, GetGUIMeasureColor(style, state));
    if (!generator || !text)
        return 0;
    // The offsets are taken off first, the reverse of GetGUICursorPixelPosition. With a content
    // offset of 2 and a clip offset of -10 across, a point at 30 is looked up at 38. Changing one
    // method without the other would put clicks and cursor out of step.
    return text->GetCursorIndexAtPosition(generator, GUITextRequestRect(style, rect), point - (style.m_ContentOffset + style.m_ClipOffset));
}

core::string GetGUISelectedRenderedText(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content,
                                        int32_t first, int32_t last)
{
    TextRenderingModule* text = GetTextRenderingModule();
    void* generator = GetGUITextGenerator(style, state, rect, content, GetGUIMeasureColor(style, state));
    // The index range is passed to the module as given; without a generator the result is an empty
    // string.
    return generator && text ? text->GetSelectedText(generator, first, last) : core::string();
}
} // namespace IMGUI
