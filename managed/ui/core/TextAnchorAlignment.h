#pragma once
// TextAnchor values 0..8 are, row by row, upper left, upper centre, upper
// right, middle left, ... lower right. Texts take their pivot from them and
// layout groups their children's alignment: one mapping for both.

namespace QuarnEngine::UI
{
// The alignment of an anchor on an axis (0 horizontal, 1 vertical): 0 left or
// top, 0.5 centre, 1 right or bottom.
inline float TextAnchorAlignmentOnAxis(int anchor, int axis)
{
    return float(axis == 0 ? anchor % 3 : anchor / 3) * 0.5f;
}

// True for the nine anchors; other values have no alignment of their own.
inline bool IsTextAnchor(int anchor)
{
    return anchor >= 0 && anchor <= 8;
}
} // namespace QuarnEngine::UI
