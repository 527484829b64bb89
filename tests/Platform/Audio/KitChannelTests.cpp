// The kit's voices: what a voice adds to the mixed block (pan law, volume,
// mute, pause, frequency), DSP-clock delays to the frame, the end reported on
// the main thread, real and virtual voices, 3D pan, unit voices and stealing.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"

namespace KitChannelTestSupport
{
// Plays short float sounds, built in memory as banks, through a system with no sound output and
// compares single samples of the mixed blocks with values worked out by hand. A test calls Start,
// makes a voice with Sound and Play, sets it up while it is paused, and then calls Mix, which also
// moves the clock and the voices on by one block. Ends arrive through RecordEnd in the global
// gEnded: those that happen inside a mix wait for Update, while Stop reports at once. Sounds and
// mixer share one rate, so an untouched voice reads one sample a frame.
constexpr uint32_t kBlock = 64;
constexpr uint32_t kRate = 48000;

// A global because RecordEnd is a plain function with no fixture to write to. It outlives each
// test, so SetUp clears it, and its pointers are only compared, not called through.
std::vector<KitChannel*> gEnded;
KitResult RecordEnd(KitChannel* channel, int32_t type, void*, void*)
{
    if (type == kKitChannelCallbackEnd)
        gEnded.push_back(channel);
    return kKitOK;
}

KitResult ConstantRead(KitDSPState*, float*, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = 0.5f;
    return kKitOK;
}

class KitChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEnded.clear();
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        ASSERT_EQ(m_System->SetDSPBufferSize(kBlock, 4), kKitOK);
        ASSERT_EQ(m_System->SetSoftwareFormat(kRate, kKitSoundFormatPCMFloat, 0, 6, kKitResamplerLinear), kKitOK);
    }
    void TearDown() override
    {
        // Banks go before the system that made them. The sounds handed out by Sound are subsounds
        // of these banks and are not released on their own.
        for (KitSound* bank : m_Banks)
            bank->Release();
        m_System->Release();
    }
    // Kept out of SetUp because the number of real voices has to be chosen before Init, and some
    // tests need very few. The first argument limits the voices that are mixed, the second the
    // voices that can exist.
    void Start(int32_t softwareChannels = 64, int32_t maxChannels = 32)
    {
        ASSERT_EQ(m_System->SetSoftwareChannels(softwareChannels), kKitOK);
        ASSERT_EQ(m_System->Init(maxChannels, 0, nullptr), kKitOK);
    }
    // A float sound of the given interleaved samples.
    KitSound* Sound(const std::vector<float>& samples, uint32_t channels, uint32_t mode = kKitModeDefault)
    {
        std::vector<uint8_t> payload(samples.size() * sizeof(float));
        std::memcpy(payload.data(), samples.data(), payload.size());
        // The entry counts frames, not samples: 512 stereo floats give 512 / 2 = 256.
        std::vector<KitBankEntry> entries{{KitBankCodec::Float, channels, kRate, samples.size() / channels, 0, 0}};
        // The bank is opened from this memory, so the bytes are held as long as the fixture. When
        // m_Bytes grows, the inner vectors are moved and keep their buffers, so pointers given out
        // earlier stay valid.
        m_Bytes.push_back(KitWriteBank(entries, {payload}));
        KitCreateSoundInfo info;
        info.length = static_cast<uint32_t>(m_Bytes.back().size());
        KitSound* bank = nullptr;
        EXPECT_EQ(KitSound::Create(m_System, reinterpret_cast<const char*>(m_Bytes.back().data()), kKitModeOpenMemory | mode, &info, &bank),
                  kKitOK);
        m_Banks.push_back(bank);
        KitSound* sound = nullptr;
        EXPECT_EQ(bank->GetSubSound(0, &sound), kKitOK);
        return sound;
    }
    // The voice starts paused, which lets a test set pan, volume or delays before the first frame
    // is read.
    KitChannel* Play(KitSound* sound)
    {
        KitChannel* channel = nullptr;
        EXPECT_EQ(m_System->PlaySound(sound, nullptr, true, &channel), kKitOK);
        channel->SetCallback(&RecordEnd);
        return channel;
    }
    // The block is interleaved stereo: frame i has its left side at 2 * i and its right side at 2
    // * i + 1.
    std::vector<float> Mix()
    {
        std::vector<float> block(kBlock * 2);
        m_System->MixBlock(block.data());
        return block;
    }

    KitSystem* m_System = nullptr;
    std::vector<std::vector<uint8_t>> m_Bytes;
    std::vector<KitSound*> m_Banks;
};
} // namespace KitChannelTestSupport
using namespace KitChannelTestSupport;

