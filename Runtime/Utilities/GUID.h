#pragma once
// A globally unique identifier: four 32-bit words, stored and compared as such.
// All zero is the empty value.
#include <cstdint>

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    constexpr GUID() = default;
    constexpr GUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    constexpr bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    constexpr bool operator==(const GUID&) const = default;
};

// Fills the GUID with 16 fresh bytes from the platform's UUID generator (a
// random version 4 UUID; all zero when no random source answers).
void GenerateGUID(GUID& guid);
