/*
 * Opens a container through the library's custom I/O, so its reads and seeks land in ReadBytes and
 * SeekBytes over m_Source. OpenContext builds the I/O and format contexts, probes the streams and
 * copies their properties into m_Tracks; Open hands out a demuxer only when all of that worked.
 * Afterwards ReadPacket and SeekToSeconds share the library's one read position and the m_AtEnd
 * flag, so a seek moves every track.
 */
#include "Platform/Media/MediaDemuxer.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

const char* const kMediaContainerWhitelist = "mov,mp4,m4a,3gp,3g2,mj2";

namespace
{
constexpr int kIOBufferSize = 32768;
constexpr size_t kMaxMediaAllocation = size_t(256) << 20;
// A protocol list naming no protocol: the library may open no URL itself.
constexpr const char* kNoProtocol = "none";

// Every further input a container asks for (external data references,
// chained files) is refused.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

std::string LibraryErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// A missing timestamp counts as time zero, so callers get a usable number.
double StreamSeconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(value) * av_q2d(base);
}

// CoreMedia-style codes: the stored tag read most significant byte first;
// uncompressed 32-bit pixels are 32.
uint32_t MediaSubTypeOf(const AVCodecParameters& codec)
{
    if (codec.codec_id == AV_CODEC_ID_RAWVIDEO && codec.bits_per_coded_sample == 32)
        return 32;
    // The library keeps the first character in the lowest byte: avc1 is stored as 0x31637661 and
    // comes out as 0x61766331.
    return __builtin_bswap32(codec.codec_tag);
}
} // namespace

MediaDemuxer::MediaDemuxer(std::unique_ptr<MediaByteSource> source) : m_Source(std::move(source))
{
}

MediaDemuxer::~MediaDemuxer()
{
    // The format context goes first because it still refers to m_IO. With custom I/O the library
    // leaves m_IO to its owner, hence the separate release below. After a failed open m_Context is
    // null and only the I/O part is left to free.
    avformat_close_input(&m_Context);
    if (m_IO)
    {
        // Freed through the context, not through the pointer first allocated, because the library
        // may have replaced the buffer since.
        av_freep(&m_IO->buffer);
        avio_context_free(&m_IO);
    }
}

std::unique_ptr<MediaDemuxer> MediaDemuxer::Open(std::unique_ptr<MediaByteSource> source, std::string* error)
{
    static std::once_flag setUp;
    std::call_once(setUp, [] {
        // The library's own messages would reach the console unformatted; failures come back as our texts.
        av_log_set_level(AV_LOG_QUIET);
        // A container's tables size the library's allocations: a few bytes
        // claiming a billion entries would take a gigabyte. No single buffer
        // of a playable movie comes near this, so a larger one fails the open.
        av_max_alloc(kMaxMediaAllocation);
    });
    if (!source)
    {
        if (error)
            *error = "no byte source";
        return nullptr;
    }
    // From here the demuxer owns the source, and its destructor cleans up whatever a failed
    // OpenContext leaves behind.
    std::unique_ptr<MediaDemuxer> demuxer(new MediaDemuxer(std::move(source)));
    std::string reason;
    if (!demuxer->OpenContext(&reason))
    {
        if (error)
            *error = reason;
        return nullptr;
    }
    return demuxer;
}

int MediaDemuxer::ReadBytes(void* opaque, uint8_t* buffer, int size)
{
    MediaDemuxer& demuxer = *static_cast<MediaDemuxer*>(opaque);
    const int64_t got = demuxer.m_Source->Read(buffer, size);
    if (got < 0)
        return AVERROR(EIO);
    // The library expects an explicit end code from a read callback, not a count of 0.
    if (got == 0)
        return AVERROR_EOF;
    demuxer.m_Position += got;
    return static_cast<int>(got);
}

int64_t MediaDemuxer::SeekBytes(void* opaque, int64_t offset, int whence)
{
    MediaDemuxer& demuxer = *static_cast<MediaDemuxer*>(opaque);
    const int64_t size = demuxer.m_Source->GetSize();
    // The force bit is only a hint mixed into whence; left in, it would defeat the comparisons
    // below.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: neither the source nor m_Position changes.
    if (whence == AVSEEK_SIZE)
        return size >= 0 ? size : AVERROR(ENOSYS);
    int64_t target = offset;
    // The source cannot tell its position, so m_Position stands in for it: at 32768 an offset of
    // -100 leads to 32668.
    if (whence == SEEK_CUR)
        target = demuxer.m_Position + offset;
    else if (whence == SEEK_END)
    {
        if (size < 0)
            return AVERROR(ENOSYS);
        target = size + offset;
    }
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (target < 0 || !demuxer.m_Source->Seek(target))
        return AVERROR(EIO);
    // Updated only after the source has moved, so a failed seek leaves the old position on record.
    demuxer.m_Position = target;
    return target;
}