TEST_F(KitChannelTest, AVoiceStartsPausedThenMixesUnderThePanLawVolumeAndMute)
{
    Start();
    struct Case
    {
        std::vector<float> frame;
        float pan, volume;
        bool mute;
        float left, right;
    };
    // Panning lowers the side moved away from and leaves the other at gain 1. At pan -0.5 the
    // right side is 0.5 * 0.5 = 0.25, and the stereo case at pan 0.5 gives 0.25 * 0.5 = 0.125 on
    // the left with 0.75 unchanged on the right.
    const Case cases[] = {
        {{0.5f}, 0.0f, 1.0f, false, 0.5f, 0.5f},          // centred mono: gain 1 on both sides
        {{0.5f}, -0.5f, 1.0f, false, 0.5f, 0.25f},
        {{0.5f}, 1.0f, 0.5f, false, 0.0f, 0.25f},
        {{0.25f, 0.75f}, 0.5f, 1.0f, false, 0.125f, 0.75f}, // stereo: each side its own gain
        {{0.5f}, 0.0f, 1.0f, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> samples;
        // Four blocks of sound, so the voice cannot run out during the single block it plays.
        for (uint32_t i = 0; i < kBlock * 4; ++i)
            samples.insert(samples.end(), c.frame.begin(), c.frame.end());
        KitChannel* channel = Play(Sound(samples, static_cast<uint32_t>(c.frame.size())));
        ASSERT_EQ(channel->SetPan(c.pan), kKitOK);
        ASSERT_EQ(channel->SetVolume(c.volume), kKitOK);
        ASSERT_EQ(channel->SetMute(c.mute), kKitOK);
        EXPECT_EQ(Mix()[0], 0.0f) << "paused at the start";
        // Starts at 1 so that reading 0 shows the call wrote the position.
        uint32_t position = 1;
        channel->GetPosition(&position, kKitTimeUnitPCM);
        EXPECT_EQ(position, 0u);
        ASSERT_EQ(channel->SetPaused(false), kKitOK);
        const std::vector<float> mixed = Mix();
        EXPECT_FLOAT_EQ(mixed[10], c.left) << c.pan;
        EXPECT_FLOAT_EQ(mixed[11], c.right) << c.pan;
        channel->GetPosition(&position, kKitTimeUnitPCM);
        EXPECT_EQ(position, kBlock) << "a muted voice moves on";
        channel->Stop();
    }
    // Update is never called here, so these five ends were reported by Stop itself.
    EXPECT_EQ(gEnded.size(), std::size(cases));
}

TEST_F(KitChannelTest, FrequencyScalesTheReadWithLinearInterpolationAndZeroHoldsStill)
{
    Start();
    std::vector<float> ramp(kBlock * 4);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 1024.0f;
    KitChannel* channel = Play(Sound(ramp, 1));
    float frequency = 0.0f;
    channel->GetFrequency(&frequency);
    EXPECT_EQ(frequency, static_cast<float>(kRate));
    // A quarter of the rate moves the read by 0.25 sample a frame. Frame 3 falls at 0.75, between
    // samples 0 and 1, and must read 0.75 / 1024.
    channel->SetFrequency(kRate / 4.0f);
    channel->SetPaused(false);
    std::vector<float> mixed = Mix();
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(mixed[i * 2], i * 0.25f / 1024.0f) << i;
    channel->SetFrequency(0.0f);
    mixed = Mix();
    // At frequency 0 the read stays at sample 16, where the first block left it (64 / 4), so
    // frames 0 and 63 are equal.
    EXPECT_FLOAT_EQ(mixed[0], mixed[kBlock * 2 - 2]);
    uint32_t position = 0;
    channel->GetPosition(&position, kKitTimeUnitPCM);
    EXPECT_EQ(position, kBlock / 4);
    EXPECT_EQ(channel->SetFrequency(-1.0f), kKitErrInvalidParam);
}

TEST_F(KitChannelTest, DSPClockDelaysStartEndAndPauseTheVoiceAtTheirFrameInsideABlock)
{
    Start();
    KitSound* sound = Sound(std::vector<float>(kBlock * 8, 0.5f), 1);
    KitChannel* channel = Play(sound);
    // Panned hard left, with the other voice hard right, so each side of the block shows one voice
    // alone.
    channel->SetPan(-1.0f);
    // Delays are given in mixer clock frames, which start at 0 here. Frame 74 is frame 10 of the
    // second block, and the end at 84 is its frame 20, the first silent one.
    channel->SetDelay(kKitDelayTypeDSPClockStart, 0, kBlock + 10);
    channel->SetDelay(kKitDelayTypeDSPClockEnd, 0, kBlock + 20);
    channel->SetPaused(false);
    KitChannel* pausing = Play(sound);
    pausing->SetPan(1.0f);
    pausing->SetDelay(kKitDelayTypeDSPClockPause, 0, kBlock + 30);
    pausing->SetPaused(false);
    EXPECT_EQ(Mix()[0], 0.0f);
    const std::vector<float> mixed = Mix();
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(mixed[i * 2], i >= 10 && i < 20 ? 0.5f : 0.0f) << i;
        EXPECT_EQ(mixed[i * 2 + 1], i < 30 ? 0.5f : 0.0f) << i;
    }
    bool playing = false, paused = false;
    channel->IsPlaying(&playing);
    EXPECT_FALSE(playing);
    pausing->GetPaused(&paused);
    EXPECT_TRUE(paused);
    uint32_t position = 0;
    pausing->GetPosition(&position, kKitTimeUnitPCM);
    // This voice had no start delay, so it played the whole first block and 30 frames of the
    // second: 64 + 30 = 94.
    EXPECT_EQ(position, kBlock + 30);
    // IsPlaying already says false at this point, but the callback does not run until Update.
    EXPECT_TRUE(gEnded.empty()) << "the end waits for the main thread";
    m_System->Update();
    ASSERT_EQ(gEnded.size(), 1u);
    EXPECT_EQ(gEnded[0], channel);
}

