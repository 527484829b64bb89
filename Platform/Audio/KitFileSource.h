#pragma once
// A file read through the kit system's file hooks as its bytes arrive, for
// a stream that decodes on its own thread: a hook that answers not ready
// (a download still on its way) is asked again every millisecond, until the
// bytes come, the hook fails or the reader is cancelled. The bytes are kept
// as they come; the file is read straight through, never seeked in but to
// its start.
#include <atomic>
#include <cstdint>
#include "Platform/Audio/KitStreamIO.h"

class KitFileSource final : public KitByteSource
{
public:
    KitFileSource(KitSystem& system, const std::atomic<bool>& cancelled) : m_System(system), m_Cancelled(cancelled) {}
    ~KitFileSource() override;
    KitFileSource(const KitFileSource&) = delete;
    KitFileSource& operator=(const KitFileSource&) = delete;

    // The length bytes from offset (0: to the file's end).
    KitResult Open(const char* name, uint32_t offset, uint32_t length);

    uint64_t Size() const override { return m_Size; }
    uint64_t Read(uint64_t position, uint8_t* out, uint64_t count) override;
    bool AllArrived() const override { return m_Arrived == m_Size; }
    const uint8_t* Whole() override;
    KitResult Result() const override { return m_Result; }

private:
    // Waits until the first end bytes have come; false once they cannot.
    bool Fill(uint64_t end);
    bool Reserve(uint64_t capacity);

    KitSystem& m_System;
    const std::atomic<bool>& m_Cancelled;
    void* m_Handle = nullptr;
    uint64_t m_Size = 0;
    uint8_t* m_Bytes = nullptr;
    uint64_t m_Arrived = 0;
    uint64_t m_Capacity = 0;
    KitResult m_Result = kKitOK;
};
