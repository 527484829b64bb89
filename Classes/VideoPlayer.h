#pragma once
// The shell's own movie player, independent of the engine's video module:
// it loads one URL, tells its delegate when it is ready, when it reached the
// end and when something failed, and plays either into a view (which shows
// the player's pictures) or, for local files, into a texture: a reader
// decodes the video track beside the player and each texture query answers
// the texture of the frame the player's clock selects. The player's clock
// moves only when the owner advances it (unscaled time), and the asset's and
// the item's notices reach the delegate when the owner calls Update on the
// main thread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "Classes/CVTextureCache.h"
#include "Classes/VideoPlayerAudio.h"
#include "Platform/Media/MediaAssetReader.h"
#include "Platform/Media/MediaPlayer.h"

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // The error's text, or null for a failure without one.
    virtual void OnPlayerError(const char* error) = 0;
};

// A view that shows a player's pictures.
class VideoPlayerView
{
public:
    MediaPlayer* GetPlayer() const { return m_Player.Get(); }
    void SetPlayer(MediaPlayer* player) { m_Player = MediaRef<MediaPlayer>(player); }

private:
    MediaRef<MediaPlayer> m_Player;
};

struct VideoPlayerSize
{
    double width = 0.0;
    double height = 0.0;
};

class VideoPlayer : private MediaPlayerItemObserver, private MediaPlayerObserver
{
public:
    VideoPlayer();
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Only local files play into a texture.
    static bool CanPlayToTexture(const MediaURL& url) { return url.IsFileURL(); }
    // The two aspect ratios agree.
    static bool CheckScalingModeAspectFill(const VideoPlayerSize& video, const VideoPlayerSize& screen);

    VideoPlayerDelegate* delegate = nullptr;

    // True when the asynchronous load started.
    bool LoadVideo(const MediaURL& url);
    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    // Plays without attaching an output.
    bool PlayVideoPlayer();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    // To the whole second.
    void SeekTo(float seconds);
    void SeekToTimestamp(const MediaTime& time);
    // The native texture of the current frame, 0 when none.
    intptr_t CurFrameTexture();
    bool SetAudioVolume(float volume);
    bool ReadyToPlay() const { return m_PlayerReady; }
    VideoPlayerSize VideoSize() const { return m_VideoSize; }
    MediaTime Duration() const { return m_Duration; }
    float DurationSeconds() const;
    void UnloadPlayer();
    MediaPlayer* GetPlayer() const { return m_Player.Get(); }
    // The reader's video output while a movie plays to textures.
    const MediaAssetReaderTrackOutput* GetVideoOutput() const { return m_VideoOut.Get(); }

    // The owner's unscaled seconds move the player's clock.
    void AdvanceClock(double seconds);
    // Main thread: delivers what the media layer's threads noticed.
    void Update();

    void ReportError(const char* error, const char* category);
    void ReportErrorWithString(const char* message, const char* category);

    // A player whose audio route changed restarts at the next texture query.
    static void SetAudioRouteChanged() { gAudioRouteChanged = true; }

private:
    void PrepareAsset(uint64_t load, const std::vector<std::string>& keys);
    bool StartPlaying(const std::function<bool()>& prepare);
    bool PrepareReader();
    void CleanupTextureCache();
    void CleanupReader();
    void CleanupPlayer();
    void Queue(std::function<void()> block);
    void BecomeReadyIfBothSeen();

    void ItemStatusChanged(MediaPlayerItem& item) override;
    void ItemDidPlayToEndTime(MediaPlayerItem& item) override;
    void ItemFailedToPlayToEndTime(MediaPlayerItem&, const std::string&) override {}
    void ItemPlaybackStalled(MediaPlayerItem&) override {}
    void PlayerCurrentItemChanged(MediaPlayer& player, MediaPlayerItem* item) override;

    static bool gAudioRouteChanged;

    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaPlayerItem> m_PlayerItem;
    MediaRef<MediaPlayer> m_Player;
    MediaRef<MediaAssetReader> m_Reader;
    MediaRef<MediaAssetReaderTrackOutput> m_VideoOut;
    MediaSampleBuffer* m_CMSampleBuffer = nullptr;
    CMVideoSampling m_VideoSampling;
    MediaTime m_Duration = kMediaTimeZero;
    MediaTime m_CurTime = kMediaTimeZero;
    MediaTime m_CurFrameTimestamp = kMediaTimeZero;
    MediaTime m_LastFrameTimestamp = kMediaTimeZero;
    VideoPlayerSize m_VideoSize;
    // The movie's sound, playing once the player starts.
    VideoPlayerAudio m_Audio;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;

    // Bumped by every load and unload: notices of an earlier asset are dropped.
    uint64_t m_LoadGeneration = 0;
    std::mutex m_QueueLock;
    std::vector<std::function<void()>> m_Queue;
};
