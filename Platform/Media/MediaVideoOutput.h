#pragma once
// The pictures of an item's video track, asked for by item time: the newest
// decoded frame whose time has come.
#include <mutex>
#include "Platform/Media/MediaPixelBuffer.h"

class MediaPlayerItem;

class MediaVideoOutput : public MediaRefCounted
{
public:
    // Null for a pixel format other than 32-bit BGRA.
    static MediaVideoOutput* Create(uint32_t pixelFormat);

    // The frame for the time differs from the one copied last.
    bool HasNewPixelBufferForItemTime(const MediaTime& itemTime);
    // That frame (the caller owns a reference) and its item time; null when
    // the item has none yet or the output is not attached.
    MediaPixelBuffer* CopyPixelBufferForItemTime(const MediaTime& itemTime, MediaTime* displayTime);

private:
    friend class MediaPlayerItem;
    MediaVideoOutput() = default;
    void Attach(MediaPlayerItem* item);

    std::mutex m_Lock;
    MediaPlayerItem* m_Item = nullptr;
    MediaTime m_LastCopied = kMediaTimeInvalid;
};
