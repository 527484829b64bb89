// Audio clips: the kit create mode their settings give, their stored form
// through the five transfers, start times on the DSP clock, the preload on
// the loading thread put into service on the main thread, unloading a sound
// that still loads, and clips while audio is disabled.
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitSound.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace AudioClipTestSupport
{
// A clip stored before ambisonic content was recorded.
struct StoredClipWithoutAmbisonic
{
    // The stored form test looks for 22050, a true legacy 3D flag and compression 2 in the clip it
    // reads from this layout, so a value changed here has to change there too.
    core::string name{kMemTempAlloc};
    int32_t loadType = 1, channels = 2, frequency = 22050, bits = 16;
    float length = 1.5f;
    bool tracker = false;
    int32_t subsound = 0;
    bool preload = true, background = false, legacy3D = true;
    StreamedResource resource;
    int32_t compression = 2;
    // The names and their order are those the test expects of a current clip, except that
    // m_Ambisonic is absent between m_IsTrackerFormat and m_SubsoundIndex. A reader can only fill
    // the clip correctly by matching names, not by counting fields.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(loadType, "m_LoadType");
        transfer.Transfer(channels, "m_Channels");
        transfer.Transfer(frequency, "m_Frequency");
        transfer.Transfer(bits, "m_BitsPerSample");
        transfer.Transfer(length, "m_Length");
        transfer.Transfer(tracker, "m_IsTrackerFormat");
        // The lone one-byte flag needs three bytes of padding before the next four-byte field. In
        // the current layout two flags stand here and two bytes follow them.
        transfer.Align();
        transfer.Transfer(subsound, "m_SubsoundIndex");
        transfer.Transfer(preload, "m_PreloadAudioData");
        transfer.Transfer(background, "m_LoadInBackground");
        transfer.Transfer(legacy3D, "m_Legacy3D");
        // Three flags in a row leave one byte to fill before the resource.
        transfer.Align();
        transfer.Transfer(resource, "m_Resource");
        transfer.Transfer(compression, "m_CompressionFormat");
        transfer.Align();
    }
};

class AudioClipTest : public AudioToneClipTest
{
protected:
    AudioClipTest() : AudioToneClipTest("quarn-clips") {}
};
} // namespace AudioClipTestSupport
using namespace AudioClipTestSupport;

