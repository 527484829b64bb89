/*
 * Builds one triangle index array for each of the 16 combinations of stitched edges and adds them
 * in order, so a variant number is also its list index. IndexCount sizes an array and WriteVariant
 * fills it through a cursor that checks no bounds, so the two must change together. The grid's
 * interior is the same in all variants; only the strips along the four edges differ.
 */
#include "game/ChunkEdgeIndexTable.h"
#include "game/GameController.h"
#include "game/PlanetMeshConfig.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// Appends triangles to a list sized in advance.
struct TriangleWriter
{
    int32_t* cursor;
    void Add(int32_t a, int32_t b, int32_t c)
    {
        cursor[0] = a;
        cursor[1] = b;
        cursor[2] = c;
        cursor += 3;
    }
};

// The border vertex and the inner vertex at position t along edge e.
struct EdgeWalk
{
    // Edge 0 is the first row, 1 the last column, 2 the last row and 3 the first column. For n =
    // 5, edge 1 and t = 1, Border is 1 * 5 + 4 = 9 and Inner is 8.
    int32_t n, edge;
    int32_t Border(int32_t t) const
    {
        switch (edge)
        {
        case 0: return t;
        case 1: return t * n + n - 1;
        case 2: return (n - 1) * n + t;
        default: return t * n;
        }
    }
    int32_t Inner(int32_t t) const
    {
        switch (edge)
        {
        case 0: return n + t;
        case 1: return t * n + n - 2;
        case 2: return (n - 2) * n + t;
        default: return t * n + 1;
        }
    }
};

void WriteEvenStep(TriangleWriter& out, const EdgeWalk& walk, int32_t k, bool stitched)
{
    const int32_t b0 = walk.Border(k), b1 = walk.Border(k + 1), b2 = walk.Border(k + 2), i1 = walk.Inner(k + 1);
    // Edges 0 and 1 run with the winding, edges 2 and 3 against it.
    const bool forward = walk.edge < 2;
    // One triangle spans two border cells and skips b1. For n = 5, edge 0 and k = 0 it is (0, 6,
    // 2) in place of (0, 6, 1) and (1, 6, 2).
    if (stitched)
    {
        forward ? out.Add(b0, i1, b2) : out.Add(b0, b2, i1);
        return;
    }
    if (forward)
    {
        out.Add(b0, i1, b1);
        out.Add(b1, i1, b2);
    }
    else
    {
        out.Add(b0, b1, i1);
        out.Add(b1, b2, i1);
    }
}

void WriteOddStep(TriangleWriter& out, const EdgeWalk& walk, int32_t k, bool stitched)
{
    // Fills the gap between two even steps. Here k is even, so stitching drops no vertex; the last
    // two branches give the same triangles in a different order.
    const int32_t b = walk.Border(k), before = walk.Inner(k - 1), at = walk.Inner(k), after = walk.Inner(k + 1);
    if (walk.edge < 2)
    {
        out.Add(b, before, at);
        out.Add(b, at, after);
    }
    else if (walk.edge == 2 || stitched)
    {
        out.Add(b, at, before);
        out.Add(b, after, at);
    }
    else
    {
        out.Add(b, after, at);
        out.Add(b, at, before);
    }
}
} // namespace

int32_t ChunkEdgeIndexTable::IndexCount(int32_t variant, int32_t n)
{
    const int32_t inner = n > 3 ? n - 3 : 0;
    int32_t count = 6 * inner * inner;
    if (n < 3)
        return count;
    // For n = 5 a plain edge takes 6 * 5 - 12 = 18 indices and a stitched one 3 * (1 + 3) = 12.
    // With 24 for the interior, variant 0 needs 96 and variant 15 needs 72.
    for (int32_t edge = 0; edge < 4; ++edge)
        count += (variant >> edge & 1) != 0 ? 3 * ((n / 2) - 1 + (n - 2)) : 6 * n - 12;
    return count;
}

void ChunkEdgeIndexTable::WriteVariant(int32_t variant, int32_t n, int32_t* indices)
{
    TriangleWriter out{indices};
    // Starting at 1 and ending at n - 3 leaves the outer ring of cells to the edge strips.
    for (int32_t j = 1; j <= n - 3; ++j)
        for (int32_t k = 1; k <= n - 3; ++k)
        {
            const int32_t d = j * n + k;
            out.Add(d + n, d + 1, d);
            out.Add(d + n + 1, d + 1, d + n);
        }
    if (n < 3)
        return;
    for (int32_t edge = 0; edge < 4; ++edge)
    {
        const EdgeWalk walk{n, edge};
        const bool stitched = (variant >> edge & 1) != 0;
        // Steps alternate, beginning and ending with an even one; moving k by 2 fits an odd n. For
        // n = 5 they run even at 0, odd at 2, even at 2.
        for (int32_t k = 0;;)
        {
            WriteEvenStep(out, walk, k, stitched);
            k += 2;
            if (k >= n - 2)
                break;
            WriteOddStep(out, walk, k, stitched);
        }
    }
}

ChunkEdgeIndexTable::IndexList* ChunkEdgeIndexTable::BuildVariant(int32_t variant, ChunkMeshConfig* config)
{
    const int32_t n = config->resolution;
    const int32_t count = IndexCount(variant, n);
    auto* list = static_cast<IndexList*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<int32_t>(), static_cast<uintptr_t>(count)));
    // With n below 3 the array is empty, so it has no element 0 to point at.
    if (count > 0)
        WriteVariant(variant, n, &(*list)[0]);
    return list;
}

void ChunkEdgeIndexTable::ctor(ChunkMeshConfig* config)
{
    KavexGCWriteBarrier(&lists, NewTouchObjectList(kVariantCount));
    for (int32_t variant = 0; variant < kVariantCount; ++variant)
        lists->Add(BuildVariant(variant, config));
}

ChunkEdgeIndexTable* ChunkEdgeIndexTable::New(ChunkMeshConfig* config)
{
    auto* table = static_cast<ChunkEdgeIndexTable*>(KavexObjectNew(gKavexClassSlot<ChunkEdgeIndexTable>));
    table->ctor(config);
    return table;
}

KX_CLASS(kGameImage, "Game", "ChunkEdgeIndexTable", ChunkEdgeIndexTable, KavexObject)
    KX_FIELD(lists)
    kx.Method<&Self::ctor>(".ctor");
    KX_STATIC(BuildVariant)
    KX_METHOD(get_Lists)
KX_END()
} // namespace Game
