#include "Platform/Media/MediaAsset.h"
#include <algorithm>

namespace
{
bool IsKnownKey(const std::string& key)
{
    return key == "tracks" || key == "playable" || key == "duration";
}
} // namespace

MediaAsset::~MediaAsset()
{
    CancelLoading();
}

void MediaAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, Completion completion)
{
    CancelLoading();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Cancelled = false;
    }
    m_Loading = std::thread([this, keys, completion] {
        Load(keys);
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            cancelled = m_Cancelled;
        }
        if (!cancelled && completion)
            completion();
    });
}

void MediaAsset::CancelLoading()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Cancelled = true;
    }
    if (m_Loading.joinable() && m_Loading.get_id() != std::this_thread::get_id())
        m_Loading.join();
    else if (m_Loading.joinable())
        m_Loading.detach();
}

void MediaAsset::Load(const std::vector<std::string>& keys)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Attempted || m_Cancelled)
            return;
    }
    (void)keys;
    std::string error;
    std::unique_ptr<MediaDemuxer> demuxer = OpenDemuxer(&error);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Attempted = true;
    m_Opened = demuxer != nullptr;
    m_Error = error;
    if (demuxer)
    {
        m_Tracks = demuxer->GetTracks();
        m_DurationSeconds = demuxer->GetDurationSeconds();
    }
}

MediaKeyValueStatus MediaAsset::StatusOfValueForKey(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!IsKnownKey(key))
    {
        if (error)
            *error = "unknown key \"" + key + "\"";
        return kMediaKeyValueStatusFailed;
    }
    if (!m_Attempted)
        return m_Loading.joinable() ? kMediaKeyValueStatusLoading : kMediaKeyValueStatusUnknown;
    if (!m_Opened)
    {
        if (error)
            *error = m_Error;
        return kMediaKeyValueStatusFailed;
    }
    return kMediaKeyValueStatusLoaded;
}

std::vector<MediaTrackInfo> MediaAsset::GetTracks() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Tracks;
}

std::vector<MediaTrackInfo> MediaAsset::TracksWithMediaType(MediaType type) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<MediaTrackInfo> tracks;
    std::copy_if(m_Tracks.begin(), m_Tracks.end(), std::back_inserter(tracks), [type](const MediaTrackInfo& track) { return track.type == type; });
    return tracks;
}

bool MediaAsset::IsPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::any_of(m_Tracks.begin(), m_Tracks.end(), [](const MediaTrackInfo& track) { return track.decodable; });
}

MediaTime MediaAsset::GetDuration() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Opened)
        return kMediaTimeInvalid;
    return MediaTimeMakeWithSeconds(m_DurationSeconds, 1000000);
}

std::unique_ptr<MediaDemuxer> MediaAsset::OpenDemuxer(std::string* error)
{
    const std::string scheme = m_URL.GetScheme();
    std::unique_ptr<MediaByteSource> source;
    if (scheme.empty() || m_URL.IsFileURL())
    {
        source = MediaFileByteSource::Open(m_URL.GetPath());
        if (!source)
        {
            if (error)
                *error = "cannot open \"" + m_URL.GetPath() + "\"";
            return nullptr;
        }
    }
    else if (m_ResourceLoader.GetDelegate())
        source = m_ResourceLoader.CreateByteSource(m_URL);
    else
    {
        // No network transport and no other reader exists: only the
        // application's own schemes, served by a delegate, are read.
        if (error)
            *error = "no reader for \"" + scheme + "\" URLs";
        return nullptr;
    }
    return MediaDemuxer::Open(std::move(source), error);
}
