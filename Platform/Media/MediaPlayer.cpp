/*
 * Keeps the rate, end action, observers and direct sink, and applies them to whichever item is
 * current. Seeks and clock ticks pass on to the item, which holds the time and the decoding
 * thread. Replacing the item stops the old thread before the new one starts.
 */
#include "Platform/Media/MediaPlayer.h"
#include <algorithm>

MediaPlayer* MediaPlayer::CreateWithPlayerItem(MediaPlayerItem* item)
{
    MediaPlayer* player = new MediaPlayer();
    player->ReplaceCurrentItemWithPlayerItem(item);
    return player;
}

MediaPlayer::~MediaPlayer()
{
    // Others may still hold the item, so its thread is stopped here instead of waiting for the
    // item's destructor.
    if (m_Item)
        m_Item->StopDecoding();
}

void MediaPlayer::AddObserver(MediaPlayerObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(m_ObserverLock);
    m_Observers.push_back(observer);
    // Called under m_ObserverLock, which is not recursive: the observer must not add or remove
    // observers or replace the item from here.
    observer->PlayerCurrentItemChanged(*this, m_Item.Get());
}

void MediaPlayer::RemoveObserver(MediaPlayerObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_ObserverLock);
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

void MediaPlayer::ReplaceCurrentItemWithPlayerItem(MediaPlayerItem* item)
{
    if (item == m_Item.Get())
        return;
    if (m_Item)
        m_Item->StopDecoding();
    m_Item = MediaRef<MediaPlayerItem>(item);
    if (m_Item)
    {
        // The new item takes over the player's rate before its thread starts.
        m_Item->SetRate(m_Rate);
        m_Item->StartDecoding(m_DirectSink);
    }
    std::lock_guard<std::mutex> lock(m_ObserverLock);
    for (MediaPlayerObserver* observer : m_Observers)
        observer->PlayerCurrentItemChanged(*this, m_Item.Get());
}

void MediaPlayer::SetRate(float rate)
{
    m_Rate = rate;
    if (m_Item)
        m_Item->SetRate(rate);
}

MediaTime MediaPlayer::GetCurrentTime() const
{
    return m_Item ? m_Item->GetCurrentTime() : kMediaTimeZero;
}

void MediaPlayer::SeekToTime(const MediaTime& time)
{
    SeekToTime(time, kMediaTimePositiveInfinity, kMediaTimePositiveInfinity, nullptr);
}

void MediaPlayer::SeekToTime(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter, MediaSeekCompletion completion)
{
    if (!m_Item)
    {
        if (completion)
            completion(false);
        return;
    }
    m_Item->SeekToTime(time, toleranceBefore, toleranceAfter, std::move(completion));
}

void MediaPlayer::AdvanceClock(double seconds)
{
    // Held: an observer of the end may replace the item.
    const MediaRef<MediaPlayerItem> item = m_Item;
    // At rate 2, a tick of 0.5 moves the item by 1.0; the negated test also turns away NaN.
    if (!item || m_Rate == 0.0f || !(seconds > 0.0))
        return;
    if (!item->AdvanceClock(seconds * m_Rate))
        return;
    // Paused before the observers hear of the end, so one that calls Play to loop is not undone.
    if (m_ActionAtItemEnd == kMediaPlayerActionAtItemEndPause)
        SetRate(0.0f);
    item->NotifyDidPlayToEnd();
}

void MediaPlayer::SetDirectAudioSink(MediaDirectAudioSink* sink)
{
    m_DirectSink = sink;
    if (m_Item)
        m_Item->SetDirectSink(sink);
}

bool MediaPlayer::WaitUntilCaughtUp(double timeoutSeconds) const
{
    return m_Item && m_Item->WaitUntilCaughtUp(timeoutSeconds);
}
