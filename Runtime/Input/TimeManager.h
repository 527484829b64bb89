#pragma once
// The engine's clock: a global manager (table slot 7) that turns the real time
// between frames into game time, with a time scale, a clamp on long frames and
// a fixed-step clock for the fixed-update phase.
//
// Three records of one layout: the fixed clock, the dynamic (per-frame) clock
// and the active clock that readers see: the fixed one while a fixed step
// runs, the dynamic one elsewhere. Real time is GetTimeSinceStartup.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class TimeManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 5;
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 0.33333334f;
    static constexpr float kDefaultTimeScale = 1.0f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr int32_t kFrameStartRingSize = 100;

    struct TimeRecord
    {
        double currentTime = 0.0;
        double lastTime = 0.0;
        double unscaledTime = 0.0;
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        float smoothDeltaTime = 0.0f;
        float smoothingWeight = 0.0f;
        float inverseDeltaTime = 0.0f;
    };

    TimeManager(MemLabelId label, ObjectCreationMode mode);
    ~TimeManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    // Readers of the active clock.
    double GetActiveTime() const { return m_ActiveTime.currentTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    double GetUnscaledTime() const { return m_ActiveTime.unscaledTime; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.unscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_ActiveTime.inverseDeltaTime; }
    // The fixed and the dynamic clock's current time.
    double GetFixedTime() const { return m_FixedTime.currentTime; }
    double GetFrameTime() const { return m_DynamicTime.currentTime; }
    // Game time since the last scene load.
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    // Real time since the last reset.
    double GetRealtimeSinceStartup() const;
    double GetFrameStartTime() const { return m_FrameStartTime; }
    const TimeRecord& GetActiveRecord() const { return m_ActiveTime; }
    const TimeRecord& GetFixedRecord() const { return m_FixedTime; }
    const TimeRecord& GetDynamicRecord() const { return m_DynamicTime; }

    float GetFixedDeltaTime() const { return m_FixedTimestep; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    // Advanced with the frame count; the text renderer's frame stamp.
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    // Refuses a negative or non-finite scale with an error and keeps the old one.
    void SetTimeScale(float scale);
    // All clocks back to zero; the next frame does not advance game time and
    // the one after advances by 0.02 × the time scale. Fires didResetTime.
    void ResetTime(bool playing);
    // Once per frame: advances the dynamic clock from real time.
    void Update();
    // Before each fixed-update pass: true when another fixed step runs (the
    // active clock then shows the fixed clock), false once the fixed clock has
    // caught up with the frame (the active clock shows the frame again).
    bool StepFixedTime();
    bool IsFixedStepPending() const;
    // 0 at frame start, 1 at frame end (lets the managed collector work in the
    // frame's slack); other stages do nothing.
    void Sync(int32_t stage);
    // The next advance takes 0.02 × the time scale: real time spent paused
    // never reaches game time.
    void MarkFixedNextDelta() { m_FixedNextDelta = true; }
    void MarkLevelLoaded();

    // Test helpers that write the records directly (the active one with them).
    void SetFixedTime(double seconds);
    void SetFrameTime(double seconds);
    void SetTime(double seconds);
    void SetFrameCount(int32_t frameCount)
    {
        m_FrameCount = frameCount;
        PublishFrameTiming();
    }
    void SetInFixedStep(bool inFixedStep);

private:
    // Non-finite stored fields take their defaults, then the fixed step is
    // clamped and the two maximums raised to it.
    void SanitizeAndClamp();
    void ApplyFixedStepToFixedRecord();
    // Stores the frame count and the frame's delta time for other threads.
    void PublishFrameTiming() const;

    TimeRecord m_FixedTime;
    TimeRecord m_DynamicTime;
    TimeRecord m_ActiveTime;
    bool m_FirstFrame = true;
    bool m_FixedNextDelta = true;
    bool m_FirstFixedStep = true;
    bool m_InFixedStep = false;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    double m_GameTimeOffset = 0.0;
    double m_ZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_FrameStartTime = 0.0;
    double m_FrameStartRing[kFrameStartRingSize] = {};

    float m_FixedTimestep = kDefaultFixedTimestep;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
    float m_TimeScale = kDefaultTimeScale;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
};

// The frame count and the frame's delta time as the main thread last set
// them, for other threads (the render thread's present reads them while the
// main thread steps the clock): one atomic word, so both come from the same
// frame. Zero while no time manager exists.
struct PublishedFrameTiming
{
    int32_t frameCount = 0;
    float deltaTime = 0.0f;
};
PublishedFrameTiming GetPublishedFrameTiming();

// The manager in table slot 7; null before the global managers are loaded.
TimeManager* GetTimeManagerPtr();
// Callers run after the global managers are loaded.
TimeManager& GetTimeManager();

// The application's target frame rate, -1 (the platform's default) until set;
// process-wide, not part of the manager. Setting it tells the platform layer.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t frameRate);

// The managed collector that the frame end drives; tests install a fake.
struct IncrementalCollector
{
    bool (*isIncremental)();
    // Works in slices for at most the budget; false when no work is left.
    bool (*collectWithBudget)(int64_t nanoseconds);
};
// Null restores the scripting runtime's collector.
void SetIncrementalCollectorForTests(const IncrementalCollector* collector);

// Puts a freshly reset manager into slot 7 (replacing one that is there) when
// the class is registered; the target frame rate goes back to -1.
void ResetTimeManagerForTests();
