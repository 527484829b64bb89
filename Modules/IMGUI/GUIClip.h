#pragma once
// One display's GUI clip stack: the nested clip rectangles a pass pushes and
// pops, and what follows from the top after every change: the visible rect
// in local coordinates, the event's mouse position and delta in local
// coordinates, whether the mouse is inside, and during a Repaint the
// device's projection, viewport and pixel snapping. Main thread.
#include <cstddef>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

struct InputEvent;

namespace IMGUI
{
struct GUIClipEntry
{
    Rectf physicalRect;         // absolute, cut to the parent
    Rectf rect;                 // as pushed
    Vector2f scrollOffset;      // corrected by what was cut on the left and top
    Vector2f globalScrollOffset; // plus the parent's
    Vector2f renderOffset;
};

// What stands for an empty stack.
inline constexpr Rectf kGUIClipDefaultRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};

class GUIClipState
{
public:
    GUIClipState();

    // Mouse values taken from the event, identity matrices, an empty stack
    // (its storage kept).
    void BeginOnGUI(InputEvent& event);
    // Reports open clips unless the event was used or ignored, then puts the
    // event's mouse position and delta back into absolute coordinates.
    void EndOnGUI(InputEvent& event);
    void Push(InputEvent& event, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset, bool resetOffset);
    // An empty stack logs an error and stays as it is.
    void Pop(InputEvent& event);
    // A matrix that cannot be inverted logs an error and keeps the old inverse.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    // Frees the stack's storage, as after a pass that a script exception ended.
    void DropStorage() { m_Stack.clear_dealloc(); }

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    float GetMatrixScale() const { return m_MatrixScale; }
    bool IsMouseInside() const { return m_MouseInside; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    size_t GetCount() const { return m_Stack.size(); }
    size_t GetCapacity() const { return m_Stack.capacity(); }
    const GUIClipEntry& GetTopOrDefault() const;
    // An absolute point in the top clip's local coordinates.
    Vector2f Unclip(const Vector2f& point) const;

private:
    void Apply(InputEvent& event);
    void ApplyRepaint(const InputEvent& event, const GUIClipEntry& top);

    dynamic_array<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_WorldInverse;
    Vector2f m_AbsoluteMousePosition{0.0f, 0.0f};
    Vector2f m_AbsoluteLastMousePosition{0.0f, 0.0f};
    Rectf m_VisibleRect = kGUIClipDefaultRect;
    float m_MatrixScale = 1.0f;
    bool m_MouseInside = true; // an empty stack holds every point
};

// The rect most recently handed to the GUI shaders as their clip.
const Rectf& GetCurrentGUIClipRect();
// Snaps the rect to device pixels and hands it to the GUI shaders: it
// becomes the current clip rect and sets the device's clip texture matrix.
void SetGUIClipRect(const Rectf& rect);
} // namespace IMGUI
