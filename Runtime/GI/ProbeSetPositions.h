#pragma once
// A probe set's probe positions as the "pos" file stores them: u32 count,
// then count records of 16 bytes, handed to the solver unchanged.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GIInputStream;

struct ProbeSetPosition
{
    float x, y, z, w;
};

struct ProbeSetPositions
{
    dynamic_array<ProbeSetPosition> positions{kMemGI};

    // A new array read from the stream, or null when the count exceeds the
    // bytes left or a read failed.
    static ProbeSetPositions* Read(GIInputStream& stream);
    static void Release(ProbeSetPositions* positions); // null ignored
};
