/*
 * Computes up to four terrain bands on the CPU, one per colour channel, and uploads them as one
 * texture. The constructor makes the texture; Fill gets the pixels from BandColours, sets the
 * sampling and uploads, or returns without uploading when there is no texture.
 */
#include "game/PlanetHeightTexture.h"
#include <algorithm>
#include <cmath>
#include "game/GameController.h"
#include "game/PlanetBody.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
constexpr int32_t kBandTextureFormat = 5;
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kWrapClamp = 1;
constexpr int32_t kChannels = 4;
} // namespace

QuarnEngine::Vector3 PlanetHeightTexture::ScaleDirection(QuarnEngine::Vector3 v, float r)
{
    return QuarnEngine::Vector3::Normalize(v) * r;
}

float PlanetHeightTexture::DistanceSquared(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b)
{
    // Skips the square root, so compare the result with squared distances.
    return (a - b).get_sqrMagnitude();
}

PlanetHeightTexture* PlanetHeightTexture::New()
{
    auto* height = static_cast<PlanetHeightTexture*>(KavexObjectNew(gKavexClassSlot<PlanetHeightTexture>));
    height->ctor();
    return height;
}

void PlanetHeightTexture::ctor()
{
    auto* made = static_cast<QuarnEngine::Texture2DApi*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Texture2D>));
    KavexGCWriteBarrier(&texture, static_cast<QuarnEngine::Texture2D*>(made));
    made->ctorMipChain(kSide, kSide, kBandTextureFormat, false);
}

// Channels without a usable band keep the zeros of the new managed array; a null band list gives
// an all-zero texture.
KavexArrayOf<QuarnEngine::Color>* PlanetHeightTexture::BandColours(KavexArrayOf<PlanetBand*>* bands)
{
    auto* colours = static_cast<KavexArrayOf<QuarnEngine::Color>*>(KavexArrayNew(
        System::Collections::Generic::ElementClassOf<QuarnEngine::Color>(), static_cast<uintptr_t>(kSide * kSide)));
    QuarnEngine::Color* out = colours->Data();
    const int32_t count = bands ? std::min<int32_t>(kChannels, static_cast<int32_t>(bands->Length())) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // The negated comparisons below also skip a band whose width, low or high is NaN.
        const PlanetBand* band = (*bands)[static_cast<uintptr_t>(i)];
        // A band without width or height range (the default zero band) is
        // empty: its value would divide zero by zero at its own corner.
        if (!band || !(band->width > 0.0f) || !(band->high > band->low))
            continue;
        // The step of 1/256 is exact in a float, so the running sums gather no rounding error: s
        // is j / 256 and ends at 255/256, never 1.
        float s = 0.0f;
        for (int32_t j = 0; j < kSide; ++j, s += 1.0f / kSide)
        {
            if (s < band->low || s > band->high)
                continue;
            float t = 0.0f;
            for (int32_t k = 0; k < kSide; ++k, t += 1.0f / kSide)
            {
                const float offset = std::fabs(band->centre - t);
                // The width is measured from the centre to one side. With centre 0.5, width 0.25,
                // low 0 and high 1, the texel at t 0.625 and s 0.25 gets (1 - 0.5) * (1 - 0.25) =
                // 0.375.
                const float value =
                    offset > band->width
                        ? 0.0f
                        : std::clamp((1.0f - offset / band->width) * (1.0f - (s - band->low) / (band->high - band->low)),
                                     0.0f, 1.0f);
                // Only channel i is written, so the bands can overlap without disturbing each
                // other.
                QuarnEngine::Color& colour = out[j * kSide + k];
                (i == 0 ? colour.r : i == 1 ? colour.g : i == 2 ? colour.b : colour.a) = value;
            }
        }
    }
    return colours;
}

void PlanetHeightTexture::Fill(KavexArrayOf<PlanetBand*>* bands)
{
    KavexArrayOf<QuarnEngine::Color>* colours = BandColours(bands);
    if (!texture)
        return;
    QuarnEngine::TextureApi* settings = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(texture));
    settings->set_anisoLevel(0);
    settings->set_filterMode(kFilterBilinear);
    settings->set_wrapMode(kWrapClamp);
    QuarnEngine::Texture2DApi* pixels = QuarnEngine::Api(texture);
    // SetPixels changes the CPU copy alone; Apply sends it to the GPU.
    pixels->SetPixels(colours);
    pixels->Apply();
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "PlanetHeightTexture", PlanetHeightTexture, KavexObject)
    KX_FIELD(texture)
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Fill)
KX_END()
