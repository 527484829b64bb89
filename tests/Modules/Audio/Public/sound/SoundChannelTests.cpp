// Sound channels: values set while the sound loads reach the voice in their
// order before it is unpaused; a waiting channel is virtual and not playing;
// a playing one passes distances and spread on within their ranges and a 2D
// voice ignores the spatial blend; stopping or ending a voice empties every
// reference; a seek the voice is not ready for is retried each frame; a
// stream's end drops the clip's handle and a one-channel sound played again
// moves the caller to a new instance.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "tests/Modules/Audio/Public/sound/SoundLayerTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace SoundChannelTestSupport
{
// Short enough to play out in a few blocks, yet long enough to hold the seek to frame 16.
constexpr uint32_t kToneFrames = 256;

// Global because the trace callback is a plain function without a context argument. SetUp empties
// it, and a test clears it again when it wants only the calls that follow.
std::vector<std::string> gTrace;
// The channel is ignored, so operations of different voices land in one list in call order.
void RecordTrace(const KitChannel*, const char* operation)
{
    gTrace.push_back(operation);
}

// A user sound whose seeks answer "not ready" while gSeekBusy is set.
bool gSeekBusy = false;
KitResult SilentRead(KitSound*, void* data, uint32_t length)
{
    std::memset(data, 0, length);
    return kKitOK;
}
// The answer depends on the flag alone, so a test decides on which frame a seek takes by clearing
// it between updates.
KitResult BusySeek(KitSound*, int32_t, uint32_t, uint32_t)
{
    return gSeekBusy ? kKitErrNotReady : kKitOK;
}

// Adds an initialised kit system without sound output, a manager and a one-entry tone bank to the
// base fixture. Nothing plays by itself: tests advance loads through UpdateUntilLoaded and voices
// through PlayOut.
class SoundChannelTest : public SoundLayerTest
{
protected:
    SoundChannelTest() : SoundLayerTest("quarn-channels") {}
    // The order matters: the base creates the folder that Write uses and the system that is
    // configured here, the output is chosen before Init, and the manager starts on the initialised
    // system. The trace callback comes last, so the list holds only what a test causes.
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        gTrace.clear();
        gSeekBusy = false;
        std::vector<float> tone(kToneFrames, 0.5f);
        // The payload is raw bytes: 256 mono floats make 1024 bytes.
        std::vector<uint8_t> payload(tone.size() * sizeof(float));
        std::memcpy(payload.data(), tone.data(), payload.size());
        std::vector<KitBankEntry> entries{{KitBankCodec::Float, 1, 48000, kToneFrames, 0, 0}};
        const std::vector<uint8_t> bank = KitWriteBank(entries, {payload});
        Write("tone.resS", bank);
        // A bare file name is enough, because the base fixture made the temporary folder the
        // current one.
        m_Resource.m_Source = "tone.resS";
        m_Resource.m_Size = bank.size();
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
        StartManager();
        KitChannel::SetTraceCallback(&RecordTrace);
    }
    // The callback is static and would outlive this test. It is removed before the base deletes
    // the manager and releases the system, so their cleanup calls are not recorded.
    void TearDown() override
    {
        KitChannel::SetTraceCallback(nullptr);
        SoundLayerTest::TearDown();
    }
    // Always asks for bank entry 0 and never forces a new instance, so the mode, flags and clip
    // passed in decide whether two calls can share one.
    SoundHandle Handle(uint32_t mode, uint32_t flags = 0, const SoundClipSource* clip = nullptr)
    {
        return m_Manager->GetHandle(m_Resource, 0, mode, flags, clip, false);
    }
    void UpdateUntilLoaded()
    {
        // Bounded to 200 rounds of 5 ms, about a second, so a load that never ends fails the
        // test's later checks instead of hanging it. The count is read again after Update to skip
        // the last sleep.
        for (int i = 0; i < 200 && m_Manager->LoadingCount() > 0; ++i)
        {
            m_Manager->Update();
            if (m_Manager->LoadingCount() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Mixes enough blocks for the tone to end, then lets the kit report it.
    void PlayOut()
    {
        uint32_t length = 0;
        m_System->GetDSPBufferSize(&length, nullptr);
        std::vector<float> block(static_cast<size_t>(length) * 2);
        // The comparison includes the tone's length, so at least one frame more than the tone is
        // mixed. With blocks of 64 frames, for example, done runs 0, 64, 128, 192, 256: five
        // blocks, 320 frames.
        for (uint32_t done = 0; done <= kToneFrames; done += length)
            m_System->MixBlock(block.data());
        m_System->Update();
    }

    StreamedResource m_Resource;
};
} // namespace SoundChannelTestSupport
using namespace SoundChannelTestSupport;

TEST_F(SoundChannelTest, ValuesSetWhileLoadingReachTheVoiceInOrderBeforeItIsUnpaused)
{
    // The non-blocking mode makes the channel exist before its sound has loaded, so the setters
    // below have no voice to act on yet.
    SoundHandle handle = Handle(kKitModeNonBlocking | kKitModeCreateSample | kKitMode3D);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    const KitVector position{1, 2, 3}, velocity{0, 0, 1};
    KitReverbChannelProperties reverb;
    reverb.room = -200;
    channel->set3DMinMaxDistance(2.0f, 8.0f);
    channel->set3DAttributes(&position, &velocity);
    channel->setDelay(kKitDelayTypeDSPClockPause, 0, 9000);
    channel->setDelay(kKitDelayTypeDSPClockStart, 0, 7);
    channel->set3DSpread(90.0f);
    channel->setReverbProperties(&reverb);
    channel->setPriority(3);
    channel->SetPositionPCM(16);
    channel->SetLoop(true);
    channel->setMute(true);
    // Volume and spatial blend are plain fields with no setter call, yet they must arrive at the
    // voice like the other values.
    channel->m_Volume = 0.5f;
    channel->m_SpatialBlend = 0.25f;
    // Both flags start at the opposite of what is expected, so a getter that writes nothing fails
    // the test.
    bool isVirtual = false, playing = true;
    channel->isVirtual(&isVirtual);
    channel->isPlaying(&playing);
    EXPECT_TRUE(isVirtual);
    EXPECT_FALSE(playing);
    // No kit call may happen while the sound loads; the values are only held by the channel.
    EXPECT_TRUE(gTrace.empty());

    UpdateUntilLoaded();
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    // The order is the channel's own, not that of the setters: set3DMinMaxDistance is called first
    // above but comes eleventh here. Pause delay and start delay each need their own SetDelay.
    // Frequency and pan are sent although the test never set them, and pan and pan level follow
    // the unpausing.
    const std::vector<std::string> expected = {"SetUserData", "SetCallback", "SetMute", "SetMode", "SetPosition", "SetPriority",
                                               "SetReverbProperties", "SetDelay", "SetDelay", "Set3DAttributes", "Set3DMinMaxDistance",
                                               "Set3DSpread", "SetVolume", "SetFrequency", "SetPaused", "SetPan", "Set3DPanLevel"};
    EXPECT_EQ(gTrace, expected);
    KitChannel* voice = channel->GetKitChannel();
    // The locals again start at values that differ from the expected ones, such as high at 1 where
    // 0 must come back, so each check proves that its getter wrote something.
    bool paused = true, mute = false;
    uint32_t mode = 0, at = 0, high = 1, low = 0;
    float volume = 0, level = 0, minDistance = 0, maxDistance = 0;
    voice->GetPaused(&paused);
    voice->GetMute(&mute);
    voice->GetMode(&mode);
    voice->GetPosition(&at, kKitTimeUnitPCM);
    voice->GetVolume(&volume);
    voice->Get3DPanLevel(&level);
    voice->Get3DMinMaxDistance(&minDistance, &maxDistance);
    voice->GetDelay(kKitDelayTypeDSPClockStart, &high, &low);
    EXPECT_FALSE(paused);
    EXPECT_TRUE(mute);
    EXPECT_TRUE(mode & kKitModeLoopNormal);
    EXPECT_EQ(at, 16u);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(level, 0.25f);
    EXPECT_EQ(minDistance, 2.0f);
    EXPECT_EQ(maxDistance, 8.0f);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 7u);
}

TEST_F(SoundChannelTest, APlayingChannelPassesDistancesAndSpreadWithinTheirRangesAndA2DVoiceIgnoresTheBlend)
{
    // Without the non-blocking flag the sound is loaded when GetHandle returns, so the channel has
    // its voice at once and setters reach it directly.
    SoundHandle handle = Handle(kKitModeCreateSample | kKitMode3D);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    KitChannel* voice = channel->GetKitChannel();
    struct Case
    {
        float min, max, expectedMin, expectedMax;
    };
    // A negative minimum is raised to 0. A maximum below the minimum is raised to it, so 10 and 5
    // become 10 and 10; the minimum wins.
    for (const Case& c : {Case{-1.0f, 5.0f, 0.0f, 5.0f}, Case{10.0f, 5.0f, 10.0f, 10.0f}})
    {
        EXPECT_EQ(channel->set3DMinMaxDistance(c.min, c.max), kKitOK);
        float low = 0, high = 0;
        voice->Get3DMinMaxDistance(&low, &high);
        EXPECT_EQ(low, c.expectedMin) << c.min;
        EXPECT_EQ(high, c.expectedMax) << c.min;
    }
    // Spread is limited to a full circle, and the call still reports success.
    EXPECT_EQ(channel->set3DSpread(400.0f), kKitOK);
    float spread = 0;
    voice->Get3DSpread(&spread);
    EXPECT_EQ(spread, 360.0f);

    SoundHandle flat = Handle(kKitModeCreateSample | kKitMode2D);
    SoundChannel flatChannel = flat.CreateChannel(false);
    ASSERT_NE(flatChannel->GetKitChannel(), nullptr);
    // Creating the two channels recorded calls of its own, which would hide the single call
    // expected below.
    gTrace.clear();
    for (SoundChannel* each : {&channel, &flatChannel})
    {
        (*each)->m_SpatialBlend = 0.5f;
        (*each)->Update3DPanLevel();
    }
    // Two channels were updated but only one call was made: the 2D channel skips the kit
    // altogether, which is why its voice still reports a level of 1 below.
    EXPECT_EQ(gTrace, std::vector<std::string>{"Set3DPanLevel"});
    float level = 0;
    flatChannel->GetKitChannel()->Get3DPanLevel(&level);
    EXPECT_EQ(level, 1.0f);
}

TEST_F(SoundChannelTest, StoppingOrEndingAVoiceEmptiesEveryReference)
{
    SoundHandle loading = Handle(kKitModeNonBlocking | kKitModeCreateSample);
    SoundChannel waiting = loading.CreateChannel(false);
    // The copy refers to the same channel instance, so stopping through one reference must be seen
    // by the other.
    SoundChannel copy = waiting;
    ASSERT_TRUE(copy.IsValid());
    waiting->Stop();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(waiting.IsValid());

    SoundHandle loaded = Handle(kKitModeCreateSample);
    SoundChannel stopped = loaded.CreateChannel(false);
    SoundChannel ending = loaded.CreateChannel(false);
    ASSERT_NE(stopped->GetKitChannel(), nullptr);
    // Only the two channels of the loaded sound count; the waiting one was removed by its Stop.
    EXPECT_EQ(m_Manager->ChannelInstanceCount(), 2u);
    stopped->Stop();
    EXPECT_FALSE(stopped.IsValid());
    // This voice is never stopped by the test. It ends by running out of frames, and the kit's
    // report of that end must empty the reference.
    PlayOut();
    EXPECT_FALSE(ending.IsValid());
    EXPECT_EQ(m_Manager->ChannelInstanceCount(), 0u);
    // The first sound may still be loading, since nothing has updated the manager so far. Its load
    // is finished here, before TearDown deletes the manager.
    UpdateUntilLoaded();
}

TEST_F(SoundChannelTest, ASeekTheVoiceIsNotReadyForIsRetriedEachFrameUntilItTakes)
{
    KitCreateSoundInfo info;
    info.length = 1000;
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.pcmReadCallback = &SilentRead;
    info.pcmSetPosCallback = &BusySeek;
    SoundHandle::Instance* instance = nullptr;
    // The user sound has no resource to read, so the test takes the two steps itself: LoadKitSound
    // fills the instance, and IntegrateKitSound turns it into a handle.
    ASSERT_EQ(m_Manager->LoadKitSound(&instance, "user", kKitModeOpenUser | kKitModeCreateStream, nullptr, 0, 0, &info), kKitOK);
    SoundHandle handle = m_Manager->IntegrateKitSound(instance, StreamedResource(), 0, -1, SoundHandle::kLoadStateLoadingBank);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(channel->GetKitChannel(), nullptr);
    // Set only after the channel exists, so that creating the voice is not affected by refused
    // seeks.
    gSeekBusy = true;
    // The caller gets success even though the voice refused the seek; the channel remembers the
    // position and tries again on update.
    EXPECT_EQ(channel->SetPositionPCM(300), kKitOK);
    uint32_t at = 1;
    channel->GetKitChannel()->GetPosition(&at, kKitTimeUnitPCM);
    EXPECT_EQ(at, 0u);
    // This retry meets the busy answer too, so the position must stay at 0 and the request must
    // survive for the next update.
    m_Manager->Update();
    channel->GetKitChannel()->GetPosition(&at, kKitTimeUnitPCM);
    EXPECT_EQ(at, 0u);
    gSeekBusy = false;
    // The same request now takes without another SetPositionPCM call.
    m_Manager->Update();
    channel->GetKitChannel()->GetPosition(&at, kKitTimeUnitPCM);
    EXPECT_EQ(at, 300u);
}

TEST_F(SoundChannelTest, AStreamsEndDropsTheClipsHandleAndAOneChannelSoundPlayedAgainMovesToANewInstance)
{
    SoundClipSource clip;
    SoundHandle handle = Handle(kKitModeCreateStream, kSoundFlagOneChannel, &clip);
    // The clip points back at the caller's handle, which lets the end of the stream empty that
    // handle.
    clip.playHandle = &handle;
    // Kept only to compare addresses after the handle has moved; it is not dereferenced.
    SoundHandle::Instance* first = handle.Get();
    SoundChannel playing = handle.CreateChannel(false);
    ASSERT_TRUE(playing.IsValid());
    // The first instance already feeds a channel and may feed only one, so this call replaces the
    // instance inside handle itself. The new channel's sound and the handle must then agree.
    SoundChannel second = handle.CreateChannel(false);
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(handle.Get(), first);
    EXPECT_EQ(second->GetSound().Get(), handle.Get());
    PlayOut();
    EXPECT_FALSE(playing.IsValid());
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(handle.IsValid()) << "the stream's end released the clip's handle";
    // The handle is declared after the clip and is therefore destroyed first. Clearing the pointer
    // keeps the clip from referring to a dead handle.
    clip.playHandle = nullptr;
}
