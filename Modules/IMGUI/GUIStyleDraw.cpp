/*
 * Draws a style in fixed layers: background, then any selection, cursor or underline, then text
 * and image on top. PrepareGUIStyleDraw first settles the plan, text generator and image, and the
 * later steps only read them. The layers share the device's clip rect: the background step sets it
 * to the visible rect, and a step that narrows it puts the visible rect back, so the layers depend
 * on running in this order. DrawGUIStyleWithControlID derives the flags from the GUI state, draws
 * through DrawGUIStyle and then records tooltips.
 */
#include "Modules/IMGUI/GUIStyleDraw.h"
#include <algorithm>
#include <cmath>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleMaterials.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingModuleInterface.h"
#include "Runtime/Shaders/Material.h"

namespace IMGUI
{
namespace
{
constexpr int32_t kGUIDrawImageOnly = 2;
constexpr int32_t kGUIDrawTextOnly = 3;

// What Draw works out before anything is drawn: the plan with the text's
// size, the text's generator and the image.
struct GUIStylePreparedDraw
{
    GUIStyleDrawPlan plan;
    void* generator = nullptr;
    Texture* image = nullptr;
};

// Plans twice when there is text. The first plan, with a text size of zero, yields the rect and
// text colour the generator needs; the second places the content using the measured size. Neither
// the rect nor the colour depends on the text size, so the generator still matches the second
// plan.
GUIStylePreparedDraw PrepareGUIStyleDraw(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content,
                                         const GUIStyleDrawFlags& flags)
{
    GUIStylePreparedDraw prepared;
    if (style.m_ImagePosition != kGUIDrawTextOnly)
        prepared.image = ResolveGUITexture(content.image);
    const Vector2f imageSize = prepared.image ? Vector2f(float(prepared.image->GetDataWidth()), float(prepared.image->GetDataHeight()))
                                              : Vector2f(0.0f, 0.0f);
    // The state, and with it the text colour, is known before the text is measured.
    prepared.plan = PlanGUIStyleDraw(style, state, rect, flags, imageSize, Vector2f(0.0f, 0.0f));
    // An image-only style never builds a generator, so its text takes no room in the layout
    // either.
    if (style.m_ImagePosition != kGUIDrawImageOnly && content.HasText())
        prepared.generator = GetGUITextGenerator(style, state, prepared.plan.rect, content, prepared.plan.textColor);
    if (prepared.generator)
        prepared.plan = PlanGUIStyleDraw(style, state, rect, flags, imageSize, GetGUITextSize(prepared.generator));
    return prepared;
}

void DrawGUIStyleBackground(const GUIStyle& style, const GUIState& state, const GUIStyleDrawPlan& plan)
{
    // Set before the early return, because a style without a background still draws text and
    // image, and DrawGUIStyleContent sets a clip rect only when the plan narrows it.
    SetGUIClipRect(state.clipState.GetVisibleRect());
    Material* material = GetGUIClipMaterial();
    if (!plan.background || !material)
        return;
    const RectOffset& b = style.m_Border;
    DrawGUITextureWithBorders(plan.backgroundRect, plan.background, b.m_Left, b.m_Right, b.m_Top, b.m_Bottom, plan.backgroundColor,
                              material, -1);
}

// Draws the generator's glyphs by moving the view matrix to the text's place. When the text
// module, material, font or its metrics are missing, it returns before touching the device, and
// the text is left out.
void DrawGUIStyleText(const GUIStyle& style, void* generator, const Rectf& textRect)
{
    TextRenderingModule* text = GetTextRenderingModule();
    Material* material = GetGUIClipTextMaterial();
    Object* font = GetGUIStyleFont(style);
    TextFontMetrics metrics;
    if (!text || !material || !font || !text->GetFontMetrics(font, metrics))
        return;
    // White leaves the glyph colours as they are, since the plan's text colour was already handed
    // to the generator.
    material->SetColor(PropertyIDFromName("_Color"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetTexture(PropertyIDFromName("_MainTex"), Object::IDToPointer(metrics.texture));

    GfxDevice& device = GetGfxDevice();
    // Both matrices are replaced below and must be put back after the passes, or later GUI drawing
    // would land at this text's offset.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Vector2f offset = SnapGUIPoint(text->GetAlignmentOffset(generator, textRect));
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(placement);
    device.SetWorldMatrix(Matrix4x4f::identity);
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // A pass that answers -1 is skipped; otherwise the answer tells DrawGlyphs which vertex
        // channels the pass wants.
        const int32_t channels = material->SetPassInShader(pass, 0);
        if (channels != -1)
            text->DrawGlyphs(generator, device, uint32_t(channels));
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Text goes first and the image after it, so where the two overlap the image covers the text. A
// width of 0 in the layout means that part is absent.
void DrawGUIStyleContent(const GUIStyle& style, const GUIState& state, const GUIStylePreparedDraw& prepared)
{
    const GUIStyleDrawPlan& plan = prepared.plan;
    if (plan.clipNarrowed)
        SetGUIClipRect(plan.clipRect);
    if (!plan.contentClippedAway)
    {
        if (prepared.generator && plan.content.text.width != 0.0f)
            DrawGUIStyleText(style, prepared.generator, plan.content.text);
        Material* material = GetGUIClipMaterial();
        if (prepared.image && material && plan.content.image.width != 0.0f)
            DrawGUITextureWithDefaultColor(plan.content.image, prepared.image, plan.imageColor, material, -1);
    }
    // Undoes the narrowing so that the next thing drawn is not cut to this style's content.
    if (plan.clipNarrowed)
        SetGUIClipRect(state.clipState.GetVisibleRect());
}

// A plain coloured rectangle: the white texture tinted, drawn with the clip material so that the
// current clip rect applies.
void DrawGUIBar(const Rectf& bar, const ColorRGBAf& color)
{
    Material* material = GetGUIClipMaterial();
    if (material)
        DrawGUITextureWithDefaultColor(bar, GetBuiltinWhiteTexture(), ToGUIColor(color), material, -1);
}

// The rect cursors, selections and underlines are bounded by; with text
// clipping it also becomes the clip rect. Answers whether it did.
bool BeginGUITextMarks(const GUIStyle& style, const GUIState& state, const Rectf& rect, Rectf& bounds)
{
    const Rectf& visible = state.clipState.GetVisibleRect();
    SetGUIClipRect(visible);
    bounds = ShrinkByOffset(rect, style.m_Padding);
    // Without text clipping the bounds stay the padded rect and the clip rect stays the visible
    // one, so the caller has nothing to restore.
    if (style.m_TextClipping == 0)
        return false;
    bounds = IntersectGUIRects(bounds, visible);
    bounds.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
    bounds.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
    SetGUIClipRect(bounds);
    return true;
}

// Cursor, selection and underline all take their positions from here, so they shift together when
// m_ClipOffset changes.
Vector2f GUIMarkPosition(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index)
{
    return GetGUICursorPixelPosition(style, state, rect, content, index) - style.m_ClipOffset;
}

// Underlines the characters between a and b, given in either order, one bar per line: full bars up
// to the right bound for the lines before the last, then a bar that ends at the later position.
void DrawGUICompositionUnderline(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, int32_t a,
                                 int32_t b)
{
    if (!state.enabled)
        return;
    Rectf bounds;
    const bool narrowed = BeginGUITextMarks(style, state, rect, bounds);
    const float h = GetGUIStyleLineHeight(style);
    const ColorRGBAf color =
        MultiplyGUIColors(MultiplyGUIColors(style.m_States[0].m_TextColor, state.color), state.contentColor);
    Vector2f p = GUIMarkPosition(style, state, rect, content, std::min(a, b));
    Vector2f q = GUIMarkPosition(style, state, rect, content, std::max(a, b));
    // Keeps rounding from adding a line. With both ends at y 40 the loop compares 39.99 with 40
    // and does not run, leaving just the final bar.
    q.y -= 0.01f;
    // The bar is 3% of the line height but at least 1 thick, and its lower edge sits at 95% of the
    // line. For a height of 20, 0.6 becomes 1 and the drop is 19 - 1 = 18.
    const float thickness = std::max(h * 0.03f, 1.0f);
    const float drop = h * 0.95f - thickness;
    // A line height of 0 would never reach the last line.
    const float step = std::max(std::ceil(h), 1.0f);
    while (q.y > p.y)
    {
        DrawGUIBar(Rectf(p.x, p.y + drop, bounds.GetXMax() - p.x + 1.0f, thickness), color);
        // Lines after the first start at the left bound, not at the first character's x.
        p.x = bounds.x;
        p.y += step;
    }
    DrawGUIBar(Rectf(p.x, p.y + drop, q.x - p.x + 1.0f, thickness), color);
    if (narrowed)
        SetGUIClipRect(state.clipState.GetVisibleRect());
}

// Equal indices draw a cursor one unit wide; different ones, in either order, draw a selection. A
// disabled GUI shows neither.
void DrawGUICursorOrSelection(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content,
                              const GUITextSelection& selection, int32_t a, int32_t b)
{
    if (!state.enabled)
        return;
    Rectf bounds;
    const bool narrowed = BeginGUITextMarks(style, state, rect, bounds);
    const float h = GetGUIStyleLineHeight(style);
    if (a == b)
    {
        Vector2f p = GUIMarkPosition(style, state, rect, content, a);
        const Rectf padded = ShrinkByOffset(rect, style.m_Padding);
        // At the end of the text, a cursor on the right padding edge would fall just outside. With
        // the edge at 110 it moves to 109 and fills the last column.
        if (a == int32_t(content.text.size()) && p.x >= padded.GetXMax())
            p.x -= 1.0f;
        DrawGUIBar(Rectf(p.x, p.y, 1.0f, h), MultiplyGUIColors(selection.cursorColor, state.color));
    }
    else
    {
        const ColorRGBAf color = MultiplyGUIColors(selection.selectionColor, state.color);
        const Vector2f p = GUIMarkPosition(style, state, rect, content, std::min(a, b));
        const Vector2f q = GUIMarkPosition(style, state, rect, content, std::max(a, b));
        // On one line a single bar is enough. Over several there are three: the first line to the
        // right bound, the full-width block between, and the last line up to q. With h 16, p.y 0
        // and q.y 48, the block starts at 16 and is 32 high.
        if (p.y == q.y)
            DrawGUIBar(Rectf(p.x, p.y, q.x - p.x + 1.0f, h), color);
        else
        {
            DrawGUIBar(Rectf(p.x, p.y, bounds.GetXMax() - p.x, h), color);
            DrawGUIBar(Rectf(bounds.x, p.y + h, bounds.width, q.y - p.y - h), color);
            // A selection that ends at the very start of a line gets no last bar, as the extra 1
            // in the width would show as a sliver.
            if (q.x != bounds.x)
                DrawGUIBar(Rectf(bounds.x, q.y, q.x - bounds.x + 1.0f, h), color);
        }
    }
    if (narrowed)
        SetGUIClipRect(state.clipState.GetVisibleRect());
}

// Makes a fresh copy whose ownership passes to the GUI state.
char16_t* CopyContentTooltip(const GUIContent& content)
{
    return CopyGUITooltip(reinterpret_cast<const char16_t*>(content.tooltip.data()), content.tooltip.size());
}

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border of two adjoining rects hits only one.
bool GUIPointInRect(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
} // namespace

void DrawGUIStyle(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleDrawFlags& flags)
{
    if (!IsGfxDeviceCreated())
        return;
    const GUIStylePreparedDraw prepared = PrepareGUIStyleDraw(style, state, rect, content, flags);
    DrawGUIStyleBackground(style, state, prepared.plan);
    DrawGUIStyleContent(style, state, prepared);
}

// The mouse flag and the tooltips are updated even without a graphics device, since only the
// drawing inside DrawGUIStyle depends on one.
void DrawGUIStyleWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID,
                               bool on)
{
    const int32_t hot = state.GetHotControl();
    const bool inside = GUIPointInRect(rect, state.GetEvent().mousePosition);
    const bool insideClip = inside && state.clipState.IsMouseInside();
    GUIStyleDrawFlags flags;
    if (insideClip)
    {
        state.mouseOverGUI = 1;
        // While another control is hot, this one shows no hover even under the mouse.
        flags.hover = hot == controlID || hot == 0;
    }
    // Needs the mouse in the rect but not in the clip. GetStyleState shows the active look only
    // together with hover, so a hot control under a clipped-away part of its rect is not drawn
    // pressed.
    flags.active = hot == controlID && inside && state.enabled;
    flags.on = on;
    flags.keyboardFocus = state.GetKeyboardControl() == controlID && state.enabled && state.keyboardFocusShown;
    DrawGUIStyle(style, state, rect, content, flags);
    if (content.tooltip.empty())
        return;
    // The hot control keeps its tooltip while the mouse is dragged off it.
    if (hot == controlID || insideClip)
        state.SetMouseTooltip(CopyContentTooltip(content));
    // A second copy is made because the state owns the two tooltips separately; sharing one buffer
    // would give it two owners.
    if (flags.keyboardFocus)
        state.SetKeyboardTooltip(CopyContentTooltip(content));
}

void DrawGUIStyleWithTextSelection(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                                   const GUIStyleDrawFlags& flags, const GUITextSelection& selection)
{
    if (!IsGfxDeviceCreated())
        return;
    const GUIStylePreparedDraw prepared = PrepareGUIStyleDraw(style, state, rect, content, flags);
    DrawGUIStyleBackground(style, state, prepared.plan);
    // The marks are drawn between background and content, so a selection lies behind the text.
    if (flags.keyboardFocus)
    {
        int32_t first = selection.first;
        if (selection.drawAsComposition)
        {
            DrawGUICompositionUnderline(style, state, prepared.plan.rect, content, first, selection.last);
            // Collapses the range so that the next call draws a cursor, not a selection. A
            // composition from 3 to 7 is underlined over that span and gets its cursor at 7.
            first = selection.last;
        }
        DrawGUICursorOrSelection(style, state, prepared.plan.rect, content, selection, first, selection.last);
    }
    DrawGUIStyleContent(style, state, prepared);
}

void DrawGUIStyleCursor(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                        const ColorRGBAf& color)
{
    if (!IsGfxDeviceCreated() || !state.enabled)
        return;
    const Vector2f p = GUIMarkPosition(style, state, rect, content, index);
    DrawGUIBar(Rectf(p.x, p.y, 1.0f, GetGUIStyleLineHeight(style)), MultiplyGUIColors(color, state.color));
}
} // namespace IMGUI
