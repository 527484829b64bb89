// The sound manager: loaded sounds are shared by key unless they feed one
// channel, every load path reaches state 3 (or 4 for bad data), the last
// handle disposes a loaded instance on the next update and a loading one
// after its load, clip unloads wait, resource paths that leave the data
// folder open nothing, and the user-data tags are the complemented CRC-32
// of their type texts.
#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/sound/AudioMainThread.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Support/LogCapture.h"
#include "tests/Modules/Audio/Public/sound/SoundLayerTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SoundManagerTestSupport
{
// Copies the floats in the machine's own byte order, four bytes each.
std::vector<uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Two entries: mono of 3 frames, stereo of 2.
std::vector<uint8_t> TwoSoundBank()
{
    // The frame counts must match the payloads below: 3 mono frames are 3 floats, 2 stereo frames
    // are 4. Index 2 holds 0.3 in the first entry and 0.25 in the second, so one sample tells the
    // tests which entry was loaded.
    std::vector<KitBankEntry> entries = {{KitBankCodec::Float, 1, 44100, 3, 0, 0}, {KitBankCodec::Float, 2, 44100, 2, 0, 0}};
    return KitWriteBank(entries, {FloatBytes({0.1f, 0.2f, 0.3f}), FloatBytes({0.5f, -0.5f, 0.25f, -0.25f})});
}

// A 16-bit mono WAV of two samples.
std::vector<uint8_t> TinyWav()
{
    return {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
            0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0x40, 0, 0xC0};
}

// Works bit by bit without a table, as an independent check on the tags. The text ends at its
// terminating zero, which is not part of the sum.
uint32_t BitwiseCrc32(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = text; *p; ++p)
    {
        crc ^= static_cast<uint8_t>(*p);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Offers a good bank inside a larger file, a damaged bank and a small WAV, with one clip that most
// requests share. Unlike the channel tests it never calls Init on the kit system, since these
// tests load sounds but play none.
class SoundManagerTest : public SoundLayerTest
{
protected:
    SoundManagerTest() : SoundLayerTest("quarn-sounds") {}
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        // The bank sits inside a resource file between other bytes.
        const std::vector<uint8_t> bank = TwoSoundBank();
        m_BankResource.m_Source = "sounds.resS";
        m_BankResource.m_Offset = 3;
        m_BankResource.m_Size = bank.size();
        // Three bytes before the bank and five after it match the offset of 3 and the bank's size.
        // A load that ignored either would take in filler bytes.
        std::vector<uint8_t> file(3, 0xEE);
        file.insert(file.end(), bank.begin(), bank.end());
        file.insert(file.end(), 5, 0xEE);
        Write("sounds.resS", file);
        Write("tone.wav", TinyWav());
        std::vector<uint8_t> broken = bank;
        // A single changed byte separates this copy from the good bank, and loads of it are
        // expected to fail.
        broken[4] = 7;
        Write("broken.resS", broken);
        StartManager();
    }
    // The size comes from the disk, so the file must already have been written.
    StreamedResource Whole(const char* name)
    {
        StreamedResource resource;
        resource.m_Source = name;
        resource.m_Size = std::filesystem::file_size(m_Folder / name);
        return resource;
    }
    // Updates until nothing loads, at most a second.
    void UpdateUntilLoaded()
    {
        // Gives up after 200 rounds, so callers check the state or the counts afterwards rather
        // than rely on the load having ended.
        for (int i = 0; i < 200 && m_Manager->LoadingCount() > 0; ++i)
        {
            m_Manager->Update();
            if (m_Manager->LoadingCount() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    StreamedResource m_BankResource;
    SoundClipSource m_Clip;
};
} // namespace SoundManagerTestSupport

using namespace SoundManagerTestSupport;

// The rows overlap on purpose: the first two have the same mode and differ only in the legacy
// flag, which wins over streaming. Streaming in turn wins over non-blocking, and compressed
// samples take a different path depending on whether the call may block.
TEST(SoundLoadPath, ModesChooseTheirPathInOrder)
{
    struct Row
    {
        uint32_t mode;
        bool legacy;
        SoundLoadPath path;
    };
    const Row rows[] = {
        {kKitModeCreateStream | kKitModeNonBlocking, true, SoundLoadPath::LegacyData},
        {kKitModeCreateStream | kKitModeNonBlocking, false, SoundLoadPath::Stream},
        {kKitModeNonBlocking | kKitModeCreateCompressedSample, false, SoundLoadPath::AsyncRead},
        {kKitModeNonBlocking | kKitModeCreateSample, false, SoundLoadPath::NonBlockingSample},
        {kKitModeCreateCompressedSample, false, SoundLoadPath::BlockingRead},
        {kKitModeCreateSample, false, SoundLoadPath::Direct},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ChooseSoundLoadPath(row.mode, row.legacy), row.path) << row.mode;
}

TEST_F(SoundManagerTest, LoadedSoundsAreSharedByKeyUnlessTheyFeedOneChannel)
{
    const uint32_t mode = kKitModeCreateSample;
    SoundHandle first = m_Manager->GetHandle(m_BankResource, 1, mode, 0, &m_Clip, false);
    ASSERT_EQ(first.GetLoadState(), SoundHandle::kLoadStateLoaded);
    // Entry 1 is the stereo one, so two channels prove that the index was respected.
    EXPECT_EQ(first->GetSound()->Channels(), 2u);
    ASSERT_NE(first->GetSampleData(), nullptr);
    EXPECT_FLOAT_EQ(first->GetSampleData()[2], 0.25f);

    SoundHandle shared = m_Manager->GetHandle(m_BankResource, 1, mode, 0, &m_Clip, false);
    EXPECT_EQ(shared.Get(), first.Get());
    // The last argument forces a new instance although every part of the key equals that of the
    // first request.
    const SoundHandle forced = m_Manager->GetHandle(m_BankResource, 1, mode, 0, &m_Clip, true);
    const SoundHandle otherEntry = m_Manager->GetHandle(m_BankResource, 0, mode, 0, &m_Clip, false);
    const SoundHandle otherMode = m_Manager->GetHandle(m_BankResource, 1, mode | kKitModeLoopNormal, 0, &m_Clip, false);
    // Two identical requests for a one-channel sound must still yield two instances, because
    // sharing one would make two players compete for its only channel.
    const SoundHandle oneChannel = m_Manager->GetHandle(m_BankResource, 0, kKitModeCreateStream, kSoundFlagOneChannel, &m_Clip, false);
    const SoundHandle secondOneChannel = m_Manager->GetHandle(m_BankResource, 0, kKitModeCreateStream, kSoundFlagOneChannel, &m_Clip, false);
    for (const SoundHandle* other : {&forced, &otherEntry, &otherMode})
        EXPECT_NE(other->Get(), first.Get());
    EXPECT_EQ(otherEntry->GetSound()->Channels(), 1u);
    EXPECT_NE(oneChannel.Get(), secondOneChannel.Get());
    // Seven handles but six instances: first and shared hold the same one.
    EXPECT_EQ(m_Manager->LoadedCount(), 6u);

    // The last handle queues the instance; the next update destroys it.
    SoundHandle::Instance* instance = first.Get();
    shared.Release();
    EXPECT_EQ(m_Manager->DisposedCount(), 0u);
    first.Release();
    EXPECT_EQ(m_Manager->DisposedCount(), 1u);
    EXPECT_TRUE(instance->IsDisposed());
    m_Manager->Update();
    EXPECT_EQ(m_Manager->DisposedCount(), 0u);
    EXPECT_EQ(m_Manager->LoadedCount(), 5u);
}

TEST_F(SoundManagerTest, NonBlockingLoadsPassThroughTheirStatesAndLoadingInstancesOutliveTheirHandles)
{
    // The two modes cover both non-blocking paths, the asynchronous read and the kit's own
    // non-blocking sample.
    for (const uint32_t mode : {kKitModeNonBlocking | kKitModeCreateCompressedSample, kKitModeNonBlocking | kKitModeCreateSample})
    {
        SoundHandle handle = m_Manager->GetHandle(m_BankResource, 0, mode, 0, &m_Clip, false);
        ASSERT_TRUE(handle.IsValid());
        // Right after the request the sound must not yet count as loaded; the updates below carry
        // it there.
        EXPECT_NE(handle.GetLoadState(), SoundHandle::kLoadStateLoaded) << mode;
        EXPECT_EQ(m_Manager->LoadingCount(), 1u);
        UpdateUntilLoaded();
        ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded) << mode;
        EXPECT_FLOAT_EQ(handle->GetSound()->Frames()[2], 0.3f);
        // Emptying the manager here lets the next mode start from zero, so its loading and loaded
        // counts are not mixed with this one's.
        handle.Release();
        m_Manager->Update();
        EXPECT_EQ(m_Manager->LoadedCount(), 0u);
    }

    // Dropped while loading: kept until its load ends, then destroyed.
    SoundHandle loading = m_Manager->GetHandle(m_BankResource, 1, kKitModeNonBlocking | kKitModeCreateCompressedSample, 0, &m_Clip, false);
    // No handle remains, yet the instance still counts as loading, because its load is still under
    // way.
    loading.Release();
    EXPECT_EQ(m_Manager->LoadingCount(), 1u);
    UpdateUntilLoaded();
    EXPECT_EQ(m_Manager->LoadingCount(), 0u);
    EXPECT_EQ(m_Manager->LoadedCount(), 0u);
    EXPECT_EQ(m_Manager->DisposedCount(), 0u);
}

TEST_F(SoundManagerTest, BadDataFailsAndClimbingPathsOpenNothing)
{
    ScopedLogCapture capture;
    // A blocking load knows its failure at once and returns an empty handle, with one log line
    // that names the resource.
    EXPECT_FALSE(m_Manager->GetHandle(Whole("broken.resS"), 0, kKitModeCreateSample, 0, &m_Clip, false).IsValid());
    EXPECT_EQ(capture.CountContaining("Cannot create FMOD::Sound instance for resource broken.resS"), 1u);

    SoundHandle failing = m_Manager->GetHandle(Whole("broken.resS"), 0, kKitModeNonBlocking | kKitModeCreateCompressedSample, 0, &m_Clip, false);
    // A non-blocking load hands out a handle first and fails later. The loop accepts either sign
    // of failure, the failed state or a handle that has become empty, and stops after about a
    // second.
    for (int i = 0; i < 200 && failing.GetLoadState() != SoundHandle::kLoadStateFailed && failing.IsValid(); ++i)
    {
        m_Manager->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more update clears away what the failure left, so both counts can be checked at zero.
    m_Manager->Update();
    EXPECT_EQ(m_Manager->LoadingCount(), 0u);
    EXPECT_EQ(m_Manager->DisposedCount(), 0u);

    capture.Clear();
    StreamedResource climbing = m_BankResource;
    climbing.m_Source = "../sounds.resS";
    // A non-null marker that is never dereferenced. It shows that a failed load overwrites the
    // caller's pointer with null instead of leaving it untouched.
    SoundHandle::Instance* instance = reinterpret_cast<SoundHandle::Instance*>(1);
    EXPECT_EQ(m_Manager->LoadKitSound(&instance, climbing.m_Source.c_str(), kKitModeCreateSample, &m_Clip, 10, 0, nullptr), kKitErrFileNotFound);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(capture.CountContaining("../sounds.resS"), 1u);
    // Without a place to store the instance the call is refused as a bad parameter, even though
    // the file itself exists.
    EXPECT_EQ(m_Manager->LoadKitSound(nullptr, "sounds.resS", kKitModeCreateSample, &m_Clip, 10, 0, nullptr), kKitErrInvalidParam);
}

TEST_F(SoundManagerTest, AFormatErrorIsRetriedWithoutTheBankTypeAndCompressedClipsGetTheirLoopPoints)
{
    // The loop points come from these clip fields, not from the two samples in the WAV: 2 seconds
    // at 44100 Hz are 88200 frames, and 2112 + 88200 gives the end of 90312.
    m_Clip.compressionFormat = kSoundCompressionFormatAAC;
    m_Clip.lengthSeconds = 2.0f;
    m_Clip.frequency = 44100;
    // The file is a WAV rather than a bank, so it loads only through the second attempt, made
    // without the bank type.
    const SoundHandle handle = m_Manager->GetHandle(Whole("tone.wav"), -1, kKitModeCreateSample, 0, &m_Clip, false);
    ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded);
    uint32_t start = 0, end = 0;
    ASSERT_EQ(handle->GetSound()->GetLoopPoints(&start, kKitTimeUnitPCM, &end, kKitTimeUnitPCM), kKitOK);
    EXPECT_EQ(start, 2112u);
    EXPECT_EQ(end, 90312u);
}

TEST_F(SoundManagerTest, UnloadingAClipWaitsForItsLoadingSounds)
{
    SoundHandle loading = m_Manager->GetHandle(m_BankResource, 0, kKitModeNonBlocking | kKitModeCreateCompressedSample, 0, &m_Clip, false);
    SoundHandle loaded = m_Manager->GetHandle(m_BankResource, 1, kKitModeCreateSample, 0, &m_Clip, false);
    SoundClipSource otherClip;
    // Belongs to another clip but reads the same file as the others, so it shows that unloading
    // goes by clip and not by resource.
    const SoundHandle kept = m_Manager->GetHandle(m_BankResource, 0, kKitModeCreateSample, 0, &otherClip, false);
    // No Update follows, so the call itself must finish the pending load and destroy the clip's
    // instances before it returns.
    m_Manager->UnloadClip(&m_Clip);
    EXPECT_FALSE(loading.IsValid());
    EXPECT_FALSE(loaded.IsValid());
    EXPECT_EQ(loading.GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_TRUE(kept.IsValid());
    EXPECT_EQ(m_Manager->LoadingCount(), 0u);
    EXPECT_EQ(m_Manager->DisposedCount(), 0u);
    // Only the other clip's sound is left.
    EXPECT_EQ(m_Manager->LoadedCount(), 1u);
}

TEST(SoundUserData, TagsAreTheComplementedChecksumsOfTheTypeTexts)
{
    // The helper already complements its result, so this second complement undoes that and leaves
    // the checksum register as it stood after the last byte.
    EXPECT_EQ(SoundUserDataInstanceTag(), ~BitwiseCrc32(kSoundUserDataInstanceText));
    EXPECT_EQ(SoundUserDataChannelTag(), ~BitwiseCrc32(kSoundUserDataChannelText));
    EXPECT_NE(SoundUserDataInstanceTag(), SoundUserDataChannelTag());
    int object = 0;
    const SoundUserDataGeneric data{SoundUserDataChannelTag(), &object, kSoundUserDataChannelText};
    // The object comes back only when the stored tag equals the requested one. A wrong tag or null
    // data gives null, so a pointer is never read as the other type.
    EXPECT_EQ(SoundUserDataObject(&data, SoundUserDataChannelTag()), &object);
    EXPECT_EQ(SoundUserDataObject(&data, SoundUserDataInstanceTag()), nullptr);
    EXPECT_EQ(SoundUserDataObject(nullptr, SoundUserDataChannelTag()), nullptr);
}

TEST(AudioMainThreadDeathTest, ACallOffTheMainThreadLogsAndHalts)
{
    // This style runs the test binary afresh for the child process instead of continuing from a
    // fork, which suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the redirected output and the recorded main thread do
    // not affect other tests. The message is matched against the child's standard error, hence the
    // redirection, and the parentheses are escaped because the text is a regular expression.
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log prints on the console's standard output
            SetMainThreadID(GetCurrentThreadID());
            std::thread other([] { CheckAudioMainThread("void SoundManager::Update()"); });
            other.join();
        },
        testing::KilledBySignal(SIGILL), "Function void SoundManager::Update\\(\\) may only be called from main thread!");
}
