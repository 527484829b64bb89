#pragma once
// Screen-point tests against UI rectangles and pixel snapping for pixel-perfect canvases.
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class RectTransform;
class Transform;

namespace UI
{
class Canvas;

namespace RectTransformUtility
{
// With a camera, whether its ray through the point hits the rectangle's world quad; without
// one, whether the point lies on the quad's x and y (its edges count). False without a rect
// transform.
bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera);
// The point in the transform's space moved onto the canvas's pixel grid; unchanged when the canvas
// is in world space, not pixel perfect, has scale factor 0 or either argument is missing.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
// The rect transform's rectangle with its edge midpoints moved onto the pixel grid.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
} // namespace RectTransformUtility

float DistancePointToSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end);
// 0 inside the quad by the even-odd crossing rule, else the distance to its nearest edge.
float DistancePointToQuad(const Vector2f corners[4], const Vector2f& point);
} // namespace UI
