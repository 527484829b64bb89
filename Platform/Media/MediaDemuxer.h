#pragma once
// Demuxes a media container read through a MediaByteSource. The decoding
// library opens nothing by itself: no protocol is allowed, nested opens are
// refused, and only the ISO base media family of containers (MP4, QuickTime,
// M4A, 3GP) is recognised, so the demuxers that open further inputs
// (playlists, concatenation lists, image sequences) cannot be reached from data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Media/MediaByteSource.h"
#include "Platform/Media/MediaTrackInfo.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

// The containers a demuxer recognises, as the decoding library names them.
extern const char* const kMediaContainerWhitelist;

class MediaDemuxer
{
public:
    ~MediaDemuxer();
    MediaDemuxer(const MediaDemuxer&) = delete;
    MediaDemuxer& operator=(const MediaDemuxer&) = delete;

    // Null, with the reason in *error, when the bytes are not a recognised container.
    static std::unique_ptr<MediaDemuxer> Open(std::unique_ptr<MediaByteSource> source, std::string* error);

    const std::vector<MediaTrackInfo>& GetTracks() const { return m_Tracks; }
    // 0 while unknown.
    double GetDurationSeconds() const { return m_DurationSeconds; }
    const AVStream* GetStream(int32_t trackIndex) const;

    // The next packet of any track; false at the end or on a read error
    // (AtEnd tells which).
    bool ReadPacket(AVPacket* packet);
    bool AtEnd() const { return m_AtEnd; }
    // To the key frame at or before the time of the track (-1: the container's default).
    bool SeekToSeconds(double seconds, int32_t trackIndex);

private:
    explicit MediaDemuxer(std::unique_ptr<MediaByteSource> source);
    // The library's read and seek callbacks over m_Source.
    static int ReadBytes(void* demuxer, uint8_t* buffer, int size);
    static int64_t SeekBytes(void* demuxer, int64_t offset, int whence);
    bool OpenContext(std::string* error);
    void ReadTracks();

    std::unique_ptr<MediaByteSource> m_Source;
    int64_t m_Position = 0;
    AVIOContext* m_IO = nullptr;
    AVFormatContext* m_Context = nullptr;
    std::vector<MediaTrackInfo> m_Tracks;
    double m_DurationSeconds = 0.0;
    bool m_AtEnd = false;
};
