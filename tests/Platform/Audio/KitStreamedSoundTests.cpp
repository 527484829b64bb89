// A non-blocking stream of a file whose bytes arrive while it plays: it is
// ready once its header has come, a voice plays the frames decoded so far
// and holds its place, silent, until the next ones come, and a file that
// stops arriving ends the stream with the error open state.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitStreamFrames.h"
#include "Platform/Audio/KitSystem.h"
#include "Platform/Audio/KitVorbis.h"

namespace KitStreamedSoundTestSupport
{
// A chunk of 1024 frames is exactly 16 mix blocks, so the first chunk ends on a block's edge.
constexpr uint32_t kBlock = 64;
// Serves as the file's rate and the mix's, so frames map one to one and can be compared exactly.
constexpr uint32_t kRate = 48000;
// Not a multiple of the chunk: 3000 is two chunks of 1024 and a short one of 952.
constexpr int kFrames = 3000;
// The decoder's chunk: its frames come together.
constexpr int kChunkFrames = 1024;
// Bytes before the first sample in the WAV that libsndfile writes here; the arrival sizes below
// build on it.
constexpr size_t kWavHeader = 44;

// One file whose bytes the test hands over as they "arrive"; the hooks
// answer not ready for bytes still to come and end of file once it failed.
struct ArrivingFile
{
    // The stream reads on its own thread while the test hands over bytes, so the fields below are
    // used under this lock once a stream is open.
    std::mutex lock;
    std::vector<uint8_t> bytes;
    // How many bytes from the front of the file can be read; the rest are in memory but held back.
    size_t arrived = 0;
    bool failed = false;
    // The not-ready answers since the last bytes arrived.
    int waits = 0;
};
ArrivingFile* gFile = nullptr;

// Reports the full size though no byte may have arrived, as a server does that announces a length
// first. The handle is just a read position, and the name is ignored.
KitResult Open(const char*, int32_t, uint32_t* size, void** handle, void**)
{
    std::lock_guard<std::mutex> guard(gFile->lock);
    *size = static_cast<uint32_t>(gFile->bytes.size());
    *handle = new uint32_t(0);
    return kKitOK;
}

KitResult Close(void* handle, void*)
{
    delete static_cast<uint32_t*>(handle);
    return kKitOK;
}

// Hands over what has arrived, even if less than asked: at position 2000 with 2092 arrived, a
// request for 4096 gets 92 bytes and success. Only a read that finds nothing new answers not ready
// or end of file.
KitResult Read(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    uint32_t& position = *static_cast<uint32_t*>(handle);
    std::lock_guard<std::mutex> guard(gFile->lock);
    *read = 0;
    if (position >= gFile->arrived)
    {
        // Waits are counted only while more may come; after a failure the answer is final.
        gFile->waits += gFile->failed ? 0 : 1;
        return gFile->failed ? kKitErrFileEOF : kKitErrNotReady;
    }
    *read = std::min<uint32_t>(size, static_cast<uint32_t>(gFile->arrived) - position);
    std::memcpy(buffer, gFile->bytes.data() + position, *read);
    position += *read;
    return kKitOK;
}

// Refuses every seek, so these streams have to be decoded straight through.
KitResult Seek(void*, uint32_t, void*)
{
    return kKitErrFileCouldNotSeek;
}

// Ends reported by voices since SetUp. Tests call Update before reading it, so that an end met in
// the mix can reach the callback.
int gEnded = 0;
KitResult CountEnd(KitChannel*, int32_t type, void*, void*)
{
    gEnded += type == kKitChannelCallbackEnd ? 1 : 0;
    return kKitOK;
}

// Samples that are never zero, so that silence in a mix is no sample of theirs.
std::vector<short> Samples()
{
    std::vector<short> samples(kFrames);
    // Signs alternate and sizes run from 100 to 19900, within a short: frame 0 is -100, frame 1 is
    // 200.
    for (int i = 0; i < kFrames; ++i)
        samples[i] = static_cast<short>(100 * (i % 199 + 1) * (i % 2 ? 1 : -1));
    return samples;
}

// The samples as libsndfile writes them in the format, mono at the mix rate.
std::vector<uint8_t> FileBytes(const std::vector<short>& samples, int format)
{
    char pattern[] = "/tmp/quarn-kit-stream-XXXXXX";
    const int descriptor = mkstemp(pattern);
    EXPECT_GE(descriptor, 0);
    // Only the unique name is wanted; libsndfile opens the file again by its path.
    close(descriptor);
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = static_cast<int>(kRate);
    info.format = format;
    SNDFILE* out = sf_open(pattern, SFM_WRITE, &info);
    EXPECT_NE(out, nullptr);
    sf_writef_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(out);
    FILE* in = std::fopen(pattern, "rb");
    std::vector<uint8_t> bytes;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    std::remove(pattern);
    return bytes;
}

class KitStreamedSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFile = &m_File;
        gEnded = 0;
        // The bytes are all in place but none counts as arrived, so a stream opened now has to
        // wait.
        m_File.bytes = FileBytes(m_Samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        ASSERT_EQ(m_System->SetDSPBufferSize(kBlock, 4), kKitOK);
        // Together with the file's equal rate this leaves the mix nothing to resample, and the
        // tests can demand exact samples.
        ASSERT_EQ(m_System->SetSoftwareFormat(kRate, kKitSoundFormatPCMFloat, 0, 6, kKitResamplerLinear), kKitOK);
        ASSERT_EQ(m_System->SetFileSystem(&Open, &Close, &Read, &Seek, -1), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
    }
    void TearDown() override
    {
        // The sound goes before the system, and the global last, because the stream may call the
        // hooks until it is released.
        if (m_Sound)
            m_Sound->Release();
        m_System->Release();
        gFile = nullptr;
    }
    // The count is the total from the file's start, not an addition. Clearing the waits makes
    // WaitUntilTheStreamWaits see only waits that follow this arrival.
    void Arrive(size_t bytes, bool fail = false)
    {
        std::lock_guard<std::mutex> guard(m_File.lock);
        m_File.arrived = bytes;
        m_File.failed = fail;
        m_File.waits = 0;
    }
    // Waits until the stream has read every byte that has come and asks for more.
    void WaitUntilTheStreamWaits()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            {
                // The inner scope drops the lock before the sleep, so the read hook can get in
                // between two looks.
                std::lock_guard<std::mutex> guard(m_File.lock);
                if (m_File.waits > 0)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the stream never waited for bytes";
    }
    // Waits until the stream has published the frames (or has finished).
    void WaitForFrames(uint64_t frames, bool finished)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const KitStreamFrames* stream = nullptr;
        while (std::chrono::steady_clock::now() < deadline)
        {
            int32_t state = kKitOpenStateLoading;
            m_Sound->GetOpenState(&state, nullptr, nullptr, nullptr);
            // The frames are looked at only once the state has left loading, and may still be null
            // then. With finished set, the frame count serves only the failure message.
            if (state != kKitOpenStateLoading && (stream = m_Sound->StreamFrames()) != nullptr &&
                (finished ? stream->IsFinished() : stream->Available() >= frames))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the stream did not come to " << frames << " frames";
    }
    // The left side of the next blocks' mix.
    std::vector<float> Mix(int blocks)
    {
        std::vector<float> left;
        std::vector<float> block(kBlock * 2);
        for (int b = 0; b < blocks; ++b)
        {
            // Mixing on the test's thread, block by block, lets the test say exactly which frames
            // have been played.
            m_System->MixBlock(block.data());
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                // A mono sound must reach both sides alike, which is why returning the left side
                // is enough.
                EXPECT_EQ(block[2 * i], block[2 * i + 1]);
                left.push_back(block[2 * i]);
            }
        }
        return left;
    }
    KitChannel* Play()
    {
        KitChannel* channel = nullptr;
        EXPECT_EQ(m_System->PlaySound(m_Sound, nullptr, false, &channel), kKitOK);
        if (channel)
            channel->SetCallback(&CountEnd);
        return channel;
    }
    // The 16-bit sample as the float the decoder should give: frame 1 is 200 / 32768.
    float Sample(size_t frame) const { return static_cast<float>(m_Samples[frame]) / 32768.0f; }
    KitSound* CreateStream()
    {
        // With looping off, the voice can end at the last frame, which the end counts rely on.
        EXPECT_EQ(KitSound::Create(m_System, "served", kKitModeCreateStream | kKitModeNonBlocking | kKitModeLoopOff, nullptr, &m_Sound), kKitOK);
        return m_Sound;
    }

