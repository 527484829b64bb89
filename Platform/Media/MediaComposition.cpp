/*
 * Holds one asset and a speed-up factor, from which the composition's duration is derived on
 * demand. Insertion comes first and resets the factor to 1; scaling then multiplies it.
 */
#include "Platform/Media/MediaComposition.h"
#include <cmath>

bool MediaComposition::InsertTimeRangeOfAsset(const MediaTime& start, const MediaTime& duration, MediaAsset* asset, const MediaTime& at)
{
    if (!asset || m_Asset || MediaTimeCompare(start, kMediaTimeZero) != 0 || MediaTimeCompare(at, kMediaTimeZero) != 0 ||
        !MediaTimeIsNumeric(duration))
        return false;
    m_Asset = MediaRef<MediaAsset>(asset);
    m_SourceSeconds = MediaTimeGetSeconds(duration);
    m_SpeedUp = 1.0;
    return true;
}

void MediaComposition::ScaleTimeRangeToDuration(const MediaTime&, const MediaTime& duration, const MediaTime& newDuration)
{
    const double from = MediaTimeGetSeconds(duration), to = MediaTimeGetSeconds(newDuration);
    if (!std::isfinite(from) || !std::isfinite(to) || from <= 0.0 || to <= 0.0)
        return;
    // The range given is the composition's own: its length in source time
    // is the speed-up so far times its length.
    m_SpeedUp = m_SpeedUp.load() * from / to;
}

MediaTime MediaComposition::GetDuration() const
{
    if (!m_Asset)
        return kMediaTimeZero;
    return MediaTimeMakeWithSeconds(m_SourceSeconds / m_SpeedUp.load(), 1000000);
}
