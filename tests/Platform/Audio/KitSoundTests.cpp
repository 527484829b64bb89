// Kit sounds: banks open as parents of their entries, from memory or from a
// file region through the system's file hooks; non-blocking opens report
// their state; paths that climb out of their folder never reach the hooks;
// user sounds read their frames through the callback.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"

namespace KitSoundTestSupport
{
// The files the hooks serve, and the names they were asked for (by
// non-blocking opens on their own threads too).
struct FakeFiles
{
    // Open handles point into these vectors, so an entry must not change while a handle to it is
    // open.
    std::map<std::string, std::vector<uint8_t>> files;
    // Guards only the list of names. The map needs no lock because tests fill it before they open
    // anything, and the hooks only read it.
    std::mutex lock;
    std::vector<std::string> opened;
};
// The hooks are plain functions that get no fixture pointer, so they reach the current test's
// files through this global.
FakeFiles* gFiles = nullptr;

struct OpenFile
{
    // Borrowed from the map entry; closing the handle leaves the bytes in place.
    const std::vector<uint8_t>* bytes;
    uint32_t position;
};

// Notes the name before looking it up, so a request for a missing file is recorded too. The handle
// it allocates is a read cursor that Close deletes.
KitResult Open(const char* name, int32_t, uint32_t* size, void** handle, void**)
{
    {
        std::lock_guard<std::mutex> guard(gFiles->lock);
        gFiles->opened.push_back(name);
    }
    auto found = gFiles->files.find(name);
    if (found == gFiles->files.end())
        return kKitErrFileNotFound;
    *size = static_cast<uint32_t>(found->second.size());
    *handle = new OpenFile{&found->second, 0};
    return kKitOK;
}

KitResult Close(void* handle, void*)
{
    delete static_cast<OpenFile*>(handle);
    return kKitOK;
}

// Gives what is left when more is asked for, and still reports success: at position 8 of a 10-byte
// file a request for 5 yields 2, and at the end it yields 0.
KitResult Read(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    OpenFile& file = *static_cast<OpenFile*>(handle);
    *read = std::min<uint32_t>(size, static_cast<uint32_t>(file.bytes->size()) - file.position);
    std::memcpy(buffer, file.bytes->data() + file.position, *read);
    file.position += *read;
    return kKitOK;
}

// The position counts from the start of the file, not from the cursor.
KitResult Seek(void* handle, uint32_t position, void*)
{
    static_cast<OpenFile*>(handle)->position = position;
    return kKitOK;
}

// Copies the floats' bits in the machine's own byte order, 4 bytes a value.
std::vector<uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Entries: a stereo one of two frames, a mono one of three.
std::vector<uint8_t> SmallBank()
{
    // Sample data must match channels times frames: 2 x 2 floats make 16 bytes for the stereo
    // entry, 1 x 3 floats make 12 for the mono one.
    std::vector<KitBankEntry> entries = {{KitBankCodec::Float, 2, 44100, 2, 0, 0}, {KitBankCodec::Float, 1, 22050, 3, 0, 0}};
    return KitWriteBank(entries, {FloatBytes({0.1f, 0.2f, 0.3f, 0.4f}), FloatBytes({-0.5f, 0.5f, 1.0f})});
}

class KitSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFiles = &m_Files;
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        // The system is never initialised here; opening and locking sounds has to work without
        // Init.
        ASSERT_EQ(m_System->SetFileSystem(Open, Close, Read, Seek, 0), kKitOK);
    }
    void TearDown() override
    {
        // The system goes first, so a hook called during its release still finds the files.
        m_System->Release();
        gFiles = nullptr;
    }
    FakeFiles m_Files;
    KitSystem* m_System = nullptr;
};