bool MediaDemuxer::OpenContext(std::string* error)
{
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    m_IO = buffer ? avio_alloc_context(buffer, kIOBufferSize, 0, this, &MediaDemuxer::ReadBytes, nullptr, &MediaDemuxer::SeekBytes) : nullptr;
    AVFormatContext* context = m_IO ? avformat_alloc_context() : nullptr;
    if (!context)
    {
        // Without an I/O context nobody owns the buffer yet. Once m_IO exists the destructor frees
        // both, even when the format context could not be allocated.
        if (!m_IO)
            av_free(buffer);
        *error = "out of memory";
        return false;
    }
    context->pb = m_IO;
    // Marks pb as the caller's, so closing the input does not close or free it.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &RefuseNestedOpen;
    // Duplicated with the library's allocator because the context owns its option strings and
    // frees them itself.
    context->format_whitelist = av_strdup(kMediaContainerWhitelist);
    context->protocol_whitelist = av_strdup(kNoProtocol);
    // Frees the context itself on failure.
    int result = avformat_open_input(&context, "", nullptr, nullptr);
    if (result < 0)
    {
        *error = "not a supported media container (" + LibraryErrorText(result) + ")";
        return false;
    }
    // Stored only now: a failed open has already freed the context, and the destructor would free
    // it again.
    m_Context = context;
    result = avformat_find_stream_info(m_Context, nullptr);
    if (result < 0)
    {
        *error = "unreadable track information (" + LibraryErrorText(result) + ")";
        return false;
    }
    ReadTracks();
    if (m_Tracks.empty())
    {
        *error = "the container holds no track";
        return false;
    }
    return true;
}

void MediaDemuxer::ReadTracks()
{
    // The container's duration counts in AV_TIME_BASE units, so 5500000 becomes 5.5 seconds. It is
    // read before the loop because tracks without a duration of their own take it over.
    if (m_Context->duration != AV_NOPTS_VALUE && m_Context->duration > 0)
        m_DurationSeconds = static_cast<double>(m_Context->duration) / AV_TIME_BASE;
    // Every stream gets an entry, including those that are neither video nor audio, so a track's
    // index is also its stream index and its place in m_Tracks.
    for (unsigned i = 0; i < m_Context->nb_streams; ++i)
    {
        const AVStream& stream = *m_Context->streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        MediaTrackInfo track;
        track.index = static_cast<int32_t>(i);
        track.type = codec.codec_type == AVMEDIA_TYPE_VIDEO ? MediaType::kVideo : codec.codec_type == AVMEDIA_TYPE_AUDIO ? MediaType::kAudio
                                                                                                                         : MediaType::kOther;
        track.decodable = track.type != MediaType::kOther && avcodec_find_decoder(codec.codec_id) != nullptr;
        track.mediaSubType = MediaSubTypeOf(codec);
        track.depth = codec.bits_per_coded_sample;
        // Only a time base of the form 1/n has a whole number of ticks per second: 1/600 gives
        // 600, while 1001/30000 gives 0.
        track.naturalTimeScale = stream.time_base.num == 1 && stream.time_base.den > 0 ? stream.time_base.den : 0;
        track.startSeconds = StreamSeconds(stream.start_time, stream.time_base);
        track.durationSeconds = stream.duration != AV_NOPTS_VALUE ? StreamSeconds(stream.duration, stream.time_base) : m_DurationSeconds;
        track.estimatedDataRate = static_cast<float>(codec.bit_rate);
        if (track.type == MediaType::kVideo)
        {
            track.width = codec.width > 0 ? static_cast<uint32_t>(codec.width) : 0;
            track.height = codec.height > 0 ? static_cast<uint32_t>(codec.height) : 0;
            // The average rate is preferred, with the library's guessed base rate as the fallback.
            // A rate of 30000/1001 gives about 29.97, and 0 means unknown.
            const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
            track.nominalFrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        }
        if (track.type == MediaType::kAudio)
        {
            // A count outside 1 to 64 is recorded as 0, which also keeps the narrowing to 16 bits
            // exact.
            track.channels = codec.ch_layout.nb_channels > 0 && codec.ch_layout.nb_channels <= 64 ? static_cast<uint16_t>(codec.ch_layout.nb_channels) : 0;
            track.sampleRate = codec.sample_rate > 0 ? static_cast<uint32_t>(codec.sample_rate) : 0;
        }
        if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0))
            track.languageCode = language->value;
        m_Tracks.push_back(track);
    }
}

const AVStream* MediaDemuxer::GetStream(int32_t trackIndex) const
{
    if (!m_Context || trackIndex < 0 || static_cast<unsigned>(trackIndex) >= m_Context->nb_streams)
        return nullptr;
    return m_Context->streams[trackIndex];
}

bool MediaDemuxer::ReadPacket(AVPacket* packet)
{
    if (m_AtEnd)
        return false;
    const int result = av_read_frame(m_Context, packet);
    // Only a real end sets the flag, which then stops further reads until a seek succeeds. A read
    // error leaves it false.
    if (result == AVERROR_EOF)
        m_AtEnd = true;
    return result >= 0;
}

bool MediaDemuxer::SeekToSeconds(double seconds, int32_t trackIndex)
{
    const AVStream* stream = GetStream(trackIndex);
    // Negative, infinite and NaN times become 0, since converting them to an integer could give
    // nonsense or be undefined.
    const double clamped = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    int64_t timestamp = static_cast<int64_t>(clamped * AV_TIME_BASE);
    int streamIndex = -1;
    // With a valid track the target is in that track's own units, otherwise in AV_TIME_BASE units
    // with stream -1. For 2.5 seconds that is 2560 at a time base of 1/1024, or 2500000 without a
    // track.
    if (stream && stream->time_base.num > 0 && stream->time_base.den > 0)
    {
        timestamp = static_cast<int64_t>(clamped / av_q2d(stream->time_base));
        streamIndex = trackIndex;
    }
    // The second attempt also accepts frames that are not key frames, for files where no key frame
    // can be found at or before the target.
    if (av_seek_frame(m_Context, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(m_Context, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    m_AtEnd = false;
    return true;
}
