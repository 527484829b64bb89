// The libsndfile reader's length check: every container and coding the kit
// reads decodes whole to the file's samples, and every prefix of it is the
// format error, never a shorter sound.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitSndfile.h"

namespace
{
// Bytes in memory that libsndfile writes into and reads from.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? MemoryLength(user) : 0;
    file.position = base + offset;
    return file.position;
}

sf_count_t MemoryRead(void* buffer, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, MemoryLength(user) - file.position));
    if (n > 0)
        std::memcpy(buffer, file.bytes.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

sf_count_t MemoryWrite(const void* buffer, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    if (file.position + count > MemoryLength(user))
        file.bytes.resize(static_cast<size_t>(file.position + count));
    std::memcpy(file.bytes.data() + file.position, buffer, static_cast<size_t>(count));
    file.position += count;
    return count;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

SF_VIRTUAL_IO gMemoryIO{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};

// An odd count, so that 8-bit mono samples end on a pad byte.
constexpr int kFrames = 99;

// Full-scale ints whose top byte carries the value: every PCM width and
// float hold them exactly, and they read back as value / 128.
std::vector<int> SourceSamples(int channels)
{
    std::vector<int> samples(static_cast<size_t>(kFrames * channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>((i * 37) % 255 - 127) * (1 << 24);
    return samples;
}

std::vector<uint8_t> WriteFile(int format, int channels)
{
    MemoryFile file;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = 8000;
    info.format = format;
    SNDFILE* out = sf_open_virtual(&gMemoryIO, SFM_WRITE, &info, &file);
    EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
    if (out == nullptr)
        return {};
    const std::vector<int> samples = SourceSamples(channels);
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE)
    {
        // Float files store what they are given: ints would stay full-scale.
        std::vector<float> scaled(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            scaled[i] = static_cast<float>(samples[i] / (1 << 24)) / 128.0f;
        sf_writef_float(out, scaled.data(), kFrames);
    }
    else
        sf_writef_int(out, samples.data(), kFrames);
    sf_close(out);
    return file.bytes;
}

// What libsndfile reads of the whole file through its own calls.
std::vector<float> ReadFile(const std::vector<uint8_t>& bytes)
{
    MemoryFile file{bytes, 0};
    SF_INFO info{};
    SNDFILE* in = sf_open_virtual(&gMemoryIO, SFM_READ, &info, &file);
    EXPECT_NE(in, nullptr);
    if (in == nullptr)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(in, samples.data(), info.frames), info.frames);
    sf_close(in);
    return samples;
}
} // namespace

// Each container and coding: the whole file decodes to libsndfile's own read
// of it (for the lossless codings, to the samples written), and each of its
// prefixes, from the first byte after the form's header to one byte short
// (its last pad byte, where it has one), is refused.
TEST(KitSndfile, EveryPrefixOfAFileIsRefusedAndTheWholeFileDecodesToItsSamples)
{
    const struct
    {
        const char* name;
        int format;
        int channels;
        bool lossless;
    } cases[] = {
        {"WAV PCM 8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true},
        {"WAV PCM 16 stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true},
        {"WAV PCM 24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, true},
        {"WAV PCM 32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, true},
        {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, true},
        {"WAV double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, true},
        {"WAV u-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, false},
        {"WAV a-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, false},
        {"WAV IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, false},
        {"WAV MS ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, false},
        {"WAV GSM 6.10", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, false},
        {"WAV G.721", SF_FORMAT_WAV | SF_FORMAT_G721_32, 1, false},
        {"WAV NMS ADPCM 16", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16, 1, false},
        {"WAVEX PCM 8", SF_FORMAT_WAVEX | SF_FORMAT_PCM_U8, 1, true},
        {"WAVEX PCM 24", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1, true},
        {"WAVEX float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 1, true},
        {"WAVEX a-law", SF_FORMAT_WAVEX | SF_FORMAT_ALAW, 1, false},
        {"AIFF PCM 8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, true},
        {"AIFF PCM 16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, true},
        {"AIFF PCM 24 stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, true},
        {"AIFF PCM 32", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 1, true},
        {"AIFC unsigned PCM 8", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8, 1, true},
        {"AIFC little-endian PCM 16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1, true},
        {"AIFC float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, true},
        {"AIFC double", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 1, true},
        {"AIFC u-law", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 1, false},
        {"AIFC a-law", SF_FORMAT_AIFF | SF_FORMAT_ALAW, 1, false},
        {"AIFC IMA ADPCM", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 1, false},
        {"AIFC GSM 6.10", SF_FORMAT_AIFF | SF_FORMAT_GSM610, 1, false},
        {"AIFC DWVW 16", SF_FORMAT_AIFF | SF_FORMAT_DWVW_16, 1, true},
        {"FLAC 8", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 1, true},
        {"FLAC 16 stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, true},
        {"FLAC 24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = WriteFile(c.format, c.channels);
        ASSERT_FALSE(bytes.empty());
        KitDecodedSound sound;
        ASSERT_EQ(KitDecodeSndfile(bytes.data(), bytes.size(), &sound), kKitOK);
        EXPECT_EQ(sound.channels, static_cast<uint32_t>(c.channels));
        EXPECT_EQ(sound.samples, ReadFile(bytes));
        if (c.lossless)
        {
            const std::vector<int> source = SourceSamples(c.channels);
            ASSERT_GE(sound.samples.size(), source.size());
            for (size_t i = 0; i < source.size(); ++i)
                ASSERT_EQ(sound.samples[i], static_cast<float>(source[i] / (1 << 24)) / 128.0f) << "sample " << i;
        }
        for (size_t length = 12; length < bytes.size(); ++length)
            EXPECT_EQ(KitDecodeSndfile(bytes.data(), length, &sound), kKitErrFormat) << "cut to " << length << " of " << bytes.size();
    }
}

// A writer that leaves out the pad byte after odd samples and says so in
// the RIFF length made a whole file: it decodes.
TEST(KitSndfile, AWavFileWithoutThePadByteItsRiffLengthLeavesOutDecodes)
{
    std::vector<uint8_t> bytes = WriteFile(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1);
    ASSERT_EQ(bytes.size() % 2, 0u) << "the samples end on a pad byte";
    const std::vector<float> samples = ReadFile(bytes);
    bytes.pop_back();
    const uint32_t riffLength = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(riffLength >> (8 * i));
    KitDecodedSound sound;
    ASSERT_EQ(KitDecodeSndfile(bytes.data(), bytes.size(), &sound), kKitOK);
    EXPECT_EQ(sound.samples, samples);
}
