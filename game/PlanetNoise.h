#pragma once
// "Game.dll": the planet's noise. PlanetNoiseLayer is the setting record of
// one noise layer of the height map (drawn on the GPU, one pass per octave);
// SimplexNoise is a CPU three-dimensional simplex noise with a fractal sum.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace Game
{
struct PlanetNoiseLayer : KavexObject
{
    int32_t kind; // 1: the second pass material; any other value the first (0 also logs)
    QuarnEngine::Vector3 offset;
    int32_t octaves;
    float gain;
    float frequency;
    float passParam1;
    float lacunarity;
    int32_t passParam2;
    float passParam3;

    // The field defaults.
    void ctor();
    void ctorWith(int32_t kind, int32_t octaves, int32_t passParam2, float offsetX, float offsetY, float offsetZ,
                  float gain, float frequency, float passParam1, float lacunarity, float passParam3);
    static PlanetNoiseLayer* New(int32_t kind, int32_t octaves, int32_t passParam2, float offsetX, float offsetY,
                                 float offsetZ, float gain, float frequency, float passParam1, float lacunarity,
                                 float passParam3);
    // The planet's default layer.
    static PlanetNoiseLayer* NewDefault();
};

struct SimplexNoise : KavexObject
{
    static constexpr int32_t kPermutationLength = 512;
    KavexArrayOf<uint8_t>* permutation; // a permutation of 0..255, written twice

    void ctor();
    static SimplexNoise* New();
    // The 256-entry shuffle of 0..255 the permutation repeats; the generator's
    // permutation texture is made of it too.
    static const uint8_t* ShuffleTable();

    // Simplex noise in -1..1.
    float Noise(float x, float y, float z);
    // Sum over p = 1..max(1, octaves - 1) of base^p x Noise at frequency f,
    // f doubling after each term.
    float FractalNoise(int32_t octaves, float x, float y, float z, float base, float frequency);

    // The integer part when v > 0, else the integer part minus 1.
    static int32_t FastFloor(float v);
    static float Gradient(int32_t hash, float x, float y, float z);
    // A remainder that is never negative.
    static int32_t Modulo(int32_t a, int32_t b);
};
} // namespace Game
