/*
 * Serves stream reads from a memory range it neither copies nor frees, with a position that Read
 * advances and SetPosition replaces.
 */
#pragma once
// A read-only stream over bytes the caller keeps alive.
#include "Platform/GI/GIStream.h"

class GIMemoryStream : public GIInputStream
{
public:
    GIMemoryStream(const void* data, size_t length) : m_Data(static_cast<const uint8_t*>(data)), m_Length(length) {}

    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override;
    bool IsEof() const override { return m_Position >= m_Length; }
    bool IsOk() const override { return m_Ok; }
    uint64_t GetLength() const override { return m_Length; }

private:
    const uint8_t* m_Data;
    uint64_t m_Length;
    uint64_t m_Position = 0;
    // Cleared by a refused read and not restored by SetPosition, so one overrun marks the stream
    // for good.
    bool m_Ok = true;
};
