/*
 * Takes one full-screen movie from pausing the engine to freeing itself. The constructor pauses
 * the engine and leaves loading to the run loop; after that DrawFrame drives the player, whose end
 * and error notices lead to Finish. Finish lets go of the player, clears gCurrentMoviePlayback,
 * resumes the engine and queues the deletion. Since a notice can arrive inside the player's
 * Update, deletions wait for the run loop and DrawFrame checks its members again after updating.
 */
#include "Classes/AVKitVideoPlayback.h"
#include <GLES3/gl3.h>
#include <algorithm>
#include "Classes/QuarnAppController.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"

AVKitVideoPlayback* gCurrentMoviePlayback = nullptr;

namespace
{
void DeletePlayback(void* playback)
{
    delete static_cast<AVKitVideoPlayback*>(playback);
}
} // namespace

AVKitVideoPlayback::AVKitVideoPlayback(const MediaURL& url, const MovieBackgroundColor& backgroundColor, bool showControls,
                                       MovieVideoGravity gravity, bool cancelOnTouch)
    : m_URL(url), m_BackgroundColor(backgroundColor), m_VideoGravity(gravity), m_ShowControls(showControls), m_CancelOnTouch(cancelOnTouch)
{
    QuarnPause(1);
    ShellPerformAfterDelay(&StartLater, this, 0.0);
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    Finish();
    // The framebuffer is made by the first DrawTexture that passes its checks, so a playback that
    // never drew makes no GL call here.
    if (m_ReadFramebuffer)
        glDeleteFramebuffers(1, &m_ReadFramebuffer);
}

void AVKitVideoPlayback::StartLater(void* playback)
{
    static_cast<AVKitVideoPlayback*>(playback)->ActuallyStartTheMovie();
}

void AVKitVideoPlayback::ActuallyStartTheMovie()
{
    // Ended before its start came round.
    if (m_Finished)
        return;
    m_VideoPlayer = new VideoPlayer();
    m_VideoPlayer->delegate = this;
    m_VideoPlayer->LoadVideo(m_URL);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    const QuarnAppController* controller = CurrentAppController();
    const ShellView* root = controller ? controller->GetRootView() : nullptr;
    const VideoPlayerSize screen = root ? VideoPlayerSize{root->GetBoundsWidth(), root->GetBoundsHeight()} : VideoPlayerSize();
    // Only a fitted movie can change to filling, when the player's check of the two sizes says so;
    // fill and stretch are kept as given.
    if (m_VideoGravity == MovieVideoGravity::kResizeAspect && VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->VideoSize(), screen))
        m_VideoGravity = MovieVideoGravity::kResizeAspectFill;
    // Our frames are drawn from the player's textures.
    m_VideoPlayer->PlayToTexture();
    m_Presented = true;
}

void AVKitVideoPlayback::OnPlayerDidFinishPlayingVideo()
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerError(const char*)
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (m_VideoPlayer && !m_VideoPlayer->IsPlaying())
        m_VideoPlayer->Resume();
}

void AVKitVideoPlayback::TouchesBegan()
{
    if (m_CancelOnTouch)
        Finish();
}

void AVKitVideoPlayback::DismissedByUser()
{
    Finish();
}

void AVKitVideoPlayback::Finish()
{
    m_Presented = false;
    if (m_VideoPlayer)
    {
        // The player's notices may be what called this: it goes after the turn.
        VideoPlayer* player = m_VideoPlayer;
        // The member and the delegate are both cleared before UnloadPlayer, so a notice raised
        // while unloading does not come back here and a nested Finish finds no player to free
        // twice.
        m_VideoPlayer = nullptr;
        player->delegate = nullptr;
        player->UnloadPlayer();
        ShellRunOnMainRunLoop([](void* p) { delete static_cast<VideoPlayer*>(p); }, player);
    }
    const bool wasCurrent = gCurrentMoviePlayback == this;
    if (wasCurrent)
        gCurrentMoviePlayback = nullptr;
    // Only the first Finish resumes the engine. A later call, such as the destructor's, must not
    // lift a pause that something else has set since.
    if (!m_Finished && EngineIsPaused())
        QuarnPause(0);
    // With the global cleared above, a second Finish cannot queue the deletion again. It is queued
    // rather than done here because the caller may still be inside a method of this object, as
    // DrawFrame is when Update ends the movie.
    if (wasCurrent)
        ShellRunOnMainRunLoop(&DeletePlayback, this);
    m_Finished = true;
}

