#include "Runtime/Misc/ActiveColorSpace.h"

int32_t GetActiveColorSpace()
{
    return -1;
}
