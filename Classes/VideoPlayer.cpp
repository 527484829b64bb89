/*
 * Plays one movie as a chain of steps driven by queued notices. LoadVideo starts an asynchronous
 * load whose completion queues PrepareAsset; that builds the item and the player, and their
 * notices set m_AssetReady and m_ItemReady. When both are set, m_PlayerReady lets StartPlaying
 * run, which the three Play methods share. The media callbacks do no work themselves: they append
 * to m_Queue, and Update runs the blocks on its caller's thread. UnloadPlayer takes everything
 * back to the empty state.
 */
#include "Classes/VideoPlayer.h"
#include <cmath>
#include "Runtime/Utilities/LogAssert.h"

bool VideoPlayer::gAudioRouteChanged = false;

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer()
{
    UnloadPlayer();
}

bool VideoPlayer::CheckScalingModeAspectFill(const VideoPlayerSize& video, const VideoPlayerSize& screen)
{
    // These three are divisors, directly or through the screen's aspect. A zero video width needs
    // no test: it scales the height to 0, which can't match.
    if (video.height == 0.0 || screen.width == 0.0 || screen.height == 0.0)
        return false;
    const double videoAspect = video.width / video.height;
    const double screenAspect = screen.width / screen.height;
    // Scaling by the ratio of the aspects leaves the size unchanged when they agree: 1920x1080 on
    // 1280x720 gives 1920x1080, but on 1024x768 the width becomes 2560. The cast to float drops
    // the tiny error of the double division, which ceil would otherwise round up to the next whole
    // number.
    const double width = std::ceil(static_cast<float>(video.width * videoAspect / screenAspect));
    const double height = std::ceil(static_cast<float>(video.height * videoAspect / screenAspect));
    return video.width == width && video.height == height;
}

void VideoPlayer::Queue(std::function<void()> block)
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Queue.push_back(std::move(block));
}

void VideoPlayer::Update()
{
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        // The blocks are taken out under the lock and run without it, so a block may call Queue
        // without deadlock. What it adds waits for the next Update.
        blocks.swap(m_Queue);
    }
    for (std::function<void()>& block : blocks)
        block();
}

bool VideoPlayer::LoadVideo(const MediaURL& url)
{
    if (url.IsEmpty())
        return false;
    if (m_Asset)
        m_Asset->CancelLoading();
    MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(url));
    m_Asset = asset;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // The block carries this number, and PrepareAsset compares it with the current one, so a slow
    // load that finishes after a newer LoadVideo is ignored.
    const uint64_t load = ++m_LoadGeneration;
    asset->LoadValuesAsynchronously(keys, [this, load, keys] { Queue([this, load, keys] { PrepareAsset(load, keys); }); });
    return true;
}