TEST_F(KitChannelTest, ASoundsEndReachesUpdateWhileALoopWrapsAtItsLoopPoints)
{
    Start();
    // Half a block long, so the end falls inside the block: frame 31 holds the last sample and
    // frame 32 is silent. Each sample equals its own index, so the output shows which one was
    // read.
    std::vector<float> steps(kBlock / 2);
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = static_cast<float>(i);
    KitSound* once = Sound(steps, 1);
    KitSound* looped = Sound(steps, 1, kKitModeLoopNormal);
    // Both loop points are included: the read goes from 0 to 7 and then back to 4, a loop of four
    // samples.
    ASSERT_EQ(looped->SetLoopPoints(4, kKitTimeUnitPCM, 7, kKitTimeUnitPCM), kKitOK);
    KitChannel* first = Play(once);
    KitChannel* loop = Play(looped);
    loop->SetPan(1.0f);
    first->SetPan(-1.0f);
    first->SetPaused(false);
    loop->SetPaused(false);
    const std::vector<float> mixed = Mix();
    EXPECT_EQ(mixed[2 * 31], 31.0f);
    EXPECT_EQ(mixed[2 * 32], 0.0f);
    const float expectedLoop[] = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4};
    for (size_t i = 0; i < std::size(expectedLoop); ++i)
        EXPECT_EQ(mixed[2 * i + 1], expectedLoop[i]) << i;
    EXPECT_TRUE(gEnded.empty());
    m_System->Update();
    ASSERT_EQ(gEnded.size(), 1u);
    EXPECT_EQ(gEnded[0], first);
    loop->Stop();
    EXPECT_EQ(gEnded.size(), 2u) << "stop reports the end before it returns";
}

TEST_F(KitChannelTest, VoicesPastTheSoftwareChannelsAreVirtualByPriorityThenAudibilityAndKeepTheirPosition)
{
    // Two real voices for three playing ones, so one must become virtual.
    Start(2);
    KitSound* sound = Sound(std::vector<float>(kBlock * 8, 0.25f), 1);
    KitChannel* quiet = Play(sound);
    KitChannel* loud = Play(sound);
    KitChannel* important = Play(sound);
    quiet->SetVolume(0.5f);
    important->SetVolume(0.1f);
    // A lower number matters more, so this voice is kept although it is the faintest. Loud and
    // quiet share a priority, and audibility decides between them: 1.0 beats 0.5.
    important->SetPriority(0);
    for (KitChannel* channel : {quiet, loud, important})
        channel->SetPaused(false);
    const std::vector<float> mixed = Mix();
    // With quiet mixed as well, the sum would be 0.4 instead of 0.275.
    EXPECT_FLOAT_EQ(mixed[0], 0.25f * (1.0f + 0.1f));
    bool isVirtual = false;
    quiet->IsVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    loud->IsVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    uint32_t position = 0;
    quiet->GetPosition(&position, kKitTimeUnitPCM);
    // A virtual voice is not heard but still moves on by the full block.
    EXPECT_EQ(position, kBlock);
    EXPECT_EQ(important->SetPriority(257), kKitErrInvalidParam);
}