TEST_F(AudioClipTest, TheKitModeFollowsLoadTypeChannelsLengthFormatAndTracker)
{
    // One row holds the clip's settings, then the kit mode, the sound flags and the number of
    // logged errors they must give.
    struct Case
    {
        int32_t channels;
        float length;
        int32_t loadType, compression;
        bool tracker, background;
        uint32_t mode, flags;
        size_t errors;
    };
    // The last case cannot build on this base: it starts from 0x32, which has bit 0x20 where 0x52
    // has bit 0x40.
    constexpr uint32_t kBase = kKitModeLoopNormal | kKitMode3D | kKitModeSoftware; // 0x52
    // Neighbouring rows differ in what decides the mode. Streaming at 0.3 seconds gives a
    // compressed sample, but at 3.0 seconds a stream. Six channels held compressed give a stream
    // with compression 2 and a compressed sample with 0. A tracker file asked to load in the
    // background gets no non-blocking bit, and the two calls below log two errors between them.
    const Case cases[] = {
        {2, 0.3f, kStreaming, 2, false, false, kBase | kKitModeCreateCompressedSample, 0, 0},
        {2, 3.0f, kStreaming, 2, false, true, kBase | kKitModeCreateStream | kKitModeNonBlocking, kSoundFlagOneChannel, 0},
        {6, 3.0f, kCompressedInMemory, 2, false, false, kBase | kKitModeCreateStream, kSoundFlagOneChannel, 0},
        {6, 3.0f, kCompressedInMemory, 0, false, false, kBase | kKitModeCreateCompressedSample, 0, 0},
        {2, 3.0f, kCompressedInMemory, 0, true, true, kBase | kKitModeAccurateTime | kKitModeCreateCompressedSample, kSoundFlagOneChannel, 2},
        {2, 3.0f, kDecompressOnLoad, 4, false, false, 0x32 | kKitModeCreateSample, 0, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = Clip();
        clip->m_Channels = c.channels;
        clip->m_Length = c.length;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        // A new capture for each case starts the count at zero, so errors of an earlier row cannot
        // leak into this one.
        ScopedLogCapture capture;
        EXPECT_EQ(clip->GetKitMode(), c.mode) << c.channels << " " << c.loadType;
        EXPECT_EQ(clip->GetSoundFlags(), c.flags) << c.channels << " " << c.loadType;
        EXPECT_EQ(capture.CountContaining("background loading of tracked music files"), c.errors);
    }
}

TEST_F(AudioClipTest, TheStoredFormIsTheFieldListWithItsPaddingInEveryTransfer)
{
    // The type ids are pinned as literals, so renumbering either class fails here.
    EXPECT_EQ(AudioClip::GetClassType()->GetPersistentTypeID(), 83);
    EXPECT_EQ(SampleClip::GetClassType()->GetPersistentTypeID(), 271);
    AudioClip* clip = Clip();
    clip->SetName("ab");
    clip->m_LoadType = kStreaming;
    clip->m_Channels = 2;
    clip->m_Frequency = 48000;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 2.0f;
    clip->m_Ambisonic = true;
    clip->m_SubsoundIndex = 3;
    clip->m_LoadInBackground = true;
    clip->m_Resource.m_Source = "x";
    clip->m_Resource.m_Offset = 7;
    clip->m_Resource.m_Size = 9;
    clip->m_CompressionFormat = 2;
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*clip);
#pragma pack(push, 1)
    // The expected bytes, written out by hand with their padding: 68 in all. Without the packing
    // the compiler would round the struct up to a multiple of eight for its 64-bit members, giving
    // 72, and the size check would fail.
    struct Golden
    {
        int32_t nameLength = 2;
        // A string is its four-byte length, its characters and zeros up to the next multiple of
        // four, so "ab" takes two characters and two zeros.
        char name[4] = {'a', 'b', 0, 0};
        int32_t loadType = 2, channels = 2, frequency = 48000, bits = 16;
        float length = 2.0f;
        uint8_t tracker = 0, ambisonic = 1, pad1[2] = {0, 0};
        int32_t subsound = 3;
        // The test sets only the background flag of these three; preload 1 and legacy 3D 0 are the
        // values a new clip starts with.
        uint8_t preload = 1, background = 1, legacy3D = 0, pad2 = 0;
        int32_t sourceLength = 1;
        char source[4] = {'x', 0, 0, 0};
        uint64_t offset = 7, size = 9;
        int32_t compression = 2;
    } golden;
#pragma pack(pop)
    ASSERT_EQ(bytes.size(), sizeof(golden));
    EXPECT_EQ(std::memcmp(bytes.data(), &golden, sizeof(golden)), 0);

    AudioClip* read = Clip();
    ReadStoredObject(*read, bytes);
    EXPECT_EQ(read->m_Frequency, 48000);
    EXPECT_TRUE(read->m_Ambisonic);
    EXPECT_EQ(read->m_Resource, clip->m_Resource);
    // The remap goes over the same field list and must leave plain values as they were, so the
    // subsound index read from the bytes is still 3.
    PPtrRemapTransfer remap(0, false);
    read->VirtualTransfer(remap);
    EXPECT_EQ(read->m_SubsoundIndex, 3);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, clip, clip->GetType()->GetSize());
    clip->VirtualTransfer(builder);
    EXPECT_STREQ(tree.Root().Type(), "AudioClip");
    std::vector<std::string> names;
    // The walk goes from sibling to sibling and does not descend, so the members inside m_Resource
    // do not appear among the names.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_Name", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample", "m_Length",
                                               "m_IsTrackerFormat", "m_Ambisonic", "m_SubsoundIndex", "m_PreloadAudioData",
                                               "m_LoadInBackground", "m_Legacy3D", "m_Resource", "m_CompressionFormat"};
    EXPECT_EQ(names, expected);
    // This read is guided by the type tree built above instead of relying on the fixed layout;
    // with a tree of the current layout it must give the same values.
    AudioClip* tolerant = Clip();
    ReadStoredObjectTolerant(*tolerant, tree, bytes);
    EXPECT_EQ(tolerant->m_Length, 2.0f);
    EXPECT_TRUE(tolerant->m_Ambisonic);

    StoredClipWithoutAmbisonic older;
    AudioClip* old = Clip();
    ReadStoredLayout(*old, older, "AudioClip");
    // Nothing stored supplies this flag, so it stays false. The checks after it look at fields on
    // both sides of the gap, which shows that the later ones were not shifted by the absent one.
    EXPECT_FALSE(old->m_Ambisonic);
    EXPECT_EQ(old->m_Frequency, 22050);
    EXPECT_TRUE(old->m_Legacy3D);
    EXPECT_EQ(old->m_CompressionFormat, 2);
}

