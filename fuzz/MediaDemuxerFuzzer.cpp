// Demuxes arbitrary bytes through the media layer's own read and seek
// callbacks: opening, every track's facts, every packet, a seek back and a
// second pass, and checks what the demuxer reports stays in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Platform/Media/MediaDemuxer.h"
extern "C" {
#include <libavcodec/avcodec.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    std::unique_ptr<MediaDemuxer> demuxer = MediaDemuxer::Open(std::make_unique<MediaMemoryByteSource>(data, size), &error);
    if (!demuxer)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const size_t trackCount = demuxer->GetTracks().size();
    for (const MediaTrackInfo& track : demuxer->GetTracks())
        if (track.index < 0 || static_cast<size_t>(track.index) >= trackCount || !demuxer->GetStream(track.index))
            std::abort();
    AVPacket* packet = av_packet_alloc();
    for (int pass = 0; pass < 2 && packet; ++pass)
    {
        // A bounded number of packets: a crafted index may list very many.
        for (int i = 0; i < 2000 && demuxer->ReadPacket(packet); ++i)
        {
            if (packet->stream_index < 0 || static_cast<size_t>(packet->stream_index) >= trackCount)
                std::abort();
            av_packet_unref(packet);
        }
        demuxer->SeekToSeconds(0.0, -1);
    }
    av_packet_free(&packet);
    return 0;
}
