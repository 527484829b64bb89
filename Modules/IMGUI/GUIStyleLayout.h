#pragma once
// How a GUI style lays out and draws its content: the interaction state
// drawn, where image and text go inside the padded rect, the colours, and
// whether the content is clipped. Laying out is separate from drawing so
// that every measure and draw shares one plan. Main thread.
#include <cstdint>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Texture;

namespace IMGUI
{
struct GUIState;

// The texture of a background or image instance ID; null when it does not resolve.
Texture* ResolveGUITexture(int32_t instanceID);

// The state drawn for these flags: one without a background is passed over.
const GUIStyleState& GetStyleState(const GUIStyle& style, bool hover, bool active, bool on, bool keyboardFocus, bool guiEnabled);

struct GUIContentRects
{
    Rectf image{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf text{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f size{0.0f, 0.0f};
};

// Image and text of sizes imageSize and textSize placed inside the content
// rect for the image position and the alignment anchor (0..8); an image
// larger than its room is scaled down uniformly and never up.
GUIContentRects CalcContentRects(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize, int32_t imagePosition, int32_t alignment,
                                 Vector2f contentOffset);

struct GUIStyleDrawFlags
{
    bool hover = false;
    bool active = false;
    bool on = false;
    bool keyboardFocus = false;
};

struct GUIStyleDrawPlan
{
    Rectf rect;
    const GUIStyleState* state = nullptr;
    Texture* background = nullptr;
    Rectf backgroundRect{0.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBA backgroundColor{255, 255, 255, 255};
    Rectf contentRect{0.0f, 0.0f, 0.0f, 0.0f};
    GUIContentRects content;
    ColorRGBA imageColor{255, 255, 255, 255};
    ColorRGBA textColor{255, 255, 255, 255};
    // The clip while the content is drawn: the visible rect, or narrowed to
    // the padded rect when the content overflows a clipping style.
    Rectf clipRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool clipNarrowed = false;
    // The narrowed clip is empty: no content is drawn.
    bool contentClippedAway = false;
};

// textSize is the measured text (0, 0 without text); imageSize the image's.
GUIStyleDrawPlan PlanGUIStyleDraw(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIStyleDrawFlags& flags,
                                  Vector2f imageSize, Vector2f textSize);

// 8-bit RGBA of a colour: each channel clamped to 0..1.
ColorRGBA ToGUIColor(const ColorRGBAf& color);
ColorRGBAf MultiplyGUIColors(const ColorRGBAf& a, const ColorRGBAf& b);
// The rect with the offset's margins taken off its sides.
Rectf ShrinkByOffset(const Rectf& rect, const RectOffset& offset);
// The overlap; an empty overlap has zero width or height.
Rectf IntersectGUIRects(const Rectf& a, const Rectf& b);
} // namespace IMGUI
