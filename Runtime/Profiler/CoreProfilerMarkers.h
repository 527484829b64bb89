#pragma once
// Markers of the core runtime itself.
class ProfilerMarker;

const ProfilerMarker& GetFrameTimeMarker();
const ProfilerMarker& GetCollectGlobalStatsMarker();
const ProfilerMarker& GetCollectAudioStatsMarker();
const ProfilerMarker& GetCombineJobResultsMarker();
// The sort step of sorted hash arrays.
const ProfilerMarker& GetSortedHashArraySortMarker();
