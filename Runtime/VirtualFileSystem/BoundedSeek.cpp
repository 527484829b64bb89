#include "Runtime/VirtualFileSystem/BoundedSeek.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

bool BoundedSeekTarget(uint64_t position, uint64_t length, int64_t offset, int32_t origin, uint64_t& target)
{
    uint64_t base = 0;
    if (origin == kSeekCurrent)
        base = position;
    else if (origin == kSeekEnd)
        base = length;
    else if (origin != kSeekBegin)
        return false;
    int64_t result = 0;
    if (base > static_cast<uint64_t>(INT64_MAX) || __builtin_add_overflow(static_cast<int64_t>(base), offset, &result) || result < 0 ||
        static_cast<uint64_t>(result) > length)
        return false;
    target = static_cast<uint64_t>(result);
    return true;
}
