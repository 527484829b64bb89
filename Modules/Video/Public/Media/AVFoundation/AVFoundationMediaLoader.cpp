// The media loader's life: opening (with the URL rules), preparing the item
// and player from the queue, the observations that lead to the output's
// configuration, the update queue, error reports and the teardown.
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include <cmath>
#include <cstdarg>
#include <limits>
#include <strings.h>
#include "Modules/QuarnWebRequest/Public/VideoURLToLocalPath.h"
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kSourceFile[] = "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback";
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

void LogWarning(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));
}

// A URL that data may name: a relative path (a "file://" one too), which
// the virtual file system completes below the Data folder (the player's
// working folder), never climbing out of it.
bool StaysInsideData(const core::string& url)
{
    constexpr size_t kFileSchemeLength = 7;
    const core::string text = strncasecmp(url.c_str(), "file://", kFileSchemeLength) == 0 ? url.substr(kFileSchemeLength) : url;
    if (text.empty() || text[0] == '/' || text[0] == '~' || HasURLScheme(text))
        return false;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == core::string::npos)
            end = text.size();
        // Only a component of exactly two dots is refused, wherever it stands: "clips/../a.mp4"
        // fails even though it would end up inside the folder, while "a..b/c.mp4" passes.
        if (end - start == 2 && text[start] == '.' && text[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_AudioTaps(kMemVideo), m_DirectAudioInfos(kMemVideo), m_HasSplitAlpha(hasSplitAlpha), m_LastProducedPixelBufferTime(kDistantPast),
      m_PlayerPriv(playerPriv)
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    Close();
}

const std::string& AVFoundationMediaLoader::URLText() const
{
    // The function returns a reference, so the answer for no asset needs a string that outlives
    // the call.
    static const std::string kNone;
    return m_Asset ? m_Asset->GetURL().GetAbsoluteString() : kNone;
}

bool AVFoundationMediaLoader::Open(const MediaURL& url)
{
    if (m_Asset || url.IsEmpty())
        return false;
    m_Asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(url));
    // The delegate has to be in place before the load below starts, because the bytes of a
    // "quarnvideo" asset come from this loader.
    if (m_DataProvider)
        m_Asset->GetResourceLoader().SetDelegate(this);
    // m_FailedLoadTracksAttempts is left alone here: Prepare reopens through this method, and a
    // reset would make its retries endless.
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = m_SourceHasAlpha = false;
    m_PendingAudioTaps = 0;
    m_ReadChunkSize = 0;
    m_TrackWidth = m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_Initialized = true;
    // A stream's duration is not loaded before preparation.
    std::vector<std::string> keys = {"tracks", "playable"};
    if (!IsHttpURL(url))
        keys.push_back("duration");
    // The inner block reads m_Asset when it runs, not when it is queued, so after a Close it hands
    // Prepare a null asset instead of a dangling pointer.
    m_Asset->LoadValuesAsynchronously(keys, [this, keys] { UpdateQueueAdd([this, keys] { Prepare(m_Asset.Get(), keys); }); });
    return true;
}

bool AVFoundationMediaLoader::OpenWithURL(const core::string& url, MediaURLOrigin origin)
{
    bool opened = false;
    if (!url.empty())
    {
        // The separators are changed before the path rule is applied, because StaysInsideData
        // splits at '/' only: "a\..\b" has to become "a/../b" for its ".." to be found.
        core::string corrected = url;
        if (corrected.find('\\') != core::string::npos)
        {
            LogWarning(Format("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n%s\n",
                              url.c_str()));
            for (char& c : corrected)
                if (c == '\\')
                    c = '/';
        }
        MediaURL target = MediaURL::WithString(corrected.c_str());
        // HTTP URLs go to Open as they are; the rule about the Data folder concerns only what will
        // become a file path.
        if (!target.IsHttpURL())
        {
            if (origin == MediaURLOrigin::kCode || StaysInsideData(corrected))
                target = MediaURL::FileURLWithPath(VideoURLToLocalPath(corrected).c_str());
            else
            {
                LogWarning(Format("Video URL \"%s\" is not opened: data may name only files inside the Data folder.", corrected.c_str()));
                // Open refuses an empty URL, which leads to the common failure path below.
                target = MediaURL();
            }
        }
        opened = Open(target);
    }
    if (opened)
        return true;
    // Close resets the status and clears the callbacks, so the failure is recorded after it and is
    // seen through GetStatus, not through the error callback. A call made while an asset is
    // already open ends here too and closes that asset.
    Close();
    m_Status = kStatusFailed;
    return false;
}

bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    bool opened = false;
    if (!m_DataProvider && !path.empty())
    {
        // Created before Open, which installs the resource delegate only when a provider exists.
        // If Init or Open fails, the Close below destroys it.
        m_DataProvider = new (AllocateMemory(sizeof(VideoDataFileProvider), alignof(VideoDataFileProvider), kMemVideo, 0, kSourceFile, __LINE__))
            VideoDataFileProvider();
        if (m_DataProvider->Init(path.c_str(), offset, size))
            opened = Open(MediaURL::WithString("quarnvideo://" + MediaAddPercentEscapes(path.c_str())));
    }
    if (opened)
        return true;
    Close();
    m_Status = kStatusFailed;
    return false;
}

// Runs from the update queue once the keys have finished loading. It checks each key, then builds
// the player item, from a composition when the asset is playable and from the asset itself
// otherwise, and puts it into a new player. The rest of the opening follows from the observers
// registered here.
void AVFoundationMediaLoader::Prepare(MediaAsset* asset, const std::vector<std::string>& keys)
{
    // The asset was closed after its load was queued.
    if (!asset)
        return;
    for (const std::string& key : keys)
    {
        std::string reason;
        if (asset->StatusOfValueForKey(key, &reason) == kMediaKeyValueStatusLoaded)
            continue;
        // A copy, because releasing m_Asset below may destroy the asset that holds the URL.
        const MediaURL url = asset->GetURL();
        // A refusal that another load would meet again (a remote clip past
        // its size limit) is not tried again.
        if (key == "tracks" && !asset->IsLoadRefused() && m_FailedLoadTracksAttempts++ <= 3)
        {
            // The old asset is dropped first, since Open refuses while one exists. The counter
            // passes at 0, 1, 2 and 3, so four reopenings are tried and the fifth failed load is
            // reported.
            m_Asset = MediaRef<MediaAsset>();
            if (Open(url))
                return;
        }
        m_Status = kStatusFailed;
        if (reason.empty())
            ReportError("Player failed to load \"%s\"", url.GetAbsoluteString().c_str());
        else
            ReportError("Player failed to load \"%s\"\n%s", url.GetAbsoluteString().c_str(), reason.c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    if (!asset->IsPlayable())
        LogWarning("Video unsupported by hardware: may not play smoothly or play at all.");
    if (asset->IsPlayable())
    {
        m_Composition = MediaRef<MediaComposition>::Adopt(new MediaComposition());
        m_Composition->InsertTimeRangeOfAsset(kMediaTimeZero, asset->GetDuration(), asset, kMediaTimeZero);
        // The composition is squeezed to half the asset's duration for now, 10 seconds into 5;
        // ObserveItemStatus stretches it back to the full duration when the item is ready to play.
        m_Composition->ScaleTimeRangeToDuration(kMediaTimeZero, m_Composition->GetDuration(), DivideCMTime(m_Asset->GetDuration(), 2));
        m_PlayerItem = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithComposition(m_Composition.Get()));
    }
    else
    {
        m_Composition = MediaRef<MediaComposition>();
        // Without a composition nothing is compressed, so item time and source time are the same.
        m_CompositionRateMultiplier = 1;
        m_PlayerItem = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(asset));
    }
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", URLText().c_str());
        return;
    }
    m_PlayerItem->AddObserver(this);
    // The player starts empty so that the direct audio sink is in place before the item goes in.
    m_Player = MediaRef<MediaPlayer>::Adopt(MediaPlayer::CreateWithPlayerItem(nullptr));
    m_Player->SetDirectAudioSink(this);
    m_Player->ReplaceCurrentItemWithPlayerItem(m_PlayerItem.Get());
    m_Player->AddObserver(this);
}

void AVFoundationMediaLoader::ItemStatusChanged(MediaPlayerItem& item)
{
    // Read on the decoding thread; acted on from the queue.
    MediaPlayerItem* changed = &item;
    UpdateQueueAdd([this, changed] { ObserveItemStatus(changed); });
}

