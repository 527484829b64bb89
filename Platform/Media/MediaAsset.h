#pragma once
// A media source named by a URL: a file URL (or a plain path) opens the
// local file; an http or https URL is fetched whole into a local copy by the
// installed remote fetcher (MediaRemoteFetch.h) on first use, and that copy
// is read; a URL of any other scheme is read through the asset's resource
// loader, whose delegate must serve it. Its facts ("tracks", "playable",
// "duration") load on a thread of the asset's own, whose completion runs on
// that thread; when that thread cannot be started the load fails at once
// (its error says so) and the completion runs on the caller's thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Media/MediaDemuxer.h"
#include "Platform/Media/MediaRefCounted.h"
#include "Platform/Media/MediaResourceLoader.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/MediaTrackInfo.h"
#include "Platform/Media/MediaURL.h"
#include "Runtime/Threads/SystemThread.h"

enum MediaKeyValueStatus : int32_t
{
    kMediaKeyValueStatusUnknown = 0,
    kMediaKeyValueStatusLoading = 1,
    kMediaKeyValueStatusLoaded = 2,
    kMediaKeyValueStatusFailed = 3,
    kMediaKeyValueStatusCancelled = 4,
};

class MediaAsset : public MediaRefCounted
{
public:
    using Completion = std::function<void()>;

    explicit MediaAsset(const MediaURL& url) : m_URL(url) {}

    const MediaURL& GetURL() const { return m_URL; }
    MediaResourceLoader& GetResourceLoader() { return m_ResourceLoader; }

    // Loads the keys' values, then calls the completion on the loading
    // thread. A load under way is waited for first.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, Completion completion);
    // Waits for the load under way; no completion runs after it returns.
    // The asset keeps what it learnt.
    void CancelLoading();
    MediaKeyValueStatus StatusOfValueForKey(const std::string& key, std::string* error) const;
    // The load failed for a reason another load would meet again: the
    // remote fetcher refused the resource as it stands (past its size limit).
    bool IsLoadRefused() const;

    // Known once "tracks" loaded.
    std::vector<MediaTrackInfo> GetTracks() const;
    std::vector<MediaTrackInfo> TracksWithMediaType(MediaType type) const;
    // Some track can be decoded.
    bool IsPlayable() const;
    MediaTime GetDuration() const;

    // A demuxer of the asset's bytes of its own; null with the reason.
    std::unique_ptr<MediaDemuxer> OpenDemuxer(std::string* error);
    // The local copy of an http or https asset once fetched; "" before, and
    // for other assets.
    std::string GetLocalCopyPath() const;

private:
    ~MediaAsset() override;
    void Load(const std::vector<std::string>& keys);
    // The local copy's path, fetched on the first call; "" with the reason.
    // A refused fetch is remembered: later calls give its reason at once.
    std::string FetchLocalCopy(std::string* error);

    MediaURL m_URL;
    MediaResourceLoader m_ResourceLoader;
    mutable std::mutex m_Lock;
    SystemThread m_Loading;
    // A load was started and not yet waited for (under m_Lock).
    bool m_LoadStarted = false;
    std::vector<MediaTrackInfo> m_Tracks;
    double m_DurationSeconds = 0.0;
    bool m_Opened = false;
    bool m_Attempted = false;
    bool m_Cancelled = false;
    std::string m_Error;
    // Held across a fetch, so the copy is made once; never with m_Lock.
    mutable std::mutex m_CopyLock;
    std::string m_CopyPath;
    // The reason of a refused fetch (under m_CopyLock), and whether there is one.
    std::string m_CopyRefusal;
    std::atomic<bool> m_CopyRefused{false};
};
