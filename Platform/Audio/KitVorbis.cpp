/*
 * Turns Ogg Vorbis bytes into interleaved float frames and back. Decoding wraps the byte source in
 * a reader whose callbacks libvorbisfile drives, reorders the channels of each decoded run and
 * passes it to the sink; the in-memory decode takes the same path with a source and sink of its
 * own. Encoding pushes runs of frames through libvorbis' analysis and bitrate stages into Ogg
 * packets, then pages, which are appended to one byte vector. Both directions share the channel
 * tables, so a round trip restores the channel order.
 */
#include "Platform/Audio/KitVorbis.h"
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitStreamIO.h"

namespace KitVorbisDetail
{
// libvorbisfile's view of a byte source: a position in it.
struct SourceReader
{
    KitByteSource& source;
    uint64_t position;
};

size_t Read(void* buffer, size_t size, size_t count, void* user)
{
    SourceReader& reader = *static_cast<SourceReader*>(user);
    if (size == 0)
        return 0;
    const uint64_t read = reader.source.Read(reader.position, static_cast<uint8_t*>(buffer), static_cast<uint64_t>(count) * size);
    // As with fread, only whole items count: with size 4, 10 bytes read give 2 items and move the
    // position by 8, so the odd bytes are read again next time.
    const uint64_t items = read / size;
    reader.position += items * size;
    return items;
}

int Seek(void* user, ogg_int64_t offset, int whence)
{
    SourceReader& reader = *static_cast<SourceReader*>(user);
    const int64_t size = static_cast<int64_t>(reader.source.Size());
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(reader.position);
    else if (whence == SEEK_END)
        base = size;
    // The limits are checked without forming base + offset, which could overflow for a huge
    // offset. With 100 bytes and the position at 40, offsets from -40 to 60 pass; landing exactly
    // on the end is allowed.
    if (offset < -base || offset > size - base)
        return -1;
    reader.position = static_cast<uint64_t>(base + offset);
    return 0;
}

long Tell(void* user)
{
    return static_cast<long>(static_cast<SourceReader*>(user)->position);
}

// Vorbis orders the channels of three and of five to eight its own way
// (front left, centre, front right, then rears or sides, the LFE last),
// where WAV and FLAC put front left, front right, centre, LFE first. The
// decoder hands out, and the encoder takes, WAV's order whatever the
// container: entry c is the Vorbis channel of WAV channel c.
const uint8_t* VorbisChannelOfWavChannel(uint32_t channels)
{
    static const uint8_t kIdentity[] = {0, 1, 2, 3, 4, 5, 6, 7};
    static const uint8_t kThree[] = {0, 2, 1};
    static const uint8_t kFive[] = {0, 2, 1, 3, 4};
    // WAV's channel 1, front right, is Vorbis channel 2, and its channel 3, the LFE, is Vorbis
    // channel 5.
    static const uint8_t kFivePointOne[] = {0, 2, 1, 5, 3, 4};
    static const uint8_t kSixPointOne[] = {0, 2, 1, 6, 5, 3, 4};
    static const uint8_t kSevenPointOne[] = {0, 2, 1, 7, 5, 6, 3, 4};
    switch (channels)
    {
        case 3:
            return kThree;
        case 5:
            return kFive;
        case 6:
            return kFivePointOne;
        case 7:
            return kSixPointOne;
        case 8:
            return kSevenPointOne;
        default:
            // One, two and four channels have the same order on both sides; more than eight have
            // no table.
            return channels <= 8 ? kIdentity : nullptr;
    }
}

// The Vorbis channel of WAV channel c; beyond eight the order is the application's own and is kept.
uint32_t VorbisChannel(const uint8_t* map, uint32_t c)
{
    return map ? map[c] : c;
}

// Copies the page at once, because its header and body point into the Ogg stream's own buffers and
// hold only until the next call on that stream.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace KitVorbisDetail

KitResult KitStreamVorbis(KitByteSource& source, uint64_t maxFrames, KitFrameSink& sink)
{
    using namespace KitVorbisDetail;
    SourceReader reader{source, 0};
    // A file whose bytes are still to come is read straight through: seeking
    // would wait for its last page.
    const ov_callbacks callbacks{Read, source.AllArrived() ? Seek : nullptr, nullptr, Tell};
    OggVorbis_File file;
    // A failed open leaves nothing for ov_clear to free. The source's error goes first, since
    // missing bytes also look like a bad format to the library.
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return source.Result() != kKitOK ? source.Result() : kKitErrFormat;
    const vorbis_info* info = ov_info(&file, -1);
    // A chained file could change its rate or channel count midway, while the sink is begun just
    // once. Without seeking, ov_streams answers 1 whatever follows, so the loop below checks the
    // section too.
    if (info == nullptr || info->channels <= 0 || static_cast<uint32_t>(info->channels) > kKitMaxInputChannels || info->rate <= 0 ||
        info->rate > static_cast<long>(kKitBankMaxRate) || ov_streams(&file) != 1)
    {
        ov_clear(&file);
        return kKitErrFormat;
    }
    const uint32_t channels = static_cast<uint32_t>(info->channels);
    if (!sink.Begin(channels, static_cast<uint32_t>(info->rate), -1))
    {
        ov_clear(&file);
        return kKitErrMemory;
    }
    const uint8_t* map = VorbisChannelOfWavChannel(channels);
    std::vector<float> chunk;
    uint64_t decodedFrames = 0;
    KitResult result = kKitOK;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0)
            break;
        // decodedFrames never passes maxFrames, so the subtraction can't wrap: with a limit of
        // 10000 and 9000 done, a run of 1024 is refused before it reaches the sink. Negative
        // answers, which include gaps in the data, end the decode as well.
        if (frames < 0 || section != 0 || static_cast<uint64_t>(frames) > maxFrames - decodedFrames)
        {
            result = kKitErrFormat;
            break;
        }
        chunk.resize(static_cast<size_t>(frames) * channels);
        for (long f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c)
                chunk[static_cast<size_t>(f) * channels + c] = pcm[VorbisChannel(map, c)][f];
        decodedFrames += static_cast<uint64_t>(frames);
        if (!sink.Append(chunk.data(), static_cast<uint64_t>(frames)))
        {
            result = kKitErrMemory;
            break;
        }
    }
    ov_clear(&file);
    // Bytes that stopped coming say why the stream fell short.
    if (source.Result() != kKitOK)
        return source.Result();
    return result;
}

