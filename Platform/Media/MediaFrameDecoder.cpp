/*
 * Turns compressed packets into BGRA pictures and planar float blocks. Both decoders open their
 * codec through OpenCodec and work in two steps: Send feeds a packet, then Receive is called until
 * it has nothing more, since one packet may yield no frame or several. Each reuses a single
 * AVFrame, so the data is converted before the frame is unreferenced. Flush drops what the codec
 * still holds, as needed after a seek.
 */
#include "Platform/Media/MediaFrameDecoder.h"
#include <cstring>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace
{
// The decoders share the machine with the engine's own threads.
constexpr int kDecoderThreads = 1;

AVCodecContext* OpenCodec(const AVStream& stream, std::string* error)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
    {
        *error = std::string("no decoder for ") + avcodec_get_name(stream.codecpar->codec_id);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, stream.codecpar) < 0)
    {
        // Reached with or without a context: the free function accepts a null one.
        avcodec_free_context(&context);
        *error = "out of memory";
        return nullptr;
    }
    context->thread_count = kDecoderThreads;
    // Tells the codec the unit of the packets' timestamps, which they do not carry through the
    // codec parameters.
    context->pkt_timebase = stream.time_base;
    if (avcodec_open2(context, codec, nullptr) < 0)
    {
        avcodec_free_context(&context);
        *error = std::string("the ") + codec->name + " decoder refused the track";
        return nullptr;
    }
    return context;
}

// Writes channel after channel whatever the source layout. Planar sources have one pointer per
// channel; interleaved ones keep everything in the first, where channel c of frame i sits at i ×
// channels + c, so the second stereo channel of frame 3 is sample 7. out must already hold
// channels × frames floats.
template <class Sample>
void ConvertSamples(const AVFrame& frame, bool planarSource, float scale, float offset, std::vector<float>& out)
{
    const int channels = frame.ch_layout.nb_channels;
    const int frames = frame.nb_samples;
    for (int c = 0; c < channels; ++c)
    {
        float* destination = out.data() + size_t(c) * frames;
        for (int i = 0; i < frames; ++i)
        {
            const Sample* source = planarSource ? reinterpret_cast<const Sample*>(frame.extended_data[c]) + i
                                                : reinterpret_cast<const Sample*>(frame.extended_data[0]) + size_t(i) * channels + c;
            destination[i] = static_cast<float>(*source) * scale + offset;
        }
    }
}
} // namespace

MediaVideoDecoder::~MediaVideoDecoder()
{
    sws_freeContext(m_Scaler);
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Codec);
}

std::unique_ptr<MediaVideoDecoder> MediaVideoDecoder::Create(const AVStream& stream, std::string* error)
{
    std::unique_ptr<MediaVideoDecoder> decoder(new MediaVideoDecoder());
    std::string reason;
    decoder->m_Codec = OpenCodec(stream, &reason);
    decoder->m_Frame = decoder->m_Codec ? av_frame_alloc() : nullptr;
    if (!decoder->m_Frame)
    {
        // An empty reason means the codec opened and the frame allocation failed.
        if (error)
            *error = reason.empty() ? "out of memory" : reason;
        return nullptr;
    }
    // An unusable time base part becomes 1, so the denominator given to MediaTimeMake is never
    // zero or negative.
    decoder->m_TimeBaseNumerator = stream.time_base.num > 0 ? stream.time_base.num : 1;
    decoder->m_TimeBaseDenominator = stream.time_base.den > 0 ? stream.time_base.den : 1;
    return decoder;
}

