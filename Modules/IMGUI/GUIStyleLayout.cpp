/*
 * Works out how a style looks and where its parts go, without drawing. PlanGUIStyleDraw is the
 * centre: it fixes the rect, lets GetStyleState choose the look, derives the colours, has
 * CalcContentRects place image and text, and narrows the clip rect if the content does not fit. It
 * reads the GUI state and changes nothing in it, so it can be run again with a better text size.
 * The colour and rect helpers are shared with the drawing code.
 */
#include "Modules/IMGUI/GUIStyleLayout.h"
#include <algorithm>
#include <cmath>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Graphics/Texture.h"

namespace IMGUI
{
namespace
{
enum GUIStyleStateIndex
{
    kStateNormal = 0,
    kStateHover = 1,
    kStateActive = 2,
    kStateFocused = 3,
    kStateOnOffset = 4,
};

enum GUIImagePosition : int32_t
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

bool HasGUIBackground(const GUIStyleState& state)
{
    return ResolveGUITexture(state.m_Background) != nullptr;
}

uint8_t ToGUIChannel(float value)
{
    // Clamping first keeps the cast within 0 to 255, and the added 0.5 rounds to nearest: 0.5
    // gives 128.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Rectf GrowByOffset(const Rectf& r, const RectOffset& o)
{
    return Rectf(r.x - o.m_Left, r.y - o.m_Top, r.width + o.m_Left + o.m_Right, r.height + o.m_Top + o.m_Bottom);
}

// Horizontal and vertical share of the free space placed before the content, by alignment: the
// column is the index modulo 3, the row the index divided by 3. Index 5 is right, middle.
const float kGUIAlignmentFactors[9][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 1}, {0.5f, 1}, {1, 1}};
} // namespace

ColorRGBAf MultiplyGUIColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

Rectf ShrinkByOffset(const Rectf& r, const RectOffset& o)
{
    return Rectf(r.x + o.m_Left, r.y + o.m_Top, r.width - o.m_Left - o.m_Right, r.height - o.m_Top - o.m_Bottom);
}

Rectf IntersectGUIRects(const Rectf& a, const Rectf& b)
{
    const float x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
    const float x2 = std::min(a.GetXMax(), b.GetXMax()), y2 = std::min(a.GetYMax(), b.GetYMax());
    // Rects that do not meet give a size of 0, never a negative one: spans 0 to 10 and 20 to 30
    // give x 20 and width 0.
    return Rectf(x1, y1, std::max(0.0f, x2 - x1), std::max(0.0f, y2 - y1));
}

Texture* ResolveGUITexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // A stored style names its backgrounds by instance ID: loaded on first use.
    Object* object = ResolvePPtrInstanceID(instanceID);
    // An ID that resolves to nothing, or to an object that is not a texture, counts as no texture.
    return object && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

ColorRGBA ToGUIColor(const ColorRGBAf& c)
{
    return ColorRGBA(ToGUIChannel(c.r), ToGUIChannel(c.g), ToGUIChannel(c.b), ToGUIChannel(c.a));
}

// Any state but normal is used only if its background resolves, so a state that sets just a text
// colour is never picked. Active beats focused, and focused beats hover.
const GUIStyleState& GetStyleState(const GUIStyle& style, bool hover, bool active, bool on, bool keyboardFocus, bool guiEnabled)
{
    const int base = on ? kStateOnOffset : 0;
    const GUIStyleState& h = style.m_States[base + kStateHover];
    const GUIStyleState& a = style.m_States[base + kStateActive];
    const GUIStyleState& f = style.m_States[base + kStateFocused];
    const GUIStyleState& normal = style.m_States[kStateNormal];
    const GUIStyleState& onNormal = style.m_States[kStateOnOffset + kStateNormal];

    const GUIStyleState* s = hover && HasGUIBackground(h) ? &h : nullptr;
    if (keyboardFocus)
    {
        if (HasGUIBackground(f))
            s = &f;
        else if (HasGUIBackground(h))
            s = &h;
    }
    // Active requires hover too: a pressed control looks released while the mouse is off it.
    if (hover && active && HasGUIBackground(a))
        s = &a;
    if (!on)
    {
        if (!guiEnabled || !s)
            return normal;
        return HasGUIBackground(*s) ? *s : normal;
    }
    // An on control falls back in two steps, first to on-normal and then to normal. A disabled one
    // goes straight to on-normal.
    if (!guiEnabled || !s || !HasGUIBackground(*s))
        s = &onNormal;
    return HasGUIBackground(*s) ? *s : normal;
}

// Fits the image into the room the text leaves, aligns the two as one block and then places each
// within it. An image position outside 0 to 3 returns the rects as constructed.
GUIContentRects CalcContentRects(const Rectf& r, Vector2f image, Vector2f text, int32_t p, int32_t alignment, Vector2f offset)
{
    GUIContentRects rects;
    if (image.x > 0.0f && image.y > 0.0f)
    {
        float k = 1.0f;
        if (p == kImageLeft)
            k = std::min((r.width - text.x) / image.x, r.height / image.y);
        else if (p == kImageAbove)
            k = std::min(r.width / image.x, (r.height - text.y) / image.y);
        else if (p == kImageOnly)
            k = std::min(r.width / image.x, r.height / image.y);
        // Images shrink but never grow, and text wider than the rect leaves the image no room, so
        // its size becomes 0. Image left, rect 100 by 32, text 60 wide, image 64 by 64: the
        // smaller of 40/64 and 32/64 is 0.5, giving 32 by 32.
        k = std::clamp(k, 0.0f, 1.0f);
        image = Vector2f(std::floor(image.x * k + 0.5f), std::floor(image.y * k + 0.5f));
    }
    Vector2f size;
    switch (p)
    {
        case kImageLeft: size = Vector2f(image.x + text.x, std::max(image.y, text.y)); break;
        case kImageAbove: size = Vector2f(std::max(image.x, text.x), image.y + text.y); break;
        case kImageOnly: size = image; break;
        case kTextOnly: size = text; break;
        default: return rects;
    }
    rects.size = size;
    // An alignment outside the table is treated as top left, which keeps the lookup in bounds.
    const bool known = alignment >= 0 && alignment < 9;
    const float fx = known ? kGUIAlignmentFactors[alignment][0] : 0.0f;
    const float fy = known ? kGUIAlignmentFactors[alignment][1] : 0.0f;
    // The free space may be negative: a block 120 wide centred in 100 starts 10 to the left and
    // spills equally on both sides.
    const Vector2f origin(offset.x + r.x + fx * (r.width - size.x), offset.y + r.y + fy * (r.height - size.y));

    const bool hasImage = image.x > 0.0f;
    if (p == kImageLeft)
    {
        if (hasImage)
            rects.image = Rectf(origin.x, origin.y + (size.y - image.y) * 0.5f, image.x, image.y);
        // Beside an image the text starts one unit after its right edge; alone it starts at the
        // origin.
        if (text.x > 0.0f)
            rects.text = Rectf(hasImage ? origin.x + image.x + 1.0f : origin.x, origin.y + (size.y - text.y) * 0.5f, text.x, text.y);
    }
    else if (p == kImageAbove || p == kImageOnly)
    {
        if (hasImage)
            rects.image = Rectf(std::floor(origin.x + (size.x - image.x) * 0.5f + 0.5f), origin.y, image.x, image.y);
        if (p == kImageAbove && text.x > 0.0f)
            rects.text = Rectf(origin.x + (size.x - text.x) * 0.5f, origin.y + image.y, text.x, text.y);
    }
    else if (text.x > 0.0f)
        rects.text = Rectf(origin.x, origin.y, text.x, text.y);
    return rects;
}

// The returned plan points into the style's states, so it must not outlive the style.
GUIStyleDrawPlan PlanGUIStyleDraw(const GUIStyle& style, const GUIState& gui, const Rectf& rect, const GUIStyleDrawFlags& flags,
                                  Vector2f imageSize, Vector2f textSize)
{
    GUIStyleDrawPlan plan;
    Rectf r = rect;
    if (style.m_FixedWidth != 0.0f)
        r.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        r.height = style.m_FixedHeight;
    plan.rect = r = SnapGUIRect(r);
    const bool enabled = gui.enabled != 0;
    // Where hovering is not allowed the active look is suppressed as well, since GetStyleState
    // needs hover for it.
    plan.state = &GetStyleState(style, flags.hover && gui.shared->hoverAllowed, flags.active, flags.on, flags.keyboardFocus, enabled);

    const float alphaScale = enabled ? 1.0f : 0.5f;
    plan.clipRect = gui.clipState.GetVisibleRect();
    if ((plan.background = ResolveGUITexture(plan.state->m_Background)))
    {
        ColorRGBAf color = MultiplyGUIColors(gui.color, gui.backgroundColor);
        color.a *= alphaScale;
        plan.backgroundColor = ToGUIColor(color);
        // Overflow enlarges only the background; the content is still laid out from the rect
        // itself.
        plan.backgroundRect = GrowByOffset(r, style.m_Overflow);
    }

    ColorRGBAf imageColor = MultiplyGUIColors(gui.color, gui.contentColor);
    // Taken before the alpha is scaled below. Computed after it, a disabled style's text would be
    // faded twice, to 0.25 instead of 0.5.
    ColorRGBAf textColor = MultiplyGUIColors(imageColor, plan.state->m_TextColor);
    imageColor.a *= alphaScale;
    textColor.a *= alphaScale;
    plan.imageColor = ToGUIColor(imageColor);
    plan.textColor = ToGUIColor(textColor);

    plan.contentRect = SnapGUIRect(ShrinkByOffset(r, style.m_Padding));
    plan.content = CalcContentRects(plan.contentRect, imageSize, textSize, style.m_ImagePosition, style.m_Alignment, style.m_ContentOffset);
    // Whole-pixel placement for the text; an absent one keeps its empty rect.
    if (plan.content.text.width > 0.0f)
        plan.content.text = SnapGUIRect(plan.content.text);

    const Vector2f size = plan.content.size;
    const bool fits = size.x <= plan.contentRect.width && size.y <= plan.contentRect.height;
    if (style.m_TextClipping != 0 && !fits)
    {
        // Half a pixel of margin, in GUI units scaled to the display. With m 0.5, x 10 and width
        // 100, left is trunc(9.5) = 9 and right is trunc(111) = 111, so edge pixels are not cut.
        const float m = gui.pixelsPerPoint * gui.clipState.GetMatrixScale() * 0.5f;
        const float x = plan.contentRect.x + style.m_ContentOffset.x + style.m_ClipOffset.x;
        const float y = plan.contentRect.y + style.m_ContentOffset.y + style.m_ClipOffset.y;
        const float left = std::trunc(x - m), top = std::trunc(y - m);
        const float right = std::trunc(m + x + plan.contentRect.width + 0.5f);
        const float bottom = std::trunc(m + y + plan.contentRect.height + 0.5f);
        plan.clipRect = IntersectGUIRects(Rectf(left, top, right - left, bottom - top), gui.clipState.GetVisibleRect());
        plan.clipNarrowed = true;
        // An empty clip rect lets the drawing code skip text and image altogether.
        plan.contentClippedAway = plan.clipRect.width <= 0.0f || plan.clipRect.height <= 0.0f;
    }
    return plan;
}
} // namespace IMGUI