KitResult KitDecodeVorbis(const uint8_t* data, uint64_t size, uint64_t maxFrames, KitDecodedSound* sound)
{
    KitMemoryDecode decode(data, size);
    return decode.Finish(KitStreamVorbis(decode.source, maxFrames, decode.sink), sound);
}

// Feeds runs of up to 1024 frames, then an empty one that tells libvorbis the input is over: 2500
// frames go in as 1024, 1024, 452 and 0.
std::vector<uint8_t> KitEncodeVorbis(const float* interleaved, uint64_t frames, uint32_t channels, uint32_t rate, float quality)
{
    using namespace KitVorbisDetail;
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x51424e4b); // a fixed serial keeps the output reproducible
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Vorbis wants the first audio packet to start a fresh page, so the header pages are forced
    // out before any audio goes in.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    const uint8_t* map = VorbisChannelOfWavChannel(channels);
    constexpr uint64_t kChunk = 1024;
    uint64_t done = 0;
    bool ended = false;
    while (!ended)
    {
        const uint64_t count = std::min(kChunk, frames - done);
        if (count == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            // One array per channel, asked for anew for each run because libvorbis may move its
            // storage as it grows.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (uint64_t f = 0; f < count; ++f)
                for (uint32_t c = 0; c < channels; ++c)
                    buffer[VorbisChannel(map, c)][f] = interleaved[(done + f) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here: the block goes through the bitrate stage, which hands out
            // the finished packets.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                // A page comes out only once enough data has gathered or the stream ends; until
                // then packets wait in the stream.
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // The empty run is the last one even if no page with the end mark came out of it; the
        // flush below writes what is left.
        if (count == 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);
    // The info is cleared last, as the analysis state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