bool MediaVideoDecoder::Send(const AVPacket* packet)
{
    const int result = avcodec_send_packet(m_Codec, packet);
    // A null packet starts draining. A codec that wants its frames fetched first (EAGAIN) or is
    // already draining (EOF) is not reported as a failure, but it does not take the packet either.
    // Receive should therefore be emptied between sends.
    return result >= 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

MediaPixelBuffer* MediaVideoDecoder::Receive()
{
    // Runs on past frames that cannot be turned into a picture, so null means the codec has no
    // frame to give now, not that one was bad.
    while (avcodec_receive_frame(m_Codec, m_Frame) >= 0)
    {
        const AVFrame& frame = *m_Frame;
        MediaPixelBuffer* picture = frame.width > 0 && frame.height > 0 && frame.format >= 0
                                        ? MediaPixelBuffer::Create(uint32_t(frame.width), uint32_t(frame.height), kMediaPixelFormat32BGRA)
                                        : nullptr;
        // The cached scaler is reused while size and format stay the same and is rebuilt when the
        // stream changes them. Source and target sizes are equal, so only the pixel format is
        // converted.
        if (picture)
            m_Scaler = sws_getCachedContext(m_Scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
                                            frame.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        if (picture && m_Scaler)
        {
            uint8_t* planes[4] = {picture->GetBaseAddress(), nullptr, nullptr, nullptr};
            // The picture's own row length is used because rows may be wider than width × 4 bytes.
            const int strides[4] = {static_cast<int>(picture->GetBytesPerRow()), 0, 0, 0};
            sws_scale(m_Scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
            // The library's best estimate comes first, as it can fill gaps in the stored
            // timestamps.
            const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
            int64_t value = 0;
            // The numerator goes into the value and the denominator becomes the time scale, which
            // keeps the time exact: timestamp 3 at 1001/30000 is 3003/30000. With no timestamp, or
            // on overflow, the time is not set.
            if (pts != AV_NOPTS_VALUE && !__builtin_mul_overflow(pts, int64_t(m_TimeBaseNumerator), &value))
                picture->SetPresentationTime(MediaTimeMake(value, m_TimeBaseDenominator));
            av_frame_unref(m_Frame);
            return picture;
        }
        // No picture leaves this path, so the reference from Create is given back before the next
        // frame is tried.
        MediaRelease(picture);
        av_frame_unref(m_Frame);
    }
    return nullptr;
}

void MediaVideoDecoder::Flush()
{
    avcodec_flush_buffers(m_Codec);
}

MediaAudioDecoder::~MediaAudioDecoder()
{
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Codec);
}

std::unique_ptr<MediaAudioDecoder> MediaAudioDecoder::Create(const AVStream& stream, std::string* error)
{
    std::unique_ptr<MediaAudioDecoder> decoder(new MediaAudioDecoder());
    std::string reason;
    decoder->m_Codec = OpenCodec(stream, &reason);
    decoder->m_Frame = decoder->m_Codec ? av_frame_alloc() : nullptr;
    if (!decoder->m_Frame)
    {
        if (error)
            *error = reason.empty() ? "out of memory" : reason;
        return nullptr;
    }
    // A time base of 0 puts each timestamped block at 0 seconds instead of dividing by zero.
    decoder->m_TimeBase = stream.time_base.num > 0 && stream.time_base.den > 0 ? av_q2d(stream.time_base) : 0.0;
    return decoder;
}

bool MediaAudioDecoder::Send(const AVPacket* packet)
{
    const int result = avcodec_send_packet(m_Codec, packet);
    return result >= 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool MediaAudioDecoder::Receive(MediaAudioBlock& block)
{
    while (avcodec_receive_frame(m_Codec, m_Frame) >= 0)
    {
        const AVFrame& frame = *m_Frame;
        // The counts are tested before the conversion, which sizes its output from them; a
        // negative one would turn into a huge size. The limit of 64 also lets the channel count
        // fit 16 bits.
        const bool usable = frame.nb_samples > 0 && frame.sample_rate > 0 && frame.ch_layout.nb_channels > 0 && frame.ch_layout.nb_channels <= 64 &&
                            MediaConvertToPlanarFloat(frame, block.planar);
        if (usable)
        {
            block.frames = static_cast<uint32_t>(frame.nb_samples);
            block.channels = static_cast<uint16_t>(frame.ch_layout.nb_channels);
            block.sampleRate = static_cast<uint32_t>(frame.sample_rate);
            const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
            // A block without a timestamp continues where the previous one ended: after 1024
            // frames at 48000 Hz starting at 2.0, the next starts at about 2.0213.
            block.startSeconds = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * m_TimeBase : m_NextSeconds;
            m_NextSeconds = block.startSeconds + static_cast<double>(block.frames) / block.sampleRate;
        }
        av_frame_unref(m_Frame);
        if (usable)
            return true;
    }
    return false;
}

void MediaAudioDecoder::Flush()
{
    avcodec_flush_buffers(m_Codec);
}

bool MediaConvertToPlanarFloat(const AVFrame& frame, std::vector<float>& planar)
{
    // Sized before the format is known, so after a false return the contents mean nothing. A
    // caller passing the same vector again reuses its memory.
    planar.resize(size_t(frame.ch_layout.nb_channels) * size_t(frame.nb_samples));
    switch (static_cast<AVSampleFormat>(frame.format))
    {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        // Unsigned samples have their silence at 128: 0 becomes -1, 128 becomes 0 and 255 about
        // 0.992.
        ConvertSamples<uint8_t>(frame, frame.format == AV_SAMPLE_FMT_U8P, 1.0f / 128.0f, -1.0f, planar);
        return true;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        // Dividing by the size of the negative range maps -32768 to exactly -1 and 16384 to 0.5,
        // while the largest value stays just below 1.
        ConvertSamples<int16_t>(frame, frame.format == AV_SAMPLE_FMT_S16P, 1.0f / 32768.0f, 0.0f, planar);
        return true;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        ConvertSamples<int32_t>(frame, frame.format == AV_SAMPLE_FMT_S32P, 1.0f / 2147483648.0f, 0.0f, planar);
        return true;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        // Float sources are copied unscaled and not clamped, so samples beyond ±1 pass through.
        ConvertSamples<float>(frame, frame.format == AV_SAMPLE_FMT_FLTP, 1.0f, 0.0f, planar);
        return true;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        ConvertSamples<double>(frame, frame.format == AV_SAMPLE_FMT_DBLP, 1.0f, 0.0f, planar);
        return true;
    default:
        return false;
    }
}
