/*
 * Keeps a stack of nested GUI clip rectangles and re-expresses the event's mouse data in the
 * innermost clip's coordinates whenever the stack changes. BeginOnGUI saves the absolute mouse
 * position and resets the matrices and stack; Push, Pop and a successful SetMatrix then finish in
 * Apply, which derives the remaining state. On Repaint events Apply continues into ApplyRepaint,
 * which sets the device projection and passes the visible rectangle to SetGUIClipRect. EndOnGUI
 * writes the saved absolute mouse data back, so it must follow the BeginOnGUI that saved it.
 */
#include "Modules/IMGUI/GUIClip.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/IMGUI/GUIEventType.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

namespace IMGUI
{
namespace
{
const char kGUIClipSourceFile[] = "Modules/IMGUI/GUIClip";
constexpr float kGUIClipTinySize = 1e-5f;
constexpr float kGUIClipTinyW = 1e-7f;
// The clip texture's matrix index among the device's built-in matrices.
constexpr int kGUIClipTextureMatrixIndex = 14;

// Fields are in the order Push fills them: clamped rectangle, requested rectangle, scroll, summed
// scroll, render offset. Unclip and the visible rectangle in Apply test for an empty stack
// themselves, so the 10000 scroll here does not shift mouse coordinates.
const GUIClipEntry kGUIClipDefaultEntry{kGUIClipDefaultRect, kGUIClipDefaultRect, {10000.0f, 10000.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};

// Shared by all GUIClipState objects: it holds whatever rectangle SetGUIClipRect stored last,
// after snapping.
Rectf gCurrentGUIClipRect = kGUIClipDefaultRect;

void LogGUIClipError(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kGUIClipSourceFile, __LINE__));
}

// x and y of the point through the matrix with perspective division; (0, 0)
// when w nearly vanishes.
Vector2f ProjectGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    // Elements are indexed by column, so m[12] and m[13] are the translation. The point's z is
    // taken as 0, which is why m[8] to m[11] do not appear.
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (std::fabs(w) <= kGUIClipTinyW)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

bool GUIClipContains(const Rectf& r, const Vector2f& p)
{
    // The right and bottom edges are excluded, so two rectangles sharing an edge never both
    // contain a point: with x 10 and width 45, 10 is inside and 55 is not.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

bool GUIClipOverlaps(const Rectf& a, const Rectf& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rectf GUIClipBoundingBox(const Matrix4x4f& m, const Rectf& r)
{
    // A rotation or a negative scale can make any corner the extreme one, so all four are
    // projected.
    const Vector2f corners[4] = {ProjectGUIPoint(m, {r.x, r.y}), ProjectGUIPoint(m, {r.GetXMax(), r.y}),
                                 ProjectGUIPoint(m, {r.x, r.GetYMax()}), ProjectGUIPoint(m, {r.GetXMax(), r.GetYMax()})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector2f& c : corners)
    {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}

float GUIClipTextureScale(float size)
{
    return size <= 0.0f ? std::numeric_limits<float>::infinity() : 0.875f / size;
}
} // namespace

GUIClipState::GUIClipState() : m_Stack(kMemEditorGui)
{
    m_Matrix = m_InverseMatrix = m_WorldMatrix = m_WorldInverse = Matrix4x4f::identity;
}

const GUIClipEntry& GUIClipState::GetTopOrDefault() const
{
    return m_Stack.empty() ? kGUIClipDefaultEntry : m_Stack.back();
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    // Storing the previous position instead of the delta lets Apply map both ends of the movement
    // through the current clip.
    m_AbsoluteLastMousePosition = event.mousePosition - event.delta;
    m_Matrix = m_InverseMatrix = m_WorldMatrix = m_WorldInverse = Matrix4x4f::identity;
    m_Stack.clear();
    Apply(event);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // Ignored and used events may end with clips still pushed, without an error; the next
    // BeginOnGUI clears them.
    if (event.type != kEventIgnore && event.type != kEventUsed && !m_Stack.empty())
    {
        LogGUIClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced.");
        m_Stack.clear_dealloc();
    }
    m_MatrixScale = 1.0f;
    // Apply has left clip-local values in the event. The difference gives back the delta seen by
    // BeginOnGUI: position 120 with delta 5 saved 115, and 120 - 115 is 5.
    event.delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
    event.mousePosition = m_AbsoluteMousePosition;
    SetGUIScreenSize(0.0f, 0.0f);
}

void GUIClipState::Push(InputEvent& event, const Rectf& r, Vector2f s, const Vector2f& o, bool resetOffset)
{
    float x1 = r.x, y1 = r.y, x2 = r.x + r.width, y2 = r.y + r.height;
    const GUIClipEntry* parent = m_Stack.empty() ? nullptr : &m_Stack.back();
    if (parent)
    {
        const Rectf& pr = parent->physicalRect;
        const float px = pr.x + parent->scrollOffset.x, py = pr.y + parent->scrollOffset.y;
        x1 += px, x2 += px, y1 += py, y2 += py;
        if (x1 < pr.x)
        {
            // Cutting the left edge moves the clip's origin, so the scroll takes up the difference
            // and the content stays in place. With a parent at x 10 and width 100, a child at x -5
            // and width 50 spans 5 to 55; it is cut to 10 to 55 and its scroll becomes -5.
            s.x += x1 - pr.x;
            x1 = pr.x;
        }
        if (y1 < pr.y)
        {
            s.y += y1 - pr.y;
            y1 = pr.y;
        }
        // The outer max keeps the size from going negative: a child lying wholly outside its
        // parent gets zero width or height.
        x2 = std::max(x1, std::min(x2, pr.x + pr.width));
        y2 = std::max(y1, std::min(y2, pr.y + pr.height));
    }
    float width = x2 - x1, height = y2 - y1;
    Vector2f render;
    if (resetOffset)
    {
        // Undoes the matrix scale about the rectangle's centre: at scale 2, a width of 100 from x
        // 0 becomes about 50 from x 25. The 1e-6 prevents a division by zero when the scale is
        // exactly 0.
        const float sx = 1.0f / (m_Matrix.Get(0, 0) + 1e-6f), sy = 1.0f / (m_Matrix.Get(1, 1) + 1e-6f);
        x1 += width * (1.0f - sx) * 0.5f;
        y1 += height * (1.0f - sy) * 0.5f;
        width *= sx;
        height *= sy;
        // This replaces the scroll passed in, including any adjustment made by the parent clamp
        // above.
        s = Vector2f(m_Matrix.Get(0, 3) * sx, m_Matrix.Get(1, 3) * sy);
        render = Vector2f(s.x + x1 + o.x, s.y + y1 + o.y);
    }
    else
        render = parent ? o + parent->renderOffset : o;
    const Vector2f global = parent ? s + parent->globalScrollOffset : s;
    // parent points into m_Stack and push_back may move the entries, so everything needed from it
    // has to be read before this line.
    m_Stack.push_back(GUIClipEntry{Rectf(x1, y1, width, height), r, s, global, render});
    Apply(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    if (m_Stack.empty())
    {
        LogGUIClipError("Invalid GUIClip stack popping");
        return;
    }
    // The parent's coordinates come back only through Apply, which recomputes the mouse data from
    // the saved absolute position instead of undoing the child's offsets.
    m_Stack.pop_back();
    Apply(event);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    m_Matrix = matrix;
    Matrix4x4f inverse;
    if (!InvertGeneralMatrix(matrix, inverse))
    {
        LogGUIClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_InverseMatrix = inverse;
    Apply(event);
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    // The matrix is undone first because clip rectangles are stored in the space before it is
    // applied. With an identity matrix, a clip at (10, 10) and scroll (-5, 0), the point (20, 20)
    // becomes (15, 10).
    Vector2f local = ProjectGUIPoint(m_InverseMatrix, point);
    if (!m_Stack.empty())
    {
        const GUIClipEntry& top = m_Stack.back();
        local -= Vector2f(top.physicalRect.x, top.physicalRect.y);
        local -= top.scrollOffset;
    }
    return local;
}

void GUIClipState::Apply(InputEvent& event)
{
    m_WorldMatrix = m_Matrix;
    if (!InvertGeneralMatrix(m_WorldMatrix, m_WorldInverse))
        m_WorldInverse = m_InverseMatrix;
    // The mean length of the two axes, which rotation does not alter; scales of 2 and 3 give 2.5.
    m_MatrixScale = (Magnitude(m_WorldMatrix.GetAxisX()) + Magnitude(m_WorldMatrix.GetAxisY())) * 0.5f;

    // The default rectangle carried back through the matrix bounds what can be visible, in the
    // same space as the clip rectangles.
    const Rectf box = GUIClipBoundingBox(m_WorldInverse, kGUIClipDefaultRect);
    if (m_Stack.empty())
        m_VisibleRect = box;
    else
    {
        const GUIClipEntry& t = m_Stack.back();
        if (t.physicalRect.width <= kGUIClipTinySize || t.physicalRect.height <= kGUIClipTinySize || box.width <= kGUIClipTinySize ||
            box.height <= kGUIClipTinySize)
            m_VisibleRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        else
        {
            // Moves the box into clip-local coordinates, where the clip itself starts at
            // -scrollOffset. For a clip at x 10 with width 45 and scroll -5, and a box reaching
            // past it on both sides, the visible span is 5 to 50: the first 5 units of the content
            // are cut off.
            const float lx = box.x - (t.physicalRect.x + t.scrollOffset.x);
            const float ly = box.y - (t.physicalRect.y + t.scrollOffset.y);
            const float left = std::max(lx, -t.scrollOffset.x);
            const float top = std::max(ly, -t.scrollOffset.y);
            const float right = std::min(t.physicalRect.width - t.scrollOffset.x, box.width + lx);
            const float bottom = std::min(-t.scrollOffset.y + t.physicalRect.height, box.height + ly);
            m_VisibleRect = Rectf(left, top, right - left, bottom - top);
        }
    }

    event.mousePosition = Unclip(m_AbsoluteMousePosition);
    const Vector2f mouse = ProjectGUIPoint(m_WorldInverse, m_AbsoluteMousePosition);
    // The mouse is compared in the space of physicalRect, with the matrix undone but no clip
    // offset removed, so the clip-local event.mousePosition would not do here.
    if (!m_Stack.empty())
        m_MouseInside = GUIClipContains(m_Stack.back().physicalRect, mouse);
    else if (!GUIClipOverlaps(m_VisibleRect, kGUIClipDefaultRect))
        m_MouseInside = GUIClipContains(m_VisibleRect, mouse);
    else
    {
        // With no clip pushed, the area tested is the smallest rectangle enclosing both the
        // visible and the default one.
        const float x1 = std::min(m_VisibleRect.x, kGUIClipDefaultRect.x), y1 = std::min(m_VisibleRect.y, kGUIClipDefaultRect.y);
        const float x2 = std::max(m_VisibleRect.GetXMax(), kGUIClipDefaultRect.GetXMax());
        const float y2 = std::max(m_VisibleRect.GetYMax(), kGUIClipDefaultRect.GetYMax());
        m_MouseInside = GUIClipContains(Rectf(x1, y1, x2 - x1, y2 - y1), mouse);
    }
    // A scroll wheel event carries the wheel amount in delta, so it is not replaced by mouse
    // movement. The other events rely on mousePosition having been converted just above.
    if (event.type != kEventScrollWheel)
        event.delta = event.mousePosition - Unclip(m_AbsoluteLastMousePosition);

    // This has to come after the visible rectangle is computed, since ApplyRepaint passes it on to
    // SetGUIClipRect.
    if (event.type == kEventRepaint)
        ApplyRepaint(event, GetTopOrDefault());
}

void GUIClipState::ApplyRepaint(const InputEvent& event, const GUIClipEntry& t)
{
    const float w = std::max(t.physicalRect.width, 0.0f), h = std::max(t.physicalRect.height, 0.0f);
    const Vector2f q = Vector2f(t.physicalRect.x, t.physicalRect.y) - t.renderOffset;

    float targetWidth = 0.0f, targetHeight = 0.0f;
    // An active render texture takes precedence over the event's display. With neither, the size
    // stays 0: the screen size is still recorded as 0, but the viewport, matrices and clip
    // rectangle are left as they were.
    if (const RenderTexture* active = RenderTexture::GetActiveTargetOwner(0))
    {
        targetWidth = static_cast<float>(active->GetDataWidth());
        targetHeight = static_cast<float>(active->GetDataHeight());
    }
    else if (const EngineDisplayInfo* display = GetDisplayInfo(event.displayIndex))
    {
        targetWidth = static_cast<float>(display->renderingWidth);
        targetHeight = static_cast<float>(display->renderingHeight);
    }
    SetGUIScreenSize(targetWidth, targetHeight);
    if (targetWidth <= 0.0f || targetHeight <= 0.0f)
        return;

    // The clip's share of the target. The projection below spans only the clip's size, so the two
    // cancel and one GUI unit covers one pixel: with a clip 50 wide on a target of 1000, k.x is
    // 0.05, point 200 scales to 10, and 10 / 50 equals 200 / 1000.
    const Vector2f k(w / targetWidth, h / targetHeight);
    const Vector2f a = ProjectGUIPoint(m_WorldMatrix, q);
    Matrix4x4f placement;
    placement.SetScale(Vector3f(k.x, k.y, 1.0f));
    placement.Get(0, 3) = k.x * a.x;
    placement.Get(1, 3) = k.y * a.y;

    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt(0, 0, static_cast<int32_t>(targetWidth), static_cast<int32_t>(targetHeight)));

    const Vector2f b = ProjectGUIPoint(m_WorldMatrix, Vector2f(-t.scrollOffset.x, -t.scrollOffset.y));
    const float left = k.x * b.x, top = k.y * b.y;
    // A GUI point is one pixel: every event sets the pixels per point to 1.
    Matrix4x4f projection;
    // Passing the larger y as the bottom makes y grow downwards. With an identity matrix, local
    // point p lands at p + physicalRect position + scrollOffset - renderOffset, the reverse of
    // Unclip apart from the render offset.
    projection.SetOrtho(left, left + t.physicalRect.width, top + t.physicalRect.height, top, -1.0f, 100.0f);
    MultiplyMatrices4x4(placement, m_WorldMatrix);
    MultiplyMatrices4x4(projection, placement);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    Matrix4x4f projectionInverse;
    if (!InvertGeneralMatrix(projection, projectionInverse))
        projectionInverse = Matrix4x4f::identity;
    SetGUIMatrix(projection, projectionInverse);

    SetGUIClipRect(m_VisibleRect);
}

void SetGUIClipRect(const Rectf& rect)
{
    // A clip of no area has nothing to snap, and its projection maps nothing.
    const bool hasArea = rect.width > 0.0f && rect.height > 0.0f;
    const Rectf clip = hasArea ? SnapGUIRect(rect) : rect;
    gCurrentGUIClipRect = clip;
    // The clip's edges map to 0.0625 and 0.9375 of the clip texture, leaving an equal margin on
    // each side. For x 20 and width 100 the scale is 0.00875 and the offset -0.1125, so 20 maps to
    // 0.0625 and 120 to 0.9375.
    const float scaleX = GUIClipTextureScale(clip.width), scaleY = GUIClipTextureScale(clip.height);
    Matrix4x4f clipMatrix = Matrix4x4f::identity;
    clipMatrix.Get(0, 0) = scaleX;
    clipMatrix.Get(1, 1) = scaleY;
    clipMatrix.Get(2, 2) = 0.0f;
    clipMatrix.Get(0, 3) = 0.0625f - clip.x * scaleX;
    clipMatrix.Get(1, 3) = 0.0625f - clip.y * scaleY;
    clipMatrix.Get(2, 3) = 1.0f;
    GfxBuiltinParams& params = GetGfxDevice().GetBuiltinParamsForWrite();
    params.matrices[kGUIClipTextureMatrixIndex] = clipMatrix;
    params.dirty = true;
}

const Rectf& GetCurrentGUIClipRect()
{
    return gCurrentGUIClipRect;
}
} // namespace IMGUI
