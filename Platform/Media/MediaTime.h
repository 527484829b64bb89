#pragma once
// A rational media time: a value counted in units of 1/timescale seconds,
// with flags for validity, the two infinities and an indefinite time. The
// arithmetic answers an invalid time rather than overflowing.
#include <cstdint>

enum MediaTimeFlags : uint32_t
{
    kMediaTimeFlagValid = 1 << 0,
    kMediaTimeFlagPositiveInfinity = 1 << 2,
    kMediaTimeFlagNegativeInfinity = 1 << 3,
    kMediaTimeFlagIndefinite = 1 << 4,
};

struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
};

constexpr MediaTime kMediaTimeInvalid{};
constexpr MediaTime kMediaTimeZero{0, 1, kMediaTimeFlagValid};
constexpr MediaTime kMediaTimePositiveInfinity{0, 0, kMediaTimeFlagValid | kMediaTimeFlagPositiveInfinity};
constexpr MediaTime kMediaTimeNegativeInfinity{0, 0, kMediaTimeFlagValid | kMediaTimeFlagNegativeInfinity};

// Invalid for a timescale of 0 or less.
MediaTime MediaTimeMake(int64_t value, int32_t timescale);
// The nearest value in the timescale (2.7 s in whole seconds is 3 s).
MediaTime MediaTimeMakeWithSeconds(double seconds, int32_t preferredTimescale);
// NaN for an invalid or indefinite time, infinity for the infinities.
double MediaTimeGetSeconds(const MediaTime& time);
MediaTime MediaTimeMultiply(const MediaTime& time, int32_t multiplier);
MediaTime MediaTimeMultiplyByFloat64(const MediaTime& time, double multiplier);
// -1, 0 or 1; invalid times order before every valid one and equal each other.
int MediaTimeCompare(const MediaTime& a, const MediaTime& b);

inline bool MediaTimeIsValid(const MediaTime& time)
{
    return (time.flags & kMediaTimeFlagValid) != 0;
}
inline bool MediaTimeIsInfinite(const MediaTime& time)
{
    return (time.flags & (kMediaTimeFlagPositiveInfinity | kMediaTimeFlagNegativeInfinity)) != 0;
}
inline bool MediaTimeIsIndefinite(const MediaTime& time)
{
    return (time.flags & kMediaTimeFlagIndefinite) != 0;
}
// Valid, neither infinite nor indefinite.
inline bool MediaTimeIsNumeric(const MediaTime& time)
{
    return MediaTimeIsValid(time) && !MediaTimeIsInfinite(time) && !MediaTimeIsIndefinite(time);
}
