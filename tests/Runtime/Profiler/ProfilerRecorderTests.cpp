#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerRecorder.h"

namespace
{
uint64_t gFakeTicks = 0;
uint64_t FakeTicks()
{
    return gFakeTicks;
}

class ProfilerRecorderTest : public ::testing::Test
{
protected:
    ProfilerRecorderTest() : m_Marker(kProfilerCategoryScripts, "Recorded", 0, nullptr)
    {
        gFakeTicks = 1000;
        m_Manager.SetTicksFunction(&FakeTicks);
        m_Manager.RegisterMarker(m_Marker);
        m_Recorder = m_Manager.CreateRecorder(m_Marker);
    }

    void Sample(uint64_t begin, uint64_t end)
    {
        gFakeTicks = begin;
        ProfilerBegin(m_Marker);
        gFakeTicks = end;
        ProfilerEnd(m_Marker);
    }

    // The marker outlives the manager that registers it.
    ProfilerMarker m_Marker;
    ProfilerManager m_Manager;
    ProfilerRecorder* m_Recorder = nullptr;
};
}

TEST_F(ProfilerRecorderTest, CountsOnlyWhileEnabled)
{
    ASSERT_NE(m_Recorder, nullptr);
    EXPECT_EQ(m_Marker.GetCallbackChain() != nullptr, true);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Recorder) % 64, 0u);
    Sample(1000, 1100); // disabled: ignored
    m_Recorder->SetEnabled(true);
    Sample(2000, 2300);
    Sample(3000, 3050);
    gFakeTicks = 4000;
    ProfilerEnd(m_Marker); // an end without a begin is ignored
    m_Recorder->Collect();
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 350);
    EXPECT_EQ(m_Recorder->GetLastSampleCount(), 2);
    m_Recorder->Collect();
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 0);
    EXPECT_EQ(m_Recorder->GetLastSampleCount(), 0);
}

TEST_F(ProfilerRecorderTest, DisablingMidSampleSplitsTheTime)
{
    m_Recorder->SetEnabled(true);
    gFakeTicks = 5000;
    ProfilerBegin(m_Marker);
    gFakeTicks = 5400;
    m_Recorder->SetEnabled(false);
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 400);
    EXPECT_EQ(m_Recorder->GetLastSampleCount(), 1);
    // The open sample carries on into the next period.
    EXPECT_EQ(m_Recorder->GetLiveSampleCount(), 1);
    EXPECT_EQ(m_Recorder->GetOpenSampleCount(), 1);
    gFakeTicks = 5500;
    m_Recorder->Collect();
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 100);
    EXPECT_EQ(m_Recorder->GetLastSampleCount(), 1);

    // Enabling again starts from nothing: the end missed while off is gone.
    m_Recorder->SetEnabled(true);
    EXPECT_EQ(m_Recorder->GetOpenSampleCount(), 0);
    Sample(6000, 6010);
    m_Recorder->Collect();
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 10);
    EXPECT_EQ(m_Recorder->GetLastSampleCount(), 1);
}

TEST_F(ProfilerRecorderTest, ThreadFilterIgnoresOtherThreads)
{
    m_Recorder->SetEnabled(true);
    m_Recorder->SetThreadFilter(GetCurrentThreadID());
    std::thread other([this] { Sample(100, 900); });
    other.join();
    Sample(1000, 1001);
    m_Recorder->Collect();
    EXPECT_EQ(m_Recorder->GetLastSampleCount(), 1);
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 1);
}

TEST_F(ProfilerRecorderTest, LastReleaseDisablesAndUnlinks)
{
    m_Recorder->Retain();
    m_Recorder->SetEnabled(true);
    m_Manager.ReleaseRecorder(m_Recorder);
    EXPECT_TRUE(m_Recorder->IsEnabled());
    EXPECT_NE(m_Marker.GetCallbackChain(), nullptr);
    gFakeTicks = 10;
    ProfilerBegin(m_Marker);
    gFakeTicks = 30;
    m_Manager.ReleaseRecorder(m_Recorder);
    // Retired, not freed: the manager frees it when it goes.
    EXPECT_FALSE(m_Recorder->IsEnabled());
    EXPECT_EQ(m_Recorder->GetLastElapsedTicks(), 20);
    EXPECT_EQ(m_Marker.GetCallbackChain(), nullptr);
}
