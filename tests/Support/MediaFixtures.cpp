/*
 * Writes small test movies through FFmpeg and reads and writes whole files for the tests.
 * WriteTestMovie opens one Encoder per stream, writes the header, sends painted frames and
 * computed samples through Drain, then finishes with the trailer. Drain is the single path from
 * encoder to file, so both kinds of stream share its timestamp conversion. The two grey functions
 * at the end are each other's inverse within one cycle of greys, which lets a decoded pixel name
 * its frame.
 */
#include "tests/Support/MediaFixtures.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace
{
constexpr uint32_t kPCMFramesPerPacket = 1024;
// Greys 20, 40 ... 240, then again.
constexpr uint32_t kGreyFrames = 12;

// Owns the codec context only; the stream belongs to the output context and goes with it. An
// encoder that never opened is fine, since avcodec_free_context accepts a null context.
struct Encoder
{
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&codec); }
};

// Sends one frame and writes every packet the encoder has ready, which may be none. A null frame
// tells the encoder that the input has ended, so it gives up what it still holds; no frame may
// follow that.
bool Drain(AVFormatContext* output, Encoder& encoder, AVFrame* frame, std::string& error)
{
    if (avcodec_send_frame(encoder.codec, frame) < 0)
    {
        error = "the encoder refused a frame";
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(encoder.codec, packet) >= 0)
    {
        // A picture lasts one frame, the last one too.
        if (encoder.codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0)
            packet->duration = 1;
        // Encoders count in their own time base, but avformat_write_header may have given the
        // stream another one. With 1/10 in the encoder and 1/10240 in the stream, frame 3 becomes
        // 3072.
        av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the loop can fill
        // the same one again.
        if (av_interleaved_write_frame(output, packet) < 0)
        {
            error = "a packet could not be written";
            av_packet_free(&packet);
            return false;
        }
    }
    av_packet_free(&packet);
    return true;
}

// Adds the video stream and opens its encoder. It has to run before the header is written, because
// the header describes the streams from their codecpar.
bool OpenVideo(AVFormatContext* output, const TestMovie& movie, Encoder& encoder, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    encoder.stream = avformat_new_stream(output, nullptr);
    encoder.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!encoder.codec || !encoder.stream)
    {
        error = "no MPEG-4 encoder";
        return false;
    }
    AVCodecContext& context = *encoder.codec;
    context.width = static_cast<int>(movie.width);
    context.height = static_cast<int>(movie.height);
    context.time_base = AVRational{1, movie.frameRate};
    context.framerate = AVRational{movie.frameRate, 1};
    context.pix_fmt = AV_PIX_FMT_YUV420P;
    context.gop_size = movie.keyFrameInterval;
    // Without B-frames, packets leave the encoder in the order the frames are shown.
    context.max_b_frames = 0;
    context.thread_count = 1;
    // Near-lossless: the painted grey survives the encoding within a step or two.
    context.flags |= AV_CODEC_FLAG_QSCALE;
    context.global_quality = FF_QP2LAMBDA * 1;
    // Such containers keep the codec's setup data in their header instead of in the packets; the
    // encoder must know before it opens.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(&context, codec, nullptr) < 0 || avcodec_parameters_from_context(encoder.stream->codecpar, &context) < 0)
    {
        error = "the MPEG-4 encoder did not open";
        return false;
    }
    // Only a wish: the writer may pick another time base when it writes the header.
    encoder.stream->time_base = context.time_base;
    return true;
}

// Adds one PCM track. The time base is one sample frame, so a timestamp is simply the index of a
// sample frame.
bool OpenAudio(AVFormatContext* output, const TestMovieAudioTrack& track, Encoder& encoder, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    encoder.stream = avformat_new_stream(output, nullptr);
    encoder.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!encoder.codec || !encoder.stream)
    {
        error = "no PCM encoder";
        return false;
    }
    AVCodecContext& context = *encoder.codec;
    context.sample_fmt = AV_SAMPLE_FMT_S16;
    context.sample_rate = static_cast<int>(track.sampleRate);
    av_channel_layout_default(&context.ch_layout, track.channels);
    context.time_base = AVRational{1, static_cast<int>(track.sampleRate)};
    if (avcodec_open2(&context, codec, nullptr) < 0 || avcodec_parameters_from_context(encoder.stream->codecpar, &context) < 0)
    {
        error = "the PCM encoder did not open";
        return false;
    }
    encoder.stream->time_base = context.time_base;
    if (!track.language.empty())
        av_dict_set(&encoder.stream->metadata, "language", track.language.c_str(), 0);
    return true;
}

