/*
 * Turns one flare into textured quads. BuildFlareGeometry works out the flare's camera space
 * point, its axis and its brightness once, then gives each element an image rectangle, a size, a
 * colour and a place relative to that point. It reads its input through FlareDrawData and writes
 * to the arrays it is given, keeping no state between calls. Flares can therefore be built at the
 * same time as long as their output ranges do not overlap and the element array stays alive until
 * the build ends.
 */
#include "Runtime/Camera/RenderLoops/FlareGeometry.h"
#include <cmath>
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/ColorConversion.h"

namespace
{
constexpr float kFlareAxisEpsilon = 1e-5f;
constexpr float kFlareRotatedScale = 1.4f;
constexpr float kFlareSizeUnit = 0.01f;
constexpr int32_t kLayoutOneSmallFirst = 3;
constexpr int32_t kLayoutOneSmallLast = 10;

// Pulling the edges in by half a texel keeps bilinear filtering from blending in the neighbouring
// image.
FlareTextureRect Inset(float left, float bottom, float right, float top, const Vector2f& half)
{
    return FlareTextureRect{left + half.x, bottom + half.y, right - half.x, top - half.y};
}

// Layout 1's large images keep their left and top edges.
FlareTextureRect InsetRightAndBottom(float left, float bottom, float right, float top, const Vector2f& half)
{
    return FlareTextureRect{left, bottom + half.y, right - half.x, top};
}

// The default case is the upper half of the texture. It serves image 0 and any number outside 1 to
// 4.
FlareTextureRect LayoutZeroRect(int32_t image, const Vector2f& half)
{
    switch (image)
    {
    case 1: return Inset(0.0f, 0.25f, 0.5f, 0.5f, half);
    case 2: return Inset(0.5f, 0.25f, 1.0f, 0.5f, half);
    case 3: return Inset(0.0f, 0.0f, 0.5f, 0.25f, half);
    case 4: return Inset(0.5f, 0.0f, 1.0f, 0.25f, half);
    default: return Inset(0.0f, 0.5f, 1.0f, 1.0f, half);
    }
}

FlareTextureRect LayoutOneRect(int32_t image, const Vector2f& half)
{
    if (image >= kLayoutOneSmallFirst && image <= kLayoutOneSmallLast)
    {
        // Two columns (odd images left) by four rows counted from the top of the quarter.
        const int32_t row = (image - kLayoutOneSmallFirst) / 2;
        // Image 6, for example, is in row (6 - 3) / 2 = 1 and even, so it spans 0.75 to 1 across
        // and 0.25 to 0.375 upwards, before the inset.
        const float left = (image & 1) ? 0.5f : 0.75f;
        const float top = 0.5f - 0.125f * static_cast<float>(row);
        return Inset(left, top - 0.125f, left + 0.25f, top, half);
    }
    switch (image)
    {
    case 1: return InsetRightAndBottom(0.0f, 0.25f, 0.5f, 0.5f, half);
    case 2: return InsetRightAndBottom(0.0f, 0.0f, 0.5f, 0.25f, half);
    default: return InsetRightAndBottom(0.0f, 0.5f, 1.0f, 1.0f, half);
    }
}

// Needs a layout of at least 2, since layout 1 would divide by a side of 0; GetFlareTextureRect
// sends lower values elsewhere. Cells run left to right from the top row. Layout 4 has 3 cells a
// side, so image 5 is column 2 of row 1 and spans 2/3 to 1 across and 1/3 to 2/3 upwards.
FlareTextureRect GridRect(int32_t layout, int32_t image, const Vector2f& half)
{
    const int32_t side = layout - 1;
    const int32_t cell = image >= 0 && image < side * side ? image : 0;
    const float step = 1.0f / static_cast<float>(side);
    const float left = static_cast<float>(cell % side) * step;
    const float top = 1.0f - static_cast<float>(cell / side) * step;
    return Inset(left, top - step, left + step, top, half);
}

ColorRGBAf MultiplyColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBAf Scale(const ColorRGBAf& a, float s)
{
    return ColorRGBAf(a.r * s, a.g * s, a.b * s, a.a * s);
}

// The fade flag matters only together with the light's colour: without that colour the element is
// always dimmed. Dimming scales alpha as well.
ColorRGBA ElementColor(const FlareDrawData& flare, const FlareElement& element, float gamma)
{
    ColorRGBAf color = element.color;
    if (element.useLightColor)
    {
        color = MultiplyColors(color, flare.color);
        if (element.fade)
            color = Scale(color, gamma);
    }
    else
        color = Scale(color, gamma);
    const ColorRGBA bytes = ConvertColorRGBAfToColorRGBA(color);
    if (!flare.linearColorSpace)
        return bytes;
    // The colour is rounded to 8 bits before the conversion, so a byte of 128 becomes about 55.
    // Alpha is not a gamma value and keeps its byte.
    const ColorRGBAf linear(GammaToLinearSpace(bytes.r / 255.0f), GammaToLinearSpace(bytes.g / 255.0f), GammaToLinearSpace(bytes.b / 255.0f),
                            bytes.a / 255.0f);
    const ColorRGBA converted = ConvertColorRGBAfToColorRGBA(linear);
    return ColorRGBA(converted.r, converted.g, converted.b, bytes.a);
}

void WriteVertex(FlareVertex& out, const Vector3f& position, const ColorRGBA& color, float u, float v)
{
    out.position = position;
    out.color = color;
    out.uv[0] = u;
    out.uv[1] = v;
}
} // namespace

