/*
 * Lets sizes up to and including 0xFFFFFFFF bytes through and logs an error for larger ones.
 */
#include "Runtime/GfxDevice/threaded/GfxClientCommandHelpers.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"

bool FitsGfxDataBlock(uint64_t size)
{
    if (size <= 0xFFFFFFFFull)
        return true;
    LogGfxDeviceError("Graphics data block of 4 GiB or more cannot be sent to the render thread", __LINE__);
    return false;
}