TEST_F(AudioClipTest, AStartTimeDelaysTheVoiceToItsDSPClockFrameAndZeroSetsNoDelay)
{
    AudioClip* clip = ToneClip();
    // The second start fills both 32-bit halves of the clock: 2^32 + 5 splits into high 1 and low
    // 5.
    for (uint64_t start : {uint64_t{0}, (uint64_t{1} << 32) + 5})
    {
        SoundChannel channel = clip->CreateChannel(true, start);
        ASSERT_TRUE(channel.IsValid());
        // Nine is expected of neither half in either round, so a GetDelay that wrote nothing would
        // fail the checks.
        uint32_t high = 9, low = 9;
        channel->GetKitChannel()->GetDelay(kKitDelayTypeDSPClockStart, &high, &low);
        EXPECT_EQ(high, static_cast<uint32_t>(start >> 32));
        EXPECT_EQ(low, static_cast<uint32_t>(start));
        channel->Stop();
    }
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
}

TEST_F(AudioClipTest, APreloadOnTheLoadingThreadIsPutIntoServiceOnTheMainThread)
{
    AudioClip* clip = ToneClip();
    AudioClip* streamed = ToneClip(kStreaming);
    // The tone lasts only 4096 / 44100, about 0.09 seconds, and a short streaming clip is given a
    // compressed sample instead of a stream. The longer length makes this clip count as a real
    // stream.
    streamed->m_Length = 3.0f;
    std::thread loader([&] {
        clip->AfterDataRead();
        streamed->AfterDataRead();
    });
    // The loading thread has ended before the main thread looks at the clips, so the invalid sound
    // below is the settled state after a preload and not a matter of timing.
    loader.join();
    EXPECT_FALSE(clip->GetSound().IsValid());
    clip->AwakeFromLoad(kAwakeFromLoadReload);
    streamed->AwakeFromLoad(kAwakeFromLoadReload);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(streamed->GetLoadState(), SoundHandle::kLoadStateNone) << "streams are never preloaded";
    // Only the first clip counts as loaded; the stream added nothing.
    EXPECT_EQ(Manager().GetSoundManager()->LoadedCount(), 1u);

    // This clip never went through AfterDataRead, so waking it has to do the whole load on the
    // main thread.
    AudioClip* direct = ToneClip();
    direct->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(direct->GetLoadState(), SoundHandle::kLoadStateLoaded);
}

TEST_F(AudioClipTest, UnloadingASoundThatStillLoadsWarnsAndWaitsUntilItIsGone)
{
    AudioClip* clip = ToneClip(kCompressedInMemory);
    // Background loading lets LoadAudioData return while the bank is still being loaded, the state
    // the unload has to meet.
    clip->m_LoadInBackground = true;
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoadingBank);
    ScopedLogCapture capture;
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(capture.CountContaining("Dynamically unloading a sound that hasn't finished loading yet."), 1u);
    SoundManager* sounds = Manager().GetSoundManager();
    // No update runs between the unload and this sum, so the sound must have left all three lists
    // by the time UnloadAudioData returns.
    EXPECT_EQ(sounds->LoadingCount() + sounds->LoadedCount() + sounds->DisposedCount(), 0u);
    EXPECT_FALSE(clip->GetSound().IsValid());
}

TEST_F(AudioClipTest, WithAudioDisabledEveryClipOperationReturnsAtOnce)
{
    Manager().SetDisableAudio(true);
    AudioClip* clip = ToneClip();
    // Loading reports success although nothing is loaded, while the channel and the reload below
    // report that there is none.
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_FALSE(clip->CreateChannel(false, 0).IsValid());
    EXPECT_FALSE(clip->ReloadSound());
    clip->AfterDataRead();
    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(Manager().GetSoundManager()->LoadedCount(), 0u);
    // Audio is switched on again before the fixture destroys the clips and the manager.
    Manager().SetDisableAudio(false);
}
