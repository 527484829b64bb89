/*
 * Keeps an item's clock, seeks, outputs and decoded pictures, and starts and stops the thread that
 * decodes for them. Changes to the clock, rate, enabled tracks or mix are made under m_Lock and
 * end in MarkChanged, which wakes that thread; outputs fetch pictures from m_Frames by time. Item
 * time is source time divided by the speed-up, so values are converted where the two meet. Locks
 * are taken in the order output, then item; observers and seek completions are called here with
 * m_Lock released.
 */
#include "Platform/Media/MediaPlayerItem.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The clock's unit: 1/90000 s.
constexpr int32_t kClockTimescale = 90000;
// The decoding thread behind the clock by more than this has stalled.
constexpr double kStallSeconds = 1.0;
} // namespace

MediaPlayerItem* MediaPlayerItem::CreateWithAsset(MediaAsset* asset)
{
    return asset ? new MediaPlayerItem(asset, nullptr) : nullptr;
}

MediaPlayerItem* MediaPlayerItem::CreateWithComposition(MediaComposition* composition)
{
    return composition && composition->GetAsset() ? new MediaPlayerItem(composition->GetAsset(), composition) : nullptr;
}

MediaPlayerItem::MediaPlayerItem(MediaAsset* asset, MediaComposition* composition) : m_Asset(asset), m_Composition(composition)
{
    m_TrackEnabled.assign(asset->GetTracks().size(), true);
}

MediaPlayerItem::~MediaPlayerItem()
{
    // The thread uses the members, so it must end before they go.
    StopDecoding();
    std::vector<MediaVideoOutput*> outputs;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        outputs.swap(m_Outputs);
    }
    // An output's lock is taken before the item's: never the other way.
    for (MediaVideoOutput* output : outputs)
    {
        output->Attach(nullptr);
        output->Release();
    }
}

// Clearing m_Idle under the same lock as the change keeps WaitUntilCaughtUp from returning true
// for work finished before it.
void MediaPlayerItem::MarkChanged()
{
    ++m_Changes;
    m_Idle = false;
    m_Wake.notify_all();
}

template <class Call>
void MediaPlayerItem::NotifyObservers(Call call)
{
    // m_ObserverLock stays held through the calls, which is what lets RemoveObserver wait for
    // them. A callback must therefore not add or remove observers of this item, as the mutex is
    // not recursive.
    std::lock_guard<std::mutex> lock(m_ObserverLock);
    for (MediaPlayerItemObserver* observer : m_Observers)
        call(*observer);
}

void MediaPlayerItem::AddObserver(MediaPlayerItemObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(m_ObserverLock);
    m_Observers.push_back(observer);
    observer->ItemStatusChanged(*this);
}

void MediaPlayerItem::RemoveObserver(MediaPlayerItemObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_ObserverLock);
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

MediaPlayerItemStatus MediaPlayerItem::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Status;
}

double MediaPlayerItem::GetSpeedUp() const
{
    return m_Composition ? m_Composition->GetSpeedUp() : 1.0;
}

// Takes no lock, so callers may hold m_Lock. A source of 10 s at speed-up 2 lasts 5 s; a duration
// that is not finite gives 0, which the seek and the clock take as no known end.
double MediaPlayerItem::DurationSeconds() const
{
    const double source = MediaTimeGetSeconds(m_Asset->GetDuration());
    return std::isfinite(source) ? source / GetSpeedUp() : 0.0;
}

MediaTime MediaPlayerItem::GetDuration() const
{
    if (!MediaTimeIsValid(m_Asset->GetDuration()))
        return kMediaTimeInvalid;
    return MediaTimeMakeWithSeconds(DurationSeconds(), kClockTimescale);
}

MediaTime MediaPlayerItem::GetCurrentTime() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_CurrentTime;
}

void MediaPlayerItem::SetTrackEnabled(int32_t trackIndex, bool enabled)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= m_TrackEnabled.size() || m_TrackEnabled[trackIndex] == enabled)
        return;
    m_TrackEnabled[trackIndex] = enabled;
    MarkChanged();
}

bool MediaPlayerItem::IsTrackEnabled(int32_t trackIndex) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return trackIndex >= 0 && static_cast<size_t>(trackIndex) < m_TrackEnabled.size() && m_TrackEnabled[trackIndex];
}

void MediaPlayerItem::AddOutput(MediaVideoOutput* output)
{
    if (!output)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
            return;
        output->Retain();
        m_Outputs.push_back(output);
    }
    // Done after m_Lock is released, because Attach takes the output's lock, and an output holding
    // that lock may be waiting for m_Lock in CopyFrameForItemTime.
    output->Attach(this);
}

void MediaPlayerItem::RemoveOutput(MediaVideoOutput* output)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = std::find(m_Outputs.begin(), m_Outputs.end(), output);
        if (found == m_Outputs.end())
            return;
        m_Outputs.erase(found);
    }
    output->Attach(nullptr);
    output->Release();
}