void AVFoundationMediaLoader::ObserveItemStatus(MediaPlayerItem* item)
{
    // The queued pointer may belong to an item released since, so it is only compared, and is not
    // dereferenced unless it is the current item.
    if (item != m_PlayerItem.Get())
        return;
    // Taken before the flags change, so that ObserveBothReady can tell the step that completes the
    // pair from a later repeat. The tracks and the current item may become ready in either order.
    const bool wereBothReady = m_PlayerItemReady && m_AssetTracksReady;
    const MediaPlayerItemStatus status = item->GetStatus();
    if (status == kMediaPlayerItemStatusFailed)
        ReportError("Error decoding %s\n%s", URLText().c_str(), item->GetError().c_str());
    // A failed item leaves here after its report. The second condition makes the track facts be
    // read once per open, however often the status changes.
    if (status != kMediaPlayerItemStatusReadyToPlay || m_AssetTracksReady)
        return;
    const std::vector<MediaTrackInfo> video = m_Asset->TracksWithMediaType(MediaType::kVideo);
    if (video.empty())
    {
        ReportError("No video tracks found in %s", URLText().c_str());
        return;
    }
    // The first video track supplies the size, rate and duration; it is also the one that
    // ConfigureOutput leaves enabled.
    const MediaTrackInfo& track = video.front();
    m_TrackWidth = track.width;
    m_TrackHeight = track.height;
    m_TimeScale = track.naturalTimeScale;
    m_Duration = track.durationSeconds;
    m_FrameRate = track.nominalFrameRate;
    m_SourceHasAlpha = TrackHasAlpha(track);
    m_ReadChunkSize = ComputeReadChunkSize(track.estimatedDataRate, m_FrameRate);
    m_AssetTracksReady = true;
    // Dividing by 1 restores the asset's full duration, undoing the halving done in Prepare.
    m_CompositionRateMultiplier = 1;
    if (m_Composition)
        m_Composition->ScaleTimeRangeToDuration(kMediaTimeZero, m_Composition->GetDuration(),
                                                DivideCMTime(m_Asset->GetDuration(), m_CompositionRateMultiplier));
    ObserveBothReady(wereBothReady);
}

void AVFoundationMediaLoader::PlayerCurrentItemChanged(MediaPlayer&, MediaPlayerItem* item)
{
    if (!item)
        return;
    const bool wereBothReady = m_PlayerItemReady && m_AssetTracksReady;
    m_PlayerItemReady = true;
    // The audio configuration enables the tracks it serves.
    for (const MediaTrackInfo& track : m_Asset->TracksWithMediaType(MediaType::kAudio))
        item->SetTrackEnabled(track.index, false);
    ObserveBothReady(wereBothReady);
}

void AVFoundationMediaLoader::ObserveBothReady(bool wereBothReady)
{
    // Queued, not called, so the output is configured from a later flush of the update queue and
    // not inside the notice that completed the pair.
    if (!wereBothReady && m_PlayerItemReady && m_AssetTracksReady)
        UpdateQueueAdd([this] { ConfigureOutput(); });
}

void AVFoundationMediaLoader::ConfigureOutput()
{
    // An existing output means the configuration has already run, and a missing item means the
    // loader was closed while this block waited.
    if (m_VideoOutput || !m_PlayerItem)
        return;
    m_VideoOutput = MediaRef<MediaVideoOutput>::Adopt(MediaVideoOutput::Create(kMediaPixelFormat32BGRA));
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput.Get());
    ConfigureAudioOutput();
    bool first = true;
    for (const MediaTrackInfo& track : m_Asset->TracksWithMediaType(MediaType::kVideo))
    {
        m_PlayerItem->SetTrackEnabled(track.index, first);
        first = false;
    }
    // Set before the callback, but it is only part of IsReady: while audio taps are pending,
    // IsReady still answers false inside the callback.
    m_PlayerReady = true;
    if (m_ReadyCallback)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // Starts a playback requested before the player was ready. The state is read after the
    // callback, so a change made there counts, and a Close there leaves it stopped.
    if (m_PlayState == kPlayRequested)
        Play();
}

bool AVFoundationMediaLoader::IsReady() const
{
    return m_Player && m_PlayerReady && m_PendingAudioTaps == 0;
}

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(Callback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(Callback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

void AVFoundationMediaLoader::UpdateQueueAdd(Block block)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_UpdateQueueLock);
    // Tested under the lock. StopOutput clears the record before it takes this lock to empty the
    // queue, so a block is either removed by that or refused here.
    if (!IsTerminated())
        m_UpdateQueue.push_back(std::move(block));
}

