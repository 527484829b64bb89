#pragma once
// An object inside one serialized file: fileID 0 is the file itself, n > 0
// its n-th external file; pathID 0 is the null reference.
#include <cstdint>

struct LocalObjectRef
{
    int32_t fileID = 0;
    int64_t pathID = 0;

    bool operator==(const LocalObjectRef&) const = default;
};

// The name the reference transfers use.
using LocalIdentifierInFile = LocalObjectRef;
