/*
 * Opens the media behind a URL and keeps what was learnt from it: the tracks, the duration, or the
 * reason it could not be opened. LoadValuesAsynchronously runs Load on the asset's thread; Load
 * calls OpenDemuxer, which for http and https first goes through FetchLocalCopy, and the getters
 * then report the stored result. m_Lock guards the load state and the facts, m_CopyLock the local
 * copy. A fetch takes m_Lock while it holds m_CopyLock, so taking m_CopyLock under m_Lock could
 * deadlock.
 */
#include "Platform/Media/MediaAsset.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "Platform/Media/MediaRemoteFetch.h"

namespace
{
bool IsKnownKey(const std::string& key)
{
    return key == "tracks" || key == "playable" || key == "duration";
}
} // namespace

MediaAsset::~MediaAsset()
{
    // The loading lambda works on a bare `this`, so the load is ended before the members go.
    CancelLoading();
    if (!m_CopyPath.empty())
        std::remove(m_CopyPath.c_str());
}

void MediaAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, Completion completion)
{
    // The earlier load ends before m_Cancelled is cleared below; the other way round it could miss
    // its cancel and run its completion.
    CancelLoading();
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Cancelled = false;
    // Started under the lock: the thread's first step waits for it.
    const int error = m_Loading.Start([this, keys, completion] {
        Load(keys);
        // Read under the lock but acted on outside it, because the completion may call getters
        // that take m_Lock. It also runs when Load returned early on an asset already attempted,
        // so a repeated request is still answered.
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            cancelled = m_Cancelled;
        }
        if (!cancelled && completion)
            completion();
    });
    m_LoadStarted = error == 0;
    if (error == 0)
        return;
    // Recorded as a finished attempt, so the status reads Failed with this message instead of
    // Loading.
    m_Attempted = true;
    m_Opened = false;
    m_Error = "the loading thread could not be started (error " + std::to_string(error) + ")";
    lock.unlock();
    if (completion)
        completion();
}

void MediaAsset::CancelLoading()
{
    {
        // Set before the join, since the fetch polls this flag and can give up early. The lock is
        // dropped again because the loading thread needs it to finish.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Cancelled = true;
    }
    // A thread cannot join itself, which is what a completion that cancels or starts another load
    // would ask for.
    if (m_Loading.IsCallingThread())
        m_Loading.Detach();
    else
        m_Loading.Join();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_LoadStarted = false;
}

// One open yields every fact, so the requested keys do not change the work.
void MediaAsset::Load(const std::vector<std::string>& keys)
{
    {
        // The first verdict stands: later loads return here with the facts kept. A load cancelled
        // before its verdict leaves m_Attempted false and can be repeated.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Attempted || m_Cancelled)
            return;
    }
    (void)keys;
    std::string error;
    // Runs without m_Lock, because the fetch's cancel check locks it from inside this call.
    std::unique_ptr<MediaDemuxer> demuxer = OpenDemuxer(&error);
    std::lock_guard<std::mutex> lock(m_Lock);
    // A fetch given up for a cancel is no verdict on the asset.
    if (!demuxer && m_Cancelled)
        return;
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
    // Checked first, so an unknown key is Failed even before a load. The known keys share one
    // status.
    if (!IsKnownKey(key))
    {
        if (error)
            *error = "unknown key \"" + key + "\"";
        return kMediaKeyValueStatusFailed;
    }
    if (!m_Attempted)
        return m_LoadStarted ? kMediaKeyValueStatusLoading : kMediaKeyValueStatusUnknown;
    if (!m_Opened)
    {
        if (error)
            *error = m_Error;
        return kMediaKeyValueStatusFailed;
    }
    return kMediaKeyValueStatusLoaded;
}

bool MediaAsset::IsLoadRefused() const
{
    // Read without m_CopyLock, which a fetch holds for the whole download and which would block
    // the caller here.
    return m_CopyRefused.load(std::memory_order_acquire);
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
    // An invalid time tells "not opened" apart from a duration of zero.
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
    else if (m_URL.IsHttpURL())
    {
        const std::string path = FetchLocalCopy(error);
        if (path.empty())
            return nullptr;
        source = MediaFileByteSource::Open(path);
        if (!source)
        {
            if (error)
                *error = "cannot open the local copy of \"" + m_URL.GetAbsoluteString() + "\"";
            return nullptr;
        }
    }
    else if (m_ResourceLoader.GetDelegate())
        source = m_ResourceLoader.CreateByteSource(m_URL);
    else
    {
        // No other reader exists: only the application's own schemes,
        // served by a delegate, are read.
        if (error)
            *error = "no reader for \"" + scheme + "\" URLs";
        return nullptr;
    }
    return MediaDemuxer::Open(std::move(source), error);
}

std::string MediaAsset::GetLocalCopyPath() const
{
    // Waits while a fetch is under way.
    std::lock_guard<std::mutex> lock(m_CopyLock);
    return m_CopyPath;
}

std::string MediaAsset::FetchLocalCopy(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_CopyLock);
    if (!m_CopyPath.empty())
        return m_CopyPath;
    // Relaxed is enough here, as the flag is written under the same m_CopyLock.
    if (m_CopyRefused.load(std::memory_order_relaxed))
    {
        if (error)
            *error = m_CopyRefusal;
        return std::string();
    }
    const MediaRemoteFetcher fetcher = GetMediaRemoteFetcher();
    if (!fetcher)
    {
        if (error)
            *error = "no reader for \"" + m_URL.GetScheme() + "\" URLs";
        return std::string();
    }
    std::string path = GetMediaTemporaryFolder() + "/" + kMediaLocalCopyPrefix + "XXXXXX";
    // mkstemp makes the file 0600, under a name no other process holds.
    const int fd = mkstemp(path.data());
    if (fd < 0)
    {
        if (error)
            *error = "cannot make a local copy of \"" + m_URL.GetAbsoluteString() + "\" in \"" + GetMediaTemporaryFolder() + "\"";
        return std::string();
    }
    // The descriptor only served to create the file; the fetcher is given the path, whose X's
    // mkstemp has replaced in place.
    close(fd);
    std::string reason;
    const MediaFetchResult fetched = fetcher(m_URL.GetAbsoluteString(), path,
                                             [this] {
                                                 std::lock_guard<std::mutex> state(m_Lock);
                                                 return m_Cancelled;
                                             },
                                             reason);
    if (fetched != MediaFetchResult::kFetched)
    {
        // Nothing of a failed or partial download is ever read.
        std::remove(path.c_str());
        const std::string why = "cannot fetch \"" + m_URL.GetAbsoluteString() + "\": " + reason;
        // Only a refusal is remembered. After a cancel or another failure both members stay as
        // they were, and the next call fetches again.
        if (fetched == MediaFetchResult::kRefused)
        {
            m_CopyRefusal = why;
            m_CopyRefused.store(true, std::memory_order_release);
        }
        if (error)
            *error = why;
        return std::string();
    }
    // Set only after a complete fetch, so a path that is not empty names a whole file.
    m_CopyPath = path;
    return m_CopyPath;
}
