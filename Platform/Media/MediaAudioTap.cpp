/*
 * Runs a tap's callbacks in order: init at creation, prepare before slices, process for a slice,
 * unprepare before a new prepare or the end, finalize last. Process publishes the slice in m_Slice
 * while the callback runs, and GetSourceAudio copies from it, normally into the buffers Process
 * laid over m_Scratch. Prepare sizes that memory, so without it Process answers 0 and calls
 * nothing.
 */
#include "Platform/Media/MediaAudioTap.h"
#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kTapErrorInvalidArgument = -1;
constexpr int32_t kTapErrorNotProcessing = -2;
} // namespace

int32_t MediaAudioTap::Create(const MediaAudioTapCallbacks& callbacks, uint32_t flags, MediaAudioTap** tap)
{
    if (!tap)
        return kTapErrorInvalidArgument;
    *tap = nullptr;
    // Process calls this callback without a null test, so it is required here. The flags are
    // compared whole: both together (1 | 2 = 3) are refused.
    if (!callbacks.process || (flags != kMediaAudioTapCreationFlagPreEffects && flags != kMediaAudioTapCreationFlagPostEffects))
        return kTapErrorInvalidArgument;
    MediaAudioTap* created = new MediaAudioTap(callbacks);
    // init writes straight into m_Storage, so later callbacks find their state through GetStorage.
    if (callbacks.init)
        callbacks.init(created, callbacks.clientInfo, &created->m_Storage);
    *tap = created;
    return 0;
}

MediaAudioTap::~MediaAudioTap()
{
    if (m_Prepared && m_Callbacks.unprepare)
        m_Callbacks.unprepare(this);
    if (m_Callbacks.finalize)
        m_Callbacks.finalize(this);
}

void MediaAudioTap::Prepare(uint32_t maxFrames, const MediaAudioFormat& format)
{
    if (m_Prepared && m_Callbacks.unprepare)
        m_Callbacks.unprepare(this);
    m_Prepared = true;
    m_Format = format;
    m_MaxFrames = maxFrames;
    const uint32_t channels = std::min(format.channelsPerFrame, MediaAudioBufferList::kMaxBuffers);
    // One run of maxFrames floats per channel: 4096 stereo frames take 8192, the second channel
    // starting at 4096.
    m_Scratch.assign(size_t(maxFrames) * channels, 0.0f);
    if (m_Callbacks.prepare)
        m_Callbacks.prepare(this, maxFrames, format);
}

uint32_t MediaAudioTap::Process(const MediaAudioSlice& slice)
{
    if (!m_Prepared)
        return 0;
    MediaAudioBufferList list;
    list.numberBuffers = std::min<uint32_t>(slice.channels, MediaAudioBufferList::kMaxBuffers);
    const uint32_t frames = std::min(slice.frames, m_MaxFrames);
    for (uint32_t c = 0; c < list.numberBuffers && c * size_t(m_MaxFrames) < m_Scratch.size(); ++c)
    {
        list.buffers[c].data = m_Scratch.data() + size_t(c) * m_MaxFrames;
        list.buffers[c].dataByteSize = m_MaxFrames * sizeof(float);
    }
    m_Slice = &slice;
    // A callback that leaves framesOut alone lets all the offered frames play.
    uint32_t framesOut = frames, flagsOut = 0;
    m_Callbacks.process(this, frames, 0, &list, &framesOut, &flagsOut);
    m_Slice = nullptr;
    return framesOut;
}

int32_t MediaAudioTap::GetSourceAudio(uint32_t frames, MediaAudioBufferList* bufferList, uint32_t* flagsOut, MediaTimeRange* rangeOut,
                                      uint32_t* framesOut)
{
    if (!m_Slice || !bufferList)
        return kTapErrorNotProcessing;
    const MediaAudioSlice& slice = *m_Slice;
    uint32_t copied = std::min(frames, slice.frames);
    const uint32_t channels = std::min<uint32_t>(slice.channels, bufferList->numberBuffers);
    for (uint32_t c = 0; c < channels; ++c)
        copied = std::min<uint32_t>(copied, bufferList->buffers[c].dataByteSize / sizeof(float));
    // Source channels lie slice.frames apart, however few are copied. The byte sizes shrink to the
    // copied amount, which also limits a second call in the same callback.
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (bufferList->buffers[c].data && copied > 0)
            std::memcpy(bufferList->buffers[c].data, slice.planar + size_t(c) * slice.frames, copied * sizeof(float));
        bufferList->buffers[c].dataByteSize = copied * sizeof(float);
    }
    if (flagsOut)
        *flagsOut = 0;
    if (rangeOut)
        *rangeOut = slice.range;
    if (framesOut)
        *framesOut = copied;
    return 0;
}
