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
    // Whether an open gave up waiting for the size (takes the data lock): the
    // sound that opened has failed, or is about to.
    bool HasOpenTimedOut();

    // When the wait of an open for the size began (negative while none
    // waits), and whether one gave up; kept by the audio file callbacks
    // under the data lock.
    double m_UnsizedOpenStart = -1.0;
    bool m_UnsizedOpenTimedOut = false;
};
