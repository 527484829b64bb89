#pragma once
// Plays one current item at a rate along a media clock that its owner
// advances (the engine's unscaled time, a fake clock in tests): the clock
// moves the item's time by elapsed × rate. At the item's end the player
// pauses, or with no action at the end keeps its rate and waits there; either
// way the item's observers hear of the end. The item's untapped audio tracks
// play through the direct sink the owner gives, if any.
#include <functional>
#include <mutex>
#include <vector>
#include "Platform/Media/MediaPlayerItem.h"

class MediaPlayer;

class MediaPlayerObserver
{
public:
    virtual ~MediaPlayerObserver() = default;
    // The current item changed (also at once when added); null: none.
    virtual void PlayerCurrentItemChanged(MediaPlayer& player, MediaPlayerItem* item) = 0;
};

enum MediaPlayerActionAtItemEnd : int32_t
{
    kMediaPlayerActionAtItemEndAdvance = 0,
    kMediaPlayerActionAtItemEndPause = 1,
    kMediaPlayerActionAtItemEndNone = 2,
};

class MediaPlayer : public MediaRefCounted
{
public:
    // The item (may be null) becomes current.
    static MediaPlayer* CreateWithPlayerItem(MediaPlayerItem* item);

    void AddObserver(MediaPlayerObserver* observer);
    void RemoveObserver(MediaPlayerObserver* observer);
    MediaPlayerItem* GetCurrentItem() const { return m_Item.Get(); }
    // The old item stops decoding; the new one starts.
    void ReplaceCurrentItemWithPlayerItem(MediaPlayerItem* item);

    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    void SetRate(float rate);
    float GetRate() const { return m_Rate; }
    void SetActionAtItemEnd(MediaPlayerActionAtItemEnd action) { m_ActionAtItemEnd = action; }
    MediaPlayerActionAtItemEnd GetActionAtItemEnd() const { return m_ActionAtItemEnd; }
    // Zero without an item.
    MediaTime GetCurrentTime() const;
    void SeekToTime(const MediaTime& time);
    void SeekToTime(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter, MediaSeekCompletion completion);

    // The media clock moved by the seconds; main thread.
    void AdvanceClock(double seconds);
    // Not owned; the current item's untapped audio goes there.
    void SetDirectAudioSink(MediaDirectAudioSink* sink);
    // The current item's decoding has caught up with its clock.
    bool WaitUntilCaughtUp(double timeoutSeconds) const;

private:
    MediaPlayer() = default;
    ~MediaPlayer() override;

    MediaRef<MediaPlayerItem> m_Item;
    float m_Rate = 0.0f;
    MediaPlayerActionAtItemEnd m_ActionAtItemEnd = kMediaPlayerActionAtItemEndPause;
    MediaDirectAudioSink* m_DirectSink = nullptr;
    std::mutex m_ObserverLock;
    std::vector<MediaPlayerObserver*> m_Observers;
};
