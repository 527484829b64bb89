#include "Runtime/Graphics/LineBuilder.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/Color.h"

namespace
{
struct LineVertexWriter
{
    uint8_t* out;
    bool lit;
    Vector3f normal;

    void Write(const Vector3f& position, const Vector3f& tangent, ColorRGBA color, float u, float v)
    {
        std::memcpy(out, &position, 12);
        out += 12;
        if (lit)
        {
            std::memcpy(out, &normal, 12);
            const float tangentW[4] = {tangent.x, tangent.y, tangent.z, 1.0f};
            std::memcpy(out + 12, tangentW, 16);
            out += 28;
        }
        std::memcpy(out, &color, 4);
        const float uv[2] = {u, v};
        std::memcpy(out + 4, uv, 8);
        out += 12;
    }
};

Vector3f SafeNormalizeLine(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 1e-20f ? v / length : fallback;
}
} // namespace

uint64_t LineVertexCount(int32_t pointCount, int32_t cornerVertices, int32_t capVertices, bool loop)
{
    if (pointCount < 2)
        return 0;
    const uint64_t points = static_cast<uint64_t>(pointCount);
    const uint64_t corners = loop ? points - 1 : points - 2;
    const uint64_t cornerPairs = cornerVertices > 0 ? static_cast<uint64_t>(cornerVertices) : 0;
    uint64_t count = 2 * points + corners * 2 * cornerPairs;
    if (!loop && capVertices > 0)
        count += 4 * static_cast<uint64_t>(capVertices) + 8;
    return count;
}

void BuildLineGeometry(void* output, const LineParameters& parameters, const Matrix4x4f& alignment, const Matrix4x4f& inverseAlignment,
                       const Vector3f* positions, const float* widthFactors, int32_t pointCount, bool loop, float shadowBias)
{
    if (!output || pointCount < 2)
        return;
    auto pointAt = [&](int32_t i) { return positions[loop && i == pointCount - 1 ? 0 : i]; };
    // t runs by length, or by point index for the per-segment texture modes.
    const bool byIndex = parameters.textureMode == kLineTextureDistributePerSegment || parameters.textureMode == kLineTextureRepeatPerSegment;
    float totalLength = 0.0f;
    for (int32_t i = 1; i < pointCount; ++i)
        totalLength += Magnitude(pointAt(i) - pointAt(i - 1));
    LineVertexWriter writer{static_cast<uint8_t*>(output), parameters.generateLightingData,
                            SafeNormalizeLine(inverseAlignment.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(0, 0, 1))};
    const int32_t corners = parameters.numCornerVertices > 0 ? parameters.numCornerVertices : 0;
    const int32_t caps = loop ? 0 : (parameters.numCapVertices > 0 ? parameters.numCapVertices : 0);
    AnimationCurveTpl<float>::Cache cache;
    float travelled = 0.0f;
    for (int32_t i = 0; i < pointCount; ++i)
    {
        if (i > 0)
            travelled += Magnitude(pointAt(i) - pointAt(i - 1));
        float t = byIndex ? static_cast<float>(i) / static_cast<float>(pointCount - 1)
                          : (totalLength > 0.0f ? travelled / totalLength : 0.0f);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float factor = widthFactors ? widthFactors[i] : 1.0f;
        const float width = parameters.widthCurve.Evaluate(t, &cache) * parameters.widthMultiplier * factor;
        const ColorRGBA color = parameters.colorGradient.EvaluateColor32(t);
        float u = t;
        if (parameters.textureMode == kLineTextureTile)
            u = t * totalLength;
        else if (parameters.textureMode == kLineTextureRepeatPerSegment)
            u = static_cast<float>(i);

        Vector3f aligned = alignment.MultiplyPoint3(pointAt(i));
        const Vector3f previous = alignment.MultiplyPoint3(pointAt(i > 0 ? i - 1 : i));
        const Vector3f next = alignment.MultiplyPoint3(pointAt(i + 1 < pointCount ? i + 1 : i));
        const Vector3f travel = next - previous;
        const Vector3f side = SafeNormalizeLine(Vector3f(-travel.y, travel.x, 0.0f), Vector3f(0, 1, 0)) * (width * 0.5f);
        aligned.z += width * shadowBias;
        const Vector3f tangent = SafeNormalizeLine(inverseAlignment.MultiplyVector3(travel), Vector3f(1, 0, 0));
        const Vector3f negative = inverseAlignment.MultiplyPoint3(aligned - side);
        const Vector3f positive = inverseAlignment.MultiplyPoint3(aligned + side);
        const Vector3f centre = inverseAlignment.MultiplyPoint3(aligned);

        if (i == 0)
            for (int32_t k = 0; k < caps * 2 + 4 && caps > 0; ++k)
                writer.Write(centre, tangent, color, u, 0.5f);
        writer.Write(negative, tangent, color, u, 1.0f);
        writer.Write(positive, tangent, color, u, 0.0f);
        const bool corner = loop ? i > 0 : (i > 0 && i < pointCount - 1);
        if (corner)
            for (int32_t k = 0; k < corners; ++k)
            {
                writer.Write(negative, tangent, color, u, 1.0f);
                writer.Write(positive, tangent, color, u, 0.0f);
            }
        if (i == pointCount - 1)
            for (int32_t k = 0; k < caps * 2 + 4 && caps > 0; ++k)
                writer.Write(centre, tangent, color, u, 0.5f);
    }
}
