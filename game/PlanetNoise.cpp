/*
 * Evaluates three-dimensional simplex noise on the CPU and holds the parameters of a planet's
 * noise layers. The shuffle is fixed at compile time, so equal inputs give equal noise in every
 * run. The SimplexNoise constructor copies it, repeated, into a managed array that Noise hashes
 * lattice corners with, so it must run before Noise or FractalNoise, which sums several calls of
 * Noise.
 */
#include "game/PlanetNoise.h"
#include <array>
#include "game/GameController.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// A fixed shuffle of 0..255 (Fisher-Yates driven by a fixed linear
// congruential sequence), made at compile time.
constexpr std::array<uint8_t, 256> MakeNoisePermutation()
{
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x2545F491u;
    for (int32_t i = 255; i > 0; --i)
    {
        // The state wraps modulo 2^32 by unsigned arithmetic. The low bits of such a sequence
        // repeat after short periods, so they are shifted out before the remainder is taken.
        state = state * 1664525u + 1013904223u;
        // j lies in 0..i, so an entry may stay where it is. Swaps alone keep each value of 0..255
        // in the table exactly once.
        const int32_t j = static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(i + 1));
        const uint8_t swap = table[i];
        table[i] = table[j];
        table[j] = swap;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kNoisePermutation = MakeNoisePermutation();

// A corner of the simplex around the point: x, y, z lead from the corner to the point; a, b, c are
// its lattice steps from the base cell.
struct NoiseCorner
{
    float x, y, z;
    int32_t a, b, c;
};
} // namespace

const uint8_t* SimplexNoise::ShuffleTable()
{
    return kNoisePermutation.data();
}

void PlanetNoiseLayer::ctor()
{
    ctorWith(1, 1, 2, 0.0f, 0.0f, 0.0f, 0.6f, 0.001f, 0.0f, 1.0f, 1.0f);
}

// The pass parameters do not arrive in numeric order: param2 is third, param1 ninth and param3
// last. Callers passing bare numbers must keep to this.
void PlanetNoiseLayer::ctorWith(int32_t kindValue, int32_t octaveCount, int32_t param2, float offsetX, float offsetY,
                                float offsetZ, float gainValue, float frequencyValue, float param1,
                                float lacunarityValue, float param3)
{
    kind = kindValue;
    offset = QuarnEngine::Vector3(offsetX, offsetY, offsetZ);
    octaves = octaveCount;
    gain = gainValue;
    frequency = frequencyValue;
    passParam1 = param1;
    lacunarity = lacunarityValue;
    passParam2 = param2;
    passParam3 = param3;
}

PlanetNoiseLayer* PlanetNoiseLayer::New(int32_t kind, int32_t octaves, int32_t passParam2, float offsetX,
                                        float offsetY, float offsetZ, float gain, float frequency, float passParam1,
                                        float lacunarity, float passParam3)
{
    auto* layer = static_cast<PlanetNoiseLayer*>(KavexObjectNew(gKavexClassSlot<PlanetNoiseLayer>));
    layer->ctorWith(kind, octaves, passParam2, offsetX, offsetY, offsetZ, gain, frequency, passParam1, lacunarity,
                    passParam3);
    return layer;
}

PlanetNoiseLayer* PlanetNoiseLayer::NewDefault()
{
    return New(1, 16, 2, 0.0f, 0.0f, 0.0f, 0.52f, 0.1f, 0.0f, 2.0f, 1.0f);
}

void SimplexNoise::ctor()
{
    auto* table = static_cast<KavexArrayOf<uint8_t>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<uint8_t>(), kPermutationLength));
    for (int32_t i = 0; i < kPermutationLength; ++i)
        (*table)[i] = kNoisePermutation[i & 255];
    KavexGCWriteBarrier(&permutation, table);
}

SimplexNoise* SimplexNoise::New()
{
    auto* noise = static_cast<SimplexNoise*>(KavexObjectNew(gKavexClassSlot<SimplexNoise>));
    noise->ctor();
    return noise;
}

// The cast truncates toward zero, so negative fractions need one less: -1.25 truncates to -1 and
// gives -2, while 2.7 gives 2.
int32_t SimplexNoise::FastFloor(float v)
{
    return v > 0.0f ? static_cast<int32_t>(v) : static_cast<int32_t>(v) - 1;
}

// The remainder takes the sign of a, so b is added to bring it into 0..b-1: -3 with 256 gives 253.
// b must be positive.
int32_t SimplexNoise::Modulo(int32_t a, int32_t b)
{
    return ((a % b) + b) % b;
}

// Dot product with a gradient whose components are 0, 1 or -1, picked by the low four bits. Hash 6
// takes x and z and negates the second, giving x - z.
float SimplexNoise::Gradient(int32_t hash, float x, float y, float z)
{
    const int32_t h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) != 0 ? -u : u) + ((h & 2) != 0 ? -v : v);
}