TEST_F(KitChannelTest, ThreeDVoicesPanByTheListenerBlendedByLevelAndSpreadWhileTwoDVoicesIgnoreIt)
{
    Start();
    // The listener looks along +z with +y up, so a source at +x lies fully to the right.
    const KitVector origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0}, right{5, 0, 0};
    ASSERT_EQ(m_System->Set3DListenerAttributes(0, &origin, nullptr, &forward, &up), kKitOK);
    struct Case
    {
        uint32_t mode;
        float level, spread;
        float left, right;
    };
    // At full level the left side gets nothing. Level 0.5 lies halfway between that 0 and the 2D
    // value 0.5, which gives 0.25, and a spread of 180 also brings the left side to half. The
    // right side stays at 0.5 although the source is 5 units away.
    const Case cases[] = {
        {kKitMode3D, 1.0f, 0.0f, 0.0f, 0.5f},
        {kKitMode3D, 0.5f, 0.0f, 0.25f, 0.5f},
        {kKitMode3D, 1.0f, 180.0f, 0.25f, 0.5f},
        {kKitMode2D, 1.0f, 0.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        KitChannel* channel = Play(Sound(std::vector<float>(kBlock * 2, 0.5f), 1, c.mode));
        channel->Set3DAttributes(&right, nullptr);
        channel->Set3DPanLevel(c.level);
        channel->Set3DSpread(c.spread);
        channel->SetPaused(false);
        const std::vector<float> mixed = Mix();
        EXPECT_FLOAT_EQ(mixed[0], c.left) << c.level << " " << c.spread;
        EXPECT_FLOAT_EQ(mixed[1], c.right) << c.level << " " << c.spread;
        channel->Stop();
    }
    KitChannel* channel = Play(Sound(std::vector<float>(kBlock, 0.5f), 1));
    EXPECT_EQ(channel->Set3DSpread(400.0f), kKitErrInvalidParam);
    // A minimum above the maximum is refused, so the pair set next is the one read back below.
    EXPECT_EQ(channel->Set3DMinMaxDistance(10.0f, 5.0f), kKitErrInvalidParam);
    ASSERT_EQ(channel->Set3DMinMaxDistance(2.0f, 7.0f), kKitOK);
    KitReverbChannelProperties reverb;
    reverb.room = -300;
    ASSERT_EQ(channel->SetReverbProperties(&reverb), kKitOK);
    float minDistance = 0, maxDistance = 0;
    channel->Get3DMinMaxDistance(&minDistance, &maxDistance);
    KitReverbChannelProperties stored;
    channel->GetReverbProperties(&stored);
    EXPECT_EQ(minDistance, 2.0f);
    EXPECT_EQ(maxDistance, 7.0f);
    EXPECT_EQ(stored.room, -300);
}

