/*
 * Puts opaque objects in draw order and tells whether a draw can join the batch before it. Sorting
 * brings objects with like state together; for each draw a packed word and a stencil reference are
 * built, and comparing them with the previous draw's gives the reason to flush, or 0. Nothing is
 * kept between calls and no device is touched.
 */
#include "Runtime/Camera/RenderLoops/DeferredObjectSort.h"

namespace
{
constexpr uint32_t kDeferredStencilGeometry = 128;
constexpr uint32_t kDeferredStencilUnlightmapped = 64;
constexpr uint32_t kStencilLayerBits = 0xFu;

enum DeferredFlushReason : uint32_t
{
    kDeferredFlushNone = 0,
    kDeferredFlushState = 1,
    kDeferredFlushMaterial = 3,
    kDeferredFlushPass = 4,
    kDeferredFlushHandedness = 5,
    kDeferredFlushReservedBit = 6,
    kDeferredFlushLayerStencil = 8,
    kDeferredFlushLightmaps = 14,
};
} // namespace

void SortDeferredObjects(RenderObjectData* objects, size_t count, const DeferredSortSettings& settings)
{
    if (!objects || count < 2)
        return;
    // Introsort is not stable, so objects that tie on every key may come out in either order.
    IntroSortForwardEntries(objects, objects + count, DeferredObjectLess{&settings});
}

uint32_t MakeDeferredStencilReference(int32_t probeMode, uint16_t staticLightmapIndex, uint32_t layerBit)
{
    // Layer bit 2 gives 130, or 194 when the object is also lit without a lightmap. Bits above the
    // low four are dropped, so a layer cannot touch the flags.
    uint32_t reference = kDeferredStencilGeometry | (layerBit & kStencilLayerBits);
    if (probeMode < kDeferredFirstProbeLitMode && staticLightmapIndex >= kDeferredFirstNoLightmap)
        reference |= kDeferredStencilUnlightmapped;
    return reference;
}

uint32_t MakeDeferredDrawWord(int32_t subShader, bool oddNegativeScale, bool crossFade)
{
    // The mask keeps a large sub-shader index out of the flags from bit 15 up.
    return (static_cast<uint32_t>(subShader) & kDeferredDrawWordSubShaderMask) | (oddNegativeScale ? kDeferredDrawWordOddNegativeScale : 0u) |
           (crossFade ? kDeferredDrawWordCrossFade : 0u);
}

uint32_t CompareDeferredDrawState(const DeferredDrawState& previous, const DeferredDrawState& next)
{
    if (previous.material != next.material)
        return kDeferredFlushMaterial;
    if (previous.pass != next.pass)
        return kDeferredFlushPass;
    if (previous.word != next.word)
    {
        const uint32_t changed = previous.word ^ next.word;
        if (changed & kDeferredDrawWordOddNegativeScale)
            return kDeferredFlushHandedness;
        if (changed & kDeferredDrawWordReserved)
            return kDeferredFlushReservedBit;
        return kDeferredFlushState;
    }
    if (previous.lightmaps != next.lightmaps)
        return kDeferredFlushLightmaps;
    if (previous.stencilReference != next.stencilReference)
        return ((previous.stencilReference ^ next.stencilReference) & kStencilLayerBits) != 0 ? kDeferredFlushLayerStencil : kDeferredFlushState;
    return kDeferredFlushNone;
}
