#pragma once
// A GUI style drawn: its state's background with nine-slice borders, its
// text through the cached text mesh and its image, clipped to the GUI clip
// rect, and an editing control's cursor, selection and composition
// underline. Drawing needs a graphics device; without one nothing is drawn.
// Main thread, during a Repaint.
#include <cstdint>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleLayout.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

namespace IMGUI
{
struct GUIContent;
struct GUIState;

void DrawGUIStyle(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleDrawFlags& flags);
// Hover, active and keyboard focus follow from the control ID and the
// mouse; the content's tooltip becomes the mouse or keyboard tooltip.
void DrawGUIStyleWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID,
                               bool on);

struct GUITextSelection
{
    bool drawAsComposition = false;
    int32_t first = 0;
    int32_t last = 0;
    ColorRGBAf cursorColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf selectionColor{1.0f, 1.0f, 1.0f, 1.0f};
};
void DrawGUIStyleWithTextSelection(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                                   const GUIStyleDrawFlags& flags, const GUITextSelection& selection);
void DrawGUIStyleCursor(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                        const ColorRGBAf& color);
} // namespace IMGUI
