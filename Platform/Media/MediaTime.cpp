/*
 * Builds, scales and orders rational times, with out-of-range results turned into invalid or
 * infinite times. Both makers refuse a timescale that is not positive, so the division in
 * MediaTimeGetSeconds has a usable divisor for the numeric times they make. Scaling by an integer
 * stays exact, while scaling by a double goes through seconds and rounds again.
 */
#include "Platform/Media/MediaTime.h"
#include <cmath>
#include <limits>

MediaTime MediaTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return kMediaTimeInvalid;
    return MediaTime{value, timescale, kMediaTimeFlagValid};
}

MediaTime MediaTimeMakeWithSeconds(double seconds, int32_t preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return kMediaTimeInvalid;
    if (std::isinf(seconds))
        return seconds > 0.0 ? kMediaTimePositiveInfinity : kMediaTimeNegativeInfinity;
    const double value = std::round(seconds * preferredTimescale);
    // 9.2e18 lies just below the int64_t limit of about 9.223e18, so the cast below stays defined;
    // larger values become the infinity of their sign.
    if (std::fabs(value) >= 9.2e18)
        return seconds > 0.0 ? kMediaTimePositiveInfinity : kMediaTimeNegativeInfinity;
    return MediaTimeMake(static_cast<int64_t>(value), preferredTimescale);
}

double MediaTimeGetSeconds(const MediaTime& time)
{
    if (!MediaTimeIsValid(time) || MediaTimeIsIndefinite(time))
        return std::numeric_limits<double>::quiet_NaN();
    // The infinities carry a timescale of 0, so they must be answered before the division.
    if (time.flags & kMediaTimeFlagPositiveInfinity)
        return std::numeric_limits<double>::infinity();
    if (time.flags & kMediaTimeFlagNegativeInfinity)
        return -std::numeric_limits<double>::infinity();
    return static_cast<double>(time.value) / time.timescale;
}

MediaTime MediaTimeMultiply(const MediaTime& time, int32_t multiplier)
{
    if (!MediaTimeIsNumeric(time))
        return time;
    int64_t product = 0;
    if (__builtin_mul_overflow(time.value, static_cast<int64_t>(multiplier), &product))
        return kMediaTimeInvalid;
    return MediaTimeMake(product, time.timescale);
}

MediaTime MediaTimeMultiplyByFloat64(const MediaTime& time, double multiplier)
{
    if (!MediaTimeIsNumeric(time))
        return time;
    // Rounds to the time's own timescale: 3/2 times 0.5 is 0.75 s or 1.5 units, stored as 2/2.
    return MediaTimeMakeWithSeconds(MediaTimeGetSeconds(time) * multiplier, time.timescale);
}

int MediaTimeCompare(const MediaTime& a, const MediaTime& b)
{
    const bool aValid = MediaTimeIsValid(a), bValid = MediaTimeIsValid(b);
    if (!aValid || !bValid)
        return aValid == bValid ? 0 : (aValid ? 1 : -1);
    if (MediaTimeIsNumeric(a) && MediaTimeIsNumeric(b))
    {
        // Cross-multiplied in 128 bits: exact for every pair of timescales.
        const __int128 left = static_cast<__int128>(a.value) * b.timescale;
        const __int128 right = static_cast<__int128>(b.value) * a.timescale;
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    const double x = MediaTimeGetSeconds(a), y = MediaTimeGetSeconds(b);
    // An indefinite time reads as NaN and sorts after the infinities and numbers; two of them are
    // equal.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? 1 : -1);
    return x < y ? -1 : (x > y ? 1 : 0);
}
