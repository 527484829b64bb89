#pragma once
// "Game.dll": the 16 triangle lists of a planet chunk's N x N grid. Bit e of
// the variant marks edge e as bordering a coarser chunk: that edge's strip
// skips its odd border vertices, which the coarser neighbour does not have.
// Every variant covers the chunk square once, all triangles wound alike.
#include <cstdint>
#include "game/TouchHub.h"

namespace Game
{
struct ChunkMeshConfig;

struct ChunkEdgeIndexTable : KavexObject
{
    static constexpr int32_t kVariantCount = 16;
    using IndexList = KavexArrayOf<int32_t>;

    TouchObjectList* lists; // IndexList items, index = variant

    void ctor(ChunkMeshConfig* config);
    static ChunkEdgeIndexTable* New(ChunkMeshConfig* config);
    // One variant's list, of exactly IndexCount(variant, N) entries.
    static IndexList* BuildVariant(int32_t variant, ChunkMeshConfig* config);
    static int32_t IndexCount(int32_t variant, int32_t resolution);
    // The variant's triangles into IndexCount(variant, n) entries.
    static void WriteVariant(int32_t variant, int32_t n, int32_t* indices);
    TouchObjectList* get_Lists() { return lists; }
    IndexList* Variant(int32_t variant) { return static_cast<IndexList*>(lists->get_Item(variant)); }
};
} // namespace Game