    std::vector<short> m_Samples = Samples();
    ArrivingFile m_File;
    KitSystem* m_System = nullptr;
    KitSound* m_Sound = nullptr;
};

TEST_F(KitStreamedSoundTest, AVoicePlaysTheFramesThatHaveComeAndHoldsItsPlaceUntilTheRestArrive)
{
    ASSERT_NE(CreateStream(), nullptr);
    // Starts as ready, so loading has to be written by the call.
    int32_t state = kKitOpenStateReady;
    ASSERT_EQ(m_Sound->GetOpenState(&state, nullptr, nullptr, nullptr), kKitOK);
    EXPECT_EQ(state, kKitOpenStateLoading) << "no byte has come";

    // Two bytes a sample: 44 + 2 x 1024 = 2092 bytes, the header and exactly one chunk.
    Arrive(kWavHeader + 2 * kChunkFrames);
    WaitForFrames(kChunkFrames, false);
    uint32_t length = 0;
    ASSERT_EQ(m_Sound->GetLength(&length, kKitTimeUnitPCM), kKitOK);
    EXPECT_EQ(length, static_cast<uint32_t>(kFrames)) << "the header's length";
    ASSERT_NE(Play(), nullptr);
    // 1024 / 64 + 3 = 19 blocks, or 1216 frames: the chunk and then 192 frames with nothing to
    // play.
    const int blocksAhead = kChunkFrames / static_cast<int>(kBlock) + 3;
    const std::vector<float> first = Mix(blocksAhead);
    for (int i = 0; i < kChunkFrames; ++i)
        ASSERT_EQ(first[i], Sample(i)) << "frame " << i;
    for (size_t i = kChunkFrames; i < first.size(); ++i)
        ASSERT_EQ(first[i], 0.0f) << "the voice waits, silent, at frame " << i;
    m_System->Update();
    EXPECT_EQ(gEnded, 0) << "a voice that waits for frames plays on";

    Arrive(m_File.bytes.size());
    WaitForFrames(kFrames, true);
    EXPECT_EQ(m_Sound->GetStreamResult(), kKitOK);
    // 1976 frames remain; 1976 / 64 + 2 = 32 blocks, or 2048 frames, which cover them and the
    // silence after.
    const std::vector<float> rest = Mix((kFrames - kChunkFrames) / static_cast<int>(kBlock) + 2);
    // The first sample of this mix is frame 1024, so the 192 silent frames did not move the voice
    // on in the sound.
    for (int i = kChunkFrames; i < kFrames; ++i)
        ASSERT_EQ(rest[i - kChunkFrames], Sample(i)) << "frame " << i << " follows where the voice waited";
    EXPECT_EQ(rest[kFrames - kChunkFrames], 0.0f) << "and the sound ends with the file";
    m_System->Update();
    EXPECT_EQ(gEnded, 1) << "the voice ended with the file";
}

