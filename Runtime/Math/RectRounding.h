#pragma once
// Float rectangles to pixel rectangles.
#include "Runtime/Math/Rect.h"

// Rounds the edges, not the size, so rectangles that share an edge round to
// pixel rectangles that share one too, also left of or above the origin.
// Edges beyond the 32-bit range are clamped to it; NaN edges give 0.
RectInt RoundRectfToRectInt(const Rectf& rect);
