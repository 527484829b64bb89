/*
 * Turns device calls into text lines and folds them into one hash per frame. A GfxNullLogLine
 * gathers its arguments through chained calls, which do nothing on an unwritten line.
 * GfxNullLog::Add then hashes the finished text and, when asked, stores it and passes it to the
 * listener, all under one mutex. EndFrame publishes the running hash and restarts it.
 */
#include "Runtime/GfxDevice/null/GfxDeviceNullLog.h"
#include <xxhash.h>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Seeds both the line hashes and the fold, so changing it changes the hash of any frame that has
// lines.
constexpr uint64_t kFrameHashSeed = 0x51A7E5EEDull;
}

GfxNullLogLine::GfxNullLogLine(GfxDeviceOp op) : GfxNullLogLine(op, true) {}

GfxNullLogLine::GfxNullLogLine(GfxDeviceOp op, bool written) : m_Op(op), m_Written(written)
{
    if (written)
        m_Text = GetGfxDeviceOpName(op);
}

GfxNullLogLine& GfxNullLogLine::Int(int64_t value)
{
    if (!m_Written)
        return *this;
    m_Text += Format(" %lld", static_cast<long long>(value));
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Uint(uint64_t value)
{
    if (!m_Written)
        return *this;
    m_Text += Format(" %llu", static_cast<unsigned long long>(value));
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Float(float value)
{
    if (!m_Written)
        return *this;
    // %g keeps six significant digits: 1234567 prints as 1.23457e+06. Floats that differ beyond
    // that give the same line and the same hash.
    m_Text += Format(" %g", static_cast<double>(value));
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Bool(bool value)
{
    if (!m_Written)
        return *this;
    m_Text += value ? " true" : " false";
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Text(const char* text)
{
    if (!m_Written)
        return *this;
    m_Text += " \"";
    m_Text += text ? text : "";
    m_Text += "\"";
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Word(const char* word)
{
    if (!m_Written)
        return *this;
    m_Text += " ";
    m_Text += word;
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Matrix(const Matrix4x4f& matrix)
{
    if (!m_Written)
        return *this;
    m_Text += " [";
    for (int i = 0; i < 16; ++i)
        m_Text += Format(i ? " %g" : "%g", static_cast<double>(matrix[i]));
    m_Text += "]";
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Image(const void* bytes, size_t size)
{
    if (!m_Written)
        return *this;
    m_Text += " ";
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    // Two digits per byte, unseparated and in memory order: 0x0a, 0xff becomes "0aff".
    for (size_t i = 0; i < size; ++i)
        m_Text += Format("%02x", data[i]);
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Data(const void* bytes, size_t size)
{
    if (!m_Written)
        return *this;
    if (!bytes)
    {
        m_Text += " null";
        return *this;
    }
    // The hash is padded to 16 digits and depends on the contents alone, so equal blocks at
    // different addresses print alike.
    m_Text += Format(" %zu:%016llx", size, static_cast<unsigned long long>(XXH64(bytes, size, 0)));
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Object(const char* kind, uint32_t ordinal)
{
    if (!m_Written)
        return *this;
    if (ordinal == 0)
        m_Text += " null";
    else
        m_Text += Format(" %s#%u", kind, ordinal);
    return *this;
}

GfxNullLogLine& GfxNullLogLine::Pointer(const void* pointer)
{
    if (!m_Written)
        return *this;
    m_Text += pointer ? " set" : " null";
    return *this;
}

GfxNullLog::GfxNullLog() : m_Calls(kMemGfxDevice) {}

void GfxNullLog::Add(const GfxNullLogLine& line)
{
    // Unwritten lines return before the lock and leave the hash untouched.
    if (!line.IsWritten())
        return;
    const core::string& text = line.GetText();
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // Each line and its end fold into the running hash: "a" "bc" differs from "ab" "c".
    const uint64_t lineHash = XXH64(text.c_str(), text.size(), kFrameHashSeed);
    // The previous hash goes in with the new one, so the same lines in another order give another
    // result.
    const uint64_t pair[2] = {m_RunningHash, lineHash};
    m_RunningHash = XXH64(pair, sizeof(pair), kFrameHashSeed);
    if (m_Logging || m_Listener)
    {
        const GfxDeviceCall call{line.GetOp(), text};
        if (m_Logging)
            m_Calls.push_back(call);
        // Runs with m_Mutex held, so a listener must not call Add, Clear or EndFrame on this log:
        // std::mutex cannot be locked twice by one thread.
        if (m_Listener)
            m_Listener(call);
    }
}

void GfxNullLog::EndFrame()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_LastFrameHash = m_RunningHash;
    // Restarting at 0 makes each hash depend on its own frame's lines: identical frames hash
    // alike, and a frame without lines publishes 0.
    m_RunningHash = 0;
    ++m_FrameCount;
}