void AVKitVideoPlayback::DrawFrame(double elapsedSeconds, int32_t width, int32_t height)
{
    if (!m_VideoPlayer)
        return;
    m_VideoPlayer->Update();
    // Updating may have ended the movie.
    if (!m_VideoPlayer || !m_Presented)
        return;
    m_VideoPlayer->AdvanceClock(elapsedSeconds);
    const intptr_t texture = m_VideoPlayer->CurFrameTexture();
    // The graphics device keeps its own state: what is changed here is put back.
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor box would limit both the clear and the blit in DrawTexture, so it stays off
    // until both are done.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(m_BackgroundColor.r, m_BackgroundColor.g, m_BackgroundColor.b, m_BackgroundColor.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    DrawTexture(texture, width, height);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void AVKitVideoPlayback::DrawTexture(intptr_t texture, int32_t width, int32_t height)
{
    const VideoPlayerSize video = m_VideoPlayer ? m_VideoPlayer->VideoSize() : VideoPlayerSize();
    if (!texture || video.width <= 0.0 || video.height <= 0.0 || width <= 0 || height <= 0)
        return;
    // The movie's rectangle on the screen: fitted, filled (cropped) or stretched.
    double scaleX = width / video.width, scaleY = height / video.height;
    if (m_VideoGravity == MovieVideoGravity::kResizeAspect)
        scaleX = scaleY = std::min(scaleX, scaleY);
    else if (m_VideoGravity == MovieVideoGravity::kResizeAspectFill)
        scaleX = scaleY = std::max(scaleX, scaleY);
    // A 1280x720 movie on a 1920x1440 target has scales 1.5 and 2. Fitted, it takes 1.5: 1920x1080
    // at left 0, bottom 180. Filled, it takes 2: 2560x1440 at left -320, losing 320 pixels on each
    // side. Stretched, it keeps both scales and covers the target. Adding 0.5 rounds to the
    // nearest pixel.
    const int32_t drawWidth = static_cast<int32_t>(video.width * scaleX + 0.5), drawHeight = static_cast<int32_t>(video.height * scaleY + 0.5);
    const int32_t left = (width - drawWidth) / 2, bottom = (height - drawHeight) / 2;

    GLint drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    if (!m_ReadFramebuffer)
        glGenFramebuffers(1, &m_ReadFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    // The frame's first row is the top of the picture: drawn upside down into GL's bottom-up target.
    glBlitFramebuffer(0, 0, static_cast<GLint>(video.width), static_cast<GLint>(video.height), left, bottom + drawHeight, left + drawWidth, bottom,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Detached because this framebuffer is kept for later frames and would otherwise go on
    // referring to the player's texture.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
}

AVKitVideoPlayback* PlayFullScreenMovie(const MediaURL& url, const MovieBackgroundColor& backgroundColor, bool showControls,
                                        MovieVideoGravity gravity, bool cancelOnTouch)
{
    // The old movie ends before the new one is built: its Finish resumes the engine and the
    // constructor pauses it again. The other way round, the old movie's end would lift the new
    // one's pause.
    if (gCurrentMoviePlayback)
        gCurrentMoviePlayback->Finish();
    gCurrentMoviePlayback = new AVKitVideoPlayback(url, backgroundColor, showControls, gravity, cancelOnTouch);
    return gCurrentMoviePlayback;
}

void DrawFullScreenMovie(double elapsedSeconds, int32_t width, int32_t height)
{
    if (gCurrentMoviePlayback)
        gCurrentMoviePlayback->DrawFrame(elapsedSeconds, width, height);
}
