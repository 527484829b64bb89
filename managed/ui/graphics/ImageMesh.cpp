// The meshes of QuarnEngine.UI.Image: a simple quad, the sprite's own mesh,
// a nine-slice grid, a tiled grid whose vertex count stays within what one
// mesh holds, and quads cut horizontally, vertically or radially. Positions
// are in the rect transform's local space; every generator clears the
// vertex helper first.
#include <cmath>
#include <string>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"

namespace QuarnEngine::UI
{
namespace
{
// One mesh holds fewer than 65000 vertices; four make a tile.
constexpr int64_t kTiledVertexLimit = 65000;
// The vertex limit in quads: 65000 / 4 = 16250. It bounds the whole grid when the centre is
// filled, border cells included.
constexpr double kTiledQuadLimit = 16250.0;
// Four quads fewer than the full limit, because the corners are drawn once each: with the centre
// left out, the edge strips may use 16246 quads and the corners take the other 4.
constexpr double kTiledBorderQuadLimit = 16246.0;
// Fill amounts below this draw nothing. GenerateFilledSprite tests the whole amount against it,
// and CutRadial tests the share of each part.
constexpr float kFillAmountVisible = 0.001f;
constexpr float kQuarterTurn = 1.57079637f;

// Scratch points of the nine-slice grid and of the filled quads; all
// generation runs on the main thread.
Vector2 gSliceVertices[4];
Vector2 gSliceUVs[4];
// Both arrays run round the quad in the same order: (min, min), (min, max), (max, max), (max,
// min). The corner numbers of the radial cuts are indices into this order, so changing it would
// break the cuts and the triangle winding together.
Vector3 gFillPositions[4];
Vector3 gFillUVs[4];

bool Present(const void* object)
{
    // The pointer arrives as void, so this cast applies no base class adjustment: the Object part
    // has to lie at the very address passed in.
    return IsPresentObject(static_cast<const Object*>(object));
}

void AddQuadFromCorners(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    // Read before the vertices go in, since the triangle indices count from the first vertex of
    // this quad. That lets many quads be added to one helper.
    const int32_t start = vh->get_currentVertCount();
    vh->AddVert(Vector3(posMin.x, posMin.y, 0.0f), color, Vector2(uvMin.x, uvMin.y));
    vh->AddVert(Vector3(posMin.x, posMax.y, 0.0f), color, Vector2(uvMin.x, uvMax.y));
    vh->AddVert(Vector3(posMax.x, posMax.y, 0.0f), color, Vector2(uvMax.x, uvMax.y));
    vh->AddVert(Vector3(posMax.x, posMin.y, 0.0f), color, Vector2(uvMax.x, uvMin.y));
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

void AddQuadFromPoints(VertexHelper* vh, const Vector3* positions, Color32 color, const Vector3* uvs)
{
    // The points need not form a rectangle. After a radial cut two of them may coincide; one of
    // the two triangles then has no area and the other shows the wedge. The z of the texture
    // points is dropped.
    const int32_t start = vh->get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AddVert(positions[i], color, Vector2(uvs[i].x, uvs[i].y));
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// Moves the points of one quad for a sweep of cosine c and sine s about the corner.
void CutRadialCorner(Vector3* xy, float c, float s, bool invert, int32_t corner)
{
    // i0 is the corner the sweep turns about and stays where it is, i2 lies diagonally opposite,
    // and i1 and i3 are the neighbours. For an even corner i1 differs from i0 in y; for an odd
    // corner it differs in x, which is why the two cases below swap the points they move.
    const int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        // With s > c the ray leaves through the edge opposite in y. Dividing by the larger value
        // gives the exit point as a fraction of the width: at 67.5 degrees c / s is about 0.41.
        // The larger of the two cannot be zero, as their squares add up to 1.
        if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                xy[i2].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            // At exactly 45 degrees the ray runs through the opposite corner, so both fractions
            // are 1 and the moved neighbour lands on that corner.
            c = 1.0f;
            s = 1.0f;
        }
        // This step reads only the axis that the branch above left alone: a branch that changed y
        // is followed by a step in x, and the reverse. The lerp therefore still sees the uncut
        // extent of the quad.
        if (!invert)
            xy[i3].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
        else
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
        return;
    }
    // Example for corner 0 without invert at a quarter of the sweep: the angle is 22.5 degrees, s
    // / c is about 0.41, so i1 and i2 both end at the far x and 41% of the height. What remains is
    // the triangle between the lower edge and the ray.
    if (c > s)
    {
        s /= c;
        c = 1.0f;
        if (!invert)
        {
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
            xy[i2].y = xy[i1].y;
        }
    }
    else if (s > c)
    {
        c /= s;
        s = 1.0f;
        if (invert)
        {
            xy[i2].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
            xy[i3].x = xy[i2].x;
        }
    }
    else
    {
        c = 1.0f;
        s = 1.0f;
    }
    // Without invert the part between the x edge and the ray is kept, so i1 moves; with invert the
    // part between the ray and the y edge is kept, so i3 moves.
    if (invert)
        xy[i3].y = Mathf::Lerp(xy[i0].y, xy[i2].y, s);
    else
        xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, c);
}

// Cuts the quad by a quarter-turn sweep of the amount; true when something is left to draw.
bool CutRadial(Vector3* xy, Vector3* uv, float amount, bool invert, int32_t corner)
{
    if (amount < kFillAmountVisible)
        return false;
    // The fill origin is stored unchecked: any corner number names one of the four.
    corner = ((corner % 4) + 4) % 4;
    // A clockwise sweep starts at the y edge for corners 0 and 2 but at the x edge for corners 1
    // and 3. Flipping the flag here lets the angle below be measured from the x edge in both
    // cases.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full sweep without invert keeps the quad as it is, which avoids the tiny remainder that
    // the cosine of a rounded quarter turn would leave. With invert a full sweep becomes angle 0,
    // whose cut moves nothing.
    if (!invert && amount > 0.999f)
        return true;
    float angle = Mathf::ClampUnit(amount);
    // An inverted sweep grows from the y edge down, so its ray stands at the complement: an amount
    // of 0.25 puts it at 0.75 of the quarter turn, 67.5 degrees above the x edge.
    if (invert)
        angle = 1.0f - angle;
    angle *= kQuarterTurn;
    const float c = Mathf::Cos(angle), s = Mathf::Sin(angle);
    // Positions and texture points are cut with the same c and s, each as fractions of its own
    // quad. Cutting only one of them would distort the picture.
    CutRadialCorner(xy, c, s, invert, corner);
    CutRadialCorner(uv, c, s, invert, corner);
    return true;
}

// The sub-rectangle (fractions fx0..fx1, fy0..fy1) of the drawing rect and of its texture coordinates.
void SetFillQuad(Vector4 rect, Vector4 uv, float fx0, float fx1, float fy0, float fy1)
{
    // Both rect and uv hold (min x, min y, max x, max y). All x and y of the scratch points are
    // rewritten, so a cut made for one part of a radial fill does not carry over to the next; this
    // has to run before each CutRadial on a part.
    gFillPositions[0].x = gFillPositions[1].x = Mathf::Lerp(rect.x, rect.z, fx0);
    gFillPositions[2].x = gFillPositions[3].x = Mathf::Lerp(rect.x, rect.z, fx1);
    gFillPositions[0].y = gFillPositions[3].y = Mathf::Lerp(rect.y, rect.w, fy0);
    gFillPositions[1].y = gFillPositions[2].y = Mathf::Lerp(rect.y, rect.w, fy1);
    gFillUVs[0].x = gFillUVs[1].x = Mathf::Lerp(uv.x, uv.z, fx0);
    gFillUVs[2].x = gFillUVs[3].x = Mathf::Lerp(uv.x, uv.z, fx1);
    gFillUVs[0].y = gFillUVs[3].y = Mathf::Lerp(uv.y, uv.w, fy0);
    gFillUVs[1].y = gFillUVs[2].y = Mathf::Lerp(uv.y, uv.w, fy1);
}

// A tile count from a float quotient: NaN and negatives give 0, and the count
// stays far below what would overflow the vertex estimate.
int64_t TileCount(double count)
{
    if (!(count > 0.0))
        return 0;
    // The cap comes before the cast because converting a double outside the integer's range is
    // undefined in C++. An infinite quotient becomes 1e9 as well.
    return int64_t(std::fmin(count, 1.0e9));
}

KavexString* TooManyTilesMessage(Image* image)
{
    // A null name is skipped below, which leaves the quotes in the message empty.
    KavexString* name = NameOfObject(reinterpret_cast<Object*>(GameObjectOfComponent(image)));
    const char16_t head[] = u"The tiled image \"";
    const char16_t tail[] = u"\" would need more than 65000 vertices; its tiles are made larger.";
    std::u16string text(head);
    if (name)
        text.append(KavexStringGetChars(name), size_t(KavexStringGetLength(name)));
    text.append(tail);
    return KavexStringNewUTF16(text.data(), int32_t(text.size()));
}
} // namespace

