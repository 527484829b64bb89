/*
 * Turns blocks of halos into strip vertices that can all be drawn together. For each halo the
 * colour is faded by its view depth, a centre and three axes are chosen in view or world space,
 * and a ring of corners is written in turn with the raised centre. The functions share no state
 * and write only to the output they are given, so separate blocks can be built at the same time if
 * their output ranges do not overlap.
 */
#include "Runtime/Camera/RenderLoops/HaloGeometry.h"
#include <cmath>
#include "Runtime/Math/ColorConversion.h"

namespace
{
constexpr float kHaloCentreLift = 0.333f;
constexpr float kHaloBasisEpsilon = 1e-6f;

// Ring corners as multiples of the size along the two screen axes, and their
// texture coordinates; each is followed by the raised centre.
struct HaloRingPoint
{
    // dx and dy are multiplied by the halo size; u and v are written unchanged.
    float dx, dy, u, v;
};
// Nine entries for eight corners: the last repeats the first to close the ring.
constexpr HaloRingPoint kHaloRing[9] = {
    {-1, 0, 0.0f, 0.5f}, {-1, -1, 0.0f, 0.0f}, {0, -1, 0.5f, 0.0f}, {1, -1, 1.0f, 0.0f}, {1, 0, 1.0f, 0.5f},
    {1, 1, 1.0f, 1.0f},  {0, 1, 0.5f, 1.0f},   {-1, 1, 0.0f, 1.0f}, {-1, 0, 0.0f, 0.5f},
};

// Screen axes facing the camera: x and y across, z from the halo towards the camera.
void HaloFacingBasis(const Vector3f& toCamera, Vector3f& x, Vector3f& y, Vector3f& z)
{
    const float length = Magnitude(toCamera);
    // A halo at the camera's position has no direction to face, so +z is used and nothing is
    // divided by a near-zero length.
    z = length > kHaloBasisEpsilon ? toCamera / length : Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f across = Cross(Vector3f(0.0f, 1.0f, 0.0f), z);
    // The up axis is nearly parallel to z when the halo is seen from straight above or below;
    // crossing with the x axis then still gives a usable direction.
    if (SqrMagnitude(across) < kHaloBasisEpsilon)
        across = Cross(Vector3f(1.0f, 0.0f, 0.0f), z);
    x = Normalize(across);
    // Already of unit length, as z and x are perpendicular unit vectors.
    y = Cross(z, x);
}

void WriteHaloVertex(HaloVertex& out, const Vector3f& position, const ColorRGBA& color, float u, float v)
{
    out.position = position;
    out.color = color;
    out.uv[0] = u;
    out.uv[1] = v;
}
} // namespace

ColorRGBA ComputeHaloColor(const ColorRGBA& color, float size, float viewZ, bool linearColorSpace)
{
    ColorRGBA result = color;
    // Halfway, at -1.5 size, fade is floor(382.5 - 255 + 0.5) + 1 = 129, so a channel of 200
    // becomes 200 * 129 / 256 = 100.
    if (viewZ > -2.0f * size)
    {
        // 1 at -size up to 256 at -2 size; callers draw only halos with z <= -size.
        const int32_t fade = static_cast<int32_t>(std::floor(viewZ * -255.0f / size - 255.0f + 0.5f)) + 1;
        const auto scale = [fade](uint8_t channel) { return static_cast<uint8_t>(int32_t(channel) * fade / 256); };
        result = ColorRGBA(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
    }
    if (!linearColorSpace)
        return result;
    const ColorRGBAf linear(GammaToLinearSpace(result.r / 255.0f), GammaToLinearSpace(result.g / 255.0f), GammaToLinearSpace(result.b / 255.0f),
                            result.a / 255.0f);
    const ColorRGBA converted = ConvertColorRGBAfToColorRGBA(linear);
    // Alpha is not a gamma-encoded value, so the faded byte is kept as it was.
    return ColorRGBA(converted.r, converted.g, converted.b, result.a);
}

void BuildHaloBlockVertices(const HaloBlock& block, bool linearColorSpace, HaloVertex* out)
{
    for (uint32_t i = 0; i < block.count; ++i)
    {
        const Halo& halo = block.instances[i];
        const float s = halo.size;
        const ColorRGBA color = ComputeHaloColor(halo.color, s, halo.viewPosition.z, linearColorSpace);
        Vector3f centre;
        Vector3f xAxis(1.0f, 0.0f, 0.0f);
        Vector3f yAxis(0.0f, 1.0f, 0.0f);
        Vector3f zAxis(0.0f, 0.0f, 1.0f);
        if (block.worldSpace)
        {
            centre = halo.worldPosition;
            HaloFacingBasis(block.cameraPosition - halo.worldPosition, xAxis, yAxis, zAxis);
        }
        else
        {
            centre = halo.viewPosition;
        }
        // Both spaces have z pointing towards the camera, so the centre is lifted towards the
        // viewer.
        const Vector3f lifted = centre + zAxis * (kHaloCentreLift * s);
        // Two centres, nine pairs of corner and centre, and one last centre make the 21 vertices;
        // halo i starts at 21 * i.
        HaloVertex* v = out + i * kHaloVertexCount;
        WriteHaloVertex(*v++, lifted, color, 0.5f, 0.5f);
        WriteHaloVertex(*v++, lifted, color, 0.5f, 0.5f);
        for (const HaloRingPoint& ring : kHaloRing)
        {
            WriteHaloVertex(*v++, centre + xAxis * (ring.dx * s) + yAxis * (ring.dy * s), color, ring.u, ring.v);
            WriteHaloVertex(*v++, lifted, color, 0.5f, 0.5f);
        }
        WriteHaloVertex(*v, lifted, color, 0.5f, 0.5f);
    }
}