void VideoPlayer::PrepareAsset(uint64_t load, const std::vector<std::string>& keys)
{
    // A later load or an unload replaced the asset.
    if (load != m_LoadGeneration || !m_Asset)
        return;
    MediaAsset* asset = m_Asset.Get();
    for (const std::string& key : keys)
    {
        std::string error;
        // A failed key ends the preparation with its own error text; any other status passes, and
        // IsPlayable decides.
        if (asset->StatusOfValueForKey(key, &error) == kMediaKeyValueStatusFailed)
        {
            ReportError(error.c_str(), "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    if (m_PlayerItem)
        m_PlayerItem->RemoveObserver(this);
    m_PlayerItem = MediaRef<MediaPlayerItem>::Adopt(MediaPlayerItem::CreateWithAsset(asset));
    if (!m_PlayerItem)
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // Readiness belongs to one item, so the flags are cleared before the new item is observed.
    // Until both notices have come again, the Play methods return false.
    m_ItemReady = m_AssetReady = m_PlayerReady = false;
    m_PlayerItem->AddObserver(this);
    const bool newPlayer = !m_Player;
    if (newPlayer)
    {
        m_Player = MediaRef<MediaPlayer>::Adopt(MediaPlayer::CreateWithPlayerItem(nullptr));
        // The sink is set while the player has no item, so there is no sound yet that could miss
        // it.
        m_Player->SetDirectAudioSink(&m_Audio);
    }
    if (m_Player->GetCurrentItem() == m_PlayerItem.Get())
        m_Player->SeekToTime(kMediaTimeZero);
    else
        m_Player->ReplaceCurrentItemWithPlayerItem(m_PlayerItem.Get());
    if (newPlayer)
        m_Player->AddObserver(this);
}

void VideoPlayer::ItemStatusChanged(MediaPlayerItem& item)
{
    MediaPlayerItem* changed = &item;
    Queue([this, changed] {
        // The pointer is compared before it is used: a notice from an item that has since been
        // replaced or unloaded is dropped without touching that item.
        if (changed != m_PlayerItem.Get())
            return;
        const MediaPlayerItemStatus status = changed->GetStatus();
        if (status == kMediaPlayerItemStatusFailed)
        {
            ReportError(changed->GetError().c_str(), "prepareAsset");
            return;
        }
        // m_AssetReady makes repeated ready notices harmless: size and duration are read once per
        // item.
        if (status != kMediaPlayerItemStatusReadyToPlay || m_AssetReady)
            return;
        // A movie without a video track leaves m_VideoSize as it was.
        const std::vector<MediaTrackInfo> video = m_Asset->TracksWithMediaType(MediaType::kVideo);
        if (!video.empty())
            m_VideoSize = VideoPlayerSize{static_cast<double>(video.front().width), static_cast<double>(video.front().height)};
        m_Duration = changed->GetDuration();
        m_AssetReady = true;
        BecomeReadyIfBothSeen();
    });
}

void VideoPlayer::PlayerCurrentItemChanged(MediaPlayer&, MediaPlayerItem* item)
{
    // Losing the item says nothing about readiness.
    if (!item)
        return;
    Queue([this, item] {
        if (item != m_PlayerItem.Get() || m_ItemReady)
            return;
        m_ItemReady = true;
        BecomeReadyIfBothSeen();
    });
}

void VideoPlayer::BecomeReadyIfBothSeen()
{
    // The two notices may come in either order, so each calls here and the second one gets
    // through. m_PlayerReady keeps OnPlayerReady to one call per prepared item.
    if (!m_ItemReady || !m_AssetReady || m_PlayerReady)
        return;
    m_PlayerReady = true;
    if (delegate)
        delegate->OnPlayerReady();
}

void VideoPlayer::ItemDidPlayToEndTime(MediaPlayerItem&)
{
    Queue([this] {
        if (delegate)
            delegate->OnPlayerDidFinishPlayingVideo();
    });
}

bool VideoPlayer::StartPlaying(const std::function<bool()>& prepare)
{
    // The output is prepared before anything starts, so a failing prepare leaves the clock and the
    // sound as they were.
    if (!m_PlayerReady || !prepare())
        return false;
    m_CurFrameTimestamp = m_LastFrameTimestamp = kMediaTimeZero;
    // The voices must exist before Play, since samples that arrive for a track without a voice are
    // dropped.
    m_Audio.Start(m_Asset->TracksWithMediaType(MediaType::kAudio));
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return StartPlaying([this, view] {
        // A null view is accepted: the movie then plays without a picture.
        if (view)
            view->SetPlayer(m_Player.Get());
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return StartPlaying([this] { return PrepareReader(); });
}

bool VideoPlayer::PlayVideoPlayer()
{
    return StartPlaying([] { return true; });
}

bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    // Each start to texture gets a new reader from time zero; the one of an earlier playback is
    // cancelled first.
    CleanupReader();
    if (!CanPlayToTexture(m_Asset->GetURL()))
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = MediaRef<MediaAssetReader>::Adopt(MediaAssetReader::Create(m_Asset.Get(), &error));
    if (!m_Reader)
    {
        ReportErrorWithString(error.c_str(), "prepareReader");
        return false;
    }
    m_Reader->SetTimeRange(kMediaTimeZero, m_Duration);
    const std::vector<MediaTrackInfo> video = m_Asset->TracksWithMediaType(MediaType::kVideo);
    // A movie without a video track fails here without a report to the delegate; the false result
    // is the sign.
    if (video.empty())
        return false;
    m_VideoOut = MediaRef<MediaAssetReaderTrackOutput>::Adopt(new MediaAssetReaderTrackOutput(video.front(), kMediaPixelFormat32BGRA));
    m_VideoOut->SetAlwaysCopiesSampleData(false);
    if (!m_Reader->CanAddOutput(*m_VideoOut))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->AddOutput(m_VideoOut.Get());
    if (!m_Reader->StartReading())
    {
        ReportErrorWithString(m_Reader->GetError().c_str(), "prepareReader");
        return false;
    }
    // The sample and the sampling state of an earlier playback are let go before the state is set
    // up again.
    CleanupTextureCache();
    CMVideoSampling_Initialize(&m_VideoSampling);
    return true;
}

intptr_t VideoPlayer::CurFrameTexture()
{
    if (!m_Reader)
        return 0;
    const intptr_t result = CMVideoSampling_LastSampledTexture(&m_VideoSampling);
    const MediaTime now = m_Player->GetCurrentTime();
    if (gAudioRouteChanged && m_Player->GetRate() == 0.0f)
        m_Player->SetRate(1.0f);
    // If the clock stands still or the reader has stopped, the last texture remains the answer.
    if (MediaTimeCompare(now, m_CurTime) == 0 || m_Reader->GetStatus() != kMediaAssetReaderStatusReading)
        return result;
    // The loop below stops at the first frame later than the clock. With frames at 0, 0.033 and
    // 0.067 s and the clock at 0.05, it reads all three and the one at 0.067 becomes the texture.
    // While the clock stays below 0.067, later queries read nothing.
    m_CurTime = now;
    // Frames the clock has passed are read and dropped without becoming textures.
    while (m_Reader->GetStatus() == kMediaAssetReaderStatusReading && MediaTimeCompare(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        // The player owns one sample at a time, so the previous one is released before its pointer
        // is overwritten.
        if (m_CMSampleBuffer)
            m_CMSampleBuffer->Release();
        m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        // No further sample: the texture state is taken down and the caller gets 0.
        if (!m_CMSampleBuffer)
        {
            CleanupTextureCache();
            return 0;
        }
        m_CurFrameTimestamp = m_CMSampleBuffer->GetPresentationTimeStamp();
    }
    // The loop read no newer frame, so the texture already made still fits the clock.
    if (MediaTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0)
        return result;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    uint64_t width = 0, height = 0;
    const intptr_t texture = CMVideoSampling_SampleBuffer(&m_VideoSampling, m_CMSampleBuffer, &width, &height);
    // The size of the decoded picture replaces the one taken from the track.
    m_VideoSize = VideoPlayerSize{static_cast<double>(width), static_cast<double>(height)};
    return texture;
}

bool VideoPlayer::IsPlaying() const
{
    return m_PlayerReady && m_Player && m_Player->GetRate() != 0.0f;
}

void VideoPlayer::Pause()
{
    // m_PlayerReady implies that m_Player exists, so no separate null test is needed.
    if (m_PlayerReady && m_Player->GetRate() != 0.0f)
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (!m_PlayerReady || m_Player->GetRate() != 0.0f)
        return;
    // An exact seek to the present position also sets both frame timestamps to the clock before it
    // runs again.
    SeekToTimestamp(m_Player->GetCurrentTime());
    m_Player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(kMediaTimeZero);
}

void VideoPlayer::SeekTo(float seconds)
{
    // A timescale of 1 can't hold fractions, so 2.7 ends on a whole second.
    SeekToTimestamp(MediaTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(const MediaTime& time)
{
    if (!m_PlayerReady)
        return;
    // The two zero tolerances ask for the exact time instead of a nearby one.
    m_Player->SeekToTime(time, kMediaTimeZero, kMediaTimeZero, nullptr);
    // The frame timestamps move along with the clock. After a rewind from 10 s to 0, an old
    // timestamp of 10 s would keep CurFrameTexture from reading until the clock had passed it
    // again.
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    // A new mix with the same volume for each audio track is handed to the item. It belongs to
    // that item, so a later load needs the volume set again.
    auto mix = std::make_shared<MediaAudioMix>();
    for (const MediaTrackInfo& track : m_Asset->TracksWithMediaType(MediaType::kAudio))
    {
        MediaAudioMixInputParameters parameters;
        parameters.trackIndex = track.index;
        parameters.volume = volume;
        mix->inputParameters.push_back(parameters);
    }
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

float VideoPlayer::DurationSeconds() const
{
    return MediaTimeIsValid(m_Duration) ? static_cast<float>(MediaTimeGetSeconds(m_Duration)) : 0.0f;
}

void VideoPlayer::AdvanceClock(double seconds)
{
    if (m_Player)
        m_Player->AdvanceClock(seconds);
}

void VideoPlayer::CleanupTextureCache()
{
    if (m_CMSampleBuffer)
        m_CMSampleBuffer->Release();
    m_CMSampleBuffer = nullptr;
    CMVideoSampling_Uninitialize(&m_VideoSampling);
}

void VideoPlayer::CleanupReader()
{
    if (m_Reader)
        m_Reader->CancelReading();
    m_Reader = MediaRef<MediaAssetReader>();
    m_VideoOut = MediaRef<MediaAssetReaderTrackOutput>();
}

void VideoPlayer::CleanupPlayer()
{
    if (m_Player)
    {
        // Observing ends first, so that pausing and detaching the item cause no notices to this
        // object.
        m_Player->RemoveObserver(this);
        m_Player->Pause();
        // The decoding has stopped: nothing queues into the voices any more.
        m_Player->ReplaceCurrentItemWithPlayerItem(nullptr);
        m_Player = MediaRef<MediaPlayer>();
    }
    m_Audio.Stop();
    if (m_PlayerItem)
        m_PlayerItem->RemoveObserver(this);
    m_PlayerItem = MediaRef<MediaPlayerItem>();
}

void VideoPlayer::UnloadPlayer()
{
    CleanupTextureCache();
    CleanupReader();
    CleanupPlayer();
    if (m_Asset)
        m_Asset->CancelLoading();
    m_Asset = MediaRef<MediaAsset>();
    // The new number covers a load whose completion is still to come; clearing the queue below
    // covers notices already waiting.
    ++m_LoadGeneration;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        m_Queue.clear();
    }
    m_VideoSize = VideoPlayerSize();
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kMediaTimeZero;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

void VideoPlayer::ReportError(const char* error, const char* category)
{
    // A null error is printed as empty text but passed to the delegate as null.
    ConsolePrintf("[%s]Error: %s\n", category, error ? error : "");
    if (delegate)
        delegate->OnPlayerError(error);
}

void VideoPlayer::ReportErrorWithString(const char* message, const char* category)
{
    ConsolePrintf("[%s]Error: %s\n", category, message);
    // The message goes to the log alone; the delegate gets null, its sign for a failure without a
    // text.
    if (delegate)
        delegate->OnPlayerError(nullptr);
}