void Image::PreserveSpriteAspectRatio(Rect& rect, Vector2 spriteSize)
{
    // Callers come here only with a sprite size whose squared length is above zero; a size of 0 by
    // 0 would make this ratio NaN and spoil the rect.
    const float spriteRatio = spriteSize.x / spriteSize.y;
    const float rectRatio = rect.m_Width / rect.m_Height;
    const Vector2 pivot = Api(get_rectTransform())->get_pivot();
    // The rect only shrinks, along the axis that has room to spare, and the freed space is shared
    // out by the pivot. A 200 by 100 sprite in a 100 by 100 rect has ratio 2 against 1: the height
    // becomes 50, and with a pivot of 0.5 y moves up by 25.
    if (spriteRatio > rectRatio)
    {
        const float oldHeight = rect.m_Height;
        rect.m_Height = rect.m_Width * (1.0f / spriteRatio);
        rect.m_Y += (oldHeight - rect.m_Height) * pivot.y;
    }
    else
    {
        const float oldWidth = rect.m_Width;
        rect.m_Width = rect.m_Height * spriteRatio;
        rect.m_X += (oldWidth - rect.m_Width) * pivot.x;
    }
}

Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
{
    // Without a sprite the padding is zero and the visible fractions are 0 and 1, so the whole
    // pixel-adjusted rect is returned.
    Sprite* sprite = get_activeSprite();
    const Vector4 padding = Present(sprite) ? SpriteDataUtility::GetPadding(sprite) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector2 size = Present(sprite) ? sprite->get_rect().get_size() : Vector2(0.0f, 0.0f);
    Rect r = GetPixelAdjustedRect();
    const float w = Mathf::Round(size.x), h = Mathf::Round(size.y);
    // A sprite narrower than half a pixel has no padding to remove: its whole rect is drawn.
    const Vector4 visible(w > 0.0f ? padding.x / w : 0.0f, h > 0.0f ? padding.y / h : 0.0f, w > 0.0f ? (w - padding.z) / w : 1.0f,
                          h > 0.0f ? (h - padding.w) / h : 1.0f);
    // Done before the padding is applied, because the visible fractions refer to the rect the
    // whole sprite would cover, padding included.
    if (shouldPreserveAspect && size.get_sqrMagnitude() > 0.0f)
        PreserveSpriteAspectRatio(r, size);
    // The result is (min x, min y, max x, max y), not a position and size. A sprite 100 wide with
    // padding 10 and 20 has fractions 0.1 and 0.8; in a rect from 0 to 200 it is drawn from 20 to
    // 160.
    return Vector4(r.m_X + r.m_Width * visible.x, r.m_Y + r.m_Height * visible.y, r.m_X + r.m_Width * visible.z,
                   r.m_Y + r.m_Height * visible.w);
}

