// Merges arbitrary float outlines into a composite collider's member table,
// as polygon shapes or as outline paths: whatever the points and distances
// (not finite, huge, degenerate), the merge ends with one member entry.
// Byte 0: bit 0 set hands over paths, else shapes. Then the offset and clean
// distances (f32 each), then groups of one count byte and that many points
// (two f32 each); a shape takes at most the library's polygon vertex count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "Modules/Physics2D/CompositeGeometry2D.h"

namespace
{
class FuzzComposite2D : public CompositeGeometry2D
{
public:
    void Regenerate() override { ++regenerations; }
    int32_t regenerations = 0;
};

float ReadFuzzFloat2D(const uint8_t* data)
{
    float value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}
} // namespace

// The outline library is built without frame pointers: walking through its
// frames, the sanitizer's fast unwinder takes other data for return
// addresses, so most of its allocations record a stack the allocation-stack
// store has not seen, and the store keeps every one (a long run grew by
// megabytes per thousand inputs towards its memory cap). Three frames name
// each allocation's site and keep the store flat, with the fast unwinder on.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=3";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    FuzzComposite2D composite;
    const bool asPaths = (data[0] & 1) != 0;
    composite.m_OffsetDistance = ReadFuzzFloat2D(data + 1);
    composite.m_CleanDistance = ReadFuzzFloat2D(data + 5);
    std::vector<std::vector<Vector2f>> groups;
    for (size_t at = 9; at < size && groups.size() < 64;)
    {
        const size_t wanted = data[at];
        ++at;
        const size_t count = std::min<size_t>(wanted, (size - at) / 8);
        std::vector<Vector2f>& group = groups.emplace_back();
        for (size_t i = 0; i < count; ++i, at += 8)
            group.push_back(Vector2f(ReadFuzzFloat2D(data + at), ReadFuzzFloat2D(data + at + 4)));
        if (count == 0 && at >= size)
            break;
    }
    if (asPaths)
        AddCompositePaths2D(composite, 1, groups);
    else
    {
        std::vector<r2PolygonShape> shapes(groups.size());
        std::vector<const r2PolygonShape*> pointers;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            shapes[g].m_count = static_cast<int32_t>(std::min<size_t>(groups[g].size(), r2::kMaxPolygonVertices));
            for (int32_t v = 0; v < shapes[g].m_count; ++v)
                shapes[g].m_vertices[v].Set(groups[g][v].x, groups[g][v].y);
            pointers.push_back(&shapes[g]);
        }
        AddCompositeShapes2D(composite, 1, pointers.data(), pointers.size());
    }
    if (composite.m_Members.size() != 1 || composite.regenerations != 1)
        std::abort();
    RemoveCompositeEntry2D(composite, 1);
    if (!composite.m_Members.empty())
        std::abort();
    return 0;
}
