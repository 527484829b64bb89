// Sound sources: shaped waveforms are band-limited, holding their harmonics
// alone; descriptions that the builder refuses stop at their line;
// every game sound renders, is stored as PCM or Vorbis in a bank of the
// file's resource, and decodes through an AudioClip to its rendering (PCM
// exactly as stored, Vorbis within the codec's error).
#include <gtest/gtest.h>
#include <unistd.h>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitSound.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/Support/SourceTree.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include "tools/ContentBuilder/ContentBuilder.h"
#include "tools/ContentBuilder/SoundSource.h"

namespace SoundSourceTests
{
// "PumpLoop" is described in "pump-loop.sound".
std::string DescriptionNameOf(const std::string& clipName)
{
    std::string name;
    for (const char c : clipName)
    {
        // The hyphen goes before each capital except the first letter, so a run of capitals is
        // split letter by letter: "UIClick" would give "u-i-click". The casts are needed because
        // isupper and tolower are undefined for negative char values.
        if (std::isupper(static_cast<unsigned char>(c)) && !name.empty())
            name += '-';
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// Adds to the clip fixture what both tests below need: a clip with a chosen compression format,
// and a bounded wait for loads that finish during the sound manager's updates.
class SoundSourceTest : public AudioClipFolderTest
{
protected:
    SoundSourceTest() : AudioClipFolderTest("quarn-sound-sources") {}
    void UpdateUntilLoaded()
    {
        SoundManager* sounds = Manager().GetSoundManager();
        // At most 200 rounds of 5 ms, about a second of sleeping, so a load that hangs cannot hang
        // the test. Running out of rounds is not reported here; the caller has to check the load
        // state afterwards.
        for (int i = 0; i < 200 && sounds->LoadingCount() > 0; ++i)
        {
            sounds->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    AudioClip* Clip(int32_t compression)
    {
        // This overload hides the base class's Clip(), so the call must be qualified to compile.
        AudioClip* clip = AudioClipFolderTest::Clip();
        clip->m_CompressionFormat = compression;
        return clip;
    }
};
} // namespace SoundSourceTests
using namespace SoundSourceTests;

// A shaped waveform made at a rate its frequency does not divide repeats
// after rate / g samples, g their greatest common divisor; over exactly that
// many samples its spectrum lies on multiples of g. Its own partials are the
// multiples of its frequency: every other bin is what the corners of a
// waveform sampled point by point fold back below half the rate.
TEST(SoundDescription, ShapedWaveformsHoldNoPartialButTheirHarmonics)
{
    // Each frequency is a multiple of g greater than g itself; if it equalled g, each bin would be
    // a harmonic and nothing would be left to measure. 1800 Hz at 44100 gives g = 900 and a period
    // of 49 samples, 110 Hz at 44100 gives g = 10 and 4410 samples.
    struct Case
    {
        const char* waveform;
        uint32_t frequency, rate;
    } const cases[] = {{"square", 880, 48000}, {"square", 1800, 44100}, {"saw", 110, 44100}, {"triangle", 1000, 44100}};
    for (const Case& c : cases)
    {
        SoundDescription description;
        description.waveform = c.waveform;
        description.frequency = c.frequency;
        description.rate = c.rate;
        description.gain = 0.5;
        // Long enough for the longest period of the cases: 0.2 s at 44100 is 8820 samples, and the
        // saw needs 4410.
        description.length = 0.2;
        const std::vector<float> rendered = RenderSoundDescription(description);
        uint32_t gcd = c.frequency, other = c.rate;
        // Euclid's algorithm: gcd % other is worked out before exchange hands back the old other.
        // For 1800 and 44100 the pair goes to (44100, 1800), (1800, 900) and (900, 0), leaving
        // 900.
        while (other != 0)
            gcd = std::exchange(other, gcd % other);
        const size_t count = c.rate / gcd;
        ASSERT_LE(count, rendered.size()) << c.waveform;
        double fundamental = 0.0, strongestOther = 0.0;
        // A direct Fourier transform of one period. Bin 0, the constant offset, is left out, and
        // the bins stop below half the rate because those above mirror them for real samples.
        for (size_t bin = 1; bin < count / 2; ++bin)
        {
            double re = 0.0, im = 0.0;
            for (size_t i = 0; i < count; ++i)
            {
                // The product is reduced modulo count first, which leaves the angle within one
                // turn and the sine and cosine precise for high bins.
                const double angle = 2.0 * 3.14159265358979323846 * static_cast<double>(bin * i % count) / static_cast<double>(count);
                re += rendered[i] * std::cos(angle);
                im -= rendered[i] * std::sin(angle);
            }
            const double magnitude = std::hypot(re, im);
            // bin * gcd is the bin's frequency in Hz. For 880 Hz at 48000 the step is 80: bin 11
            // is the fundamental, bin 22 at 1760 Hz is a harmonic and is ignored, bin 12 at 960 Hz
            // counts as a stray partial.
            if (bin * gcd == c.frequency)
                fundamental = magnitude;
            else if (bin * gcd % c.frequency != 0)
                strongestOther = std::max(strongestOther, magnitude);
        }
        // Silence must fail here, before its zero becomes a divisor.
        ASSERT_GT(fundamental, 0.0) << c.waveform;
        // -90 dB is an amplitude ratio of about 0.00003. A stray level of exactly zero gives minus
        // infinity, which passes as well.
        EXPECT_LT(20.0 * std::log10(strongestOther / fundamental), -90.0) << c.waveform << " " << c.frequency << " Hz at " << c.rate;
    }
}

TEST(SoundDescription, FaultyDescriptionsNameTheirLine)
{
    struct Case
    {
        const char* text;
        int32_t line;
        const char* fault;
    };
    const Case cases[] = {
        {"gain = 0.5\nloudness = 3\n", 2, "unknown key 'loudness'"},
        {"# tone\nwaveform = pulse\n", 2, "'waveform' is"},
        {"gain = 1.5\n", 1, "'gain' takes a number"},
        {"length 2\n", 1, "key = value"},
        {"rate = 8000\nfrequency = 4000\n", 0, "below half the rate"},
        {"channels = two\n", 1, "'channels' takes a number"},
    };
    for (const Case& c : cases)
    {
        SoundDescription description;
        int32_t line = -1;
        std::string message;
        EXPECT_FALSE(ParseSoundDescription(c.text, description, line, message)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST_F(SoundSourceTest, EveryGameSoundDecodesThroughItsClipToItsRendering)
{
    const std::filesystem::path sounds = SourceFolder() / "game/content/sounds";
    // Checked first because iterating over a missing folder throws.
    ASSERT_TRUE(std::filesystem::is_directory(sounds));
    size_t checked = 0;
    for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(sounds))
    {
        std::ifstream in(file.path());
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SoundDescription description;
        int32_t line = 0;
        std::string message;
        ASSERT_TRUE(ParseSoundDescription(text, description, line, message)) << file.path() << ": " << message;
        const std::vector<float> rendered = RenderSoundDescription(description);
        // Each description goes through both formats, PCM (0) and Vorbis, so the two are tested on
        // the same material.
        for (int32_t compression : {0, kSoundCompressionVorbis})
        {
            AudioClip* clip = Clip(compression);
            // Five bytes are already in the resource, so the bank cannot simply start at 0: the
            // builder has to append and pad, and the offset check below means something. The first
            // aligned offset after them is 16.
            std::vector<uint8_t> resource(5, 0xEE);
            JsonValue source;
            source.kind = JsonValue::kString;
            source.text = "sounds/" + file.path().filename().string();
            ContentError error;
            ASSERT_TRUE(BuildSoundSource(*clip, source, (SourceFolder() / "game/content").string(), "shared.json", "clips.resS", resource, error))
                << error.ToString();
            EXPECT_EQ(clip->m_Resource.m_Offset % 16, 0u);
            EXPECT_EQ(clip->m_Frequency, int32_t(description.rate));
            EXPECT_EQ(clip->m_Channels, int32_t(description.channels));
            EXPECT_EQ(clip->m_BitsPerSample, 16);
            // The rendering interleaves its channels, so its size over the channel count gives
            // frames, and frames over the rate give seconds.
            EXPECT_FLOAT_EQ(clip->m_Length, float(rendered.size() / description.channels) / float(description.rate));
            // The stream is a temporary that closes at the end of this statement, so the bytes are
            // on disk before the clip loads them. The file carries the name that was passed to the
            // builder.
            std::ofstream(m_Folder / "clips.resS", std::ios::binary).write(reinterpret_cast<const char*>(resource.data()), resource.size());
            ASSERT_TRUE(clip->LoadAudioData());
            // No update loop runs here: the clip must be loaded as soon as LoadAudioData returns.
            ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded) << source.text;
            const KitSound* sound = clip->GetSound()->GetSound();
            ASSERT_EQ(size_t(sound->FrameCount()) * sound->Channels(), rendered.size()) << source.text;
            double error2 = 0.0, energy = 0.0, decodedEnergy = 0.0;
            for (size_t i = 0; i < rendered.size(); ++i)
            {
                const float decoded = sound->Frames()[i];
                if (compression == 0)
                {
                    // Exact equality is fair here: a 16-bit value divided by 32768, a power of
                    // two, has an exact float.
                    ASSERT_EQ(decoded, float(QuantizeSoundSample(rendered[i])) / 32768.0f) << source.text << " " << i;
                }
                error2 += (decoded - rendered[i]) * (decoded - rendered[i]);
                energy += rendered[i] * rendered[i];
                decodedEnergy += decoded * decoded;
            }
            // The codec keeps the level closely; noise keeps its spectrum, not its waveform.
            EXPECT_NEAR(std::sqrt(decodedEnergy / energy), 1.0, 0.1) << source.text;
            // The root mean square of the difference, relative to that of the rendering, stays
            // under 35 percent. The sums run over all samples, so single samples may be further
            // off.
            EXPECT_LT(std::sqrt(error2 / energy), 0.35) << source.text;
            clip->UnloadAudioData();
        }
        ++checked;
    }
    // Without this count an empty folder would pass. Adding or removing a sound description means
    // changing it, along with the count of stored clips in the next test.
    EXPECT_EQ(checked, 7u);
}

// The game's clips as the build stores them: each read back from its file,
// its bank taken from the file's resource, decoded to its description's rendering.
TEST_F(SoundSourceTest, TheBuiltGameClipsDecodeToTheirDescriptions)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the content folder";
    ContentBuildResult result;
    std::string reason;
    ASSERT_TRUE(BuildGameContentForTests(result, reason)) << reason;
    const BuiltSerializedFile* file = FindFile(result, "sharedassets0.assets");
    ASSERT_NE(file, nullptr);
    // Each stored clip finds its bank by file name, so the resource is written under the
    // serialized file's name with .resS added, before any clip loads.
    std::ofstream(m_Folder / "sharedassets0.assets.resS", std::ios::binary)
        .write(reinterpret_cast<const char*>(file->resource.data()), file->resource.size());
    const std::vector<std::vector<uint8_t>> stored = FindStoredObjects(result, "sharedassets0.assets", "AudioClip");
    ASSERT_EQ(stored.size(), 7u);
    for (const std::vector<uint8_t>& bytes : stored)
    {
        // The format given here is provisional; the stored fields read by VirtualTransfer decide
        // what the clip really uses.
        AudioClip* clip = Clip(0);
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        clip->VirtualTransfer(reader);
        ASSERT_FALSE(reader.HasFailed());
        const std::string name = DescriptionNameOf(clip->GetName());
        std::ifstream in(std::string(content) + "/sounds/" + name + ".sound");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SoundDescription description;
        int32_t line = 0;
        std::string message;
        ASSERT_TRUE(ParseSoundDescription(text, description, line, message)) << name << ": " << message;
        const std::vector<float> rendered = RenderSoundDescription(description);
        ASSERT_TRUE(clip->LoadAudioData());
        // These clips may still be loading when LoadAudioData returns, so the manager is updated
        // until nothing is pending or the wait runs out.
        UpdateUntilLoaded();
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded) << name;
        const KitSound* sound = clip->GetSound()->GetSound();
        ASSERT_EQ(size_t(sound->FrameCount()) * sound->Channels(), rendered.size()) << name;
        // The format check sits in the loop condition, so samples are compared for PCM clips
        // alone; a Vorbis clip is held to its load state and its sample count.
        for (size_t i = 0; clip->m_CompressionFormat == 0 && i < rendered.size(); ++i)
            ASSERT_EQ(sound->Frames()[i], float(QuantizeSoundSample(rendered[i])) / 32768.0f) << name << " " << i;
        clip->UnloadAudioData();
    }
}