// Polls up to 500 times, 10 ms apart, so about five seconds. On a timeout it returns the last
// state seen, and the caller's comparison fails instead of hanging.
int32_t WaitForOpen(KitSound* sound)
{
    int32_t state = kKitOpenStateLoading;
    for (int i = 0; i < 500 && state != kKitOpenStateReady && state != kKitOpenStateError; ++i)
    {
        sound->GetOpenState(&state, nullptr, nullptr, nullptr);
        if (state != kKitOpenStateReady && state != kKitOpenStateError)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return state;
}

// Index counts interleaved samples, not frames: in a stereo sound the right side of frame 1 is
// index 3. The value is copied out before the unlock, while the pointer is still good.
float LockedSample(KitSound* sound, uint32_t index)
{
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    // Asks for 1 MiB, far more than the test sounds hold, and relies on Lock to cut the length to
    // the real data.
    EXPECT_EQ(sound->Lock(0, 1u << 20, &p1, &p2, &l1, &l2), kKitOK);
    // Samples are 4-byte floats, so the stereo entry of two frames gives 16 bytes.
    EXPECT_EQ(l1, sound->FrameCount() * sound->Channels() * 4);
    EXPECT_EQ(p2, nullptr);
    const float value = static_cast<const float*>(p1)[index];
    EXPECT_EQ(sound->Unlock(p1, p2, l1, l2), kKitOK);
    return value;
}
} // namespace KitSoundTestSupport

using namespace KitSoundTestSupport;

TEST_F(KitSoundTest, BankInMemoryOpensItsEntriesAsSubSounds)
{
    const std::vector<uint8_t> bank = SmallBank();
    KitCreateSoundInfo info;
    info.length = static_cast<uint32_t>(bank.size());
    info.suggestedSoundType = kKitSoundTypeBank;
    KitSound* sound = nullptr;
    // In memory mode the name argument carries the bank's bytes, and info.length says how many
    // there are.
    ASSERT_EQ(KitSound::Create(m_System, reinterpret_cast<const char*>(bank.data()), kKitModeOpenMemory | kKitModeCreateSample, &info, &sound),
              kKitOK);
    int32_t count = 0;
    ASSERT_EQ(sound->GetNumSubSounds(&count), kKitOK);
    ASSERT_EQ(count, 2);
    KitSound* mono = nullptr;
    ASSERT_EQ(sound->GetSubSound(1, &mono), kKitOK);
    // Index 2 equals the count, so it is the first one out of range. The entry is fetched again
    // afterwards, so the checks below don't depend on what the refused call left in the pointer.
    EXPECT_EQ(sound->GetSubSound(2, &mono), kKitErrInvalidParam);
    ASSERT_EQ(sound->GetSubSound(1, &mono), kKitOK);

    int32_t type = 0, format = 0, channels = 0, bits = 0;
    ASSERT_EQ(mono->GetFormat(&type, &format, &channels, &bits), kKitOK);
    EXPECT_EQ(type, kKitSoundTypeBank);
    EXPECT_EQ(format, kKitSoundFormatPCMFloat);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 32);
    // Start and end begin at 9, so the loop's start of 0 has to be written by the call.
    uint32_t length = 0, start = 9, end = 9;
    ASSERT_EQ(mono->GetLength(&length, kKitTimeUnitPCM), kKitOK);
    EXPECT_EQ(length, 3u);
    EXPECT_FLOAT_EQ(LockedSample(mono, 2), 1.0f);
    ASSERT_EQ(mono->GetLoopPoints(&start, kKitTimeUnitPCM, &end, kKitTimeUnitPCM), kKitOK);
    EXPECT_EQ(start, 0u);
    // The loop end is inclusive: three frames loop from 0 to 2 by default.
    EXPECT_EQ(end, 2u);
    ASSERT_EQ(mono->SetLoopPoints(1, kKitTimeUnitPCM, 2, kKitTimeUnitPCM), kKitOK);
    ASSERT_EQ(mono->GetLoopPoints(&start, kKitTimeUnitPCM, &end, kKitTimeUnitPCM), kKitOK);
    EXPECT_EQ(start, 1u);
    // Start 2 after end 1 is refused, whereas 1 to 2 was taken above.
    EXPECT_EQ(mono->SetLoopPoints(2, kKitTimeUnitPCM, 1, kKitTimeUnitPCM), kKitErrInvalidParam);

    int tag = 0;
    void* data = nullptr;
    mono->SetUserData(&tag);
    mono->GetUserData(&data);
    EXPECT_EQ(data, &tag);
    EXPECT_EQ(sound->Release(), kKitOK); // the parent frees its entries
}

