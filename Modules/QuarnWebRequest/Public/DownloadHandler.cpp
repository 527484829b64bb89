/*
 * Keeps the state shared by reply handlers and implements the one that gathers the body in memory.
 * A transport feeds headers and bytes in while other threads ask for progress or copies. Text and
 * body storage are guarded by the feed mutex, whereas counters and flags are atomics that can be
 * read without it.
 */
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
const char* const kDownloadHandlerSourceFile = "Modules/QuarnWebRequest/Public/DownloadHandler.cpp";
constexpr double kMinimumRateWindowSeconds = 0.1;
} // namespace

DownloadHandler::DownloadHandler() : m_ContentType(kMemWebRequest) {}

QuarnWebRequestError DownloadHandler::OnStart()
{
    m_StartTime = GetTimeSinceStartup();
    return kWebErrorOK;
}

void DownloadHandler::OnAbort()
{
    m_Aborted.store(1, std::memory_order_release);
}

void DownloadHandler::OnReceiveHeaders(const HeaderHelper& headers)
{
    // Each response's headers describe that response alone: a redirect's type
    // and length (or an earlier request's) must not pass for the body's.
    {
        const core::string* type = headers.Find("Content-Type");
        Mutex::AutoLock lock(m_FeedMutex);
        m_ContentType = type ? *type : core::string(kMemWebRequest);
    }
    if (const core::string* length = headers.Find("Content-Length"))
    {
        // The length is written before the flag is released, so a reader that finds the flag newly
        // set also sees the length.
        m_ContentLength = StringToUInt64(*length);
        m_ContentLengthKnown.store(1, std::memory_order_release);
        return;
    }
    m_ContentLengthKnown.store(0, std::memory_order_release);
    m_ContentLength = 0;
}

void DownloadHandler::CopyData(dynamic_array<uint8_t>& out)
{
    // Takes no lock itself; a handler whose body can move while it is read has to override this,
    // as the buffer does.
    const uint64_t size = GetDataSize();
    out.resize_uninitialized(size);
    if (size)
        memcpy(out.data(), GetData(), size);
}

core::string DownloadHandler::CopyContentType() const
{
    Mutex::AutoLock lock(m_FeedMutex);
    return core::string(m_ContentType, kMemWebRequest);
}

double DownloadHandler::GetTimeLeft()
{
    const int64_t remaining = std::max<int64_t>(int64_t(int32_t(GetDataSize())) - int64_t(int32_t(GetReceivedBytes())), 0);
    if (remaining == 0)
        return 0.0;
    const double received = double(GetReceivedBytes());
    // Nothing received yet: no rate to go by.
    if (received <= 0.0)
        return std::numeric_limits<double>::infinity();
    // The floor of 0.1 seconds avoids a division by zero and a wild rate at the start: 500 bytes
    // after 0.02 seconds count as 5000 bytes per second, not 25000.
    const double rate = received / std::max(GetTimeSinceStartup() - m_StartTime, kMinimumRateWindowSeconds);
    return double(remaining) / rate;
}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create(ScriptingObjectPtr managed)
{
    DownloadHandlerBuffer* handler = NewWebRequestObject<DownloadHandlerBuffer>(kDownloadHandlerSourceFile, __LINE__);
    handler->AttachScriptingObject(managed);
    return handler;
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Body(kMemWebRequest) {}

uint64_t DownloadHandlerBuffer::OnReceiveData(const uint8_t* data, uint64_t length)
{
    if (length == 0)
        return 0;
    // Growing may move the storage, so CopyData must be kept out meanwhile. Size and capacity are
    // then published as atomics for GetProgress, which does not take the lock.
    Mutex::AutoLock lock(GetFeedMutex());
    m_Body.insert(m_Body.end(), data, length);
    m_SeenCapacity.store(m_Body.capacity(), std::memory_order_relaxed);
    m_SeenSize.store(m_Body.size(), std::memory_order_relaxed);
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(uint64_t length)
{
    Mutex::AutoLock lock(GetFeedMutex());
    if (m_Body.capacity() >= length || length > kMaxReservedAhead)
        return;
    // A reservation that cannot be had leaves the body to grow as the bytes come.
    if (m_Body.try_reserve(length))
        m_SeenCapacity.store(m_Body.capacity(), std::memory_order_relaxed);
}

void DownloadHandlerBuffer::CopyData(dynamic_array<uint8_t>& out)
{
    Mutex::AutoLock lock(GetFeedMutex());
    out.resize_uninitialized(m_Body.size());
    if (!m_Body.empty())
        memcpy(out.data(), m_Body.data(), m_Body.size());
}

// With 1000 bytes reserved and 250 received this gives 0.25. The two loads are separate, so a
// newer size may meet an older capacity; the cap at 1 covers that.
float DownloadHandlerBuffer::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const uint64_t capacity = m_SeenCapacity.load(std::memory_order_relaxed);
    if (capacity == 0)
        return 0.0f;
    return std::min(float(double(m_SeenSize.load(std::memory_order_relaxed)) / double(capacity)), 1.0f);
}
