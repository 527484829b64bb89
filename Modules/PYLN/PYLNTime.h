#pragma once
// Transport time: unsigned 32-bit milliseconds since engine start that wrap;
// two times are compared by their 32-bit difference read as signed.
#include <cstdint>

uint32_t PYLNGetTime();

// a is later than b.
inline bool PYLNTimeIsLater(uint32_t a, uint32_t b)
{
    return int32_t(a - b) > 0;
}
