#pragma once
// Small writers shared by the client's resource families.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

// False (logged) for a data block whose size does not fit the 32-bit size of
// its command; checked before anything of the command is written.
bool FitsGfxDataBlock(uint64_t size);

// A command whose payload is one pointer; submitted when asked.
inline void WriteGfxPointerCommand(ThreadedStreamBuffer& stream, GfxCommandId id, const void* object, bool submit)
{
    GfxCommandWriter writer(stream);
    writer.WriteCommand(id);
    writer.WritePointer(object);
    if (submit)
        writer.Submit();
}
