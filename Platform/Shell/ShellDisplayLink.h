#pragma once
// A timer tied to the display's refresh: once added to the main run loop it
// calls its target every refresh (every `frameInterval`-th) while not paused,
// until invalidated. The rate it is asked for paces a window's refreshes; a
// headless run has no display and refreshes back to back, once per frame of
// its virtual clock. Main thread only.
#include <cstdint>

class ShellDisplayLink
{
public:
    using Callback = void (*)(ShellDisplayLink& link, void* target);
    using SetPreferredFramesPerSecondBody = void (*)(ShellDisplayLink& link, int64_t framesPerSecond);

    ShellDisplayLink(Callback callback, void* target);
    ~ShellDisplayLink();
    ShellDisplayLink(const ShellDisplayLink&) = delete;
    ShellDisplayLink& operator=(const ShellDisplayLink&) = delete;

    void AddToRunLoop();
    // Out of the run loop for good.
    void Invalidate();
    bool IsPaused() const { return m_Paused; }
    void SetPaused(bool paused) { m_Paused = paused; }
    int64_t GetFrameInterval() const { return m_FrameInterval; }
    // Refreshes per call; values below 1 are taken as 1.
    void SetFrameInterval(int64_t interval) { m_FrameInterval = interval < 1 ? 1 : interval; }
    int64_t GetPreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    // Native on kits from 10.0; on older kits the added body, or nothing.
    void SetPreferredFramesPerSecond(int64_t framesPerSecond);
    // The kit clock's time of the refresh being delivered.
    double GetTimestamp() const { return m_Timestamp; }

    static bool InstancesRespondToSetPreferredFramesPerSecond();
    static void AddSetPreferredFramesPerSecond(SetPreferredFramesPerSecondBody body);

    // One display refresh: every link in the run loop that is not paused and
    // whose frame interval has passed calls its target, in the order added.
    // Answers how many did.
    static uint32_t Refresh();
    // The rate a window refreshes at: the highest rate a link in the run loop
    // prefers, at most the screen's; the screen's when none prefers one.
    static int64_t GetRefreshRate(int64_t screenMaximum);
    static void ResetForTests();

private:
    Callback m_Callback;
    void* m_Target;
    bool m_Paused = false;
    bool m_Invalid = false;
    int64_t m_FrameInterval = 1;
    int64_t m_RefreshesSinceCall = 0;
    int64_t m_PreferredFramesPerSecond = 0;
    double m_Timestamp = 0.0;
};
