#pragma once
// A movie shown full screen over the game: the playback pauses the engine,
// plays the movie through a VideoPlayer and draws its frames over the
// game's back buffer, and when the movie ends, fails or (with cancel on
// touch) is touched, it ends and resumes the engine. The shell keeps the
// playback on screen in gCurrentMoviePlayback and asks it to resume when
// the application becomes active again.
#include "Classes/VideoPlayer.h"

// How the movie fills the screen.
enum class MovieVideoGravity
{
    kResizeAspect,
    kResizeAspectFill,
    kResize,
};

struct MovieBackgroundColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

class AVKitVideoPlayback : public VideoPlayerDelegate
{
public:
    // Pauses the engine and starts the movie at the run loop's next turn.
    AVKitVideoPlayback(const MediaURL& url, const MovieBackgroundColor& backgroundColor, bool showControls, MovieVideoGravity gravity,
                       bool cancelOnTouch);
    ~AVKitVideoPlayback() override;
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override;
    void OnPlayerError(const char* error) override;
    void OnPlayerTryResume();
    // The first touch of the movie; ends it with cancel on touch.
    void TouchesBegan();
    // The user closed the movie.
    void DismissedByUser();
    // Ends the movie and resumes the engine; harmless more than once.
    void Finish();

    // Advances the movie by the seconds and draws its frame into the bound
    // framebuffer of the size given (the back buffer), over the game's.
    void DrawFrame(double elapsedSeconds, int32_t width, int32_t height);
    bool IsPresented() const { return m_Presented; }
    bool IsFinished() const { return m_Finished; }
    MovieVideoGravity GetVideoGravity() const { return m_VideoGravity; }
    VideoPlayer* GetVideoPlayer() const { return m_VideoPlayer; }

private:
    static void StartLater(void* playback);
    void ActuallyStartTheMovie();
    // The frame fitted, filled or stretched into the bound framebuffer.
    void DrawTexture(intptr_t texture, int32_t width, int32_t height);

    MediaURL m_URL;
    VideoPlayer* m_VideoPlayer = nullptr;
    MovieBackgroundColor m_BackgroundColor;
    MovieVideoGravity m_VideoGravity;
    bool m_ShowControls;
    bool m_CancelOnTouch;
    bool m_Presented = false;
    bool m_Finished = false;
    uint32_t m_ReadFramebuffer = 0;
};

// The playback on screen, or null (IsFullScreenMoviePlaying and
// TryResumeFullScreenMovie of ShellStandIns.h ask it).
extern AVKitVideoPlayback* gCurrentMoviePlayback;

// The engine's entry: the playback becomes current (an earlier one ends);
// the shell frees it once it has finished.
AVKitVideoPlayback* PlayFullScreenMovie(const MediaURL& url, const MovieBackgroundColor& backgroundColor, bool showControls,
                                        MovieVideoGravity gravity, bool cancelOnTouch);
// While the engine is paused by a movie: the movie's frame into the back buffer.
void DrawFullScreenMovie(double elapsedSeconds, int32_t width, int32_t height);
