/*
 * Copies a request body into memory of its own at construction and hands it out from a single
 * atomic position. A consumer either calls Read, which copies bytes out and moves the position
 * itself, or pairs GetChunk with Advance; Rewind starts the body over.
 */
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestUploadHandler.h"
#include <algorithm>
#include <cstring>
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace QuarnEngine::Analytics
{
namespace
{
constexpr const char* kSourceFile = "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestUploadHandler";
}

WebRequestUploadHandler* WebRequestUploadHandler::Create(const void* data, uint64_t length, const core::string& contentType)
{
    WebRequestUploadHandler* handler = NewWebRequestObject<WebRequestUploadHandler>(kSourceFile, __LINE__, data, length);
    handler->SetContentType(contentType);
    return handler;
}

WebRequestUploadHandler::WebRequestUploadHandler(const void* data, uint64_t length)
{
    // Leaves the null pointer and zero length of the field initializers, the empty state that Read
    // and the destructor test for.
    if (!data || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateMemory(length, 16, kMemWebRequest, 0, kSourceFile, __LINE__));
    memcpy(m_Data, data, length);
    m_Length = length;
}

WebRequestUploadHandler::~WebRequestUploadHandler()
{
    if (m_Data)
        FreeMemory(m_Data, kMemWebRequest);
}

uint64_t WebRequestUploadHandler::Read(void* destination, uint64_t size, uint64_t count)
{
    if (!m_Data || m_Length == 0)
        return kNoDataRead;
    const uint64_t left = GetRemaining();
    // size × count may overflow: compare through division.
    const uint64_t wanted = (size != 0 && count > UINT64_MAX / size) ? UINT64_MAX : size * count;
    // Counts bytes, not items: size 4 and count 3 with 10 bytes left copies 10, a partial last
    // item included.
    const uint64_t copied = std::min(wanted, left);
    if (copied == 0)
        return 0;
    memcpy(destination, m_Data + m_Position.load(std::memory_order_relaxed), copied);
    m_Position.fetch_add(copied, std::memory_order_relaxed);
    return copied;
}

// Lends a pointer into the body without moving the position, so the same bytes come back until
// Advance is called.
const uint8_t* WebRequestUploadHandler::GetChunk(uint64_t* inOutSize)
{
    const uint64_t left = GetRemaining();
    if (left == 0)
    {
        *inOutSize = 0;
        return nullptr;
    }
    *inOutSize = std::min(*inOutSize, left);
    return m_Data + m_Position.load(std::memory_order_relaxed);
}

uint64_t WebRequestUploadHandler::GetRemaining()
{
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    // Advance adds without a bound; at position 120 of 100 the subtraction would wrap, so this
    // gives 0.
    return position >= m_Length ? 0 : m_Length - position;
}

float WebRequestUploadHandler::GetProgress()
{
    // An empty body counts as fully sent, which also avoids dividing zero by zero.
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(static_cast<double>(GetPosition()) / static_cast<double>(m_Length));
}
} // namespace QuarnEngine::Analytics