TEST_F(KitStreamedSoundTest, AFileThatStopsArrivingEndsTheStreamWithTheErrorStateAfterTheFramesItHeld)
{
    ASSERT_NE(CreateStream(), nullptr);
    Arrive(kWavHeader + 2 * kChunkFrames);
    WaitForFrames(kChunkFrames, false);
    ASSERT_NE(Play(), nullptr);
    // The same byte count with the failure set: nothing new comes, and the next read gets end of
    // file instead of not ready.
    Arrive(kWavHeader + 2 * kChunkFrames, true);
    WaitForFrames(kChunkFrames, true);
    int32_t state = kKitOpenStateReady;
    ASSERT_EQ(m_Sound->GetOpenState(&state, nullptr, nullptr, nullptr), kKitOK);
    EXPECT_EQ(state, kKitOpenStateError);
    // The hook's own error code comes through as the stream's result.
    EXPECT_EQ(m_Sound->GetStreamResult(), kKitErrFileEOF);
    // 17 blocks are 1088 frames, so the mix runs 64 frames past the one chunk that came.
    const std::vector<float> mix = Mix(kChunkFrames / static_cast<int>(kBlock) + 1);
    for (int i = 0; i < kChunkFrames; ++i)
        ASSERT_EQ(mix[i], Sample(i)) << "frame " << i;
    EXPECT_EQ(mix[kChunkFrames], 0.0f);
    m_System->Update();
    EXPECT_EQ(gEnded, 1) << "the voice ended with the frames it had";
}
// FLAC and Ogg Vorbis, whose decoders read a file still arriving straight
// through: the stream's frames are those of the whole file's decode.
TEST_F(KitStreamedSoundTest, AStreamOfFlacOrVorbisHoldsTheFramesOfTheWholeFilesDecode)
{
    // The same samples as floats, the form the Vorbis encoder takes.
    std::vector<float> tone(kFrames);
    for (int i = 0; i < kFrames; ++i)
        tone[i] = Sample(i);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"FLAC", FileBytes(m_Samples, SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
        {"Ogg Vorbis", KitEncodeVorbis(tone.data(), kFrames, 1, kRate, 0.4f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitDecodedSound whole;
        // Vorbis is lossy, so the reference is the whole file's decode and not the samples it was
        // made from.
        ASSERT_EQ(KitDecodeFile(c.bytes.data(), c.bytes.size(), &whole), kKitOK);
        // Must come before CreateStream, since the open hook reports the size of these bytes. No
        // stream is reading them now: the previous case released its own.
        m_File.bytes = c.bytes;
        Arrive(0);
        ASSERT_NE(CreateStream(), nullptr);
        Arrive(c.bytes.size() / 2);
        // Makes sure the decoder has used up the first half and run dry before the rest comes, so
        // that it truly has to resume.
        WaitUntilTheStreamWaits();
        Arrive(c.bytes.size());
        WaitForFrames(whole.Frames(), true);
        EXPECT_EQ(m_Sound->GetStreamResult(), kKitOK);
        const KitStreamFrames* stream = m_Sound->StreamFrames();
        // Stops the test on a mismatch, so the loop below never asks for a frame that was not
        // published.
        ASSERT_EQ(stream->Available(), whole.Frames());
        for (uint64_t i = 0; i < whole.Frames(); ++i)
            ASSERT_EQ(stream->Frame(i)[0], whole.samples[i]) << "frame " << i;
        // Each case opens its own stream; clearing the pointer keeps TearDown from releasing the
        // last one twice.
        m_Sound->Release();
        m_Sound = nullptr;
    }
}
} // namespace KitStreamedSoundTestSupport