float SimplexNoise::Noise(float x, float y, float z)
{
    // Skewing turns the simplex grid into unit cubes, whose cell a floor can find; t undoes it.
    // For (1, 0.5, 0.25), s is 0.583, the cell is (1, 1, 0), t is 0.333 and the offsets are 0.333,
    // -0.167 and 0.583.
    const float s = (x + y + z) * 0.33333334f;
    const int32_t i = FastFloor(x + s);
    const int32_t j = FastFloor(y + s);
    const int32_t k = FastFloor(z + s);
    const float t = static_cast<float>(i + j + k) * 0.16666667f;
    const float x0 = x - (static_cast<float>(i) - t);
    const float y0 = y - (static_cast<float>(j) - t);
    const float z0 = z - (static_cast<float>(k) - t);

    // The path from the base corner to the opposite one steps first along the axis with the
    // largest offset, then the middle one. The offsets above put z first and x second, so the
    // corners are (0, 0, 1) and (1, 0, 1).
    int32_t i1, j1, k1, i2, j2, k2;
    if (x0 >= y0)
    {
        if (y0 >= z0)
        {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        }
        else if (x0 >= z0)
        {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        }
        else
        {
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
        }
    }
    else if (y0 < z0)
    {
        i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
    }
    else if (x0 < z0)
    {
        i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
    }
    else
    {
        i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }

    const NoiseCorner corners[4] = {
        {x0, y0, z0, 0, 0, 0},
        {x0 - static_cast<float>(i1) + 0.16666667f, y0 - static_cast<float>(j1) + 0.16666667f,
         z0 - static_cast<float>(k1) + 0.16666667f, i1, j1, k1},
        {x0 - static_cast<float>(i2) + 0.33333334f, y0 - static_cast<float>(j2) + 0.33333334f,
         z0 - static_cast<float>(k2) + 0.33333334f, i2, j2, k2},
        {x0 - 1.0f + 0.5f, y0 - 1.0f + 0.5f, z0 - 1.0f + 0.5f, 1, 1, 1},
    };
    // Wrapping the cell makes the noise repeat every 256 lattice cells and keeps negative cells
    // from giving negative indexes.
    const int32_t ii = Modulo(i, 256);
    const int32_t jj = Modulo(j, 256);
    const int32_t kk = Modulo(k, 256);
    KavexArrayOf<uint8_t>& p = *permutation;
    float sum = 0.0f;
    for (const NoiseCorner& corner : corners)
    {
        float weight = 0.6f - corner.x * corner.x - corner.y * corner.y - corner.z * corner.z;
        // A corner too far away must be dropped here: raising its negative weight to the fourth
        // power would make it positive again.
        if (weight < 0.0f)
            continue;
        // A table value of up to 255 plus a cell of up to 255 plus a step of 1 reaches index 511,
        // which is why the shuffle is stored repeated.
        const int32_t hash = p[p[p[kk + corner.c] + jj + corner.b] + ii + corner.a];
        weight *= weight;
        sum += weight * weight * Gradient(hash, corner.x, corner.y, corner.z);
    }
    // The factor brings the sum to roughly -1..1.
    return 32.0f * sum;
}

float SimplexNoise::FractalNoise(int32_t octaves, float x, float y, float z, float base, float frequency)
{
    const int32_t terms = octaves - 1 < 1 ? 1 : octaves - 1;
    float sum = 0.0f;
    float weight = base;
    float f = frequency;
    for (int32_t p = 1; p <= terms; ++p)
    {
        sum += weight * Noise(f * x, f * y, f * z);
        weight *= base;
        f *= 2.0f;
    }
    return sum;
}

KX_CLASS(kGameImage, "Game", "PlanetNoiseLayer", PlanetNoiseLayer, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    KX_FIELD(kind)
    KX_FIELD(offset)
    KX_FIELD(octaves)
    KX_FIELD(gain)
    KX_FIELD(frequency)
    KX_FIELD(passParam1)
    KX_FIELD(lacunarity)
    KX_FIELD(passParam2)
    KX_FIELD(passParam3)
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kGameImage, "Game", "SimplexNoise", SimplexNoise, KavexObject)
    KX_FIELD(permutation)
    kx.Method<&Self::ctor>(".ctor");
    // Noise and FractalNoise need an instance for its permutation; the three helpers after them
    // work from their arguments alone.
    KX_METHOD(Noise)
    KX_METHOD(FractalNoise)
    KX_STATIC(FastFloor)
    KX_STATIC(Gradient)
    KX_STATIC(Modulo)
KX_END()
} // namespace Game
