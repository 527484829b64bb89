/*
 * Copies whole requests out of the caller's bytes or nothing: one that reaches past the end
 * returns 0, leaves the position alone and clears the ok flag.
 */
#include "Platform/GI/GIMemoryStream.h"
#include <cstring>

size_t GIMemoryStream::Read(void* destination, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    // Dividing the remainder avoids the overflow that elementSize * count could have.
    if (count > GIBytesLeft(*this) / elementSize)
    {
        m_Ok = false;
        return 0;
    }
    const size_t bytes = elementSize * count;
    std::memcpy(destination, m_Data + m_Position, bytes);
    m_Position += bytes;
    return count;
}

bool GIMemoryStream::SetPosition(uint64_t position)
{
    m_Position = position;
    return true;
}