bool WriteVideoFrame(AVFormatContext* output, Encoder& encoder, const TestMovie& movie, uint32_t index, std::string& error)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = static_cast<int>(movie.width);
    frame->height = static_cast<int>(movie.height);
    av_frame_get_buffer(frame, 0);
    // Maps the full-range grey to video luma, 16 to 235: grey 20 gives 16 + 17 = 33 and grey 240
    // gives 16 + 206 = 222.
    const uint8_t luma = static_cast<uint8_t>(16 + std::lround(TestMovieGreyOfFrame(index) * 219.0 / 255.0));
    // Row by row, because linesize may be larger than the width.
    for (int y = 0; y < frame->height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], luma, static_cast<size_t>(frame->width));
    // Chroma 128 means no colour. These planes have half the size, rounded up so that an odd width
    // or height is still covered.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (frame->height + 1) / 2; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 128, static_cast<size_t>((frame->width + 1) / 2));
    frame->pts = index;
    // With the fixed quantiser set in OpenVideo, the quality is taken from each frame, so it is
    // handed on here.
    frame->quality = encoder.codec->global_quality;
    const bool written = Drain(output, encoder, frame, error);
    av_frame_free(&frame);
    return written;
}

// Sends the track in packets of 1024 sample frames, the last one shorter: 48000 make 46 full
// packets and one of 896. A track of no frames writes nothing.
bool WriteAudio(AVFormatContext* output, Encoder& encoder, const TestMovieAudioTrack& track, std::string& error)
{
    for (uint32_t start = 0; start < track.frames; start += kPCMFramesPerPacket)
    {
        const uint32_t count = std::min(kPCMFramesPerPacket, track.frames - start);
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = static_cast<int>(track.sampleRate);
        av_channel_layout_default(&frame->ch_layout, track.channels);
        frame->nb_samples = static_cast<int>(count);
        av_frame_get_buffer(frame, 0);
        int16_t* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (uint32_t i = 0; i < count; ++i)
            for (uint16_t c = 0; c < track.channels; ++c)
            {
                // Clamped first, so a value beyond the range cannot overflow 16 bits; 0.5 is
                // stored as 16384. Channels are interleaved: in stereo, frame 2 of channel 1 lands
                // at index 5.
                const float value = std::max(-1.0f, std::min(1.0f, track.sample(start + i, c)));
                samples[size_t(i) * track.channels + c] = static_cast<int16_t>(std::lround(value * 32767.0f));
            }
        frame->pts = start;
        const bool written = Drain(output, encoder, frame, error);
        av_frame_free(&frame);
        if (!written)
            return false;
    }
    return true;
}
} // namespace

bool WriteTestMovie(const std::string& path, const TestMovie& movie, std::string& error)
{
    AVFormatContext* output = nullptr;
    const char* format = movie.audio.empty() ? "mp4" : "mov";
    if (avformat_alloc_output_context2(&output, nullptr, format, path.c_str()) < 0 || !output)
    {
        error = "no writer for the container";
        return false;
    }
    // Closes the file, if it was opened, and frees the context on every return path.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(output, [](AVFormatContext* context) {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    });
    // Declared after the owner, so the encoders are destroyed before the output context.
    Encoder video;
    // Held by pointer, since copying an Encoder as the vector grows would free its codec context
    // twice.
    std::vector<std::unique_ptr<Encoder>> audio;
    if (movie.video && !OpenVideo(output, movie, video, error))
        return false;
    for (const TestMovieAudioTrack& track : movie.audio)
    {
        audio.push_back(std::make_unique<Encoder>());
        if (!OpenAudio(output, track, *audio.back(), error))
            return false;
    }
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0)
    {
        error = "the file could not be started";
        return false;
    }
    if (movie.video)
    {
        for (uint32_t i = 0; i < movie.frames; ++i)
            if (!WriteVideoFrame(output, video, movie, i, error))
                return false;
        // Collects the packets the encoder still holds, which must be written before the trailer.
        if (!Drain(output, video, nullptr, error))
            return false;
    }
    // Tracks can follow the video one after another because av_interleaved_write_frame does the
    // interleaving by time itself.
    for (size_t i = 0; i < movie.audio.size(); ++i)
        if (!WriteAudio(output, *audio[i], movie.audio[i], error) || !Drain(output, *audio[i], nullptr, error))
            return false;
    // Writes out packets still queued and the index, without which the file cannot be played.
    if (av_write_trailer(output) < 0)
    {
        error = "the file could not be finished";
        return false;
    }
    return true;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Frame 0 gives 20, frame 11 gives 240 and frame 12 gives 20 again.
uint8_t TestMovieGreyOfFrame(uint32_t frame)
{
    return static_cast<uint8_t>(20 + 20 * (frame % kGreyFrames));
}

// Rounds to the nearest painted grey, so small coding errors do no harm: 11 to 29 all give frame
// 0. Near-black counts as no frame.
int32_t TestMovieFrameOfGrey(uint8_t grey)
{
    if (grey < 10)
        return -1;
    return static_cast<int32_t>(std::lround((grey - 20) / 20.0));
}

// mkdtemp replaces the X's in place with the name of the folder it made. If it fails, the path
// stays empty and the destructor removes nothing.
TestMediaFolder::TestMediaFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quarn-media-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_Path = pattern;
}

TestMediaFolder::~TestMediaFolder()
{
    std::error_code ignored;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ignored);
}
