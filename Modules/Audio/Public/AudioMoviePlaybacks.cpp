/*
 * Keeps one list of movie playback pointers for the whole process and calls a chosen member on
 * each; the list does not own them.
 */
#include "Modules/Audio/Public/AudioMoviePlaybacks.h"
#include <algorithm>
#include <vector>

namespace AudioMoviePlaybacksDetail
{
// Built on first use, so registration does not depend on static initialization order.
std::vector<AudioMoviePlayback*>& Registry()
{
    static std::vector<AudioMoviePlayback*> playbacks;
    return playbacks;
}
} // namespace AudioMoviePlaybacksDetail

void RegisterAudioMoviePlayback(AudioMoviePlayback* playback)
{
    AudioMoviePlaybacksDetail::Registry().push_back(playback);
}

void UnregisterAudioMoviePlayback(AudioMoviePlayback* playback)
{
    std::vector<AudioMoviePlayback*>& playbacks = AudioMoviePlaybacksDetail::Registry();
    // Removes all entries equal to the pointer, so a playback registered twice leaves in one call.
    playbacks.erase(std::remove(playbacks.begin(), playbacks.end(), playback), playbacks.end());
}

void NotifyAudioMoviePlaybacks(void (AudioMoviePlayback::*member)())
{
    // A copy: a playback may leave the registry while it is notified.
    const std::vector<AudioMoviePlayback*> playbacks = AudioMoviePlaybacksDetail::Registry();
    for (AudioMoviePlayback* playback : playbacks)
        (playback->*member)();
}