void MediaPlayerItem::SetAudioMix(const std::shared_ptr<const MediaAudioMix>& mix)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_AudioMix = mix;
    MarkChanged();
}

std::shared_ptr<const MediaAudioMix> MediaPlayerItem::GetAudioMix() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_AudioMix;
}

bool MediaPlayerItem::CanStepForward() const
{
    const std::vector<MediaTrackInfo> video = m_Asset->TracksWithMediaType(MediaType::kVideo);
    return !video.empty() && video.front().nominalFrameRate > 0.0;
}

void MediaPlayerItem::StepByCount(int32_t count)
{
    const std::vector<MediaTrackInfo> video = m_Asset->TracksWithMediaType(MediaType::kVideo);
    if (video.empty() || video.front().nominalFrameRate <= 0.0)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Rate != 0.0f)
        return;
    // Three frames at 30 per second and speed-up 2 move the clock by 3 / 30 / 2 = 0.05 s.
    const double step = count / video.front().nominalFrameRate / GetSpeedUp();
    const double now = std::clamp(MediaTimeGetSeconds(m_CurrentTime) + step, 0.0, DurationSeconds());
    m_CurrentTime = MediaTimeMakeWithSeconds(now, kClockTimescale);
    MarkChanged();
}

void MediaPlayerItem::SeekToTime(const MediaTime& time, const MediaTime&, const MediaTime&, MediaSeekCompletion completion)
{
    // Every seek is exact: the pictures and sound follow the clock to the
    // time asked for, whatever the tolerances allow.
    MediaSeekCompletion superseded;
    bool completeNow = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_SeekPending)
            superseded = std::move(m_SeekCompletion);
        const double duration = DurationSeconds();
        const double seconds = MediaTimeGetSeconds(time);
        MediaTime target = time;
        if (!std::isfinite(seconds) || seconds < 0.0)
            target = kMediaTimeZero;
        else if (duration > 0.0 && seconds > duration)
            target = MediaTimeMakeWithSeconds(duration, kClockTimescale);
        m_CurrentTime = target;
        m_SeekTarget = target;
        m_AtEnd = false;
        m_StallReported = false;
        // Pictures from before the seek must not be handed out for the new time.
        m_Frames.clear();
        // Without a decoding thread nobody would finish the seek, so it completes here, on the
        // caller's thread.
        completeNow = !m_Decoding;
        m_SeekPending = !completeNow;
        m_SeekCompletion = completeNow ? MediaSeekCompletion() : std::move(completion);
        ++m_SeekGeneration;
        MarkChanged();
    }
    // Both completions run unlocked, since one may call back into the item, for instance to seek
    // again.
    if (superseded)
        superseded(false);
    if (completeNow && completion)
        completion(true);
}

MediaPixelBuffer* MediaPlayerItem::CopyFrameForItemTime(const MediaTime& itemTime)
{
    const double source = MediaTimeGetSeconds(itemTime) * GetSpeedUp();
    if (!std::isfinite(source))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Lock);
    MediaPixelBuffer* chosen = nullptr;
    // m_Frames is in time order, so the last picture not after the source time wins. With pictures
    // at 0.00, 0.04 and 0.08, item time 0.03 at speed-up 2 means source 0.06 and picks 0.04. The
    // small margin absorbs rounding in the conversions.
    for (const MediaRef<MediaPixelBuffer>& frame : m_Frames)
    {
        if (MediaTimeGetSeconds(frame->GetPresentationTime()) > source + 1e-6)
            break;
        chosen = frame.Get();
    }
    // Retained under the lock, before another thread can clear m_Frames and drop the picture.
    return MediaRetain(chosen);
}

bool MediaPlayerItem::WaitUntilCaughtUp(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // Quitting, a failure or a missing thread ends the wait early, but only an idle, running
    // thread counts as caught up.
    m_Wake.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                    [this] { return m_Quit || !m_Decoding || m_Status == kMediaPlayerItemStatusFailed || m_Idle; });
    return m_Decoding && m_Idle;
}

void MediaPlayerItem::HoldDecodingForTests(bool hold)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_HeldForTests = hold;
    m_Wake.notify_all();
}

void MediaPlayerItem::StartDecoding(MediaDirectAudioSink* sink)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_DirectSink = sink;
        if (m_Decoding)
            return;
        // StopDecoding leaves m_Quit set, so a restart has to clear it before the thread runs.
        m_Quit = false;
        m_Idle = false;
        const int error = m_Thread.Start([this] { DecodeLoop(); });
        if (error == 0)
        {
            m_Decoding = true;
            return;
        }
        // Without its decoding thread the item cannot play: it fails, and
        // its observers hear so as they would from that thread.
        m_DirectSink = nullptr;
        m_Status = kMediaPlayerItemStatusFailed;
        m_Error = "the decoding thread could not be started (error " + std::to_string(error) + ")";
    }
    NotifyObservers([this](MediaPlayerItemObserver& observer) { observer.ItemStatusChanged(*this); });
}

