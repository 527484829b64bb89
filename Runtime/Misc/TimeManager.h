#pragma once
// The clocks the scripts see. The fixed clock advances by whole fixed steps,
// the frame clock once per frame; the active clock is the fixed clock while
// the fixed-update phase runs and the frame clock elsewhere. Until the player
// loop drives them, the clocks and the frame count are set from outside
// (start-up leaves them at zero; tests set them).
#include <cstdint>

class TimeManager
{
public:
    double GetFixedTime() const { return m_FixedTime; }
    double GetFrameTime() const { return m_FrameTime; }
    // The scripts' current time.
    double GetActiveTime() const { return m_InFixedStep ? m_FixedTime : m_FrameTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    void SetFixedTime(double seconds) { m_FixedTime = seconds; }
    void SetFrameTime(double seconds) { m_FrameTime = seconds; }
    // Both clocks at once.
    void SetTime(double seconds)
    {
        m_FixedTime = seconds;
        m_FrameTime = seconds;
    }
    void SetFrameCount(int32_t frameCount) { m_FrameCount = frameCount; }
    void SetInFixedStep(bool inFixedStep) { m_InFixedStep = inFixedStep; }

    // Clocks and frame count back to zero, outside the fixed step.
    void Reset() { *this = TimeManager(); }

private:
    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    int32_t m_FrameCount = 0;
    bool m_InFixedStep = false;
};

// The process-wide time manager; exists from program load.
TimeManager& GetTimeManager();
void ResetTimeManagerForTests();
