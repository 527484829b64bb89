// The record of the kit's mix-tree calls: one line a call in order, only
// while a recorder is installed, and a scripted failure answered instead of
// the call's work.
#include <gtest/gtest.h>
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"

namespace KitCallRecordTestSupport
{
// Installs a recorder, drives groups and a unit through the public calls, and compares the
// recorder's text lines with the expected ones. SetKitCallRecorder takes no system, so the hook is
// shared state outside the fixture, and TearDown has to clear it. The same recorder also holds the
// scripted failures, which the test fills in after checking the plain record.
class KitCallRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so it is uninstalled before it is destroyed,
        // even when a failed assertion has ended the test early.
        SetKitCallRecorder(nullptr);
        m_System->Release();
    }
    KitSystem* m_System = nullptr;
    KitCallRecorder m_Recorder;
};
} // namespace KitCallRecordTestSupport
using namespace KitCallRecordTestSupport;

TEST_F(KitCallRecordTest, CallsAreRecordedInOrderWhileARecorderIsInstalledAndAScriptedFailureStopsTheCall)
{
    // Made before the recorder is installed, so the expected list has no line for it.
    KitChannelGroup* before = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup("Before", &before), kKitOK);
    SetKitCallRecorder(&m_Recorder);
    KitChannelGroup* parent = nullptr;
    KitChannelGroup* child = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup("Parent", &parent), kKitOK);
    ASSERT_EQ(m_System->CreateChannelGroup("Child", &child), kKitOK);
    ASSERT_EQ(parent->AddGroup(child), kKitOK);
    KitDSP* mixer = nullptr;
    ASSERT_EQ(m_System->CreateDSPByType(1, &mixer), kKitOK);
    ASSERT_EQ(child->AddDSP(mixer, nullptr), kKitOK);
    ASSERT_EQ(mixer->SetBypass(true), kKitOK);
    ASSERT_EQ(parent->SetMute(true), kKitOK);
    ASSERT_EQ(child->SetAudibilityFactor(0.5f), kKitOK);
    // A line holds the call, the name of the object it was made on where it has one, and then the
    // arguments: a child group or unit by its name, true as 1.
    const std::vector<std::string> expected = {
        "System.CreateChannelGroup Parent", "System.CreateChannelGroup Child", "ChannelGroup.AddGroup Parent Child",
        "System.CreateDSPByType 1",         "ChannelGroup.AddDSP Child Mixer", "DSP.SetBypass Mixer 1",
        "ChannelGroup.SetMute Parent 1",    "ChannelGroup.SetAudibilityFactor Child 0.5",
    };
    EXPECT_EQ(m_Recorder.calls, expected) << "the kit's own linking is not recorded";
    EXPECT_EQ(m_Recorder.Count("System.CreateChannelGroup"), 2u);

    m_Recorder.calls.clear();
    // A key may be a whole line or just the call: the first entry fails only the group named
    // Broken, so Fine succeeds below, while the second fails SetBypass whatever its arguments.
    m_Recorder.failures = {{"System.CreateChannelGroup Broken", kKitErrMemory}, {"DSP.SetBypass", kKitErrInvalidHandle}};
    KitChannelGroup* broken = reinterpret_cast<KitChannelGroup*>(this);
    EXPECT_EQ(m_System->CreateChannelGroup("Broken", &broken), kKitErrMemory);
    // A scripted failure returns before the out pointer is written, so the old value is still
    // there.
    EXPECT_EQ(broken, reinterpret_cast<KitChannelGroup*>(this)) << "nothing was made";
    EXPECT_EQ(m_System->CreateChannelGroup("Fine", &broken), kKitOK);
    EXPECT_EQ(mixer->SetBypass(false), kKitErrInvalidHandle);
    bool bypass = false;
    mixer->GetBypass(&bypass);
    EXPECT_TRUE(bypass) << "the failed call changed nothing";
    EXPECT_EQ(m_Recorder.Matching("System.CreateChannelGroup"),
              (std::vector<std::string>{"System.CreateChannelGroup Broken", "System.CreateChannelGroup Fine"}));

    SetKitCallRecorder(nullptr);
    EXPECT_EQ(mixer->SetBypass(false), kKitOK) << "no recorder, no failure";
    // Broken, Fine and the failed SetBypass make three, so a failed call is still recorded, while
    // GetBypass and the call made after the recorder was removed leave no line.
    EXPECT_EQ(m_Recorder.calls.size(), 3u);
}
