#pragma once
// One playable item over an asset or a composition: its clock (item time),
// its tracks' enabled flags, its video outputs and audio mix, and its seeks.
// While a player holds it as its current item a decoding thread of its own
// demuxes and decodes ahead of the clock: pictures for the outputs, slices
// for the audio taps, the platform's own playback of untapped tracks
// through the player's direct sink. Observers hear of its status, its end,
// failures and stalls (the decoding thread more than a second behind the
// clock) on the thread that notices them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaAudioMix.h"
#include "Platform/Media/MediaComposition.h"
#include "Platform/Media/MediaPixelBuffer.h"
#include "Platform/Media/MediaVideoOutput.h"
#include "Runtime/Threads/SystemThread.h"

enum MediaPlayerItemStatus : int32_t
{
    kMediaPlayerItemStatusUnknown = 0,
    kMediaPlayerItemStatusReadyToPlay = 1,
    kMediaPlayerItemStatusFailed = 2,
};

class MediaPlayerItem;

class MediaPlayerItemObserver
{
public:
    virtual ~MediaPlayerItemObserver() = default;
    // The decoding thread; also at once when added, with the status then.
    virtual void ItemStatusChanged(MediaPlayerItem& item) = 0;
    // The thread that advanced the clock to the end.
    virtual void ItemDidPlayToEndTime(MediaPlayerItem& item) = 0;
    // The decoding thread: the bytes stopped before the end.
    virtual void ItemFailedToPlayToEndTime(MediaPlayerItem& item, const std::string& error) = 0;
    // The decoding thread, once until it catches up again.
    virtual void ItemPlaybackStalled(MediaPlayerItem& item) = 0;
};

using MediaSeekCompletion = std::function<void(bool finished)>;

class MediaPlayerItem : public MediaRefCounted
{
public:
    // Null without an asset or a composition holding one.
    static MediaPlayerItem* CreateWithAsset(MediaAsset* asset);
    static MediaPlayerItem* CreateWithComposition(MediaComposition* composition);

    MediaAsset* GetAsset() const { return m_Asset.Get(); }
    void AddObserver(MediaPlayerItemObserver* observer);
    // Waits for a notification under way to that observer to end.
    void RemoveObserver(MediaPlayerItemObserver* observer);

    MediaPlayerItemStatus GetStatus() const;
    const std::string& GetError() const { return m_Error; }
    MediaTime GetDuration() const;
    MediaTime GetCurrentTime() const;
    double GetSpeedUp() const;

    // Every track starts enabled.
    void SetTrackEnabled(int32_t trackIndex, bool enabled);
    bool IsTrackEnabled(int32_t trackIndex) const;

    void AddOutput(MediaVideoOutput* output);
    void RemoveOutput(MediaVideoOutput* output);
    void SetAudioMix(const std::shared_ptr<const MediaAudioMix>& mix);
    std::shared_ptr<const MediaAudioMix> GetAudioMix() const;

    bool CanStepForward() const;
    // Moves the clock by whole frames while paused.
    void StepByCount(int32_t count);
    // The clock goes to the time at once; the completion runs with true on
    // the decoding thread once the pictures and sound follow it, or with
    // false (on the caller's thread) when a later seek replaces it.
    void SeekToTime(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter, MediaSeekCompletion completion);

    // The newest decoded picture due at the item time (a new reference), or null.
    MediaPixelBuffer* CopyFrameForItemTime(const MediaTime& itemTime);
    // Waits (up to the time-out) until nothing is left to decode for the
    // present clock; false on time-out or when no decoding runs.
    bool WaitUntilCaughtUp(double timeoutSeconds);
    // Tests hold the decoding thread between its turns to order what it sees.
    void HoldDecodingForTests(bool hold);

private:
    friend class MediaPlayer;
    MediaPlayerItem(MediaAsset* asset, MediaComposition* composition);
    ~MediaPlayerItem() override;

    // What the player does to its current item.
    void StartDecoding(MediaDirectAudioSink* sink);
    void StopDecoding();
    void SetRate(float rate);
    void SetDirectSink(MediaDirectAudioSink* sink);
    // Advances the clock; true when it reached the end now.
    bool AdvanceClock(double itemSeconds);
    void NotifyDidPlayToEnd();

    // With m_Lock held: the decoding thread has something new to look at.
    void MarkChanged();
    template <class Call>
    void NotifyObservers(Call call);
    // The decoding thread (MediaPlayerItemDecoding.cpp).
    void DecodeLoop();
    double DurationSeconds() const;

    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaComposition> m_Composition;
    mutable std::mutex m_ObserverLock;
    std::vector<MediaPlayerItemObserver*> m_Observers;

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    MediaPlayerItemStatus m_Status = kMediaPlayerItemStatusUnknown;
    std::string m_Error;
    MediaTime m_CurrentTime = kMediaTimeZero;
    float m_Rate = 0.0f;
    std::vector<bool> m_TrackEnabled;
    std::shared_ptr<const MediaAudioMix> m_AudioMix;
    std::vector<MediaVideoOutput*> m_Outputs;
    // Decoded pictures in source-time order.
    std::deque<MediaRef<MediaPixelBuffer>> m_Frames;
    // A decoder runs for an enabled video track; it has decoded its last picture.
    bool m_VideoActive = false;
    bool m_VideoEnded = false;
    bool m_SeekPending = false;
    uint64_t m_SeekGeneration = 0;
    MediaTime m_SeekTarget = kMediaTimeInvalid;
    MediaSeekCompletion m_SeekCompletion;
    // Bumped by every change the decoding thread must look at.
    uint64_t m_Changes = 0;
    bool m_Idle = false;
    bool m_AtEnd = false;
    bool m_StallReported = false;
    bool m_Quit = false;
    bool m_Decoding = false;
    bool m_HeldForTests = false;
    MediaDirectAudioSink* m_DirectSink = nullptr;
    SystemThread m_Thread;
};
