// The media loader's playback: play state, seeks, the composition rate
// multiplier, time conversion, frames, the end of the item and stalls.
#include <cmath>
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback";
constexpr uint64_t kSmallestReadChunk = 131072;
constexpr uint64_t kLargestReadChunk = 16777216;
constexpr uint32_t kFourCCBGRA = 1111970369;
constexpr uint32_t kFourCCProRes4444 = 1634743400;

double Now()
{
    return GetUptimeSeconds();
}
} // namespace

uint64_t AVFoundationMediaLoader::ComputeReadChunkSize(float estimatedDataRate, double frameRate)
{
    const double quotient = frameRate != 0.0 ? estimatedDataRate / frameRate : 0.0;
    const uint32_t q = std::isfinite(quotient) && quotient > 0.0 ? (quotient >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(quotient)) : 0u;
    // The smallest power of two not below q, in 32-bit arithmetic.
    uint32_t power = q - 1;
    power |= power >> 1;
    power |= power >> 2;
    power |= power >> 4;
    power |= power >> 8;
    power |= power >> 16;
    power += 1;
    // Past 2^31 the power wraps to 0, which would give the smallest chunk to the largest rates.
    if (power == 0)
        return q == 0 ? kSmallestReadChunk : kLargestReadChunk;
    const uint64_t upper = power, lower = power / 2;
    const uint64_t nearer = q - lower < upper - q ? lower : upper;
    if (nearer <= kSmallestReadChunk)
        return kSmallestReadChunk;
    return nearer >= kLargestReadChunk ? kLargestReadChunk : nearer;
}

MediaTime AVFoundationMediaLoader::DivideCMTime(const MediaTime& time, int32_t divisor)
{
    int64_t timescale = 0;
    if (!__builtin_mul_overflow(static_cast<int64_t>(time.timescale), static_cast<int64_t>(divisor), &timescale) && timescale > 0 &&
        timescale <= INT32_MAX)
    {
        const MediaTime exact = MediaTimeMake(time.value, static_cast<int32_t>(timescale));
        if (MediaTimeIsValid(exact) && MediaTimeIsNumeric(time))
            return exact;
    }
    if (divisor != 0)
        return MediaTimeMultiplyByFloat64(time, 1.0 / divisor);
    if (!MediaTimeIsNumeric(time))
        return time;
    if (time.value == 0)
        return kMediaTimeInvalid;
    return (time.value > 0) == (time.timescale > 0) ? kMediaTimePositiveInfinity : kMediaTimeNegativeInfinity;
}

bool AVFoundationMediaLoader::TrackHasAlpha(const MediaTrackInfo& track)
{
    return track.mediaSubType == 32 || track.mediaSubType == kFourCCBGRA || (track.mediaSubType == kFourCCProRes4444 && track.depth == 32);
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    const uint32_t width = static_cast<uint32_t>(m_TrackWidth);
    return m_HasSplitAlpha ? width >> 1 : width;
}

int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

MediaTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kMediaTimeZero;
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    return ItemToSourceTime(m_PlayerItem ? m_PlayerItem->GetCurrentTime() : kMediaTimeZero);
}

void AVFoundationMediaLoader::Play()
{
    if (!IsReady())
    {
        m_PlayState = kPlayRequested;
        return;
    }
    SetEffectivePlayerRate(m_PlaybackRate);
    m_PlayState = kPlaying;
    m_LastProducedPixelBufferTime = Now();
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->Pause();
    m_PlayState = kStopped;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        SeekTo(kMediaTimeZero, true, nullptr, nullptr, kMediaTimeZero, kMediaTimeZero);
    }
    m_PlayState = kStopped;
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (m_PlayState == kPlaying)
        SetEffectivePlayerRate(rate);
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? kMediaPlayerActionAtItemEndNone : kMediaPlayerActionAtItemEndPause);
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem && m_PlayerItem->CanStepForward();
}

void AVFoundationMediaLoader::StepForward()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

void AVFoundationMediaLoader::AdvanceMediaClock(double seconds)
{
    if (m_Player)
        m_Player->AdvanceClock(seconds);
}

void AVFoundationMediaLoader::SeekTo(const MediaTime& sourceTime)
{
    SeekTo(sourceTime, false, nullptr, nullptr, kMediaTimeZero, kMediaTimeZero);
}

