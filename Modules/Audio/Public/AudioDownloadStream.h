#pragma once
// A download that an audio clip plays from: the bytes that arrived so far,
// the total size once the headers tell it, and the lock that guards both
// while the download thread appends. Counted: a clip retains the stream it
// plays and releases it when it lets go.
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

class AudioDownloadStream
{
public:
    virtual ~AudioDownloadStream() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;

    // Guards GetData, GetDownloadedBytes and GetTotalSize.
    virtual Mutex& GetDataLock() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint32_t GetDownloadedBytes() const = 0;
    virtual bool IsTotalSizeKnown() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    virtual bool HasError() const = 0;
    virtual bool AreHeadersDone() const = 0;
    // 0..1
    virtual float GetProgress() const = 0;

    // Whether every byte has arrived (takes the data lock).
    bool IsComplete();

    // The time of the first open that found the size unknown, and whether
    // that open's wait has been reported; kept by the audio file callbacks.
    double m_FirstUnsizedOpen = -1.0;
    bool m_UnsizedOpenReported = false;
};
