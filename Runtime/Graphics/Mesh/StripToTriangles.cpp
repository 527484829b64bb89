#include "Runtime/Graphics/Mesh/StripToTriangles.h"
#include <cstring>

namespace StripToTrianglesDetail
{
template <typename Index>
void AppendStripTriangles(const uint8_t* strip, size_t count, dynamic_array<uint32_t>& triangles)
{
    auto read = [strip](size_t i) {
        Index value;
        std::memcpy(&value, strip + i * sizeof(Index), sizeof(Index));
        return uint32_t(value);
    };
    size_t kept = 0;
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint32_t a = read(j), b = read(j + 1), c = read(j + 2);
        kept += (a != b && a != c && b != c) ? 1 : 0;
    }
    triangles.reserve(triangles.size() + kept * 3);
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint32_t a = read(j), b = read(j + 1), c = read(j + 2);
        if (a == b || a == c || b == c)
            continue;
        const bool odd = (j & 1) != 0;
        triangles.push_back(odd ? b : a);
        triangles.push_back(odd ? a : b);
        triangles.push_back(c);
    }
}
} // namespace StripToTrianglesDetail

void StripToTriangles(const void* strip, uint32_t indexSize, size_t count, dynamic_array<uint32_t>& triangles)
{
    if (strip == nullptr || count < 3)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(strip);
    if (indexSize == 2)
        StripToTrianglesDetail::AppendStripTriangles<uint16_t>(bytes, count, triangles);
    else if (indexSize == 4)
        StripToTrianglesDetail::AppendStripTriangles<uint32_t>(bytes, count, triangles);
}
