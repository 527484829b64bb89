#pragma once
// Small writers shared by the client's resource families.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

// A command whose payload is one pointer; submitted when asked.
inline void WriteGfxPointerCommand(ThreadedStreamBuffer& stream, GfxCommandId id, const void* object, bool submit)
{
    GfxCommandWriter writer(stream);
    writer.WriteCommand(id);
    writer.WritePointer(object);
    if (submit)
        writer.Submit();
}
