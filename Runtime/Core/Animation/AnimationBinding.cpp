#include "Runtime/Core/Animation/AnimationBinding.h"
#include <cstring>
#include "Runtime/Utilities/Crc32.h"

uint32_t ComputeAnimationPathHash(const char* path)
{
    if (!path)
        return 0;
    return Crc32Finish(Crc32UpdateWithTable(Crc32Init(), path, std::strlen(path)));
}
