/*
 * Turns triangle strips of 16- or 32-bit indices into lists of 32-bit ones in two passes: Count
 * finds how many windows survive, then Convert writes them. Append joins both for an untyped
 * buffer, growing the caller's array by the counted amount before writing. The two passes must use
 * the same degenerate test, or the output would not match its storage.
 */
#include "Runtime/Graphics/Mesh/StripToTriangles.h"
#include <cstring>

namespace StripToTrianglesDetail
{
// Strips may sit unaligned inside an index buffer: read through memcpy.
template <typename Index>
uint32_t Read(const Index* strip, size_t i)
{
    Index value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(strip) + i * sizeof(Index), sizeof(Index));
    return uint32_t(value);
}

template <typename Index>
size_t Count(const Index* strip, size_t count)
{
    if (strip == nullptr)
        return 0;
    size_t kept = 0;
    // Adding to j rather than subtracting from count keeps counts below 2 from wrapping round.
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint32_t a = Read(strip, j), b = Read(strip, j + 1), c = Read(strip, j + 2);
        kept += (a != b && a != c && b != c) ? 1 : 0;
    }
    return kept;
}

template <typename Index>
void Convert(const Index* strip, size_t count, uint32_t* out)
{
    if (strip == nullptr)
        return;
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint32_t a = Read(strip, j), b = Read(strip, j + 1), c = Read(strip, j + 2);
        if (a == b || a == c || b == c)
            continue;
        // Parity follows the window's position, not the number of triangles kept, so a skipped
        // window still flips the winding. The strip 0 1 2 3 gives 0 1 2, then 2 1 3.
        const bool odd = (j & 1) != 0;
        *out++ = odd ? b : a;
        *out++ = odd ? a : b;
        *out++ = c;
    }
}

template <typename Index>
void Append(const uint8_t* bytes, size_t count, dynamic_array<uint32_t>& triangles)
{
    const Index* strip = reinterpret_cast<const Index*>(bytes);
    const size_t first = triangles.size();
    triangles.resize_uninitialized(first + 3 * Count(strip, count));
    // The data pointer is taken after the resize, which may move the array.
    Convert(strip, count, triangles.data() + first);
}
} // namespace StripToTrianglesDetail

size_t CountStripTriangles(const uint16_t* strip, size_t count)
{
    return StripToTrianglesDetail::Count(strip, count);
}

size_t CountStripTriangles(const uint32_t* strip, size_t count)
{
    return StripToTrianglesDetail::Count(strip, count);
}

void StripToTriangleList(const uint16_t* strip, size_t count, uint32_t* out)
{
    StripToTrianglesDetail::Convert(strip, count, out);
}

void StripToTriangleList(const uint32_t* strip, size_t count, uint32_t* out)
{
    StripToTrianglesDetail::Convert(strip, count, out);
}

void StripToTriangles(const void* strip, uint32_t indexSize, size_t count, dynamic_array<uint32_t>& triangles)
{
    if (strip == nullptr || count < 3)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(strip);
    if (indexSize == 2)
        StripToTrianglesDetail::Append<uint16_t>(bytes, count, triangles);
    else if (indexSize == 4)
        StripToTrianglesDetail::Append<uint32_t>(bytes, count, triangles);
}
