/*
 * Turns curve paths and attribute names into CRC-32 numbers for bindings to be compared by, and
 * logs the error of a full property table.
 */
#include "Runtime/Core/Animation/AnimationBinding.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/LogAssert.h"

uint32_t ComputeAnimationPathHash(const char* path)
{
    if (!path)
        return 0;
    return Crc32Finish(Crc32UpdateWithTable(Crc32Init(), path, std::strlen(path)));
}

uint32_t ComputeAnimationPathHash(const core::string& path)
{
    return Crc32Finish(Crc32UpdateWithTable(Crc32Init(), path.c_str(), path.size()));
}

void ReportAnimationBindingTableFull(const char* path, uint32_t capacity)
{
    char message[256];
    // A long path is cut to fit the 256 bytes, terminator included; a null path prints as empty
    // text.
    snprintf(message, sizeof(message), "Animation binding table is full (%u properties): '%s' is not added.", capacity, path ? path : "");
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, "Runtime/Core/Animation/AnimationBinding", __LINE__));
}
