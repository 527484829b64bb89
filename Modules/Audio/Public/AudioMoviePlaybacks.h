#pragma once
// The audio module's registry of movie playbacks, which its five movie walks
// notify. Nothing in this player registers one; the registry stays empty.
class AudioMoviePlayback
{
public:
    virtual ~AudioMoviePlayback() = default;
    virtual void Reset() {}
    virtual void UpdateTextures() {}
    virtual void SceneLoaded() {}
    virtual void PrepareForSceneChange() {}
    virtual void Shutdown() {}
};

void RegisterAudioMoviePlayback(AudioMoviePlayback* playback);
void UnregisterAudioMoviePlayback(AudioMoviePlayback* playback);
// Calls the member on every registered playback, in registration order.
void NotifyAudioMoviePlaybacks(void (AudioMoviePlayback::*member)());
