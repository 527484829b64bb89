// Starting the kit: the output, rate and speaker-mode fallbacks in order,
// the no-sound fallback (one line without a sound device) and total
// failure, the output groups and the master DSP; device selection, the
// system callback and configuration changes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioHostState.h"
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/KitSystem.h"
#include "Platform/Audio/Output/KitOutput.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace AudioManagerKitTests
{
// The kit is started against injected faults: m_Faults says which drivers exist and which rates,
// speaker modes, outputs or driver selections are refused, and has to be filled before the step it
// should affect. Tests start the kit with InitKit(0) or with Awake, then compare log lines, kit
// queries and the global host state. Configuration changes are counted in gConfigurationChanges by
// handlers on the global callback list, which TearDown takes off again.
KitOutputDriver Driver(const char* name, uint32_t id, int32_t rate, int32_t speakerMode)
{
    KitOutputDriver driver{};
    std::snprintf(driver.name, sizeof(driver.name), "%s", name);
    // The four parts run on from the id, and the ids used are 0x100 apart, so no two drivers share
    // a part.
    driver.guid = GUID(id, id + 1, id + 2, id + 3);
    driver.rate = rate;
    driver.speakerMode = speakerMode;
    return driver;
}

// Keeps the order of logging and drops other log types, so comparing the whole vector checks the
// number, order and exact text of the warnings at once.
std::vector<std::string> Warnings(const ScopedLogCapture& capture)
{
    std::vector<std::string> out;
    for (const CapturedLogEntry& entry : capture.Entries())
        if (entry.logType == LogType::Warning)
            out.push_back(entry.message);
    return out;
}

std::string GroupName(KitChannelGroup* group)
{
    // Zeroed, so a name the kit does not deliver reads as empty.
    char name[64] = {};
    group->GetName(name, sizeof(name));
    return name;
}

int gConfigurationChanges = 0;
void CountConfigurationChange()
{
    ++gConfigurationChanges;
}

void ReinitializeFromHandler()
{
    // Counted before the restart, because the restart announces a change again and can come back
    // into this handler before it returns.
    ++gConfigurationChanges;
    GetAudioManager().ReinitializeAudioSystem();
}

class AudioKitStartTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        gConfigurationChanges = 0;
        // Driver 0 is the one used when none is chosen. Its rate differs from the kit's 48000, so
        // a test can tell the fallback to the driver's rate from the one before it.
        m_Drivers[0] = Driver("First", 0x100, 32000, 6);
        m_Drivers[1] = Driver("Second", 0x200, 48000, 2);
        m_Drivers[2] = Driver("Third", 0x300, 48000, 2);
    }
    void TearDown() override
    {
        // The callback list is global and outlives the fixture. A test registers at most one of
        // the two handlers, so the other is unregistered without having been added.
        GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&CountConfigurationChange);
        GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&ReinitializeFromHandler);
        AudioManagerTest::TearDown();
    }
    void UseDrivers()
    {
        // The faults refer to the fixture's own array, which has to stay in place while the kit
        // runs.
        m_Faults.drivers = m_Drivers;
        m_Faults.driverCount = 3;
    }
    int32_t CurrentDriver() const
    {
        // Stays -1, which is no driver's index, if the kit gives no answer.
        int32_t driver = -1;
        m_Manager->GetKitSystem()->GetDriver(&driver);
        return driver;
    }

    KitOutputDriver m_Drivers[3];
};

// The custom rate 44100 is refused, then the kit's 48000, and driver 0's 32000 is accepted. Each
// step down logs its own warning, and the third names both the rate reached and the one asked for.
TEST_F(AudioKitStartTest, RefusedRatesFallBackToTheKitRateThenTheDriverRateWithThreeWarningsInOrder)
{
    UseDrivers();
    m_Faults.refusedRates[0] = 44100;
    m_Faults.refusedRates[1] = 48000;
    Manager().SetSampleRate(44100);
    ScopedLogCapture capture;
    ASSERT_TRUE(Manager().InitKit(0));
    const std::vector<std::string> expected = {
        "Kit failed to set the software format to the custom sample rate 44100, trying software fallback rate 48000",
        "Kit failed to set the software format to the previously acquired software sample rate 48000, trying device driver's system "
        "output rate 32000",
        "Forced to initialize Kit to to the device driver's system output rate 32000, this may impact performance and/or give "
        "inconsistent experiences compared to selected sample rate 44100",
    };
    EXPECT_EQ(Warnings(capture), expected);
    EXPECT_EQ(Manager().GetOutputSampleRate(), 32000);
    EXPECT_EQ(gAudioHostState.sampleRate.load(), 32000u);
}

