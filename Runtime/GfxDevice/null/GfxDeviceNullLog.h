#pragma once
// The null device's record of what it was asked: one printable line per
// operation that changes state or draws, free of addresses (values and byte
// images as they are, device objects by creation ordinal per kind, data
// blocks by size and XXH64, other pointers as null / set). Lines are kept
// only while logging is on; every line written is folded into the frame hash.
// While nothing reads them (no log, listener or frame hashing asked for) they
// are not even written, and the frame hash stays 0.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/GfxDevice/GfxDeviceOpNames.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Matrix4x4f;

struct GfxDeviceCall
{
    GfxDeviceOp op;
    // "SetViewport 0 0 640 480".
    core::string line;
};

template <>
struct IsTriviallyRelocatable<GfxDeviceCall> : std::true_type
{
};

// Builds one line: the operation's name, then each argument after a space.
// A line made unwritten stays empty: its arguments are dropped unread.
class GfxNullLogLine
{
public:
    explicit GfxNullLogLine(GfxDeviceOp op);
    GfxNullLogLine(GfxDeviceOp op, bool written);

    GfxNullLogLine& Int(int64_t value);
    GfxNullLogLine& Uint(uint64_t value);
    GfxNullLogLine& Float(float value);
    GfxNullLogLine& Bool(bool value);
    // Quoted text.
    GfxNullLogLine& Text(const char* text);
    // A bare word.
    GfxNullLogLine& Word(const char* word);
    GfxNullLogLine& Matrix(const Matrix4x4f& matrix);
    // Hexadecimal bytes of a value's image.
    GfxNullLogLine& Image(const void* bytes, size_t size);
    // "size:xxh64" of a data block, "null" without data.
    GfxNullLogLine& Data(const void* bytes, size_t size);
    // "kind#ordinal", or "null" for ordinal 0.
    GfxNullLogLine& Object(const char* kind, uint32_t ordinal);
    GfxNullLogLine& Pointer(const void* pointer);

    GfxDeviceOp GetOp() const { return m_Op; }
    const core::string& GetText() const { return m_Text; }
    bool IsWritten() const { return m_Written; }

private:
    GfxDeviceOp m_Op;
    bool m_Written;
    core::string m_Text;
};

class GfxNullLog
{
public:
    using Listener = void (*)(const GfxDeviceCall& call);

    GfxNullLog();

    void Add(const GfxNullLogLine& line);
    // Ends the frame: its lines' hash becomes the frame hash.
    void EndFrame();

    void SetLogging(bool logging) { m_Logging = logging; }
    bool IsLogging() const { return m_Logging; }
    void SetFrameHashing(bool hashing) { m_Hashing = hashing; }
    // Whether anything reads the lines: the log, a listener or the frame hash.
    bool IsRead() const { return m_Logging || m_Listener || m_Hashing; }
    const dynamic_array<GfxDeviceCall>& GetCalls() const { return m_Calls; }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.clear();
    }
    void SetListener(Listener listener) { m_Listener = listener; }
    uint64_t GetLastFrameHash() const { return m_LastFrameHash; }
    uint64_t GetFrameCount() const { return m_FrameCount; }

private:
    // With a render thread, calls that no command carries (buffer creation)
    // are logged on the main thread while the render thread logs its own.
    std::mutex m_Mutex;
    dynamic_array<GfxDeviceCall> m_Calls;
    Listener m_Listener = nullptr;
    bool m_Logging = false;
    bool m_Hashing = false;
    uint64_t m_RunningHash = 0;
    uint64_t m_LastFrameHash = 0;
    uint64_t m_FrameCount = 0;
};
