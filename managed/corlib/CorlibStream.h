#pragma once
// System.IO.Stream: the abstract byte stream of the base class library, as far
// as engine code reads a script's stream. Each call dispatches to the
// object's override; an exception it throws is raised again to the caller.
#include <cstdint>
#include "Platform/Kavex/KavexObject.h"

namespace System::IO
{
enum SeekOrigin : int32_t
{
    kSeekOriginBegin = 0,
    kSeekOriginCurrent = 1,
    kSeekOriginEnd = 2,
};

struct Stream : KavexObject
{
    bool get_CanRead();
    bool get_CanSeek();
    int64_t get_Length();
    int64_t Seek(int64_t offset, SeekOrigin origin);
    int32_t Read(KavexArray* buffer, int32_t offset, int32_t count);
};
} // namespace System::IO
