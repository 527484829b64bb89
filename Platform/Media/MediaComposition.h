#pragma once
// A time-scaled copy of a whole asset: an item over it plays the asset's
// time compressed or stretched, source time = item time × speed-up.
#include <atomic>
#include "Platform/Media/MediaAsset.h"

class MediaComposition : public MediaRefCounted
{
public:
    MediaComposition() = default;

    // The whole asset from time zero; false for a null asset, a range that
    // does not start at zero or a composition already holding one.
    bool InsertTimeRangeOfAsset(const MediaTime& start, const MediaTime& duration, MediaAsset* asset, const MediaTime& at);
    // Scales the composition's whole range to the new duration.
    void ScaleTimeRangeToDuration(const MediaTime& start, const MediaTime& duration, const MediaTime& newDuration);

    MediaAsset* GetAsset() const { return m_Asset.Get(); }
    MediaTime GetDuration() const;
    // Source seconds per composition second.
    double GetSpeedUp() const { return m_SpeedUp.load(); }

private:
    MediaRef<MediaAsset> m_Asset;
    double m_SourceSeconds = 0.0;
    std::atomic<double> m_SpeedUp{1.0};
};
