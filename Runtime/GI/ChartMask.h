#pragma once
// The UV chart id of every texel of a system's albedo image, so that dilation
// never bleeds one chart's colour into another. Stored as i32 width, i32
// height, then width x height i32 ids row by row, little-endian.
#include <cstdint>

class GIInputStream;

struct ChartMask
{
    int32_t* data = nullptr; // null when empty
    int32_t width = 0;
    int32_t height = 0;

    // A mask of width x height uninitialised ids (none when the product is
    // below 1); null when out of memory.
    static ChartMask* Create(int32_t width, int32_t height);
    static void Destroy(ChartMask* mask); // null ignored
    // True when the sizes and every id were read. A negative size, or more
    // ids than the stream has bytes left, fails before anything is allocated.
    static bool Read(ChartMask& mask, GIInputStream& stream);
};
