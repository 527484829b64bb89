/*
 * Serves a request body from a private copy in memory. One atomic position is shared by both ways
 * of draining: Read copies bytes out and advances by itself, while GetChunk lends a pointer into
 * the body and leaves advancing to its caller.
 */
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include <cstring>
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"

namespace
{
const char* const kUploadHandlerSourceFile = "Modules/QuarnWebRequest/Public/UploadHandler.cpp";
} // namespace

UploadHandler::UploadHandler() : m_ContentType(kMemWebRequest) {}

UploadHandlerRaw* UploadHandlerRaw::Create(ScriptingObjectPtr managed, const uint8_t* data, uint64_t length)
{
    UploadHandlerRaw* handler = NewWebRequestObject<UploadHandlerRaw>(kUploadHandlerSourceFile, __LINE__, data, length);
    handler->AttachScriptingObject(managed);
    return handler;
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* data, uint64_t length) : m_Body(kMemWebRequest)
{
    if (data && length)
        m_Body.insert(m_Body.end(), data, length);
}

uint64_t UploadHandlerRaw::Read(void* destination, uint64_t size, uint64_t count)
{
    // An empty body answers 4294967295, a fully sent one 0; a caller must not take the first for a
    // byte count.
    if (m_Body.empty())
        return kEmptyBodyRead;
    const uint64_t position = GetPosition();
    if (position >= m_Body.size())
        return 0;
    const uint64_t left = m_Body.size() - position;
    // size x count may not fit in 64 bits; either factor alone then exceeds what is left.
    const uint64_t asked = count != 0 && size > left / count ? left : size * count;
    // With 10 bytes left, size 4 and count 3, 4 > 10 / 3 holds, so asked is 10 and all 10 are
    // copied.
    const uint64_t copied = asked < left ? asked : left;
    if (copied)
        memcpy(destination, m_Body.data() + position, copied);
    Advance(copied);
    return copied;
}

const uint8_t* UploadHandlerRaw::GetChunk(uint64_t* inOutSize)
{
    const uint64_t position = GetPosition();
    if (m_Body.empty() || position >= m_Body.size())
    {
        *inOutSize = 0;
        return nullptr;
    }
    const uint64_t left = m_Body.size() - position;
    if (*inOutSize > left)
        *inOutSize = left;
    return m_Body.data() + position;
}

uint64_t UploadHandlerRaw::GetRemaining()
{
    const uint64_t position = GetPosition();
    // Advance has no upper bound, so the position can lie past the end; the comparison keeps the
    // subtraction from wrapping.
    return position >= m_Body.size() ? 0 : m_Body.size() - position;
}

float UploadHandlerRaw::GetProgress()
{
    // An empty body counts as fully sent, which also avoids 0 / 0.
    if (m_Body.empty())
        return 1.0f;
    return float(double(GetPosition()) / double(m_Body.size()));
}