TEST_F(AudioKitStartTest, ARefusedSpeakerModeWarnsAndRunsInStereo)
{
    UseDrivers();
    // The mask has one bit per speaker mode: bit 5 refuses mode 5 alone, so stereo, mode 2, is
    // still accepted.
    m_Faults.refusedSpeakerModes = 1u << 5;
    Manager().SetSpeakerMode(5);
    ScopedLogCapture capture;
    ASSERT_TRUE(Manager().InitKit(0));
    EXPECT_EQ(Warnings(capture),
              std::vector<std::string>{"Kit could not set speaker mode to the one specified in the project settings (5). Falling back to stereo."});
    int32_t mode = 0;
    Manager().GetKitSystem()->GetSpeakerMode(&mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(Manager().GetKitSystem()->GetOutputChannels(), 2);
}

TEST_F(AudioKitStartTest, TheNoSoundFallbackIsFlaggedOnlyInAnInteractiveSession)
{
    for (const bool interactive : {true, false})
    {
        SCOPED_TRACE(interactive);
        // Each pass needs a manager that has not started, or the second would inherit the first
        // one's kit and fallback flag.
        DestroySingleObject(m_Manager);
        m_Manager = NewRegisteredObject<AudioManager>(kMemManager);
        m_Manager->Reset();
        SetManagerAtIndex(kManagerAudioManager, m_Manager);
        SetBatchmode(!interactive);
        // Refuses output type 0 alone, so the start ends on output 2 instead of failing
        // altogether.
        m_Faults.refusedOutputTypes = 1u << 0;
        ScopedConsoleCapture console;
        ASSERT_TRUE(Manager().InitKit(0));
        int32_t output = -1;
        Manager().GetKitSystem()->GetOutput(&output);
        EXPECT_EQ(output, 2);
        EXPECT_EQ(Manager().GetNoSoundFallback(), interactive);
        const std::string fallback = "No audio output device could be opened: audio is off.\n";
        const std::string quiet = "Kit initialized on nosound output\n";
        const std::string text = console.Text();
        // Exactly one of the two lines may appear: the audio-is-off line in an interactive
        // session, the quiet one in batch mode.
        EXPECT_EQ(text.find(interactive ? fallback : quiet) != std::string::npos, true) << text;
        EXPECT_EQ(text.find(interactive ? quiet : fallback), std::string::npos) << text;
    }
}

TEST_F(AudioKitStartTest, WithoutASoundDeviceOneLineSaysAudioIsOffAndNothingFailed)
{
    DestroySingleObject(m_Manager);
    m_Manager = NewRegisteredObject<AudioManager>(kMemManager);
    m_Manager->Reset();
    SetManagerAtIndex(kManagerAudioManager, m_Manager);
    SetBatchmode(false);
    // A window's output, on a machine whose outputs list no device but the no-sound one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetKitAutomaticOutput(true, nullptr);
    // Every output type but the no-sound one lists no driver. Unlike a refused output, that is a
    // machine without a device, which is why no warning or error is expected.
    m_Faults.driverlessOutputTypes = ~(1u << kKitOutputNoSound);
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    ASSERT_TRUE(Manager().InitKit(0));
    int32_t output = -1;
    Manager().GetKitSystem()->GetOutput(&output);
    EXPECT_EQ(output, kKitOutputNoSound);
    EXPECT_EQ(console.Text(), "No audio output device could be opened: audio is off.\n");
    // The entry is read only when the check fails, so an empty log is not indexed.
    EXPECT_EQ(log.Count(), 0u) << log.Entry(0).message;
    // The first resume tries the device again, and says nothing new.
    Manager().SetApplicationPause(true);
    Manager().SetApplicationPause(false);
    // The capture has run since before the start, so the same single line means that the resume
    // added nothing.
    EXPECT_EQ(console.Text(), "No audio output device could be opened: audio is off.\n");
    EXPECT_EQ(log.Count(), 0u);
    // Both settings are global and would carry over into later tests.
    SetKitAutomaticOutput(false, nullptr);
    SetBatchmode(true);
}

TEST_F(AudioKitStartTest, TotalFailureLogsClosesReleasesAndDisablesAudio)
{
    // All 32 bits are set, so the no-sound output is refused too and no fallback is left.
    m_Faults.refusedOutputTypes = 0xFFFFFFFFu;
    ScopedLogCapture capture;
    EXPECT_FALSE(Manager().InitKit(0));
    // Counted before the second start below, so the one line belongs to the first.
    EXPECT_EQ(capture.CountContaining("Unable to initalize any audio device (even Kit nosound device), please check your audio drivers"), 1u);
    EXPECT_EQ(Manager().GetKitSystem(), nullptr);
    EXPECT_TRUE(Manager().IsAudioDisabled());
    EXPECT_FALSE(Manager().InitKit(0));
}

// Two chains hang below the master: FX_IgnoreVol with FX_UseVol under it, and NoFX_IgnoreVol with
// NoFX_UseVol under it. Volume-dependent groups are therefore children of the ones that ignore it,
// and their order under the master is fixed as well.
TEST_F(AudioKitStartTest, TheOutputGroupsAreWiredUnderTheMasterWhoseHeadCountsEveryBlock)
{
    Awake();
    KitChannelGroup* master = Manager().GetChannelGroup_KitMaster();
    ASSERT_NE(master, nullptr);
    int32_t count = 0;
    master->GetNumGroups(&count);
    ASSERT_EQ(count, 2);
    KitChannelGroup* first = nullptr;
    KitChannelGroup* second = nullptr;
    master->GetGroup(0, &first);
    master->GetGroup(1, &second);
    EXPECT_EQ(first, Manager().GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(second, Manager().GetChannelGroup_NoFX_IgnoreVolume());
    KitChannelGroup* parent = nullptr;
    Manager().GetChannelGroup_FX_UseVolume()->GetParentGroup(&parent);
    EXPECT_EQ(parent, first);
    Manager().GetChannelGroup_NoFX_UseVolume()->GetParentGroup(&parent);
    EXPECT_EQ(parent, second);
    EXPECT_EQ(GroupName(first), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(Manager().GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(GroupName(second), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(Manager().GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");

    KitDSP* head = nullptr;
    master->GetDSPHead(&head);
    ASSERT_EQ(head, Manager().GetMasterDSP());
    char name[32];
    head->GetInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    EXPECT_NE(Manager().GetOutputRecorder(), nullptr) << "the recorder is made and stays idle";
    EXPECT_NE(Manager().GetSoundManager(), nullptr);

    // The host state is global and may have counted blocks already, so only the difference is
    // checked. The manager's own clock is compared as it stands.
    const uint64_t before = gAudioHostState.dspTick.load();
    // Three blocks of 1024 frames at 48000 Hz are 0.064 s, so the update has to mix exactly 3072
    // frames.
    ShellClockAdvance(3 * 1024.0 / 48000.0);
    Manager().Update();
    EXPECT_EQ(gAudioHostState.dspTick.load() - before, 3u * 1024u);
    EXPECT_EQ(Manager().GetDSPClock(), 3u * 1024u);
    EXPECT_EQ(gAudioHostState.flags.load() & 1u, 1u);
}

TEST_F(AudioKitStartTest, SFXReverbUnitsUnderTheMastersParentMoveBelowTheMasterGroupAndOthersStay)
{
    Awake();
    KitSystem* system = Manager().GetKitSystem();
    KitDSP* head = nullptr;
    Manager().GetChannelGroup_KitMaster()->GetDSPHead(&head);
    KitDSP* parent = nullptr;
    // The master head's output is the unit just above the master group, where the reverbs are
    // attached as if they had been left outside it.
    head->GetOutput(0, &parent, nullptr);
    ASSERT_NE(parent, nullptr);
    KitDSPDescription reverbDescription{};
    std::strcpy(reverbDescription.name, "SFX Reverb");
    KitDSPDescription otherDescription{};
    // Starts with the same text as the reverb's name, so only an exact comparison leaves this unit
    // where it is.
    std::strcpy(otherDescription.name, "SFX Reverb 2");
    KitDSP* reverbs[2] = {};
    KitDSP* other = nullptr;
    // Two units sit side by side, so a walk over the parent's inputs that lost its place after
    // moving one would leave the other behind.
    for (KitDSP*& reverb : reverbs)
    {
        ASSERT_EQ(system->CreateDSP(&reverbDescription, &reverb), kKitOK);
        parent->AddInput(reverb, nullptr);
    }
    ASSERT_EQ(system->CreateDSP(&otherDescription, &other), kKitOK);
    parent->AddInput(other, nullptr);

    Manager().RerouteReverbUnits();
    // The expected new place is two steps down: the first input of the head, then the first input
    // of that unit.
    KitDSP* below = nullptr;
    head->GetInput(0, &below, nullptr);
    KitDSP* target = nullptr;
    below->GetInput(0, &target, nullptr);
    for (KitDSP* reverb : reverbs)
    {
        KitDSP* output = nullptr;
        int32_t outputs = 0;
        reverb->GetNumOutputs(&outputs);
        // A single output shows that the unit was moved: had the old connection to the parent
        // stayed, there would be two.
        EXPECT_EQ(outputs, 1);
        reverb->GetOutput(0, &output, nullptr);
        EXPECT_EQ(output, target);
    }
    KitDSP* otherOutput = nullptr;
    other->GetOutput(0, &otherOutput, nullptr);
    EXPECT_EQ(otherOutput, parent);
}

TEST_F(AudioKitStartTest, SetOutputDeviceSelectsByGUIDAndKeepsThePreviousDriverWhenTheNewOneFails)
{
    UseDrivers();
    // Selecting driver 2 fails while drivers 0 and 1 can still be chosen.
    m_Faults.setDriverResults[2] = kKitErrOutputInit;
    Awake();
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&CountConfigurationChange);
    const GUID none;
    const GUID unknown(9, 9, 9, 9);
    struct Case
    {
        const char* name;
        const GUID* guid;
        bool answer;
        int32_t driver;
        GUID stored;
        int changes;
    };
    // The cases build on each other. The fourth leaves driver 1 selected and its GUID stored, and
    // the last two expect exactly that after failing. The third is accepted without storing a
    // GUID, because driver 0 is already running.
    const Case cases[] = {
        {"null selects driver 0", nullptr, true, 0, GUID(), 0},
        {"zero selects driver 0", &none, true, 0, GUID(), 0},
        {"the current driver changes nothing", &m_Drivers[0].guid, true, 0, GUID(), 0},
        {"a match is selected and stored", &m_Drivers[1].guid, true, 1, m_Drivers[1].guid, 1},
        {"an output error goes back to the previous driver", &m_Drivers[2].guid, false, 1, m_Drivers[1].guid, 0},
        {"no match", &unknown, false, 1, m_Drivers[1].guid, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gConfigurationChanges = 0;
        EXPECT_EQ(Manager().SetOutputDevice(c.guid), c.answer);
        EXPECT_EQ(CurrentDriver(), c.driver);
        EXPECT_EQ(Manager().GetCurrentDeviceGUID(), c.stored);
        // Gives a pending change the chance to be announced; the count is read only after that,
        // and was zeroed for this case alone.
        Manager().ProcessConfigurationChange();
        EXPECT_EQ(gConfigurationChanges, c.changes);
    }
}

TEST_F(AudioKitStartTest, TheSystemCallbackReselectsTheDeviceOrRequestsAResetThatTheNextUpdateRuns)
{
    UseDrivers();
    Awake();
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&CountConfigurationChange);
    KitSystem* system = Manager().GetKitSystem();
    // The device can be selected again here, so no reset is requested and the change is announced
    // by ProcessConfigurationChange.
    EXPECT_EQ(AudioManager::KitSystemCallback(system, kKitSystemCallbackDeviceListChanged, nullptr, nullptr), kKitOK);
    EXPECT_FALSE(Manager().IsResetRequested());
    Manager().ProcessConfigurationChange();
    EXPECT_EQ(gConfigurationChanges, 1) << "a reselected device announces the change";

    // Now selecting driver 0 fails, and the same event has to fall back to requesting a reset.
    m_Faults.setDriverResults[0] = kKitErrOutputInit;
    ScopedLogCapture capture;
    AudioManager::KitSystemCallback(system, kKitSystemCallbackDeviceListChanged, nullptr, nullptr);
    EXPECT_TRUE(Manager().IsResetRequested());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.");
    EXPECT_EQ(capture.Entry(0).file, "Modules/Audio/Public/AudioManager.Callbacks");
    // Lets the driver work again before the update, whose restart would otherwise meet the same
    // error.
    m_Faults.setDriverResults[0] = kKitOK;
    const int32_t initialisations = Manager().GetKitInitializationCount();
    Manager().Update();
    EXPECT_FALSE(Manager().IsResetRequested());
    EXPECT_EQ(Manager().GetKitInitializationCount(), initialisations + 1);

    int data = 0;
    // Both the event and the data pointer decide the answer: thread creation gives 37 with data
    // and 0 without, and event 3 gives 0 even with data.
    EXPECT_EQ(AudioManager::KitSystemCallback(system, kKitSystemCallbackThreadCreated, nullptr, &data), 37);
    EXPECT_EQ(AudioManager::KitSystemCallback(system, kKitSystemCallbackThreadCreated, nullptr, nullptr), 0);
    EXPECT_EQ(AudioManager::KitSystemCallback(system, 3, nullptr, &data), 0);
}

TEST_F(AudioKitStartTest, TheThirdNestedConfigurationAnnouncementLogsTheRecursionError)
{
    Awake();
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&ReinitializeFromHandler);
    ScopedLogCapture capture;
    // This restart announces a change and the handler restarts (count 1); that announces again and
    // the handler restarts once more (count 2). The third announcement logs the error instead of
    // calling the handler, which ends the recursion.
    Manager().ReinitializeAudioSystem();
    EXPECT_EQ(gConfigurationChanges, 2);
    EXPECT_EQ(capture.CountContaining("It appears that OnAudioConfigurationChanged is being called recursively"), 1u);
    EXPECT_NE(Manager().GetChannelGroup_FX_UseVolume(), nullptr) << "the audio system runs after the nested restarts";
}

TEST_F(AudioKitStartTest, ScriptBuffersHoldABlockOfTheWidestChannelCount)
{
    Awake();
    AudioScriptBufferManager* buffers = Manager().GetScriptBufferManager();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->GetReadBufferLength(), 4096u);
    // One block of 1024 frames for 8 channels, 8192 samples; sized for fewer channels, it could
    // not hold an 8-channel block.
    EXPECT_EQ(buffers->GetFilterBufferLength(), 1024u * 8u);
}

// The hooks are called directly, without a started kit. A path that climbs out of its folder, an
// absolute one, one with a prefix and a plain one with no file behind it all get the same answer,
// and the handle stays null.
TEST_F(AudioKitStartTest, TheFileHooksRefuseUnsafeOrMissingPathsAndNullHandles)
{
    uint32_t size = 0;
    void* handle = nullptr;
    for (const char* path : {"../outside.ogg", "/etc/passwd", "res:clip", "sounds/missing.ogg"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(AudioKitFileOpen(path, 0, &size, &handle, nullptr), kKitErrFileNotFound);
        EXPECT_EQ(handle, nullptr);
    }
    char buffer[4];
    uint32_t read = 0;
    EXPECT_EQ(AudioKitFileRead(nullptr, buffer, sizeof(buffer), &read, nullptr), kKitErrInvalidParam);
    EXPECT_EQ(AudioKitFileSeek(nullptr, 0, nullptr), kKitErrInvalidParam);
    // Closing a null handle answers with a different code from reading or seeking on one.
    EXPECT_EQ(AudioKitFileClose(nullptr, nullptr), kKitErrFileBad);
}
} // namespace AudioManagerKitTests
