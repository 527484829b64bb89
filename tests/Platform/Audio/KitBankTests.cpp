// The sound bank and the decoders: entries round-trip exactly (PCM) or
// within the codec's error (Vorbis), every malformed table is refused with
// the format error, only the supported file kinds decode, 5.1 comes back in
// one channel order from every container, and files cut short are refused.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitVorbis.h"
#include "tests/Platform/Audio/Pcm16WavFile.h"

namespace KitBankTestSupport
{
std::vector<float> Sine(uint64_t frames, uint32_t channels, uint32_t rate, float frequency)
{
    std::vector<float> samples(frames * channels);
    for (uint64_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            samples[f * channels + c] = 0.5f * std::sin(2.0f * 3.14159265f * frequency * (c + 1) * static_cast<float>(f) / rate);
    return samples;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& values)
{
    std::vector<uint8_t> bytes;
    for (int16_t v : values)
    {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
    return bytes;
}

std::vector<uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A bank of one PCM16 stereo entry (2 frames) and one float mono entry (3 frames).
std::vector<uint8_t> TwoEntryBank()
{
    std::vector<KitBankEntry> entries = {{KitBankCodec::PCM16, 2, 22050, 2, 0, 0}, {KitBankCodec::Float, 1, 48000, 3, 0, 0}};
    return KitWriteBank(entries, {Pcm16Bytes({-32768, 16384, 0, 32767}), FloatBytes({0.25f, -1.0f, 0.75f})});
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value)
{
    PutU32(bytes, at, static_cast<uint32_t>(value));
    PutU32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

// A 16-bit mono WAV file of the given samples.
std::vector<uint8_t> WavFile(const std::vector<int16_t>& values, uint32_t rate)
{
    return Pcm16WavFile(values, rate);
}

// The file libsndfile writes of the interleaved samples in that format.
std::vector<uint8_t> SndfileBytes(const std::vector<float>& samples, uint32_t channels, uint32_t rate, int format)
{
    char pattern[] = "/tmp/quarn-kit-bank-XXXXXX";
    const int descriptor = mkstemp(pattern);
    EXPECT_GE(descriptor, 0);
    close(descriptor);
    SF_INFO info{};
    info.channels = static_cast<int>(channels);
    info.samplerate = static_cast<int>(rate);
    info.format = format;
    SNDFILE* file = sf_open(pattern, SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    std::ifstream in(pattern, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(pattern);
    return bytes;
}

// The level (RMS) of one channel of interleaved samples.
float ChannelLevel(const std::vector<float>& samples, uint32_t channels, uint32_t channel)
{
    double sum = 0.0;
    const size_t frames = samples.size() / channels;
    for (size_t f = 0; f < frames; ++f)
        sum += double(samples[f * channels + channel]) * samples[f * channels + channel];
    return frames ? static_cast<float>(std::sqrt(sum / double(frames))) : 0.0f;
}
} // namespace KitBankTestSupport

using namespace KitBankTestSupport;

TEST(KitBank, PcmEntriesDecodeExactlyAsSubSounds)
{
    const std::vector<uint8_t> bank = TwoEntryBank();
    KitBankView view;
    ASSERT_EQ(KitOpenBank(bank.data(), bank.size(), &view), kKitOK);
    ASSERT_EQ(view.entries.size(), 2u);

    KitDecodedSound first, second;
    ASSERT_EQ(KitDecodeBankEntry(view, 0, &first), kKitOK);
    EXPECT_EQ(first.channels, 2u);
    EXPECT_EQ(first.rate, 22050u);
    EXPECT_EQ(first.samples, (std::vector<float>{-1.0f, 0.5f, 0.0f, 32767.0f / 32768.0f}));
    ASSERT_EQ(KitDecodeBankEntry(view, 1, &second), kKitOK);
    EXPECT_EQ(second.Frames(), 3u);
    EXPECT_EQ(second.samples, (std::vector<float>{0.25f, -1.0f, 0.75f}));
    EXPECT_EQ(KitDecodeBankEntry(view, 2, &second), kKitErrInvalidParam);
}

TEST(KitBank, VorbisEntryDecodesWithinTheCodecsError)
{
    const uint32_t rate = 44100;
    const uint64_t frames = rate / 2;
    const std::vector<float> source = Sine(frames, 2, rate, 440.0f);
    std::vector<uint8_t> encoded = KitEncodeVorbis(source.data(), frames, 2, rate, 0.6f);
    ASSERT_FALSE(encoded.empty());
    std::vector<KitBankEntry> entries = {{KitBankCodec::Vorbis, 2, rate, frames, 0, 0}};
    const std::vector<uint8_t> bank = KitWriteBank(entries, {encoded});

    KitBankView view;
    ASSERT_EQ(KitOpenBank(bank.data(), bank.size(), &view), kKitOK);
    KitDecodedSound sound;
    ASSERT_EQ(KitDecodeBankEntry(view, 0, &sound), kKitOK);
    ASSERT_EQ(sound.Frames(), frames);
    double squared = 0.0;
    for (size_t i = 0; i < source.size(); ++i)
        squared += (sound.samples[i] - source[i]) * (sound.samples[i] - source[i]);
    EXPECT_LT(std::sqrt(squared / source.size()), 0.01);

    // The same stream recorded with a frame count it does not have.
    std::vector<KitBankEntry> wrong = {{KitBankCodec::Vorbis, 2, rate, frames + 1, 0, 0}};
    const std::vector<uint8_t> lying = KitWriteBank(wrong, {encoded});
    ASSERT_EQ(KitOpenBank(lying.data(), lying.size(), &view), kKitOK);
    EXPECT_EQ(KitDecodeBankEntry(view, 0, &sound), kKitErrFormat);
}

TEST(KitBank, MalformedTablesAreRefusedWithTheFormatError)
{
    const std::vector<uint8_t> good = TwoEntryBank();
    constexpr size_t kFirst = kKitBankHeaderSize; // first entry record
    constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();
    struct Case
    {
        const char* name;
        void (*mend)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& b) { PutU32(b, 4, 2); }},
        {"count beyond the bytes", [](std::vector<uint8_t>& b) { PutU32(b, 8, 0xFFFFFFFF); }},
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"truncated table", [](std::vector<uint8_t>& b) { b.resize(kKitBankHeaderSize + kKitBankEntrySize + 4); }},
        {"codec", [](std::vector<uint8_t>& b) { PutU32(b, kFirst, 3); }},
        {"no channels", [](std::vector<uint8_t>& b) { PutU32(b, kFirst + 4, 0); }},
        {"too many channels", [](std::vector<uint8_t>& b) { PutU32(b, kFirst + 4, 9); }},
        {"rate zero", [](std::vector<uint8_t>& b) { PutU32(b, kFirst + 8, 0); }},
        {"frames beyond size", [](std::vector<uint8_t>& b) { PutU64(b, kFirst + 12, 3); }},
        {"frames wrapping", [](std::vector<uint8_t>& b) { PutU64(b, kFirst + 12, kHuge / 2 + 1); }},
        {"offset past the end", [](std::vector<uint8_t>& b) { PutU64(b, kFirst + 20, b.size() + 1); }},
        {"offset plus size wrapping", [](std::vector<uint8_t>& b) { PutU64(b, kFirst + 20, kHuge - 2); }},
        {"size past the end", [](std::vector<uint8_t>& b) { PutU64(b, kFirst + 28, b.size()); }},
        {"size not whole frames", [](std::vector<uint8_t>& b) { PutU64(b, kFirst + 28, 7); }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.mend(bytes);
        KitBankView view;
        EXPECT_EQ(KitOpenBank(bytes.data(), bytes.size(), &view), kKitErrFormat) << c.name;
        EXPECT_TRUE(view.entries.empty()) << c.name;
    }
}

TEST(KitBank, FilesDecodeOnlyInTheSupportedKinds)
{
    KitDecodedSound sound;
    const std::vector<uint8_t> wav = WavFile({-32768, 0, 16384}, 32000);
    ASSERT_EQ(KitDecodeFile(wav.data(), wav.size(), &sound), kKitOK);
    EXPECT_EQ(sound.channels, 1u);
    EXPECT_EQ(sound.rate, 32000u);
    EXPECT_EQ(sound.samples, (std::vector<float>{-1.0f, 0.0f, 0.5f}));

    const std::vector<float> tone = Sine(4410, 1, 44100, 300.0f);
    const std::vector<uint8_t> ogg = KitEncodeVorbis(tone.data(), 4410, 1, 44100, 0.4f);
    ASSERT_EQ(KitDecodeFile(ogg.data(), ogg.size(), &sound), kKitOK);
    EXPECT_EQ(sound.Frames(), 4410u);

    std::vector<uint8_t> tracker(1084, 0);
    std::memcpy(tracker.data() + 1080, "M.K.", 4);
    std::vector<uint8_t> truncatedWav = wav;
    truncatedWav.resize(20);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"MPEG with a tag", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x00}},
        {"MPEG frame", {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0}},
        {"AAC frame", {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC}},
        {"extended module", {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'M', 'o', 'd', 'u', 'l', 'e', ':', ' '}},
        {"four-channel module", tracker},
        {"truncated WAV", truncatedWav},
        {"truncated Ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 40)},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : refused)
        EXPECT_EQ(KitDecodeFile(bytes.data(), bytes.size(), &sound), kKitErrFormat) << name;
}

// Six channels in WAV's 5.1 order (front left, front right, centre, LFE,
// rear left, rear right), each a 110 Hz tone of its own level: whichever
// container holds them, channel c comes back at level c.
TEST(KitBank, FivePointOneComesBackInWavOrderFromVorbisFlacAndWav)
{
    constexpr uint32_t kRate = 44100, kChannels = 6;
    constexpr uint64_t kFrames = 8820;
    // Each level twice the last: a channel in the wrong place is off by half at least, far past the codec's error.
    const float levels[kChannels] = {0.02f, 0.04f, 0.08f, 0.16f, 0.32f, 0.64f};
    std::vector<float> source(kFrames * kChannels);
    for (uint64_t f = 0; f < kFrames; ++f)
        for (uint32_t c = 0; c < kChannels; ++c)
            source[f * kChannels + c] = levels[c] * std::sqrt(2.0f) * std::sin(2.0f * 3.14159265f * 110.0f * float(f) / kRate);

    // The Ogg file holds Vorbis' own order, as other encoders write it:
    // front left, centre, front right, rear left, rear right, LFE.
    std::vector<uint8_t> ogg = KitEncodeVorbis(source.data(), kFrames, kChannels, kRate, 0.6f);
    ASSERT_FALSE(ogg.empty());
    {
        FILE* memory = fmemopen(ogg.data(), ogg.size(), "rb");
        ASSERT_NE(memory, nullptr);
        OggVorbis_File file;
        ASSERT_EQ(ov_open(memory, &file, nullptr, 0), 0);
        std::vector<float> stream;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long frames = ov_read_float(&file, &pcm, 4096, &section);
            if (frames <= 0)
                break;
            for (long f = 0; f < frames; ++f)
                for (uint32_t c = 0; c < kChannels; ++c)
                    stream.push_back(pcm[c][f]);
        }
        ov_clear(&file);
        const uint32_t wavOfStream[kChannels] = {0, 2, 1, 4, 5, 3};
        for (uint32_t c = 0; c < kChannels; ++c)
            EXPECT_NEAR(ChannelLevel(stream, kChannels, c), levels[wavOfStream[c]], 0.25f * levels[wavOfStream[c]]) << "stream channel " << c;
    }

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"Vorbis", ogg},
        {"FLAC", SndfileBytes(source, kChannels, kRate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
        {"WAV", SndfileBytes(source, kChannels, kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT)},
    };
    for (const auto& [name, bytes] : files)
    {
        KitDecodedSound sound;
        ASSERT_EQ(KitDecodeFile(bytes.data(), bytes.size(), &sound), kKitOK) << name;
        ASSERT_EQ(sound.channels, kChannels) << name;
        EXPECT_EQ(sound.Frames(), kFrames) << name;
        for (uint32_t c = 0; c < kChannels; ++c)
            EXPECT_NEAR(ChannelLevel(sound.samples, kChannels, c), levels[c], 0.25f * levels[c]) << name << " channel " << c;
    }
}

// Files of other encoders cut short, and a WAV whose data chunk declares
// bytes it does not have, are the format error, not shorter sounds.
TEST(KitBank, FilesCutShortAreRefusedWithTheFormatError)
{
    const std::vector<float> tone = Sine(4000, 1, 44100, 300.0f);
    const std::vector<uint8_t> flac = SndfileBytes(tone, 1, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // The first frame starts at the first frame sync code after the stream header.
    size_t firstFrame = 4;
    while (firstFrame + 1 < flac.size() && !(flac[firstFrame] == 0xFF && (flac[firstFrame + 1] & 0xFE) == 0xF8))
        ++firstFrame;
    ASSERT_LT(firstFrame + 1, flac.size());
    const std::vector<uint8_t> wav = WavFile(std::vector<int16_t>(1000, 1200), 44100);
    std::vector<uint8_t> overDeclared = wav;
    PutU32(overDeclared, 40, 4000);
    PutU32(overDeclared, 4, 36 + 4000);

    KitDecodedSound sound;
    ASSERT_EQ(KitDecodeFile(flac.data(), flac.size(), &sound), kKitOK);
    EXPECT_EQ(sound.Frames(), 4000u);
    ASSERT_EQ(KitDecodeFile(wav.data(), wav.size(), &sound), kKitOK);
    EXPECT_EQ(sound.Frames(), 1000u);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"FLAC cut after its header", std::vector<uint8_t>(flac.begin(), flac.begin() + firstFrame)},
        {"FLAC cut inside its frame", std::vector<uint8_t>(flac.begin(), flac.begin() + (firstFrame + flac.size()) / 2)},
        {"WAV declaring more data than it holds", overDeclared},
        {"WAV cut inside its data", std::vector<uint8_t>(wav.begin(), wav.begin() + 1044)},
    };
    for (const auto& [name, bytes] : refused)
        EXPECT_EQ(KitDecodeFile(bytes.data(), bytes.size(), &sound), kKitErrFormat) << name;
}

