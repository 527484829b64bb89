/*
 * Copies up to sixteen raw bytes into a zeroed hash; null data yields zero.
 */
#include "Runtime/Utilities/Hash128.h"
#include <cstring>

Hash128 Hash128FromBytes(const void* data, size_t length)
{
    Hash128 hash;
    if (data == nullptr)
        return hash;
    std::memcpy(hash.u64, data, length < sizeof(hash.u64) ? length : sizeof(hash.u64));
    return hash;
}