TEST_F(KitSoundTest, FileRegionOpensThroughTheHooksAndClimbingPathsNeverReachThem)
{
    const std::vector<uint8_t> bank = SmallBank();
    // Five filler bytes before the bank and seven after it make the region's offset and length
    // matter.
    std::vector<uint8_t> file(5, 0xEE);
    file.insert(file.end(), bank.begin(), bank.end());
    file.insert(file.end(), 7, 0xEE);
    m_Files.files["sounds.resS"] = file;

    KitCreateSoundInfo info;
    info.fileOffset = 5;
    info.length = static_cast<uint32_t>(bank.size());
    KitSound* sound = nullptr;
    ASSERT_EQ(KitSound::Create(m_System, "sounds.resS", kKitModeCreateSample, &info, &sound), kKitOK);
    KitSound* stereo = nullptr;
    ASSERT_EQ(sound->GetSubSound(0, &stereo), kKitOK);
    // Index 3 is the right side of the second frame, the entry's last value, so the region was
    // read to its full depth.
    EXPECT_FLOAT_EQ(LockedSample(stereo, 3), 0.4f);
    sound->Release();

    // A region past the file's end, and the whole file with its padding.
    info.length = static_cast<uint32_t>(file.size());
    // The offset is still 5, so a region as long as the whole file runs 5 bytes past its end.
    EXPECT_EQ(KitSound::Create(m_System, "sounds.resS", kKitModeCreateSample, &info, &sound), kKitErrFileEOF);
    info.fileOffset = 0;
    // From offset 0 the region fits the file but starts with filler, so the read succeeds and the
    // decoding fails.
    EXPECT_EQ(KitSound::Create(m_System, "sounds.resS", kKitModeCreateSample, &info, &sound), kKitErrFormat);
    EXPECT_EQ(sound, nullptr);

    // Forgets the names of the opens above, so that the list shows only what the climbing paths
    // cause.
    m_Files.opened.clear();
    // The third path resolves to b, inside its folder, yet is refused too: a parent step between
    // backslashes is enough.
    for (const char* climbing : {"../sounds.resS", "a/../../sounds.resS", "a\\..\\b", ".."})
        EXPECT_EQ(KitSound::Create(m_System, climbing, kKitModeCreateSample, nullptr, &sound), kKitErrFileNotFound) << climbing;
    // A refused path gives the same error as a missing file, so only the empty list proves that
    // the hooks were not called.
    EXPECT_TRUE(m_Files.opened.empty());
    EXPECT_EQ(KitSound::Create(m_System, "missing.resS", kKitModeCreateSample, nullptr, &sound), kKitErrFileNotFound);
}

TEST_F(KitSoundTest, NonBlockingOpensReportReadyOrError)
{
    const std::vector<uint8_t> bank = SmallBank();
    std::vector<uint8_t> broken = bank;
    broken[4] = 9; // version
    m_Files.files["good"] = bank;
    m_Files.files["broken"] = broken;

    KitSound* good = nullptr;
    KitSound* bad = nullptr;
    // Both creates succeed, the broken file's too: its bytes are judged after the call returns and
    // show up in the open state.
    ASSERT_EQ(KitSound::Create(m_System, "good", kKitModeNonBlocking | kKitModeCreateSample, nullptr, &good), kKitOK);
    ASSERT_EQ(KitSound::Create(m_System, "broken", kKitModeNonBlocking | kKitModeCreateSample, nullptr, &bad), kKitOK);
    EXPECT_EQ(WaitForOpen(good), kKitOpenStateReady);
    EXPECT_EQ(WaitForOpen(bad), kKitOpenStateError);
    int32_t count = 0;
    EXPECT_EQ(good->GetNumSubSounds(&count), kKitOK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bad->GetNumSubSounds(&count), kKitErrNotReady);
    // A sound whose open failed is still an object that the caller has to release.
    good->Release();
    bad->Release();
}