void AVFoundationMediaLoader::SeekTo(const MediaTime& time, bool doCallbacks, Callback completion, void* completionTarget,
                                     const MediaTime& toleranceBefore, const MediaTime& toleranceAfter)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completionTarget;
    }
    if (!m_Player)
        return;
    m_PendingSeekTime = time;
    m_Player->SeekToTime(SourceToItemTime(time), toleranceBefore, toleranceAfter, [this, doCallbacks](bool finished) {
        // A later seek replaced this one: the pending time stays until that one ends.
        if (!finished)
            return;
        UpdateQueueAdd([this, doCallbacks] {
            m_PendingSeekTime = kMediaTimeInvalid;
            m_LastProducedPixelBufferTime = Now();
            if (m_ChangingCompositionRateMultiplier)
            {
                m_ChangingCompositionRateMultiplier = false;
                SetEffectivePlayerRate(m_PlaybackRate);
            }
            if (doCallbacks && m_SeekCompletedCallback)
                m_SeekCompletedCallback(m_SeekCompletedCallbackTarget);
        });
    });
}

void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!m_Player)
        return;
    if (!m_Composition)
    {
        m_Player->SetRate(rate);
        return;
    }
    const int32_t m = m_CompositionRateMultiplier;
    const double d = std::fabs(rate);
    int32_t n = m;
    if (!m_ChangingCompositionRateMultiplier && ((m >= 2 && d <= m / 2) || d > 2.0 * m))
        n = 1 << static_cast<int32_t>(std::floor(std::max(std::log2(d), 0.0) + 0.5));
    const float playerRate = static_cast<float>(rate / n);
    if (n == m && m_Player->GetRate() == playerRate)
        return;
    m_Player->Pause();
    if (!MediaTimeIsValid(m_PendingSeekTime))
        m_PendingSeekTime = MediaTimeMultiply(m_PlayerItem ? m_PlayerItem->GetCurrentTime() : kMediaTimeZero, m);
    if (n != m)
    {
        m_CompositionRateMultiplier = n;
        m_ChangingCompositionRateMultiplier = true;
        m_Composition->ScaleTimeRangeToDuration(kMediaTimeZero, m_Composition->GetDuration(), DivideCMTime(m_Asset->GetDuration(), n));
    }
    const MediaTime tolerance = MediaTimeMakeWithSeconds(d * 0.5 / n, GetTimeScale());
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, rate > 0.0f ? kMediaTimeZero : tolerance, rate < 0.0f ? kMediaTimeZero : tolerance);
    m_Player->Play();
    m_Player->SetRate(playerRate);
}

MediaPixelBuffer* AVFoundationMediaLoader::CopyPixelBufferForItemTime(const MediaTime& sourceTime)
{
    if (!m_VideoOutput)
        return nullptr;
    const MediaTime itemTime = SourceToItemTime(sourceTime);
    if (m_VideoOutput->HasNewPixelBufferForItemTime(itemTime))
        if (MediaPixelBuffer* buffer = m_VideoOutput->CopyPixelBufferForItemTime(itemTime, nullptr))
        {
            m_LastProducedPixelBufferTime = Now();
            m_HaveReportedConnectivityError = false;
            return buffer;
        }
    if (!m_HaveReportedConnectivityError && m_PlayState == kPlaying && !MediaTimeIsValid(m_PendingSeekTime) && m_Asset &&
        IsHttpURL(m_Asset->GetURL()))
    {
        // Twice a frame's time at the present rate, and never below five seconds.
        const double rate = m_Player ? m_Player->GetRate() : 0.0;
        const double limit = std::max(2.0 / (m_FrameRate * rate), 5.0);
        if (Now() - m_LastProducedPixelBufferTime > limit)
        {
            m_HaveReportedConnectivityError = true;
            ReportError("Player having difficulty streaming video \"%s\"", m_Asset->GetURL().GetAbsoluteString().c_str());
        }
    }
    return nullptr;
}

void AVFoundationMediaLoader::ItemDidPlayToEndTime(MediaPlayerItem&)
{
    if (IsMainThread())
        PlayerReachedEnd();
    else
        UpdateQueueAdd([this] { PlayerReachedEnd(); });
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(kMediaTimeZero);
    else
        m_PlayState = kStopped;
    UpdateQueueAdd([this] {
        if (m_ReachedEndCallback)
            m_ReachedEndCallback(m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::ItemFailedToPlayToEndTime(MediaPlayerItem&, const std::string& error)
{
    ReportError("Player failed to play to end \"%s\"\n%s", URLText().c_str(), error.c_str());
}

void AVFoundationMediaLoader::ItemPlaybackStalled(MediaPlayerItem&)
{
    if (IsMainThread())
        HandleStallNotification();
    else
        UpdateQueueAdd([this] { HandleStallNotification(); });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const MediaTime now = GetCurrentTime();
    const core::string message =
        Format("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", MediaTimeGetSeconds(now));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));
    SeekTo(now);
}
