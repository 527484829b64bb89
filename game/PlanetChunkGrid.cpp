/*
 * Turns the read-back colours of one chunk into vertex positions, tangents and two sets of uvs in
 * a single sweep. FillChunkGrid decodes one colour per vertex with DecodeChunkHeight, raises it to
 * the sea level where lower, and displaces the cube-face point by it. Colours and output arrays
 * share one running index, so both must cover the whole grid.
 */
#include "game/PlanetChunkGrid.h"

namespace Game
{
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
constexpr float kNoHeight = -1000000000.0f;
} // namespace

float DecodeChunkHeight(const QuarnEngine::Color& colour)
{
    // 8355840 = 255 x 32768: the channels are bytes over 255.
    return (colour.r * 65536.0f + colour.g * 256.0f + colour.b) * 255.0f / 8355840.0f - 1.0f;
}

float FillChunkGrid(const ChunkGridFrame& frame, const QuarnEngine::Color* colours, const ChunkGridArrays& out)
{
    const int32_t n = frame.resolution;
    // Two vertices per side are the least that give a step, as n - 1 divides below.
    if (n < 2)
        return kNoHeight;
    const float steps = static_cast<float>(n - 1);
    const float mapSide = static_cast<float>(frame.mapSize);
    const float texelSize = 1.0f / mapSide;
    const float cell = frame.size / steps;
    // Leaves one texel free on each side: a 64-texel map with N = 5 runs from 1/64 to 63/64 in
    // steps of 62/256.
    const float texelStep = (1.0f - 2.0f / mapSide) / steps;
    const Vector3 columnStep = frame.faceRight * cell;
    const Vector3 rowStep = frame.faceTangent * cell;
    float largest = kNoHeight;
    Vector3 rowStart = frame.corner0;
    float faceV = frame.uv0.y, texelV = texelSize;
    int32_t i = 0;
    for (int32_t row = 0; row < n; ++row)
    {
        Vector3 p = rowStart;
        float faceU = frame.uv0.x, texelU = texelSize;
        for (int32_t column = 0; column < n; ++column, ++i)
        {
            float h = DecodeChunkHeight(colours[i]);
            if (h <= frame.seaLevel)
                h = frame.seaLevel;
            const float scaled = frame.heightScale * h;
            if (scaled > largest)
                largest = scaled;
            out.texelUvs[i] = Vector2(texelU, texelV);
            out.faceUvs[i] = Vector2(faceU, faceV);
            const Vector3 direction = Vector3::Normalize(p);
            const Vector3 tangent = -Vector3::Cross(direction, frame.forward);
            out.tangents[i] = QuarnEngine::Vector4(tangent.x, tangent.y, tangent.z, 1.0f);
            // The spherical case measures from the origin along the unit direction, so equal
            // heights lie at equal radius.
            out.vertices[i] = frame.spherical ? direction * (frame.baseRadius + scaled) : p + frame.faceNormal * scaled;
            out.normals[i] = p;
            texelU += texelStep;
            faceU += frame.uvStep;
            p = p + columnStep;
        }
        rowStart = rowStart - rowStep;
        faceV += frame.uvStep;
        texelV += texelStep;
    }
    return largest;
}
} // namespace Game
