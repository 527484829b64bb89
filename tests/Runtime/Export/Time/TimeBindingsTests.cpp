// QuarnEngine.Time over the time manager's active record (the real time also
// without one), and WallClock.
#include <cmath>
#include <ctime>
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
// Checks the managed Time getters and WallClock against the native time manager, with a
// hand-driven clock in place of the real one. The clock is a global number that the installed
// source function returns, and the fixture's Frame moves it forward before updating the manager.
// Tests then read the managed getters and compare them with the manager's own values. Teardown
// removes the source again, since it is shared by the whole process.
double gTimeApiNow = 0.0;
double TimeApiNow()
{
    return gTimeApiNow;
}

class TimeApiTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        gTimeApiNow = 50.0;
        // The clock is set and installed before the manager is reset, so whatever the reset reads
        // from it already sees 50 and not the real time.
        SetTimeSinceStartupSource(&TimeApiNow);
        ResetTimeManagerForTests();
        ASSERT_NE(GetTimeManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        SetTimeSinceStartupSource(nullptr);
        ExportTest::TearDown();
        ResetTimeManagerForTests();
    }
    static float Read(const char* name)
    {
        return Unboxed<float>(CallManaged(FindKavexMethod(CoreModuleClass("Time"), name), nullptr));
    }
    static void SetScale(float scale)
    {
        CallManaged(FindKavexMethod(CoreModuleClass("Time"), "set_timeScale"), nullptr, {&scale});
    }
    static void Frame(double seconds)
    {
        // The clock must move before Update, otherwise the manager would see no time passing in
        // this frame.
        gTimeApiNow += seconds;
        GetTimeManager().Update();
    }
};

TEST_F(TimeApiTest, ScaleZeroStopsScaledTimeWhileUnscaledTimeRuns)
{
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.1);
    EXPECT_GT(Read("get_deltaTime"), 0.0f);
    EXPECT_EQ(Read("get_deltaTime"), GetTimeManager().GetDeltaTime());
    EXPECT_FLOAT_EQ(Read("get_fixedDeltaTime"), 0.02f);
    SetScale(0.0f);
    // Frames are run after the scale change because the getters report what the last Update
    // recorded.
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(Read("get_deltaTime"), 0.0f);
    EXPECT_GT(Read("get_unscaledDeltaTime"), 0.0f);
    EXPECT_EQ(Read("get_unscaledDeltaTime"), GetTimeManager().GetUnscaledDeltaTime());
    const float stopped = Read("get_time");
    Frame(0.1);
    EXPECT_EQ(Read("get_time"), stopped);
    EXPECT_GT(Read("get_unscaledTime"), stopped);
    EXPECT_NEAR(Read("get_realtimeSinceStartup"), float(GetTimeManager().GetRealtimeSinceStartup()), 1e-4f);

    ScopedLogCapture capture;
    // The refused value leaves the scale at 0, set earlier, so the last check shows that -1 was
    // neither stored nor replaced by a default.
    SetScale(-1.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Time.timeScale is out of range. The value cannot be less than 0.0");
    EXPECT_EQ(GetTimeManager().GetTimeScale(), 0.0f);
}

TEST_F(TimeApiTest, RealtimeWithoutATimeManagerCountsFromTheProcessStart)
{
    // The manager pointer is kept and put back before the test ends, because the slot is global
    // and teardown still resets the manager. Without a manager the getter returns the source's 50
    // unchanged.
    Object* manager = GetTimeManagerPtr();
    SetManagerAtIndex(kManagerTimeManager, nullptr);
    EXPECT_EQ(Read("get_realtimeSinceStartup"), 50.0f);
    SetManagerAtIndex(kManagerTimeManager, manager);
}

TEST_F(TimeApiTest, TimesAreNarrowedToSinglePrecision)
{
    // Near 100000 neighbouring floats lie 1/128, about 0.0078, apart, so the added 0.0001 survives
    // in the double but not in the float.
    GetTimeManager().SetTime(100000.0001);
    EXPECT_EQ(Read("get_time"), static_cast<float>(GetTimeManager().GetActiveRecord().currentTime));
    EXPECT_NE(double(Read("get_time")), GetTimeManager().GetActiveRecord().currentTime); // sub-millisecond part lost
}

TEST_F(TimeApiTest, WallClockKeepsTheUnixEpochAndReadsLocalTime)
{
    KavexClass* wallClock = CoreModuleClass("WallClock");
    const auto* epoch = static_cast<const uint64_t*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(wallClock, "s_Epoch")));
    // The low 62 bits hold the ticks and the top two bits hold the kind, so each value is split
    // before it is compared.
    constexpr uint64_t kTicksMask = (1ull << 62) - 1;
    EXPECT_EQ(*epoch & kTicksMask, 621355968000000000ull); // 1970-01-01 00:00:00
    EXPECT_EQ(*epoch >> 62, 1u);                           // UTC

    const uint64_t now = Unboxed<uint64_t>(CallManaged(FindKavexMethod(wallClock, "get_now"), nullptr));
    EXPECT_EQ(now >> 62, 2u); // local
    const time_t seconds = time(nullptr);
    tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is the local offset in seconds east of UTC. It is added because get_now counts
    // local time, whereas time() counts UTC.
    const double expected = double(seconds + local.tm_gmtoff);
    // One tick is 100 nanoseconds, hence the division by 1e7 to get seconds. The 5 seconds allow
    // for the delay between the two clock reads.
    EXPECT_NEAR(double((now & kTicksMask) - 621355968000000000ull) / 1e7, expected, 5.0);
}
} // namespace ExportTests
