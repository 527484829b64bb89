#pragma once
// Decoders of one track's packets: pictures become 32-bit BGRA pixel buffers
// (scaled by the library's converter), sound becomes planar float blocks.
// One thread at a time per decoder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Media/MediaPixelBuffer.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class MediaVideoDecoder
{
public:
    ~MediaVideoDecoder();
    // Null, with the reason, when the track's codec cannot be decoded.
    static std::unique_ptr<MediaVideoDecoder> Create(const AVStream& stream, std::string* error);

    // One packet of the track; null drains the decoder at the track's end.
    bool Send(const AVPacket* packet);
    // The next picture (the caller owns a reference), null when it needs more packets.
    MediaPixelBuffer* Receive();
    // Forgets what it holds (after a seek).
    void Flush();

private:
    MediaVideoDecoder() = default;

    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    SwsContext* m_Scaler = nullptr;
    int m_TimeBaseNumerator = 1;
    int m_TimeBaseDenominator = 1;
};

// Decoded sound: channels × frames floats, channel after channel.
struct MediaAudioBlock
{
    std::vector<float> planar;
    uint32_t frames = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    // Source time of the first frame, in seconds.
    double startSeconds = 0.0;
};

class MediaAudioDecoder
{
public:
    ~MediaAudioDecoder();
    static std::unique_ptr<MediaAudioDecoder> Create(const AVStream& stream, std::string* error);

    bool Send(const AVPacket* packet);
    // False when it needs more packets.
    bool Receive(MediaAudioBlock& block);
    void Flush();

private:
    MediaAudioDecoder() = default;

    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    double m_TimeBase = 0.0;
    // Where the next block starts when a frame carries no time.
    double m_NextSeconds = 0.0;
};

// One decoded frame's samples as planar float; false for a format it does not know.
bool MediaConvertToPlanarFloat(const AVFrame& frame, std::vector<float>& planar);
