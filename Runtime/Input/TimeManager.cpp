/*
 * Turns the real clock into game time, fixed-step time and frame counts. Update advances the frame
 * record once per frame, then StepFixedTime is called until it returns false, moving the fixed
 * record up to the frame time. m_ActiveTime is a copy of whichever record is current, so code that
 * changes a record must refresh the copy too. Update and ResetTime also publish the frame count
 * and delta for readers on other threads, and Sync spends spare frame time on incremental garbage
 * collection.
 */
#include "Runtime/Input/TimeManager.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/FrameRateHook.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Input/TimeManager";
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// A frame shorter than this still advances game time by it (times the scale).
constexpr double kMinimumFrameDelta = 0.00001;
// Scales this close to 1 use the real elapsed time unscaled.
constexpr float kUnitScaleTolerance = 0.000001f;
// The advance of a frame after a reset or a pause change, before the scale.
constexpr float kFixedNextDelta = 0.02f;
// Decay and rate add up to 1, so the smoothing weight climbs towards 1 and the share of each new
// delta settles at 0.2.
constexpr float kSmoothingDecay = 0.8f;
constexpr float kSmoothingRate = 0.2f;
// What the frame end keeps for itself before the collector's slice.
constexpr double kCollectorReserve = 0.001;
constexpr double kMinimumCollectorBudget = 0.001;

Type gTimeManagerType;
std::atomic<int32_t> gTargetFrameRate{-1};

// The frame count in the low half, the delta time's bits in the high half.
std::atomic<uint64_t> gPublishedFrameTiming{0};

const IncrementalCollector kScriptingCollector = {&Scripting::IsIncrementalGC, &Scripting::GarbageCollectIncremental};
// Not owned: a replacement collector must outlive its use here.
std::atomic<const IncrementalCollector*> gCollector{&kScriptingCollector};

float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

float InverseOf(float delta)
{
    // A paused frame has a delta of 0; the result is then 1 instead of infinity.
    return delta > kMinimumFrameDelta ? 1.0f / delta : 1.0f;
}
} // namespace

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    ResetTime(IsWorldPlaying());
}

TimeManager::~TimeManager()
{
    // Readers of the published timing get frame 0 and delta 0 once the manager is gone.
    gPublishedFrameTiming.store(0, std::memory_order_relaxed);
}

void TimeManager::PublishFrameTiming() const
{
    const uint64_t delta = std::bit_cast<uint32_t>(m_DynamicTime.deltaTime);
    // Both values share one atomic word, so a reader never pairs the count of one frame with the
    // delta of another. The count goes through uint32_t because a negative one would sign-extend
    // over the delta's bits. Relaxed order is enough, as no other data is published with the word.
    gPublishedFrameTiming.store(delta << 32 | static_cast<uint32_t>(m_FrameCount), std::memory_order_relaxed);
}

PublishedFrameTiming GetPublishedFrameTiming()
{
    const uint64_t word = gPublishedFrameTiming.load(std::memory_order_relaxed);
    return {static_cast<int32_t>(static_cast<uint32_t>(word)), std::bit_cast<float>(static_cast<uint32_t>(word >> 32))};
}

QUARN_IMPLEMENT_CLASS(TimeManager, GlobalGameManager, kPersistentTypeID, .isSealed = true)

void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTimestep = kDefaultFixedTimestep;
    m_TimeScale = kDefaultTimeScale;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::SanitizeAndClamp()
{
    // Non-finite values are replaced first, since clamp and max do not reliably remove a NaN.
    m_FixedTimestep = FiniteOr(m_FixedTimestep, kDefaultFixedTimestep);
    m_MaximumTimestep = FiniteOr(m_MaximumTimestep, kDefaultMaximumTimestep);
    m_TimeScale = FiniteOr(m_TimeScale, kDefaultTimeScale);
    m_MaximumParticleTimestep = FiniteOr(m_MaximumParticleTimestep, kDefaultMaximumParticleTimestep);
    // The fixed step is clamped before it serves as the lower bound of the two maximums. A stored
    // step of 20 becomes 10, and a maximum of 0.3 is then raised to 10.
    m_FixedTimestep = std::clamp(m_FixedTimestep, kMinimumFixedTimestep, kMaximumFixedTimestep);
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTimestep);
    m_MaximumParticleTimestep = std::max(m_MaximumParticleTimestep, m_FixedTimestep);
}

void TimeManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    SanitizeAndClamp();
}

void TimeManager::AwakeFromLoad(int32_t mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // The fixed step divides below: stored data must not hand it a NaN or 0.
    SanitizeAndClamp();
    ApplyFixedStepToFixedRecord();
    m_FixedTime.smoothDeltaTime = m_FixedTimestep;
}

void TimeManager::ApplyFixedStepToFixedRecord()
{
    m_FixedTime.deltaTime = m_FixedTimestep;
    // The clamp keeps a loaded step at 0.0001 or more, so the inverse is at most about 10000; a
    // step of 0.02 gives 50.
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTimestep;
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // These strings name the fields for the transfer and differ from the member names, so renaming
    // a member must leave them alone.
    transfer.Transfer(m_FixedTimestep, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

IMPLEMENT_OBJECT_TRANSFER(TimeManager)

double TimeManager::GetRealtimeSinceStartup() const
{
    // Reads the clock at each call, so it moves on within a frame, unlike the times kept in the
    // records.
    return GetTimeSinceStartup() - m_ZeroTime;
}

void TimeManager::SetTimeScale(float scale)
{
    // A NaN or infinite scale would leave the fixed clock unable to catch up
    // with the frame, and the fixed-update phase would never end.
    if (!(scale >= 0.0f) || !std::isfinite(scale))
    {
        // A rejected scale leaves the previous one in force.
        SubmitLogEntry(MakeLogEntry(FormatTempString("Time.timeScale is out of range. The value cannot be less than %.1f", 0.0).c_str(),
                                    kLogModeError, kSourceFile, __LINE__));
        return;
    }
    // Zero is allowed and pauses the game: Update then adds 0 to the frame time, and StepFixedTime
    // skips its division by the scale.
    m_TimeScale = scale;
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime = TimeRecord();
    // While playing, code that runs before the first Update sees a delta of 0.02 and an inverse of
    // 50, not an empty record.
    if (playing)
    {
        m_DynamicTime.deltaTime = kFixedNextDelta;
        m_DynamicTime.unscaledDeltaTime = kFixedNextDelta;
        m_DynamicTime.inverseDeltaTime = 1.0f / kFixedNextDelta;
    }

    m_FixedTime.currentTime = 0.0;
    m_FixedTime.lastTime = 0.0;
    m_FixedTime.unscaledTime = 0.0;
    m_FixedTime.unscaledDeltaTime = m_FixedTimestep;
    ApplyFixedStepToFixedRecord();

    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    // The three flags make the first Update leave game time alone, the second advance by the fixed
    // 0.02, and the first fixed step run without waiting for time to pass.
    m_FirstFrame = true;
    m_FixedNextDelta = true;
    m_FirstFixedStep = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // One clock reading serves both origins, so real and game time start from the same instant.
    const double now = GetTimeSinceStartup();
    m_ZeroTime = now;
    m_GameTimeOffset = now;
    m_LevelLoadOffset = 0.0;
    PublishFrameTiming();

    // Invoked last, so listeners see the finished reset.
    GlobalCallbacks::Get().didResetTime.Invoke();
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = GetTimeSinceStartup();
    const double unscaled = now - m_ZeroTime;
    // Must come before unscaledTime is overwritten, as it still needs the previous frame's value.
    m_DynamicTime.unscaledDeltaTime = static_cast<float>(unscaled - m_DynamicTime.unscaledTime);
    m_DynamicTime.unscaledTime = unscaled;

    // Only the counters and the unscaled clock move in this frame. Game time stays put, and
    // m_FixedNextDelta remains set for the next Update.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        PublishFrameTiming();
        return;
    }

    const double last = m_DynamicTime.currentTime;
    const bool usedFixedNextDelta = m_FixedNextDelta;
    double time = 0.0;
    if (usedFixedNextDelta)
    {
        time = last + static_cast<double>(kFixedNextDelta * m_TimeScale);
    }
    else
    {
        // Compares the real clock with game time. With last at 2.0, a maximum of 0.1 and 0.5
        // seconds elapsed, time becomes 2.1 at scale 1 and 2.2 at scale 2: the limit applies
        // before the scale. At scale 1 an ordinary frame takes the candidate directly, which
        // avoids adding up float rounding errors.
        const double candidate = now - m_GameTimeOffset;
        const double elapsed = candidate - last;
        if (elapsed > m_MaximumTimestep)
            time = last + static_cast<double>(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < kMinimumFrameDelta)
            time = last + static_cast<double>(static_cast<float>(kMinimumFrameDelta) * m_TimeScale);
        else if (std::fabs(m_TimeScale - 1.0f) > kUnitScaleTolerance)
            time = last + static_cast<double>(m_TimeScale * static_cast<float>(elapsed));
        else
            time = candidate;
    }

    m_DynamicTime.currentTime = time;
    m_DynamicTime.lastTime = last;
    m_DynamicTime.deltaTime = static_cast<float>(time - last);
    m_DynamicTime.inverseDeltaTime = InverseOf(m_DynamicTime.deltaTime);

    // With the weight restarted at 0 the first smoothed value is the delta itself.
    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * kSmoothingDecay + kSmoothingRate;
    // From weight 0 the weights run 0.2, 0.36, 0.488, so k runs 1, 0.56, 0.41 and falls towards
    // 0.2. Early frames therefore count for more until a history has built up.
    const float k = kSmoothingRate / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = k * m_DynamicTime.deltaTime + (1.0f - k) * m_DynamicTime.smoothDeltaTime;

    m_ActiveTime = m_DynamicTime;
    // Clamped and scaled frames move the offset: the next frame measures real
    // time from where game time now stands.
    m_GameTimeOffset = now - time;

    // Clearing the weight makes the next measured frame restart the average, so the artificial
    // 0.02 does not linger in it.
    if (usedFixedNextDelta)
    {
        m_FixedNextDelta = false;
        m_DynamicTime.smoothingWeight = 0.0f;
    }
    PublishFrameTiming();
}

// Advances the fixed clock by at most one step and returns whether a fixed update should run. With
// a step of 0.02, the fixed time at 0 and the frame time at 0.05, calls run 0.02 and 0.04, then
// 0.06 is too far and the result is false. The remaining 0.01 carries over to the next frame. The
// false result also makes the frame record active again, so a caller that stops early leaves the
// fixed one in place.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.currentTime + static_cast<double>(m_FixedTimestep);
    if (next > m_DynamicTime.currentTime && !m_FirstFixedStep)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }

    m_FixedTime.lastTime = m_FixedTime.currentTime;
    // The first pass after a reset runs at the unchanged fixed time.
    if (!m_FirstFixedStep)
        m_FixedTime.currentTime = next;
    if (m_TimeScale != 0.0f)
    {
        // Maps the fixed time back to real time. If it lies 0.04 behind the frame at scale 2, the
        // step lies 0.02 real seconds behind the frame's unscaled time. At scale 0 the old
        // unscaled values stay.
        const double unscaled = m_DynamicTime.unscaledTime + (m_FixedTime.currentTime - m_DynamicTime.currentTime) / m_TimeScale;
        m_FixedTime.unscaledDeltaTime = static_cast<float>(unscaled - m_FixedTime.unscaledTime);
        m_FixedTime.unscaledTime = unscaled;
    }

    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedStep = false;
    return true;
}