// Without a thread to open it on, a non-blocking create makes no sound and
// says why; a blocking one needs no thread.
TEST_F(KitSoundTest, ANonBlockingOpenWhoseThreadCannotBeStartedFailsAsOutOfMemory)
{
    m_Files.files["good"] = SmallBank();
    // Stays in force to the end of the test, so the blocking create below runs under it as well.
    ScopedThreadCreationRefusal refusal;
    // A non-null start value, never dereferenced, shows that the failed create itself writes the
    // null.
    KitSound* sound = reinterpret_cast<KitSound*>(1);
    EXPECT_EQ(KitSound::Create(m_System, "good", kKitModeNonBlocking | kKitModeCreateSample, nullptr, &sound), kKitErrMemory);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(refusal.GetRefusedCount(), 1);
    ASSERT_EQ(KitSound::Create(m_System, "good", kKitModeCreateSample, nullptr, &sound), kKitOK);
    sound->Release();
}

TEST_F(KitSoundTest, BankTypeOnOtherBytesIsAFormatErrorThatOpensWithoutTheType)
{
    // A 16-bit mono WAV of two samples.
    const uint8_t wav[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                           0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0x40, 0, 0xC0};
    KitCreateSoundInfo info;
    // Comes to 48 bytes: the 8 before the RIFF length's count begins, plus the 40 it states.
    info.length = sizeof(wav);
    info.suggestedSoundType = kKitSoundTypeBank;
    KitSound* sound = nullptr;
    EXPECT_EQ(KitSound::Create(m_System, reinterpret_cast<const char*>(wav), kKitModeOpenMemory, &info, &sound), kKitErrFormat);
    info.suggestedSoundType = kKitSoundTypeUnknown;
    ASSERT_EQ(KitSound::Create(m_System, reinterpret_cast<const char*>(wav), kKitModeOpenMemory, &info, &sound), kKitOK);
    int32_t subSounds = -1;
    sound->GetNumSubSounds(&subSounds);
    EXPECT_EQ(subSounds, 0);
    // The last two bytes, 0 and 0xC0, are little-endian 0xC000, or -16384; divided by 32768 that
    // is -0.5.
    EXPECT_FLOAT_EQ(LockedSample(sound, 1), -0.5f);
    sound->Release();
}

namespace KitSoundTestSupport
{
// The length is in bytes. The ramp restarts at 0 on each call, so a value equal to its index shows
// that one call filled the block up to there.
KitResult RampRead(KitSound*, void* data, uint32_t length)
{
    float* out = static_cast<float*>(data);
    for (uint32_t i = 0; i < length / 4; ++i)
        out[i] = static_cast<float>(i);
    return kKitOK;
}
} // namespace KitSoundTestSupport

TEST_F(KitSoundTest, UserSoundsReadTheirFramesThroughTheCallback)
{
    KitCreateSoundInfo info;
    // Counts frames for a user sound, where the memory and file sounds above count bytes.
    info.length = 4;
    info.numChannels = 2;
    info.defaultFrequency = 8000;
    info.pcmReadCallback = RampRead;
    KitSound* sample = nullptr;
    ASSERT_EQ(KitSound::Create(m_System, nullptr, kKitModeOpenUser, &info, &sample), kKitOK);
    EXPECT_EQ(sample->FrameCount(), 4u);
    // Four stereo frames make 8 floats, so index 7 is the last one the callback had to fill.
    EXPECT_FLOAT_EQ(LockedSample(sample, 7), 7.0f);
    sample->Release();

    KitSound* stream = nullptr;
    ASSERT_EQ(KitSound::Create(m_System, nullptr, kKitModeOpenUser | kKitModeCreateStream, &info, &stream), kKitOK);
    uint32_t length = 0;
    ASSERT_EQ(stream->GetLength(&length, kKitTimeUnitPCM), kKitOK);
    EXPECT_EQ(length, 4u);
    // Room for the three stereo frames read below; a frame count is passed, not a count of floats.
    float block[6] = {};
    ASSERT_EQ(stream->ReadUser(block, 3), kKitOK);
    EXPECT_FLOAT_EQ(block[5], 5.0f);
    // The info sets a read callback and nothing to seek with, so the seek is refused.
    EXPECT_EQ(stream->SeekUser(0), kKitErrUnsupported);
    stream->Release();

    info.numChannels = 0;
    EXPECT_EQ(KitSound::Create(m_System, nullptr, kKitModeOpenUser, &info, &stream), kKitErrInvalidParam);
}