TEST_F(KitChannelTest, AUnitVoiceEndsWithItsUnitAStreamKeepsOneVoiceAndTheChannelCountStealsTheWeakestUnlessAllMatterMore)
{
    // Only two voices can exist, which is what makes the later plays steal.
    Start(64, 2);
    KitDSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Constant");
    description.read = &ConstantRead;
    KitDSP* unit = nullptr;
    ASSERT_EQ(m_System->CreateDSP(&description, &unit), kKitOK);
    KitChannel* unitVoice = nullptr;
    ASSERT_EQ(m_System->PlayDSP(unit, nullptr, true, &unitVoice), kKitOK);
    unitVoice->SetCallback(&RecordEnd);
    EXPECT_EQ(Mix()[0], 0.0f);
    unitVoice->SetPaused(false);
    unitVoice->SetVolume(0.5f);
    // The unit writes 0.5 and the voice's volume halves it.
    EXPECT_FLOAT_EQ(Mix()[0], 0.25f);
    // Releasing the unit ends the voice that plays it, and the end is reported by the next Update.
    unit->Release();
    m_System->Update();
    ASSERT_EQ(gEnded.size(), 1u);
    EXPECT_EQ(gEnded[0], unitVoice);

    KitSound* stream = Sound(std::vector<float>(kBlock, 0.5f), 1, kKitModeCreateStream);
    KitChannel* first = Play(stream);
    // The unit voice is gone, so there is room for two. The first voice ends because a stream
    // carries only one, not because the channels ran out.
    Play(stream);
    m_System->Update();
    ASSERT_EQ(gEnded.size(), 2u);
    EXPECT_EQ(gEnded[1], first);

    KitSound* sound = Sound(std::vector<float>(kBlock, 0.5f), 1);
    // Takes the second channel beside the remaining stream voice, so the next play has to steal.
    // Priority 200 ranks below the default 128, which makes this the voice that goes.
    KitChannel* weak = Play(sound);
    weak->SetPriority(200);
    Play(sound);
    m_System->Update();
    ASSERT_EQ(gEnded.size(), 3u);
    EXPECT_EQ(gEnded[2], weak);
    int32_t playing = 0;
    m_System->GetChannelsPlaying(&playing);
    // Voices made by Play are still paused, and they count as playing.
    EXPECT_EQ(playing, 2);

    // Every live voice more important than a new one (priority 128): no voice is free.
    for (int i = 0; i < 2; ++i)
        Play(sound)->SetPriority(0);
    // Delivers the ends of the two stolen voices before the count is taken, so a later change
    // could only come from the refused play.
    m_System->Update();
    const size_t ended = gEnded.size();
    KitChannel* refused = reinterpret_cast<KitChannel*>(1);
    EXPECT_EQ(m_System->PlaySound(sound, nullptr, true, &refused), kKitErrChannelAlloc);
    EXPECT_EQ(refused, nullptr);
    m_System->Update();
    EXPECT_EQ(gEnded.size(), ended) << "nothing stolen";
    m_System->GetChannelsPlaying(&playing);
    EXPECT_EQ(playing, 2);
}

TEST_F(KitChannelTest, AGroupListsTheVoicesDirectlyInItAndItsAudibilityFactorRanksThemWithoutChangingTheMix)
{
    // One real voice, so the ranking decides which of two equal sounds is heard.
    Start(1);
    KitChannelGroup* parent = nullptr;
    KitChannelGroup* child = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup("parent", &parent), kKitOK);
    ASSERT_EQ(m_System->CreateChannelGroup("child", &child), kKitOK);
    ASSERT_EQ(parent->AddGroup(child), kKitOK);
    KitSound* sound = Sound(std::vector<float>(kBlock * 4, 0.25f), 1);
    KitChannel* inParent = nullptr;
    KitChannel* inChild = nullptr;
    ASSERT_EQ(m_System->PlaySound(sound, parent, false, &inParent), kKitOK);
    ASSERT_EQ(m_System->PlaySound(sound, child, false, &inChild), kKitOK);
    int32_t count = 0;
    ASSERT_EQ(parent->GetNumChannels(&count), kKitOK);
    EXPECT_EQ(count, 1) << "the child's voice is not the parent's";
    KitChannel* listed = nullptr;
    ASSERT_EQ(parent->GetChannel(0, &listed), kKitOK);
    EXPECT_EQ(listed, inParent);
    // The group holds one voice, so index 1 is the first one out of range.
    EXPECT_EQ(parent->GetChannel(1, &listed), kKitErrInvalidParam);
    ASSERT_EQ(child->GetChannel(0, &listed), kKitOK);
    EXPECT_EQ(listed, inChild);

    // One real voice: the child's ranks below once its group counts half.
    ASSERT_EQ(child->SetAudibilityFactor(0.5f), kKitOK);
    float audibility = 0.0f;
    inChild->GetAudibility(&audibility);
    // Audibility is volume times the group's factor, 1 * 0.5, and does not include the 0.25 level
    // of the samples.
    EXPECT_FLOAT_EQ(audibility, 0.5f);
    // The factor affects rank, not loudness. Both voices mixed would give 0.5, so 0.25 means the
    // parent's voice is heard alone and in full.
    EXPECT_FLOAT_EQ(Mix()[0], 0.25f) << "one voice heard at its own level";
    bool isVirtual = false;
    inChild->IsVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    ASSERT_EQ(parent->SetAudibilityFactor(0.25f), kKitOK);
    inParent->GetAudibility(&audibility);
    EXPECT_FLOAT_EQ(audibility, 0.25f);
    inChild->GetAudibility(&audibility);
    // 0.5 from the child group times 0.25 from its parent.
    EXPECT_FLOAT_EQ(audibility, 0.125f) << "the factors multiply up the tree";
    EXPECT_EQ(child->SetAudibilityFactor(-1.0f), kKitErrInvalidParam);
}