void AVFoundationMediaLoader::UpdateQueueFlush()
{
    // The blocks run from a local list with the lock released, because some of them queue further
    // blocks, which would otherwise wait forever on the same lock. What they add runs in the next
    // flush.
    std::vector<Block> blocks;
    {
        // Producers go on filling an empty queue while these run.
        ReadWriteSpinLock::AutoWriteLock lock(m_UpdateQueueLock);
        blocks.swap(m_UpdateQueue);
    }
    for (Block& block : blocks)
    {
        // A block may itself call StopOutput, which empties m_UpdateQueue but cannot reach this
        // local list.
        if (IsTerminated())
            break;
        block();
    }
}

void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Formatted at once, because the arguments are valid only during the call; the queued block
    // carries its own copy of the text.
    const core::string message = VFormat(format, arguments);
    va_end(arguments);
    if (IsMainThread())
    {
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    UpdateQueueAdd([this, message] {
        // The callback is looked up when the block runs, so a report still queued when Close
        // clears the callbacks is dropped.
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
    });
}

void AVFoundationMediaLoader::ResetPlaybackFields()
{
    m_TrackWidth = m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_PlaybackRate = 1.0f;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PendingAudioTaps = 0;
    m_PlayerItemReady = false;
    // This also returns GetTimeScale to its default answer, although m_TimeScale itself keeps its
    // old value.
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_PlayState = kStopped;
    m_Status = kStatusNone;
    m_LastProducedPixelBufferTime = kDistantPast;
    m_HaveReportedConnectivityError = false;
    m_Looping = false;
    // The owner has to set its callbacks again after every Close, including the one made by a
    // failed OpenWithURL or OpenWithFile.
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget = m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}

// The order matters: observers go first so the teardown sends them no notices, then loading and
// decoding stop, and only then are the objects they use released. The update queue is not emptied;
// blocks left from the opening find a null asset, item or callback and do nothing.
void AVFoundationMediaLoader::Close()
{
    if (m_Player)
    {
        m_Player->Pause();
        m_Player->RemoveObserver(this);
    }
    if (m_PlayerItem)
        m_PlayerItem->RemoveObserver(this);
    if (m_Asset)
    {
        // Waits for a request the delegate is answering, and for the load.
        m_Asset->GetResourceLoader().SetDelegate(nullptr);
        m_Asset->CancelLoading();
    }
    if (m_PlayerItem && m_VideoOutput)
        m_PlayerItem->RemoveOutput(m_VideoOutput.Get());
    // The decoding stops here: nothing calls the taps or the sink after it.
    if (m_Player)
        m_Player->ReplaceCurrentItemWithPlayerItem(nullptr);
    // Has to follow the removal of the current item, since until then the decoding may still be
    // calling the taps.
    ReleaseAudioOutputs();
    m_VideoOutput = MediaRef<MediaVideoOutput>();
    m_Asset = MediaRef<MediaAsset>();
    m_PlayerItem = MediaRef<MediaPlayerItem>();
    m_Composition = MediaRef<MediaComposition>();
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kMediaTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player = MediaRef<MediaPlayer>();
    {
        SimpleLock::AutoLock lock(m_DataProviderLock);
        if (m_DataProvider)
        {
            // The counterpart of the placement new in OpenWithFile. Clearing the delegate above
            // has already waited for a request that was being answered.
            m_DataProvider->~VideoDataFileProvider();
            FreeMemory(m_DataProvider, kMemVideo);
            m_DataProvider = nullptr;
        }
    }
    ResetPlaybackFields();
}

void AVFoundationMediaLoader::StopOutput()
{
    // Cleared before the lock is taken: the other way round, a block could be accepted after the
    // queue was emptied.
    m_PlayerPriv = nullptr;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_UpdateQueueLock);
        m_UpdateQueue.clear();
    }
    // The taps go on silencing the platform but queue nothing.
    if (m_PlayerItem)
        if (std::shared_ptr<const MediaAudioMix> mix = m_PlayerItem->GetAudioMix())
            for (const MediaAudioMixInputParameters& parameters : mix->inputParameters)
                if (parameters.tap)
                    MarkAudioTapStopped(parameters.tap.Get());
}
