/*
 * Answers whether a screen point falls on a UI rectangle and moves points or rectangles onto a
 * canvas's pixel grid. Snapping first builds a PixelGrid with FindPixelGrid, then sends points
 * through SnapPoint, which goes into canvas space, rounds and comes back; if no grid applies, the
 * input is returned as it was. The hit test turns the rectangle into four world corners and uses
 * either ray-triangle tests or the flat quad distance. No state is kept between calls.
 */
#include "Modules/UI/RectTransformUtility.h"
#include <algorithm>
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/RectTransform.h"

namespace UI
{
namespace RectTransformUtilityDetail
{
constexpr float kSnapMinimumW = 1e-7f;

// m × (x, y, z, 1) divided by w; the zero point when w is too small to divide by.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    // The absolute value lets a negative w through to the division; only values near zero are
    // refused.
    if (std::fabs(out[3]) <= kSnapMinimumW)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// Null when the canvas has no game object or its transform is a plain Transform.
RectTransform* RectTransformOf(Canvas& canvas)
{
    Transform* transform = canvas.GetGameObjectPtr() ? canvas.GetGameObject().GetTransformPtr() : nullptr;
    return transform && transform->Is<RectTransform>() ? static_cast<RectTransform*>(transform) : nullptr;
}

// The grid that snapping uses: the matrices into and out of the reference canvas's space, its
// rectangle's origin and the root's scale factor.
struct PixelGrid
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    float originX;
    float originY;
    // Grid lines lie 1 / scale canvas units apart, so a factor of 2 allows half units.
    float scale;
};

// When this returns false, the grid may be only partly filled and must not be read.
bool FindPixelGrid(Transform* transform, Canvas* canvas, PixelGrid& grid)
{
    if (!transform || !canvas || canvas->GetRenderMode() == kCanvasWorldSpace || !canvas->GetPixelPerfect())
        return false;
    grid.scale = canvas->GetRootCanvas()->GetScaleFactor();
    // SnapPoint divides by the scale, so 0 has to be turned away here.
    if (grid.scale == 0.0f)
        return false;
    Canvas* reference = canvas;
    // Climbs through consecutive pixel-perfect parents and stops below the first that is not, so
    // canvases in such a chain share one grid.
    while (reference->GetParentCanvas() && reference->GetParentCanvas()->GetPixelPerfect())
        reference = reference->GetParentCanvas();
    RectTransform* referenceRect = RectTransformOf(*reference);
    if (!referenceRect)
        return false;
    const Rectf rect = referenceRect->GetRect();
    grid.originX = rect.x;
    grid.originY = rect.y;
    grid.toCanvas = referenceRect->GetWorldToLocalMatrix();
    // Combines the transform's local-to-world with the reference's world-to-local, so one matrix
    // takes a local point into canvas space.
    MultiplyMatrices4x4(grid.toCanvas, transform->GetLocalToWorldMatrix());
    return InvertGeneralMatrix(grid.toCanvas, grid.fromCanvas);
}

// Rounds relative to the rectangle's origin. With origin -50 and scale 2, x = 10.3 is 60.3 from
// the origin, 120.6 steps, rounded to 121, which gives 10.5. floor(v + 0.5) sends halves upwards
// on both sides of zero. z is kept for the way back.
Vector2f SnapPoint(const PixelGrid& grid, const Vector2f& point)
{
    Vector3f q = ProjectPoint(grid.toCanvas, Vector3f(point.x, point.y, 0.0f));
    q.x = grid.originX + std::floor((q.x - grid.originX) * grid.scale + 0.5f) / grid.scale;
    q.y = grid.originY + std::floor((q.y - grid.originY) * grid.scale + 0.5f) / grid.scale;
    const Vector3f back = ProjectPoint(grid.fromCanvas, q);
    return Vector2f(back.x, back.y);
}
} // namespace RectTransformUtilityDetail

using namespace RectTransformUtilityDetail;

// Projects the point onto the line, with t = 0 at the start and 1 at the end, and measures to the
// nearer end outside that range. For (0,0,0) to (10,0,0), the point (3,4,0) has t = 0.3 and
// distance 4; (13,4,0) has t = 1.3 and distance 5. A segment of zero length is treated as a point,
// which avoids dividing by 0.
float DistancePointToSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end)
{
    const Vector3f d = end - start;
    const float length2 = Dot(d, d);
    const float t = length2 != 0.0f ? Dot(point - start, d) / length2 : 0.0f;
    if (length2 == 0.0f || t < 0.0f)
        return Magnitude(point - start);
    if (t > 1.0f)
        return Magnitude(point - end);
    return Magnitude(point - (start + d * t));
}

// The corners must follow the outline in order, in either direction, since neighbours are taken as
// edges.
float DistancePointToQuad(const Vector2f corners[4], const Vector2f& point)
{
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = corners[(i + 3) % 4];
        const Vector2f& b = corners[i];
        // Counts edges crossed to the right of the point. The two y tests differ only when a.y and
        // b.y do, so the division is never by 0, and a corner shared by two edges is not counted
        // twice.
        if ((point.y < a.y) != (point.y < b.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f p(point.x, point.y, 0.0f);
    float nearest = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = corners[i];
        const Vector2f& b = corners[(i + 1) % 4];
        nearest = std::min(nearest, DistancePointToSegment(p, Vector3f(a.x, a.y, 0.0f), Vector3f(b.x, b.y, 0.0f)));
    }
    return nearest;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera)
{
    if (!rectTransform)
        return false;
    const Rectf rect = rectTransform->GetRect();
    const Matrix4x4f toWorld = rectTransform->GetLocalToWorldMatrix();
    // Listed around the outline, so that triangles 0-1-2 and 0-2-3 cover the rectangle and the
    // quad test gets proper edges.
    const Vector3f local[4] = {{rect.x, rect.y, 0.0f},
                               {rect.x, rect.y + rect.height, 0.0f},
                               {rect.x + rect.width, rect.y + rect.height, 0.0f},
                               {rect.x + rect.width, rect.y, 0.0f}};
    Vector3f world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = toWorld.MultiplyPoint3(local[i]);
    if (camera)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint.x, screenPoint.y);
        return RayTriangleHit(ray, world[0], world[1], world[2]) || RayTriangleHit(ray, world[0], world[2], world[3]);
    }
    // Without a camera, world x and y are compared directly with the screen point.
    const Vector2f flat[4] = {{world[0].x, world[0].y}, {world[1].x, world[1].y}, {world[2].x, world[2].y}, {world[3].x, world[3].y}};
    return DistancePointToQuad(flat, screenPoint) == 0.0f;
}

Vector2f RectTransformUtility::PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    PixelGrid grid;
    return FindPixelGrid(transform, canvas, grid) ? SnapPoint(grid, point) : point;
}

// Snaps the middle of each edge and takes only the coordinate that edge defines. Edges round
// separately, so the size can change: on a grid of whole units, x = 0.4 and width = 10.3 become 0
// and 11.
Rectf RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (!rectTransform)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf rect = rectTransform->GetRect();
    PixelGrid grid;
    if (!FindPixelGrid(rectTransform, canvas, grid))
        return rect;
    const Vector2f left = SnapPoint(grid, Vector2f(rect.x, rect.y + rect.height * 0.5f));
    const Vector2f bottom = SnapPoint(grid, Vector2f(rect.x + rect.width * 0.5f, rect.y));
    const Vector2f right = SnapPoint(grid, Vector2f(rect.x + rect.width, rect.y + rect.height * 0.5f));
    const Vector2f top = SnapPoint(grid, Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