Vector4 Image::GetAdjustedBorders(Vector4 border, Rect adjustedRect)
{
    const Rect original = Api(get_rectTransform())->get_rect();
    const Vector2 adjustedSize = adjustedRect.get_size(), originalSize = original.get_size();
    // Axis 0 handles x and z, the two borders across the width, and axis 1 handles y and w, so the
    // partner of a border is found at axis + 2.
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (originalSize[axis] != 0.0f)
        {
            // Pixel adjustment may have changed the size of the rect, and the borders follow by
            // the same ratio. An original size of zero is left out to avoid the division.
            const float ratio = adjustedSize[axis] / originalSize[axis];
            border[axis] *= ratio;
            border[axis + 2] *= ratio;
        }
        const float combined = border[axis] + border[axis + 2];
        // Borders that do not fit are shrunk together and keep their proportion: 30 and 10 in a
        // width of 20 are halved to 15 and 5, so the two sides meet instead of crossing.
        if (adjustedSize[axis] < combined && combined != 0.0f)
        {
            const float ratio = adjustedSize[axis] / combined;
            border[axis] *= ratio;
            border[axis + 2] *= ratio;
        }
    }
    return border;
}

void Image::GenerateSimpleSprite(VertexHelper* vh, bool preserveAspect)
{
    Sprite* sprite = get_activeSprite();
    const Vector4 v = GetDrawingDimensions(preserveAspect);
    const Vector4 uv = Present(sprite) ? SpriteDataUtility::GetOuterUV(sprite) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const Color32 color(m_Color);
    vh->Clear();
    vh->AddVert(Vector3(v.x, v.y, 0.0f), color, Vector2(uv.x, uv.y));
    vh->AddVert(Vector3(v.x, v.w, 0.0f), color, Vector2(uv.x, uv.w));
    vh->AddVert(Vector3(v.z, v.w, 0.0f), color, Vector2(uv.z, uv.w));
    vh->AddVert(Vector3(v.z, v.y, 0.0f), color, Vector2(uv.z, uv.y));
    // The fixed indices 0 to 3 hold only because the helper was cleared just above.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Image::GenerateSprite(VertexHelper* vh, bool preserveAspect)
{
    // The sprite is used without a presence test, so this method may only be called while there is
    // an active sprite.
    Sprite* sprite = get_activeSprite();
    const Vector2 spriteSize = sprite->get_rect().get_size();
    const Vector2 spritePivot = sprite->get_pivot() / spriteSize;
    const Vector2 rectPivot = Api(get_rectTransform())->get_pivot();
    Rect r = GetPixelAdjustedRect();
    if (preserveAspect && spriteSize.get_sqrMagnitude() > 0.0f)
        PreserveSpriteAspectRatio(r, spriteSize);
    const Vector2 drawingSize = r.get_size();
    const Vector3 boundsSize = sprite->get_bounds().get_size();
    // Shifts the mesh by the difference between the two pivots, in drawn units. With a rect pivot
    // of 0.5, a sprite pivot of 0 and a drawn width of 100 the offset is 50, so a vertex at x = 0
    // lands at -50.
    const Vector2 drawOffset = (rectPivot - spritePivot) * drawingSize;
    const Color32 color(m_Color);
    vh->Clear();
    KavexArrayOf<Vector2>* vertices = sprite->get_vertices();
    KavexArrayOf<Vector2>* uvs = sprite->get_uv();
    KavexArrayOf<uint16_t>* triangles = sprite->get_triangles();
    const uintptr_t vertexCount = vertices ? vertices->Length() : 0;
    const uintptr_t uvCount = uvs ? uvs->Length() : 0;
    const uintptr_t indexCount = triangles ? triangles->Length() : 0;
    for (uintptr_t i = 0; i < vertexCount; ++i)
    {
        if (i >= uvCount)
            CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
        const Vector2 p = (*vertices)[i];
        vh->AddVert(Vector3((p.x / boundsSize.x) * drawingSize.x - drawOffset.x, (p.y / boundsSize.y) * drawingSize.y - drawOffset.y, 0.0f),
                    color, (*uvs)[i]);
    }
    for (uintptr_t i = 0; i < indexCount; i += 3)
    {
        // An index count that is not a multiple of three raises at the incomplete last triple,
        // after the whole triangles before it were added: with 5 indices the second pass finds 3 +
        // 2 >= 5.
        if (i + 2 >= indexCount)
            CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
        vh->AddTriangle((*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2]);
    }
}

void Image::GenerateSlicedSprite(VertexHelper* toFill)
{
    if (!get_hasBorder())
    {
        GenerateSimpleSprite(toFill, false);
        return;
    }
    Sprite* sprite = get_activeSprite();
    const Vector4 outer = SpriteDataUtility::GetOuterUV(sprite);
    const Vector4 inner = SpriteDataUtility::GetInnerUV(sprite);
    const float m = get_multipliedPixelsPerUnit();
    // Padding and border are in sprite pixels; dividing by the pixels per unit brings them into
    // the units of the rect.
    const Vector4 padding = SpriteDataUtility::GetPadding(sprite) / m;
    const Rect rect = GetPixelAdjustedRect();
    const Vector4 border = GetAdjustedBorders(sprite->get_border() / m, rect);

    // Each point carries one column line in x and one row line in y, so four points describe all
    // 16 crossings. In a width of 100 with borders 10 and 20 and no padding, the column lines are
    // 0, 10, 80 and 100.
    gSliceVertices[0] = Vector2(padding.x, padding.y);
    gSliceVertices[3] = Vector2(rect.m_Width - padding.z, rect.m_Height - padding.w);
    gSliceVertices[1] = Vector2(border.x, border.y);
    gSliceVertices[2] = Vector2(rect.m_Width - border.z, rect.m_Height - border.w);
    // The points so far count from the corner of the rect; this moves them into its local space.
    for (Vector2& vertex : gSliceVertices)
        vertex = vertex + rect.get_position();
    gSliceUVs[0] = Vector2(outer.x, outer.y);
    gSliceUVs[1] = Vector2(inner.x, inner.y);
    gSliceUVs[2] = Vector2(inner.z, inner.w);
    gSliceUVs[3] = Vector2(outer.z, outer.w);

    const Color32 color(m_Color);
    const bool fillCenter = get_fillCenter();
    toFill->Clear();
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            // Without the centre the mesh has 8 quads, 32 vertices instead of 36.
            if (!fillCenter && x == 1 && y == 1)
                continue;
            AddQuadFromCorners(toFill, Vector2(gSliceVertices[x].x, gSliceVertices[y].y),
                               Vector2(gSliceVertices[x + 1].x, gSliceVertices[y + 1].y), color,
                               Vector2(gSliceUVs[x].x, gSliceUVs[y].y), Vector2(gSliceUVs[x + 1].x, gSliceUVs[y + 1].y));
        }
    }
}

