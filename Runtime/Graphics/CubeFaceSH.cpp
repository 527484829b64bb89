/*
 * Integrates the light arriving through one cube face into nine coefficients per colour channel.
 * Each texel centre becomes a direction, its colour is read and if asked decoded to linear, and
 * the basis values weighted by solid angle are summed. The sums are then scaled and added to the
 * destination, so a caller clears it once and calls again for each face.
 */
#include "Runtime/Graphics/CubeFaceSH.h"
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr float kBasisScales[9] = {0.2820948f, 0.48860252f, 0.48860252f, 0.48860252f, 1.0925485f,
                                   1.0925485f, 0.9461747f,  1.0925485f,  0.54627424f};
// The signs match those of the basis in the loop, so the two minus signs cancel. In size the
// entries are the basis scales times 1, about 2/3 and 1/4 for the three orders, except index 6,
// which is 1/12. Both tables and the basis must change together.
constexpr float kFinalFactors[9] = {0.2820948f,  -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                    -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};

float DecodeSRGB(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    // Float colours may exceed 1 and follow a plain 2.2 power there: 2.0 becomes about 4.59.
    return c == 1.0f ? 1.0f : std::pow(c, 2.2f);
}

void ReadColor(const uint8_t* texel, bool isFloat, float rgb[3])
{
    for (int32_t i = 0; i < 3; ++i)
    {
        // Alpha comes first in both layouts and is skipped, so a float red starts at byte 4 and a
        // byte red at byte 1.
        if (isFloat)
            std::memcpy(&rgb[i], texel + 4 * (i + 1), sizeof(float));
        else
            rgb[i] = float(texel[i + 1]) * 0.003921569f;
    }
}
} // namespace

void AddCubeFaceToSH(SphericalHarmonicsL2& destination, const ImageReference& face, const Vector3f& right, const Vector3f& up,
                     const Vector3f& forward, bool convertSRGB)
{
    const int32_t format = face.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    const int32_t edge = face.GetWidth();
    const uint8_t* pixels = face.GetPixels();
    // An empty face has no solid angle: dividing by its zero weight would
    // put NaN into the ambient light.
    if (edge <= 0 || !pixels || face.GetHeight() < edge)
        return;
    const bool isFloat = format == kTexFormatARGBFloat;
    const int32_t texelBytes = isFloat ? 16 : 4;
    float accumulator[3][9] = {};
    float weightSum = 0.0f;
    const float step = 2.0f / float(edge);
    // Samples sit at texel centres: an edge of 4 gives -0.75, -0.25, 0.25 and 0.75. Row 0
    // therefore lies on the side away from up.
    const float start = 1.0f / float(edge) - 1.0f;
    for (int32_t i = 0; i < edge; ++i)
    {
        const float v = start + step * float(i);
        const uint8_t* row = pixels + size_t(i) * size_t(face.GetRowBytes());
        for (int32_t j = 0; j < edge; ++j)
        {
            const float u = start + step * float(j);
            const float dx = forward.x + u * right.x + v * up.x;
            const float dy = forward.y + u * right.y + v * up.y;
            const float dz = forward.z + u * right.z + v * up.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float x = dx / length, y = dy / length, z = dz / length;
            // This equals the squared length of the direction only if the three axes are
            // perpendicular unit vectors. The weight falls from 4 at the face centre towards about
            // 0.77 at a corner.
            const float s = 1.0f + u * u + v * v;
            const float weight = 4.0f / (s * std::sqrt(s));
            weightSum += weight;
            float rgb[3];
            ReadColor(row + size_t(j) * size_t(texelBytes), isFloat, rgb);
            if (convertSRGB)
                for (float& c : rgb)
                    c = DecodeSRGB(c);
            const float basis[9] = {1.0f, -y, z, -x, x * y, -y * z, z * z - 0.33333334f, -x * z, x * x - y * y};
            for (int32_t channel = 0; channel < 3; ++channel)
                for (int32_t k = 0; k < 9; ++k)
                    accumulator[channel][k] += basis[k] * kBasisScales[k] * weight * rgb[channel];
        }
    }
    // Dividing by the summed weights makes each face count for 12.566371 / 6, about 2.094,
    // whatever its edge.
    const float scale = 12.566371f / weightSum / 6.0f;
    for (int32_t channel = 0; channel < 3; ++channel)
        for (int32_t k = 0; k < 9; ++k)
            destination.sh[channel * 9 + k] += accumulator[channel][k] * kFinalFactors[k] * scale;
}