FlareTextureRect GetFlareTextureRect(int32_t layout, int32_t image, const Vector2f& halfTexel)
{
    if (layout <= 0)
        return LayoutZeroRect(image, halfTexel);
    if (layout == 1)
        return LayoutOneRect(image, halfTexel);
    return GridRect(layout, image, halfTexel);
}

void BuildFlareGeometry(const FlareDrawData& flare, FlareVertex* vertices, uint16_t* indices)
{
    for (uint32_t k = 0; k < flare.elementCount; ++k)
    {
        // Indices are 16 bits wide, so one flare can address at most 16384 elements. Element 2
        // starts at vertex 8 and gets 8, 9, 10, 8, 10, 11.
        const uint16_t base = static_cast<uint16_t>(k * kFlareVerticesPerElement);
        const uint16_t quad[kFlareIndicesPerElement] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
        for (uint32_t i = 0; i < kFlareIndicesPerElement; ++i)
            indices[k * kFlareIndicesPerElement + i] = quad[i];
    }

    // The flare's point in camera space: a directional flare's lies at the
    // quad distance towards the light, against the light's direction.
    const Vector3f point = flare.directional ? flare.matrix.MultiplyVector3(flare.position * -flare.quadDistance)
                                             : flare.matrix.MultiplyPoint3(flare.position);
    // The camera looks along negative z, so a point in front of it has a positive depth.
    const float depth = -point.z;
    const float length = std::sqrt(point.x * point.x + point.y * point.y);
    // A flare almost at the screen centre has no usable direction, and dividing by its length
    // could blow up. The horizontal axis stands in.
    const Vector2f axis = length > kFlareAxisEpsilon ? Vector2f(point.x / length, point.y / length) : Vector2f(1.0f, 0.0f);

    float brightness = flare.brightness;
    if (flare.useFog)
        brightness *= 1.0f - FogFactorExp2(flare.fogDensity, depth);
    // Colours are dimmed by the gamma value, while zoom scales the size by the plain brightness.
    const float gamma = LinearToGammaSpace(brightness);

    for (uint32_t k = 0; k < flare.elementCount; ++k)
    {
        const FlareElement& element = flare.elements[k];
        const FlareTextureRect rect = GetFlareTextureRect(flare.textureLayout, element.imageIndex, flare.halfTexel);
        // Growing with depth keeps the size on screen constant in a perspective view. At depth 10
        // a size of 10 gives a half extent of 1, a quad 2 units wide.
        float half = depth * element.size * kFlareSizeUnit;
        if (element.zoom)
            half *= brightness;
        // Across and up the quad, in screen directions.
        Vector2f across(half, 0.0f);
        Vector2f up(0.0f, half);
        if (element.rotate)
        {
            half *= kFlareRotatedScale;
            // The quad's horizontal side follows the line from the centre to the flare, and up is
            // that direction turned by 90 degrees.
            across = Vector2f(axis.x * half, axis.y * half);
            up = Vector2f(-axis.y * half, axis.x * half);
        }
        const ColorRGBA color = ElementColor(flare, element, gamma);
        const float along = 1.0f - element.position;
        // Just x and y are scaled, so all elements share the flare's depth. For a point at (2, 1,
        // -10), position 1.5 gives a factor of -0.5 and a centre at (-1, -0.5, -10), on the other
        // side of the screen centre.
        Vector3f centre(point.x * along, point.y * along, point.z);
        Vector3f right(across.x, across.y, 0.0f);
        Vector3f top(up.x, up.y, 0.0f);
        if (flare.stereo)
        {
            centre = flare.inverse.MultiplyPoint3(centre);
            right = flare.cameraRight * across.x + flare.cameraUp * across.y;
            top = flare.cameraRight * up.x + flare.cameraUp * up.y;
        }
        FlareVertex* quad = vertices + k * kFlareVerticesPerElement;
        // The corners go bottom left, top left, top right, bottom right. The index pattern above
        // relies on this order.
        WriteVertex(quad[0], centre - right - top, color, rect.left, rect.bottom);
        WriteVertex(quad[1], centre - right + top, color, rect.left, rect.top);
        WriteVertex(quad[2], centre + right + top, color, rect.right, rect.top);
        WriteVertex(quad[3], centre + right - top, color, rect.right, rect.bottom);
    }
}
