#pragma once
// A tap on one audio track of a playing item: the item hands every decoded
// slice of the track to the tap's process callback, which fetches the
// samples with GetSourceAudio and decides how many frames the platform still
// plays itself (none here: the media layer has no sound output of its own).
// Created through Create, which runs init; the last release runs finalize.
// The item calls prepare before the first slice and process for each slice
// on its decoding thread.
#include <cstdint>
#include <vector>
#include "Platform/Media/MediaRefCounted.h"
#include "Platform/Media/MediaTime.h"

struct MediaTimeRange
{
    MediaTime start = kMediaTimeInvalid;
    MediaTime duration = kMediaTimeInvalid;
};

struct MediaAudioFormat
{
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
};

// Planar float: one buffer per channel.
struct MediaAudioBufferList
{
    static constexpr uint32_t kMaxBuffers = 16;
    struct Buffer
    {
        float* data = nullptr;
        uint32_t dataByteSize = 0;
    };
    uint32_t numberBuffers = 0;
    Buffer buffers[kMaxBuffers];
};

// One slice the item delivers: channels × frames floats, channel after
// channel. No frames and an invalid range tell of a seek.
struct MediaAudioSlice
{
    const float* planar = nullptr;
    uint32_t frames = 0;
    uint16_t channels = 0;
    MediaTimeRange range;
};

class MediaAudioTap;

struct MediaAudioTapCallbacks
{
    int32_t version = 0;
    void* clientInfo = nullptr;
    void (*init)(MediaAudioTap* tap, void* clientInfo, void** storageOut) = nullptr;
    void (*finalize)(MediaAudioTap* tap) = nullptr;
    void (*prepare)(MediaAudioTap* tap, uint32_t maxFrames, const MediaAudioFormat& format) = nullptr;
    void (*unprepare)(MediaAudioTap* tap) = nullptr;
    void (*process)(MediaAudioTap* tap, uint32_t frames, uint32_t flags, MediaAudioBufferList* bufferList, uint32_t* framesOut,
                    uint32_t* flagsOut) = nullptr;
};

enum : uint32_t
{
    kMediaAudioTapCreationFlagPreEffects = 1,
    kMediaAudioTapCreationFlagPostEffects = 2,
};

class MediaAudioTap : public MediaRefCounted
{
public:
    // 0 and the tap; an error code (and null) without a process callback or a known flag.
    static int32_t Create(const MediaAudioTapCallbacks& callbacks, uint32_t flags, MediaAudioTap** tap);

    void* GetStorage() const { return m_Storage; }

    // Inside process: copies up to `frames` frames of the slice into the
    // list's buffers (at most their byte sizes) and reports the range and
    // the frames copied. Non-zero outside process.
    int32_t GetSourceAudio(uint32_t frames, MediaAudioBufferList* bufferList, uint32_t* flagsOut, MediaTimeRange* rangeOut, uint32_t* framesOut);

    // The platform's side: prepare before the first slice of a format, then
    // one process per slice. Process answers the frames the callback left playing.
    void Prepare(uint32_t maxFrames, const MediaAudioFormat& format);
    bool IsPrepared() const { return m_Prepared; }
    const MediaAudioFormat& GetPreparedFormat() const { return m_Format; }
    uint32_t Process(const MediaAudioSlice& slice);

private:
    explicit MediaAudioTap(const MediaAudioTapCallbacks& callbacks) : m_Callbacks(callbacks) {}
    ~MediaAudioTap() override;

    MediaAudioTapCallbacks m_Callbacks;
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    MediaAudioFormat m_Format;
    uint32_t m_MaxFrames = 0;
    std::vector<float> m_Scratch;
    const MediaAudioSlice* m_Slice = nullptr;
};
