#pragma once
// The engine's video back end over the media layer: one loader plays one
// media source (a local file, or a byte range of a larger file served
// through the "quarnvideo" scheme) through a media player. Its owner (the
// platform playback, which hands it a PlayerPriv record) opens a source,
// polls readiness, plays, pauses, seeks and changes the rate, advances the
// media clock with the engine's unscaled time, asks for the pixel buffer of
// the time it shows, and drains the loader's update queue on the main
// thread: the media layer's threads never call the owner, they queue blocks
// that UpdateQueueFlush runs. Rates far from 1 play a composition of the
// asset time-compressed by a power of two (the composition rate
// multiplier), the player's own rate divided by it. Source time (the
// file's, in which the owner speaks) and item time differ by the multiplier.
//
// The audio half (taps into the owner's sample providers, the platform's
// own playback of untapped tracks with volume and mute) is in
// AVFoundationMediaLoaderAudio.cpp, the "quarnvideo" serving in
// AVFoundationMediaLoaderData.cpp.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Media/MediaAudioMix.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/MediaResourceLoader.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioSampleProvider;
class AudioSampleProviderChannel;
class VideoDataFileProvider;
struct PlayerPriv;

// Where a URL given to OpenWithURL comes from: data (a scene, an asset)
// may name only paths inside the Data folder; code may name any file.
enum class MediaURLOrigin
{
    kData,
    kCode,
};

// Per-track volume and mute of the platform's own playback (mute 0 or 1).
struct DirectAudioInfo
{
    float volume = 1.0f;
    float mute = 0.0f;
};

class AVFoundationMediaLoader : private MediaPlayerItemObserver, private MediaPlayerObserver, private MediaResourceLoaderDelegate, private MediaDirectAudioSink
{
public:
    using ErrorCallback = void (*)(void* target, const core::string& message);
    using Callback = void (*)(void* target);
    using Block = std::function<void()>;

    // Status values of the loader's own.
    static constexpr int32_t kStatusNone = 0;
    static constexpr int32_t kStatusFailed = 2;
    // Play states.
    static constexpr int32_t kPlayRequested = 0;
    static constexpr int32_t kPlaying = 1;
    static constexpr int32_t kStopped = 2;

    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    // Tears everything down (safe more than once); the record, the split
    // alpha, the direct-audio infos, the frame rate and the chunk size stay.
    void Close();
    // Terminated: no queued block runs and no block is accepted; the taps go silent.
    void StopOutput();

    // Each answers true when the asynchronous load started; false leaves
    // the status failed and the loader closed.
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    bool OpenWithURL(const core::string& url, MediaURLOrigin origin = MediaURLOrigin::kData);
    // False, changing nothing, while an asset exists.
    bool Open(const MediaURL& url);
    static bool SchemeSupported(const std::string& scheme) { return scheme == "quarnvideo"; }

