/*
 * Finds equal positions with a chained hash table and compacts them in place. Positions A, B, A
 * become A, B with remap 0, 1, 0.
 */
#include "Runtime/Math/WeldVertices.h"
#include <bit>
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr int32_t kEndOfChain = -1;

uint32_t PositionBucket(const Vector3f& p, uint32_t mask)
{
    const uint32_t x = std::bit_cast<uint32_t>(p.x);
    const uint32_t y = std::bit_cast<uint32_t>(p.y);
    const uint32_t z = std::bit_cast<uint32_t>(p.z);
    // Dropping bit 31 makes +0 and -0 hash alike: both multipliers are odd, so a sign bit affects
    // only that bit.
    uint32_t h = (x + 11u * y - 17u * z) & 0x7FFFFFFFu;
    h = h ^ (h >> 12) ^ (h >> 22);
    return h & mask;
}

// A power of two lets the mask replace a modulo: 5 vertices get 8 buckets, mask 7. Zero vertices
// still get one bucket.
uint64_t BucketCountFor(uint64_t vertexCount)
{
    return vertexCount <= 1 ? 1 : std::bit_ceil(vertexCount);
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap)
{
    const uint64_t n = positions.size();
    const uint64_t bucketCount = BucketCountFor(n);
    const uint32_t mask = static_cast<uint32_t>(bucketCount - 1);

    // Bucket heads, then one chain link per output vertex.
    dynamic_array<int32_t> chains(kMemNewDelete);
    chains.resize(bucketCount + n, true);
    int32_t* heads = chains.data();
    int32_t* links = heads + bucketCount;
    for (uint64_t b = 0; b < bucketCount; ++b)
        heads[b] = kEndOfChain;
    remap.resize(n, true);

    Vector3f* out = positions.data();
    int32_t welded = 0;
    for (uint64_t i = 0; i < n; ++i)
    {
        const Vector3f p = out[i];
        const uint32_t bucket = PositionBucket(p, mask);
        int32_t match = heads[bucket];
        while (match != kEndOfChain && !(out[match].x == p.x && out[match].y == p.y && out[match].z == p.z))
            match = links[match];
        if (match != kEndOfChain)
        {
            remap[i] = match;
            continue;
        }
        remap[i] = welded;
        // welded never exceeds i, so no unread position is overwritten.
        out[welded] = p;
        links[welded] = heads[bucket];
        heads[bucket] = welded;
        ++welded;
    }

    // Without a merge, each position was written back onto itself.
    if (static_cast<uint64_t>(welded) == n)
        return false;
    positions.resize(static_cast<uint64_t>(welded));
    for (uint32_t& index : indices)
        index = static_cast<uint32_t>(remap[index]);
    return true;
}