// Where a container's samples start: after a WAV "data" chunk's header, or
// an AIFF "SSND" chunk's header and its offset and block fields.
size_t SampleStart(const std::vector<uint8_t>& bytes)
{
    for (size_t at = 12; at + 8 <= bytes.size(); ++at)
    {
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
            return at + 8;
        if (std::memcmp(bytes.data() + at, "SSND", 4) == 0)
            return at + 16;
    }
    return 0;
}

// Every container and coding the kit hands to libsndfile: the whole file is
// its sound, and the file cut where its samples start, a few bytes into
// them or half-way is the format error, never a sound of fewer frames.
TEST(KitBank, EveryContainerCutShortIsRefusedByTheFramesItsHeaderDeclares)
{
    const std::vector<float> tone = Sine(4000, 1, 44100, 300.0f);
    const struct
    {
        const char* name;
        int format;
    } cases[] = {
        {"WAV PCM 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},    {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"WAV u-law", SF_FORMAT_WAV | SF_FORMAT_ULAW},       {"WAV IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
        {"WAV MS ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM}, {"WAVEX PCM 24", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {"AIFF PCM 16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},  {"AIFF PCM 24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"AIFC float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},    {"AIFC u-law", SF_FORMAT_AIFF | SF_FORMAT_ULAW},
        {"AIFC a-law", SF_FORMAT_AIFF | SF_FORMAT_ALAW},     {"AIFC IMA ADPCM", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM},
        {"FLAC 16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},      {"FLAC 24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = SndfileBytes(tone, 1, 44100, c.format);
        KitDecodedSound sound;
        ASSERT_EQ(KitDecodeFile(bytes.data(), bytes.size(), &sound), kKitOK) << c.name;
        EXPECT_GE(sound.Frames(), 4000u) << c.name;
        // FLAC has no such chunk: its first frame follows the stream header.
        const size_t start = SampleStart(bytes) != 0 ? SampleStart(bytes) : 42;
        ASSERT_LT(start + 3, bytes.size() / 2) << c.name;
        for (const size_t length : {start, start + 3, bytes.size() / 2, bytes.size() - 1})
            EXPECT_EQ(KitDecodeFile(bytes.data(), length, &sound), kKitErrFormat) << c.name << " cut to " << length << " of " << bytes.size();
    }
}