    bool IsReady() const;
    bool IsPlaying() const { return m_PlayState != kStopped; }
    bool IsTerminated() const { return m_PlayerPriv.load() == nullptr; }
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }

    void Play();
    void Pause();
    void Stop();
    // An exact seek without a completion callback.
    void SeekTo(const MediaTime& sourceTime);
    void SeekTo(const MediaTime& time, bool doCallbacks, Callback completion, void* completionTarget, const MediaTime& toleranceBefore,
                const MediaTime& toleranceAfter);
    bool CanStep() const;
    void StepForward();
    // Applied at once while playing.
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    // Ignored before the loader is ready.
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Looping; }
    // The media clock moved by the owner's unscaled seconds (main thread).
    void AdvanceMediaClock(double seconds);

    double GetFrameRate() const { return m_FrameRate; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_Duration; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const { return static_cast<uint32_t>(m_TrackHeight); }
    // 0 opaque, 1 with alpha.
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    MediaTime GetCurrentTime() const;
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize; }
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    // A multiplier change waits for its seek.
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    int32_t GetFailedLoadTracksAttempts() const { return m_FailedLoadTracksAttempts; }
    MediaPlayer* GetPlayer() const { return m_Player.Get(); }

    // The new frame for the source time (the caller owns a reference), or null.
    MediaPixelBuffer* CopyPixelBufferForItemTime(const MediaTime& sourceTime);

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(Callback callback, void* target);
    void SetReachedEndCallback(Callback callback, void* target);

    // Any thread; dropped once terminated.
    void UpdateQueueAdd(Block block);
    // Main thread: runs what was queued before the flush, in order.
    void UpdateQueueFlush();
    // The message to the error callback, on the main thread.
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Audio (AVFoundationMediaLoaderAudio.cpp).
    bool ConfigureAudioOutput();
    uint16_t GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track) const;
    // A new counted reference (the caller releases it), or null.
    AudioSampleProvider* GetSampleProvider(uint16_t track) const;
    const MediaAudioFormat* GetAudioFormat(uint16_t track) const;
    bool HasEnabledAudioSource(uint16_t track) const;
    uint16_t GetAudioChannelCount(uint16_t track) const;
    uint32_t GetAudioSampleRate(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;
    // The tap of the track's slot, or null.
    MediaAudioTap* GetAudioTap(uint16_t track) const { return track < m_AudioTaps.size() ? m_AudioTaps[track] : nullptr; }
    int32_t GetPendingAudioTaps() const { return m_PendingAudioTaps; }

    // Data serving (AVFoundationMediaLoaderData.cpp); the request's own thread.
    bool ShouldWaitForLoadingOfRequestedResource(MediaResourceLoader& loader, MediaResourceLoadingRequest& request) override;
    void DidCancelLoadingRequest(MediaResourceLoader& loader, MediaResourceLoadingRequest& request) override;
    // The chunk size the serving uses; the tracks' data rate sets it.
    void SetReadChunkSizeForTests(uint64_t size) { m_ReadChunkSize = size; }

    // The chunk size for a track's data rate and frame rate: the quotient's
    // nearer power of two, 128 KiB to 16 MiB.
    static uint64_t ComputeReadChunkSize(float estimatedDataRate, double frameRate);
    // Time conversion: t / n, exact where the timescale allows.
    static MediaTime DivideCMTime(const MediaTime& time, int32_t divisor);
    static bool TrackHasAlpha(const MediaTrackInfo& track);
    static bool IsHttpURL(const MediaURL& url) { return url.IsHttpURL(); }

private:
    struct AudioTapStorage;
    struct DirectAudioOutput;

    // Steps of the open, run from the queue.
    void Prepare(MediaAsset* asset, const std::vector<std::string>& keys);
    void ConfigureOutput();
    void ObserveItemStatus(MediaPlayerItem* item);
    void ObserveBothReady(bool wereBothReady);
    void SetEffectivePlayerRate(float rate);
    void PlayerReachedEnd();
    void HandleStallNotification();
    MediaTime SourceToItemTime(const MediaTime& time) const { return DivideCMTime(time, m_CompositionRateMultiplier); }
    MediaTime ItemToSourceTime(const MediaTime& time) const { return MediaTimeMultiply(time, m_CompositionRateMultiplier); }
    const std::string& URLText() const;
    void ResetPlaybackFields();

    // The media layer's notices.
    void ItemStatusChanged(MediaPlayerItem& item) override;
    void ItemDidPlayToEndTime(MediaPlayerItem& item) override;
    void ItemFailedToPlayToEndTime(MediaPlayerItem& item, const std::string& error) override;
    void ItemPlaybackStalled(MediaPlayerItem& item) override;
    void PlayerCurrentItemChanged(MediaPlayer& player, MediaPlayerItem* item) override;
    // The platform's own playback of untapped tracks (the decoding thread).
    void PlayDirectAudio(int32_t trackIndex, const float* interleaved, uint32_t frames, uint16_t channels, uint32_t sampleRate) override;
    void DirectAudioDiscontinuity() override;

    // Audio internals.
    static void AudioTapInit(MediaAudioTap* tap, void* clientInfo, void** storageOut);
    static void AudioTapFinalize(MediaAudioTap* tap);
    // After StopOutput the tap's process only silences.
    static void MarkAudioTapStopped(MediaAudioTap* tap);
    static void FlushStoppedTapProvider(AudioTapStorage& storage);
    static void AudioTapPrepare(MediaAudioTap* tap, uint32_t maxFrames, const MediaAudioFormat& format);
    static void AudioTapProcess(MediaAudioTap* tap, uint32_t frames, uint32_t flags, MediaAudioBufferList* bufferList, uint32_t* framesOut,
                                uint32_t* flagsOut);
    void AudioTapSetUp(MediaAudioTap* tap, uint64_t tapGeneration, uint32_t maxFrames, uint16_t channels, uint32_t sampleRate);
    std::vector<MediaTrackInfo> AssetAudioTracks() const;
    void ApplyDirectVolume(uint16_t track, float volume);
    void ReleaseAudioOutputs();

    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaPlayerItem> m_PlayerItem;
    MediaRef<MediaComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    MediaTime m_PendingSeekTime = kMediaTimeInvalid;
    bool m_ChangingCompositionRateMultiplier = false;
    MediaRef<MediaPlayer> m_Player;
    MediaRef<MediaVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    SimpleLock m_DataProviderLock;
    dynamic_array<MediaAudioTap*> m_AudioTaps;
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    int32_t m_PendingAudioTaps = 0;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    std::atomic<uint64_t> m_ReadChunkSize{0};
    int32_t m_FailedLoadTracksAttempts = 0;
    int32_t m_PlayState = kStopped;
    double m_TrackWidth = 0.0;
    double m_TrackHeight = 0.0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0.0;
    float m_PlaybackRate = 1.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha;
    int32_t m_Status = kStatusNone;
    // Seconds on the monotonic clock; -infinity is the distant past.
    double m_LastProducedPixelBufferTime;
    bool m_HaveReportedConnectivityError = false;
    ErrorCallback m_ErrorCallback = nullptr;
    Callback m_ReadyCallback = nullptr;
    Callback m_ReachedEndCallback = nullptr;
    Callback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::vector<Block> m_UpdateQueue;
    ReadWriteSpinLock m_UpdateQueueLock;
    std::atomic<PlayerPriv*> m_PlayerPriv;

    // What the platform plays itself here goes through sample providers.
    std::mutex m_DirectAudioLock;
    std::vector<DirectAudioOutput*> m_DirectAudioOutputs;
    std::vector<MediaAudioFormat> m_AudioFormats;
    // Bumped by Close: set-ups queued by taps of before are dropped.
    uint64_t m_TapGeneration = 0;
};