bool TimeManager::IsFixedStepPending() const
{
    // Must stay the same test as in StepFixedTime, which this answers without advancing anything.
    const double next = m_FixedTime.currentTime + static_cast<double>(m_FixedTimestep);
    return next <= m_DynamicTime.currentTime || m_FirstFixedStep;
}

void TimeManager::Sync(int32_t stage)
{
    // The second modulo keeps the slot in range for a negative count: with 100 slots, -1 gives 99.
    const int32_t slot = (m_FrameCount % kFrameStartRingSize + kFrameStartRingSize) % kFrameStartRingSize;
    if (stage == 0)
    {
        const double now = GetTimeSinceStartup();
        m_FrameStartTime = now;
        m_FrameStartRing[slot] = now;
        return;
    }
    if (stage != 1)
        return;

    // The entry at this frame's slot still holds the start of 100 frames ago.
    double shortest = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i + 1 < kFrameStartRingSize; ++i)
    {
        // This pair would subtract the newest start from the oldest, and the negative result would
        // become the shortest interval.
        if (i + 1 == slot)
            continue;
        shortest = std::min(shortest, m_FrameStartRing[i + 1] - m_FrameStartRing[i]);
    }
    const IncrementalCollector* collector = gCollector.load(std::memory_order_acquire);
    // Without a positive shortest interval there is no frame length to budget from, so no
    // collection runs.
    if (!(shortest > 0.0) || !collector->isIncremental())
        return;
    const double now = GetTimeSinceStartup();
    // The shortest recent frame serves as the target length. With 0.016 as the shortest and 0.010
    // already used, 0.005 remains after the reserve, passed on as about 5000000 nanoseconds. A
    // frame that has overrun still grants 0.001.
    const double budget = std::max(shortest - (now - m_FrameStartTime) - kCollectorReserve, kMinimumCollectorBudget);
    collector->collectWithBudget(static_cast<int64_t>(budget * 1e9));
}