void Image::GenerateTiledSprite(VertexHelper* toFill)
{
    Sprite* sprite = get_activeSprite();
    const Vector4 outer = SpriteDataUtility::GetOuterUV(sprite);
    const Vector4 inner = SpriteDataUtility::GetInnerUV(sprite);
    const Vector4 border = sprite->get_border();
    const Vector2 spriteSize = sprite->get_rect().get_size();
    const Rect rect = GetPixelAdjustedRect();
    const float m = get_multipliedPixelsPerUnit();
    // A sprite without area or without pixels per unit has no tile size: one plain quad.
    if (!(m > 0.0f) || !(spriteSize.x > 0.0f) || !(spriteSize.y > 0.0f))
    {
        GenerateSimpleSprite(toFill, false);
        return;
    }
    // Only the part between the borders repeats: a sprite 64 wide with borders of 8 on both sides
    // gives a tile of 48 at one pixel per unit.
    float tileWidth = (spriteSize.x - border.x - border.z) / m;
    float tileHeight = (spriteSize.y - border.y - border.w) / m;
    const Vector4 adjusted = GetAdjustedBorders(border / m, rect);
    const Vector2 uvMin(inner.x, inner.y), uvMax(inner.z, inner.w);
    // The inner area is measured from the corner of the rect; origin is added only when a quad is
    // emitted.
    const float xMin = adjusted.x, xMax = rect.m_Width - adjusted.z;
    const float yMin = adjusted.y, yMax = rect.m_Height - adjusted.w;
    toFill->Clear();
    // When the borders use up the sprite there is no tile size left, and one tile is stretched
    // over the inner area.
    if (tileWidth <= 0.0f)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0.0f)
        tileHeight = yMax - yMin;
    // An area without width or height has nothing to tile.
    if (!(tileWidth > 0.0f) || !(tileHeight > 0.0f) || !std::isfinite(tileWidth) || !std::isfinite(tileHeight))
    {
        GenerateSimpleSprite(toFill, false);
        return;
    }

    const Vector2 origin = rect.get_position();
    const Color32 color(m_Color);
    const bool hasBorder = get_hasBorder();
    const bool fillCenter = get_fillCenter();
    Texture2D* texture = sprite->get_texture();
    const bool repeats = Present(texture) && Api(static_cast<Texture*>(texture))->get_wrapMode() == 0;
    if (!hasBorder && !sprite->get_packed() && repeats)
    {
        // The texture repeats by itself: one quad with scaled texture coordinates.
        const Vector2 scale((xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight);
        // With texture coordinates 0 to 1, an area of 250 and a tile of 100, the scale is 2.5 and
        // the coordinates run from 0 to 2.5. Without the centre and without a border the mesh
        // stays empty.
        if (fillCenter)
            AddQuadFromCorners(toFill, Vector2(xMin, yMin) + origin, Vector2(xMax, yMax) + origin, color, uvMin * scale, uvMax * scale);
        return;
    }

    // Rounded up so that a partial last tile is counted: 250 / 100 gives 3. The loops below cut
    // that tile to size.
    int64_t across = TileCount(std::ceil(double(xMax - xMin) / tileWidth));
    int64_t down = TileCount(std::ceil(double(yMax - yMin) / tileHeight));
    // The estimate matches the quads emitted below. For 3 across and 2 down with border and centre
    // it is 5 * 4 * 4 = 80 vertices; with the border alone it is (2 + 3 + 2) * 2 * 4 = 56.
    // Changing what the loops emit means changing this too.
    double estimate = 0.0;
    if (fillCenter)
        estimate = hasBorder ? double(across + 2) * double(down + 2) * 4.0 : double(across) * double(down) * 4.0;
    else if (hasBorder)
        estimate = double(down + across + 2) * 2.0 * 4.0;
    if (estimate > double(kTiledVertexLimit))
    {
        DebugLogError(TooManyTilesMessage(this), this);
        double columns = 0.0, rows = 0.0;
        if (fillCenter)
        {
            const double ratio = hasBorder ? double(across + 2) / double(down + 2) : double(across) / double(down);
            columns = std::sqrt(kTiledQuadLimit / ratio);
            rows = columns * ratio;
            if (hasBorder)
            {
                // The quad limit covered the grid with its border, so the two border columns, and
                // below the two border rows, are taken off again to leave the tiles alone.
                columns -= 2.0;
                rows -= 2.0;
            }
        }
        else
        {
            const double ratio = double(across) / double(down);
            columns = kTiledBorderQuadLimit / ((ratio + 1.0) * 2.0);
            rows = columns * ratio;
        }
        across = TileCount(std::floor(columns));
        down = TileCount(std::floor(rows));
        tileWidth = (xMax - xMin) / float(across);
        tileHeight = (yMax - yMin) / float(down);
    }

    if (fillCenter)
    {
        Vector2 clipped = uvMax;
        for (int64_t j = 0; j < down; ++j)
        {
            // Each edge is computed from the index rather than summed up, so rounding errors do
            // not build up over many tiles, and one tile's end equals the next one's start.
            const float y1 = yMin + float(j) * tileHeight;
            float y2 = yMin + float(j + 1) * tileHeight;
            if (y2 > yMax)
            {
                // The texture is cut in the same proportion as the tile. With yMax at 250 and a
                // row from 200 to 300, half of the texture height is used and the row ends at 250;
                // without this the last row would be squashed.
                clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            // The last tile of the previous row may have cut the x coordinate, so each row starts
            // from the full tile again.
            clipped.x = uvMax.x;
            for (int64_t i = 0; i < across; ++i)
            {
                const float x1 = xMin + float(i) * tileWidth;
                float x2 = xMin + float(i + 1) * tileWidth;
                if (x2 > xMax)
                {
                    clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                AddQuadFromCorners(toFill, Vector2(x1, y1) + origin, Vector2(x2, y2) + origin, color, uvMin, clipped);
            }
        }
    }
    if (!hasBorder)
        return;

    Vector2 clipped = uvMax;
    // The left and right strips repeat along y with the same row edges and the same cut as the
    // centre, so their seams line up with it. A side whose border is zero still adds its quads,
    // without width, which keeps the vertex estimate exact.
    for (int64_t j = 0; j < down; ++j)
    {
        const float y1 = yMin + float(j) * tileHeight;
        float y2 = yMin + float(j + 1) * tileHeight;
        if (y2 > yMax)
        {
            clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        AddQuadFromCorners(toFill, Vector2(0.0f, y1) + origin, Vector2(xMin, y2) + origin, color, Vector2(outer.x, uvMin.y),
                           Vector2(uvMin.x, clipped.y));
        AddQuadFromCorners(toFill, Vector2(xMax, y1) + origin, Vector2(rect.m_Width, y2) + origin, color, Vector2(uvMax.x, uvMin.y),
                           Vector2(outer.z, clipped.y));
    }
    clipped = uvMax;
    // The lower and upper strips repeat along x in the same way, using the texture between the
    // outer and inner edges for their height.
    for (int64_t i = 0; i < across; ++i)
    {
        const float x1 = xMin + float(i) * tileWidth;
        float x2 = xMin + float(i + 1) * tileWidth;
        if (x2 > xMax)
        {
            clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        AddQuadFromCorners(toFill, Vector2(x1, 0.0f) + origin, Vector2(x2, yMin) + origin, color, Vector2(uvMin.x, outer.y),
                           Vector2(clipped.x, uvMin.y));
        AddQuadFromCorners(toFill, Vector2(x1, yMax) + origin, Vector2(x2, rect.m_Height) + origin, color, Vector2(uvMin.x, uvMax.y),
                           Vector2(clipped.x, outer.w));
    }
    // The corners are neither repeated nor cut: one quad each, from the outer to the inner texture
    // edge.
    AddQuadFromCorners(toFill, Vector2(0.0f, 0.0f) + origin, Vector2(xMin, yMin) + origin, color, Vector2(outer.x, outer.y),
                       Vector2(uvMin.x, uvMin.y));
    AddQuadFromCorners(toFill, Vector2(xMax, 0.0f) + origin, Vector2(rect.m_Width, yMin) + origin, color, Vector2(uvMax.x, outer.y),
                       Vector2(outer.z, uvMin.y));
    AddQuadFromCorners(toFill, Vector2(0.0f, yMax) + origin, Vector2(xMin, rect.m_Height) + origin, color, Vector2(outer.x, uvMax.y),
                       Vector2(uvMin.x, outer.w));
    AddQuadFromCorners(toFill, Vector2(xMax, yMax) + origin, Vector2(rect.m_Width, rect.m_Height) + origin, color,
                       Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

void Image::GenerateFilledSprite(VertexHelper* toFill, bool preserveAspect)
{
    // Cleared before the amount is tested, so an amount too small to see leaves an empty mesh and
    // not the previous one.
    toFill->Clear();
    const float amount = m_FillAmount;
    if (amount < kFillAmountVisible)
        return;
    Sprite* sprite = get_activeSprite();
    Vector4 v = GetDrawingDimensions(preserveAspect);
    const Vector4 outer = Present(sprite) ? SpriteDataUtility::GetOuterUV(sprite) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    const int32_t origin = m_FillOrigin;
    if (m_FillMethod == kFillMethodHorizontal)
    {
        const float fill = (tx1 - tx0) * amount;
        // Origin 1 keeps the side with the larger x, other values keep the smaller. For x from 0
        // to 200 and an amount of 0.25, origin 1 draws 150 to 200 with the last quarter of the
        // texture, so the picture is uncovered and not squeezed.
        if (origin == 1)
        {
            v.x = v.z - (v.z - v.x) * amount;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * amount;
            tx1 = tx0 + fill;
        }
    }
    else if (m_FillMethod == kFillMethodVertical)
    {
        const float fill = (ty1 - ty0) * amount;
        if (origin == 1)
        {
            v.y = v.w - (v.w - v.y) * amount;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * amount;
            ty1 = ty0 + fill;
        }
    }
    gFillPositions[0] = Vector3(v.x, v.y, 0.0f);
    gFillPositions[1] = Vector3(v.x, v.w, 0.0f);
    gFillPositions[2] = Vector3(v.z, v.w, 0.0f);
    gFillPositions[3] = Vector3(v.z, v.y, 0.0f);
    gFillUVs[0] = Vector3(tx0, ty0, 0.0f);
    gFillUVs[1] = Vector3(tx0, ty1, 0.0f);
    gFillUVs[2] = Vector3(tx1, ty1, 0.0f);
    gFillUVs[3] = Vector3(tx1, ty0, 0.0f);

    const Color32 color(m_Color);
    const bool clockwise = get_fillClockwise();
    // A full amount needs no cut whatever the method, and the two straight methods have already
    // been cut above.
    if (amount >= 1.0f || m_FillMethod == kFillMethodHorizontal || m_FillMethod == kFillMethodVertical)
    {
        AddQuadFromPoints(toFill, gFillPositions, color, gFillUVs);
        return;
    }
    const Vector4 uv(tx0, ty0, tx1, ty1);
    switch (m_FillMethod)
    {
    case kFillMethodRadial90:
        // The scratch points still span the whole rect here, and the fill origin itself is the
        // corner the sweep turns about.
        if (CutRadial(gFillPositions, gFillUVs, amount, clockwise, origin))
            AddQuadFromPoints(toFill, gFillPositions, color, gFillUVs);
        break;
    case kFillMethodRadial180:
        for (int32_t side = 0; side < 2; ++side)
        {
            // Origins 0 and 2 split the rect into left and right halves, 1 and 3 into lower and
            // upper ones. The mode swaps the halves for origins 2 and 3, so that side 0 is the one
            // a clockwise sweep enters first.
            const int32_t mode = origin > 1 ? 1 : 0;
            float fx0 = 0.0f, fx1 = 1.0f, fy0 = 0.0f, fy1 = 1.0f;
            if (origin == 0 || origin == 2)
            {
                fx0 = side == mode ? 0.0f : 0.5f;
                fx1 = side == mode ? 0.5f : 1.0f;
            }
            else
            {
                fy0 = side == mode ? 0.5f : 0.0f;
                fy1 = side == mode ? 1.0f : 0.5f;
            }
            SetFillQuad(v, uv, fx0, fx1, fy0, fy1);
            // Each half covers half of the amount. Clockwise at 0.75, side 0 gets 1.5 and is drawn
            // whole, side 1 gets 0.5 and is half swept. Counterclockwise, side 1 comes first.
            const float value = clockwise ? amount * 2.0f - float(side) : amount * 2.0f - float(1 - side);
            // The corner is the one both halves share at the middle of an edge. For origin 0 that
            // is corner 3 of the left half and corner 0 of the right half, both at the middle of
            // the lower edge.
            if (CutRadial(gFillPositions, gFillUVs, Mathf::ClampUnit(value), clockwise, (side + origin + 3) % 4))
                AddQuadFromPoints(toFill, gFillPositions, color, gFillUVs);
        }
        break;
    case kFillMethodRadial360:
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float fx0 = corner < 2 ? 0.0f : 0.5f, fx1 = corner < 2 ? 0.5f : 1.0f;
            const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f, fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
            SetFillQuad(v, uv, fx0, fx1, fy0, fy1);
            // The quarter's place in a clockwise sweep. With origin 0 and an amount of 0.3 the
            // values are 1.2, 0.2, -0.8 and -1.8: the first quarter is whole, the second a fifth
            // swept, and the other two add nothing.
            const int32_t turn = (corner + origin) % 4;
            const float value = clockwise ? amount * 4.0f - float(turn) : amount * 4.0f - float(3 - turn);
            // In each quarter the corner opposite its own number is the centre of the rect, so all
            // four sweeps turn about the same point.
            if (CutRadial(gFillPositions, gFillUVs, Mathf::ClampUnit(value), clockwise, (corner + 2) % 4))
                AddQuadFromPoints(toFill, gFillPositions, color, gFillUVs);
        }
        break;
    default:
        break;
    }
}
} // namespace QuarnEngine::UI
