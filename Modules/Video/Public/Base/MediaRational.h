#pragma once
// A reduced fraction for media time bases.
#include <cstdint>

struct MediaRational
{
    uint32_t numerator = 0;
    uint32_t denominator = 1;

    // Stored in lowest terms; a denominator of 1 or less is kept as given.
    void Set(uint32_t n, uint32_t d);
};
