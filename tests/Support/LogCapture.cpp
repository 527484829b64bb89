/*
 * Records log entries and console output while a capture object lives. The log capture registers a
 * static handler with itself as user data, and the handler's copies and the queries share one
 * mutex. The console capture swaps the console stream for a memory stream and puts the old one
 * back at the end.
 */
#include "tests/Support/LogCapture.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::string CopyText(const char* text)
{
    // Null becomes an empty string, so a capture cannot tell the two apart.
    return text ? std::string(text) : std::string();
}
}

ScopedLogCapture::ScopedLogCapture()
{
    GlobalCallbacks::Get().logEntryWritten.Register(&ScopedLogCapture::Handle, this);
}

ScopedLogCapture::~ScopedLogCapture()
{
    GlobalCallbacks::Get().logEntryWritten.Unregister(&ScopedLogCapture::Handle, this);
}

void ScopedLogCapture::Handle(void* userData, const LogEntry& entry, LogType type, bool isMainThread)
{
    CapturedLogEntry captured;
    captured.message = CopyText(entry.message);
    captured.secondText = CopyText(entry.secondText);
    captured.file = CopyText(entry.file);
    captured.strippedStackTrace = CopyText(entry.strippedStackTrace);
    captured.stackTrace = CopyText(entry.stackTrace);
    captured.line = entry.line;
    captured.mode = entry.mode;
    captured.instanceID = entry.instanceID;
    captured.identifier = entry.identifier;
    captured.logType = type;
    captured.isMainThread = isMainThread;

    ScopedLogCapture* self = static_cast<ScopedLogCapture*>(userData);
    // The strings are copied before locking, so the lock covers just the append.
    const std::lock_guard<std::mutex> lock(self->m_Mutex);
    self->m_Entries.push_back(std::move(captured));
}

size_t ScopedLogCapture::Count() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}

CapturedLogEntry ScopedLogCapture::Entry(size_t index) const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // An index past the end gives a default entry, with instanceID -1, rather than failing.
    return index < m_Entries.size() ? m_Entries[index] : CapturedLogEntry();
}

std::vector<CapturedLogEntry> ScopedLogCapture::Entries() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries;
}

size_t ScopedLogCapture::CountContaining(const char* text) const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    size_t count = 0;
    // An entry counts once however often the text occurs in it; an empty text matches every entry.
    for (const CapturedLogEntry& entry : m_Entries)
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

void ScopedLogCapture::Clear()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
}

ScopedConsoleCapture::ScopedConsoleCapture() : m_Previous(GetConsoleStream())
{
    m_Stream = open_memstream(&m_Buffer, &m_Size);
    if (m_Stream)
        SetConsoleStream(m_Stream);
}

ScopedConsoleCapture::~ScopedConsoleCapture()
{
    // The console must leave the memory stream before that is closed. The buffer is freed last,
    // because fclose still writes to it and leaves it to the caller.
    SetConsoleStream(m_Previous);
    if (m_Stream)
        fclose(m_Stream);
    free(m_Buffer);
}

std::string ScopedConsoleCapture::Text() const
{
    if (!m_Stream)
        return std::string();
    // The buffer pointer and size are brought up to date by a flush or close, so they are read
    // after it.
    fflush(m_Stream);
    return std::string(m_Buffer, m_Size);
}
