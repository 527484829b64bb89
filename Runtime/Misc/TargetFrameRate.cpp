#include "Runtime/Misc/TargetFrameRate.h"

int32_t GetTargetFrameRate()
{
    return -1;
}
