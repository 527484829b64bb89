/*
 * Feeds bytes from memory to the decoders and records their failures: Open stores the source and
 * starts the header read, and SetFailed keeps the first message that has text.
 */
#include "Modules/ImageConversion/ImageDecoder.h"
#include <algorithm>
#include <cstring>

size_t ReadImageMemorySource(void* source, uint8_t* destination, size_t count)
{
    ImageMemorySource& memory = *static_cast<ImageMemorySource*>(source);
    const size_t copied = std::min(count, memory.remaining);
    if (copied > 0)
    {
        std::memcpy(destination, memory.data, copied);
        memory.data += copied;
        memory.remaining -= copied;
    }
    return copied;
}

bool ImageDecoder::Open(void* source, ReadFunction read)
{
    m_Source = source;
    m_Read = read;
    return ReadImageInfo();
}

void ImageDecoder::SetFailed(const char* message)
{
    // Text beyond 199 characters is cut; an empty earlier message can still be replaced.
    if (!m_Failed || m_Message[0] == '\0')
    {
        std::strncpy(m_Message, message ? message : "", sizeof(m_Message) - 1);
        m_Message[sizeof(m_Message) - 1] = '\0';
    }
    m_Failed = true;
}