void MediaPlayerItem::StopDecoding()
{
    MediaSeekCompletion pending;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Decoding)
            return;
        m_Quit = true;
        m_Wake.notify_all();
    }
    // Joined without m_Lock: the thread could not finish if it were waiting for a lock held here.
    m_Thread.Join();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Decoding = false;
        m_Idle = false;
        m_DirectSink = nullptr;
        m_SeekPending = false;
        pending = std::move(m_SeekCompletion);
    }
    if (pending)
        pending(false);
}

void MediaPlayerItem::SetRate(float rate)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Rate = rate;
    MarkChanged();
}

void MediaPlayerItem::SetDirectSink(MediaDirectAudioSink* sink)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_DirectSink = sink;
    MarkChanged();
}

bool MediaPlayerItem::AdvanceClock(double itemSeconds)
{
    bool reachedEnd = false, stalled = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The clock stands still until the item is ready and while a seek is pending, so a tick
        // cannot move it off the seek's target.
        if (m_SeekPending || m_Status != kMediaPlayerItemStatusReadyToPlay || itemSeconds == 0.0 || !std::isfinite(itemSeconds))
            return false;
        const double duration = DurationSeconds();
        double now = MediaTimeGetSeconds(m_CurrentTime) + itemSeconds;
        if (duration > 0.0 && now >= duration)
        {
            now = duration;
            // True just on the tick that arrives: a clock kept running at the end stays clamped
            // there and reports nothing more until it has moved back or a seek clears m_AtEnd.
            reachedEnd = !m_AtEnd;
            m_AtEnd = true;
        }
        else
            m_AtEnd = false;
        now = std::max(now, 0.0);
        m_CurrentTime = MediaTimeMakeWithSeconds(now, kClockTimescale);
        // Behind by more than a second: the newest picture is older than that.
        const double source = now * GetSpeedUp();
        // Having no pictures counts as infinitely late. At item time 3 and speed-up 2 the source
        // is at 6, so a newest picture before 5 is a stall; m_StallReported keeps it to one
        // notice.
        const double newest = m_Frames.empty() ? -std::numeric_limits<double>::infinity()
                                               : MediaTimeGetSeconds(m_Frames.back()->GetPresentationTime());
        if (m_VideoActive && !m_VideoEnded && newest < source - kStallSeconds && !m_StallReported)
            stalled = m_StallReported = true;
        MarkChanged();
    }
    if (stalled)
        NotifyObservers([this](MediaPlayerItemObserver& observer) { observer.ItemPlaybackStalled(*this); });
    return reachedEnd;
}

void MediaPlayerItem::NotifyDidPlayToEnd()
{
    NotifyObservers([this](MediaPlayerItemObserver& observer) { observer.ItemDidPlayToEndTime(*this); });
}

void MediaVideoOutput::Attach(MediaPlayerItem* item)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Item = item;
    // Forgetting the last copied time makes the next item's first picture count as new, even at an
    // equal time.
    m_LastCopied = kMediaTimeInvalid;
}

MediaVideoOutput* MediaVideoOutput::Create(uint32_t pixelFormat)
{
    return pixelFormat == kMediaPixelFormat32BGRA ? new MediaVideoOutput() : nullptr;
}

bool MediaVideoOutput::HasNewPixelBufferForItemTime(const MediaTime& itemTime)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Item)
        return false;
    // Adopt takes over the new reference and drops it on return. m_LastCopied is left alone, so
    // asking does not mark the picture as seen.
    MediaRef<MediaPixelBuffer> frame = MediaRef<MediaPixelBuffer>::Adopt(m_Item->CopyFrameForItemTime(itemTime));
    return frame && MediaTimeCompare(frame->GetPresentationTime(), m_LastCopied) != 0;
}

MediaPixelBuffer* MediaVideoOutput::CopyPixelBufferForItemTime(const MediaTime& itemTime, MediaTime* displayTime)
{
    // Held across the item call, so Attach cannot detach the item midway; this is where the order
    // output, then item comes from.
    std::lock_guard<std::mutex> lock(m_Lock);
    MediaPixelBuffer* frame = m_Item ? m_Item->CopyFrameForItemTime(itemTime) : nullptr;
    if (frame)
    {
        m_LastCopied = frame->GetPresentationTime();
        // Back to item time: a picture at source 6 with speed-up 2 is shown at 3. The caller's
        // value stays untouched when no picture is due.
        if (displayTime)
            *displayTime = MediaTimeMultiplyByFloat64(frame->GetPresentationTime(), 1.0 / m_Item->GetSpeedUp());
    }
    return frame;
}
