#pragma once
// "Game.dll": the planet's 256 x 256 band texture. Channel i (red, green,
// blue, alpha) holds terrain band i: rows are heights, columns positions
// across the band, the value highest at the band's centre and its low edge.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Texture2D;
} // namespace QuarnEngine

namespace Game
{
struct PlanetBand;

struct PlanetHeightTexture : KavexObject
{
    static constexpr int32_t kSide = 256;

    QuarnEngine::Texture2D* texture;

    // The vector functions of the planet's geometry: v projected to the
    // sphere of radius r, and the squared distance of two points.
    static QuarnEngine::Vector3 ScaleDirection(QuarnEngine::Vector3 v, float r);
    static float DistanceSquared(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b);

    static PlanetHeightTexture* New();
    void ctor();
    void Fill(KavexArrayOf<PlanetBand*>* bands);
    // The texture's colours for the bands (at most four used), row by row.
    static KavexArrayOf<QuarnEngine::Color>* BandColours(KavexArrayOf<PlanetBand*>* bands);
};
} // namespace Game