void TimeManager::MarkLevelLoaded()
{
    // Adding this offset to the frame time gives the time since the load: at 12.5 the offset is
    // -12.5. The flags keep the load's duration out of game time, as the next Update adds nothing
    // and the one after adds a fixed 0.02 times the scale.
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_FirstFrame = true;
    m_FixedNextDelta = true;
}

void TimeManager::SetFixedTime(double seconds)
{
    m_FixedTime.currentTime = seconds;
    // The active record is a copy, so it is refreshed only when the fixed record is the one it
    // mirrors.
    if (m_InFixedStep)
        m_ActiveTime = m_FixedTime;
}

void TimeManager::SetFrameTime(double seconds)
{
    m_DynamicTime.currentTime = seconds;
    if (!m_InFixedStep)
        m_ActiveTime = m_DynamicTime;
}

void TimeManager::SetTime(double seconds)
{
    m_FixedTime.currentTime = seconds;
    m_DynamicTime.currentTime = seconds;
    // Only the current time is set in all three records; their deltas and previous times stay as
    // they were.
    m_ActiveTime.currentTime = seconds;
}

void TimeManager::SetInFixedStep(bool inFixedStep)
{
    m_InFixedStep = inFixedStep;
    m_ActiveTime = inFixedStep ? m_FixedTime : m_DynamicTime;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromIndex(kManagerTimeManager));
}

TimeManager& GetTimeManager()
{
    // Requires a registered manager; code that may run without one should test GetTimeManagerPtr
    // instead.
    return *GetTimeManagerPtr();
}

int32_t GetTargetFrameRate()
{
    return gTargetFrameRate.load(std::memory_order_acquire);
}

void SetTargetFrameRate(int32_t frameRate)
{
    // Stored before the platform is told, so a handler that reads the rate back gets the new
    // value.
    gTargetFrameRate.store(frameRate, std::memory_order_release);
    PlatformTargetFrameRateChanged(frameRate);
}

void SetIncrementalCollectorForTests(const IncrementalCollector* collector)
{
    gCollector.store(collector ? collector : &kScriptingCollector, std::memory_order_release);
}

void ResetTimeManagerForTests()
{
    gTargetFrameRate.store(-1, std::memory_order_release);
    // Before the class is registered no manager can be created, so only the frame rate is reset.
    if (gTimeManagerType.runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    // The old manager goes first: its destructor clears the published timing, which would
    // otherwise wipe what the new one publishes.
    if (TimeManager* old = GetTimeManagerPtr())
        DestroySingleObject(old);
    TimeManager* manager = NewRegisteredObject<TimeManager>(kMemManager);
    if (!manager)
        return;
    // Defaults are set before AwakeFromLoad, which derives the fixed record from them; the manager
    // is registered only once it is ready.
    manager->Reset();
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    SetManagerAtIndex(kManagerTimeManager, manager);
}
