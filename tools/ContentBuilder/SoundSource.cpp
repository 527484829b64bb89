/*
 * Synthesises sounds from short "key = value" descriptions and appends them as banks to a shared
 * resource buffer. BuildSoundSource drives the whole path: it reads the description, renders it to
 * interleaved float samples, encodes these as 16-bit PCM or Vorbis, and points the clip at the
 * stored bytes. The clip's m_CompressionFormat chooses the encoding, so it must be set before the
 * call. Faults inside a description name that file and its row, while the others name the asset
 * that refers to it.
 */
#include "tools/ContentBuilder/SoundSource.h"
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include "Modules/Audio/Public/AudioClip.h"
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitVorbis.h"

namespace SoundSourceDetail
{
// Each bank starts at a multiple of this many bytes in the resource buffer.
constexpr uint64_t kSoundResourceAlignment = 16;
constexpr float kVorbisQuality = 0.6f;
// Bounds the length and the envelope times. At the highest rate this allows 60 * 96000 = 5,760,000
// frames, which limits the memory one description can claim.
constexpr double kMaxSoundSeconds = 60.0;

bool FailSoundSource(ContentError& error, const std::string& file, int32_t line, std::string message)
{
    error = {file, line, std::move(message)};
    return false;
}

// Also strips the carriage return that stays on each row of a file with Windows line ends, since
// the description is read in binary mode. A blank text is returned as empty before the length
// arithmetic, which needs a real position.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Both limits are allowed. The number is extracted straight into value, so a rejected one may
// already have overwritten the caller's variable.
bool ParseNumber(const std::string& text, double low, double high, double& value)
{
    std::istringstream in(text);
    in >> value;
    // Reaching the end of the text shows that the whole of it was a number: "440" passes, while
    // "440Hz" and "0.5 0.6" stop early and fail.
    return in && in.eof() && std::isfinite(value) && value >= low && value <= high;
}

// The shaped waveforms are summed from their harmonics below half the rate
// (square: odd sines falling as 1/k; saw: every sine as 1/k; triangle: odd
// cosines as 1/k²), so no partial folds back under the rate as it would
// from the waveform's corners sampled point by point.
double Waveform(const std::string& kind, double phase, double frequency, uint32_t rate)
{
    // Keeping just the fraction of the phase holds the angle within one turn, however long the
    // sound runs.
    const double fraction = phase - std::floor(phase);
    const double angle = 2.0 * std::numbers::pi * fraction;
    // Nothing is lost here: for this kind the renderer gives white noise the full share and the
    // wave a weight of zero.
    if (kind == "noise")
        return 0.0;
    if (kind == "sine")
        return std::sin(angle);
    const bool odd = kind != "saw";
    // The highest harmonic strictly below half the rate. At 48000 and 440 Hz, 54.5 rounds up to
    // 55, giving 54 harmonics, the last at 23760 Hz. At 6000 Hz the fourth would lie exactly on
    // 24000 and is left out. The parser's limit on the frequency guarantees at least one.
    const int harmonics = static_cast<int>(std::ceil(rate / (2.0 * frequency))) - 1;
    // The k-th partial's phase as a point on the unit circle, turned on by one step a harmonic.
    const double stepCos = std::cos(angle), stepSin = std::sin(angle);
    double cosine = stepCos, sine = stepSin, sum = 0.0;
    for (int k = 1; k <= harmonics; ++k)
    {
        // Only the summing is skipped for even harmonics; the rotation below must run for every k
        // to stay in step.
        if (!odd || (k & 1))
        {
            if (kind == "square")
                sum += sine / k;
            else if (kind == "saw")
                sum -= sine / k;
            else
                sum += cosine / (static_cast<double>(k) * k);
        }
        // The angle-sum formulas replace a sine and cosine call per harmonic. The new cosine waits
        // in a temporary because the sine still needs the old one.
        const double nextCos = cosine * stepCos - sine * stepSin;
        sine = sine * stepCos + cosine * stepSin;
        cosine = nextCos;
    }
    // These factors scale the complete series to the range -1 to 1. A series cut short can exceed
    // it: a square left with one harmonic peaks at 4/pi, about 1.27.
    if (kind == "square")
        return 4.0 / std::numbers::pi * sum;
    if (kind == "saw")
        return 2.0 / std::numbers::pi * sum;
    return 8.0 / (std::numbers::pi * std::numbers::pi) * sum;
}

// Rises from 0 to 1 over the attack, then falls to the sustain level over the decay. With attack
// 0.1, decay 0.1 and sustain 0.5, the level at 0.15 s is 0.75. An attack or decay of zero makes
// its branch unreachable, so neither division meets a zero.
double Envelope(const SoundDescription& d, double t)
{
    double level = d.sustain;
    if (t < d.attack)
        level = t / d.attack;
    else if (t < d.attack + d.decay)
        level = 1.0 - (1.0 - d.sustain) * (t - d.attack) / d.decay;
    const double left = d.length - t;
    // The release scales whatever level was reached, so it may overlap the attack or decay of a
    // short sound.
    if (d.release > 0.0 && left < d.release)
        level *= std::max(left, 0.0) / d.release;
    return level;
}
} // namespace SoundSourceDetail

// The values already in d are the defaults for keys left out, and a repeated key takes its last
// value. On failure d may be partly changed, and line is the faulty row, or 0 when the fault
// concerns the description as a whole.
bool ParseSoundDescription(const std::string& text, SoundDescription& d, int32_t& line, std::string& message)
{
    using namespace SoundSourceDetail;
    // Integer settings pass through doubles so that one table can serve every numeric key.
    double seed = d.seed, rate = d.rate, channels = d.channels;
    struct NumberKey
    {
        const char* key;
        double low, high;
        double* target;
    };
    const NumberKey keys[] = {
        {"frequency", 1.0, 48000.0, &d.frequency}, {"attack", 0.0, kMaxSoundSeconds, &d.attack},
        {"decay", 0.0, kMaxSoundSeconds, &d.decay}, {"sustain", 0.0, 1.0, &d.sustain},
        {"release", 0.0, kMaxSoundSeconds, &d.release}, {"noise", 0.0, 1.0, &d.noise},
        {"seed", 0.0, 4294967295.0, &seed}, {"gain", 0.0, 1.0, &d.gain},
        {"length", 0.001, kMaxSoundSeconds, &d.length}, {"rate", 8000.0, 96000.0, &rate},
        {"channels", 1.0, 2.0, &channels},
    };
    std::istringstream in(text);
    std::string row;
    line = 0;
    while (std::getline(in, row))
    {
        ++line;
        row = Trim(row.substr(0, row.find('#')));
        if (row.empty())
            continue;
        const size_t equals = row.find('=');
        if (equals == std::string::npos)
        {
            message = "a description line is \"key = value\"";
            return false;
        }
        const std::string key = Trim(row.substr(0, equals));
        const std::string value = Trim(row.substr(equals + 1));
        if (key == "waveform")
        {
            if (value != "sine" && value != "square" && value != "saw" && value != "triangle" && value != "noise")
            {
                message = "'waveform' is sine, square, saw, triangle or noise, not '" + value + "'";
                return false;
            }
            d.waveform = value;
            continue;
        }
        const NumberKey* found = nullptr;
        for (const NumberKey& candidate : keys)
            if (key == candidate.key)
                found = &candidate;
        if (found == nullptr)
        {
            message = "unknown key '" + key + "'";
            return false;
        }
        if (!ParseNumber(value, found->low, found->high, *found->target))
        {
            message = "'" + key + "' takes a number from " + std::to_string(found->low) + " to " + std::to_string(found->high) + ", not '" +
                      value + "'";
            return false;
        }
    }
    // The casts drop any fraction, so a rate of 44100.7 becomes 44100. The limits in the table
    // keep all three within 32 bits.
    d.seed = static_cast<uint32_t>(seed);
    d.rate = static_cast<uint32_t>(rate);
    d.channels = static_cast<uint32_t>(channels);
    line = 0;
    // Checked after the last row because the two keys may come in either order. Equality is
    // refused too, since no harmonic would then lie below half the rate.
    if (d.frequency * 2.0 >= d.rate)
    {
        message = "'frequency' must stay below half the rate";
        return false;
    }
    return true;
}

// Returns frames times channels samples, interleaved, with the same value in each channel of a
// frame. Values are not clamped here.
std::vector<float> RenderSoundDescription(const SoundDescription& d)
{
    const uint64_t frames = static_cast<uint64_t>(std::llround(d.length * d.rate));
    std::vector<float> samples(frames * d.channels);
    // A xorshift state of zero stays zero for ever, so seed 0 is replaced and sounds the same as
    // seed 1.
    uint32_t noise = d.seed == 0 ? 1u : d.seed;
    const double noiseShare = d.waveform == "noise" ? 1.0 : d.noise;
    for (uint64_t i = 0; i < frames; ++i)
    {
        // Computed from the frame index rather than summed up, so rounding errors do not
        // accumulate.
        const double t = static_cast<double>(i) / d.rate;
        // xorshift32: the same noise for the same seed on every machine.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Maps the generator's range, 1 to 4294967295, onto about -1 to 1.
        const double white = static_cast<double>(noise) / 2147483647.5 - 1.0;
        const double wave = SoundSourceDetail::Waveform(d.waveform, d.frequency * t, d.frequency, d.rate);
        const double value = d.gain * SoundSourceDetail::Envelope(d, t) * ((1.0 - noiseShare) * wave + noiseShare * white);
        for (uint32_t c = 0; c < d.channels; ++c)
            samples[i * d.channels + c] = static_cast<float>(value);
    }
    return samples;
}

// Clamps first, so overshoot from the waveforms does not wrap round. The scale is symmetric: -1
// gives -32767, and -32768 does not occur. Halves round away from zero, so 0.5 becomes 16384.
int16_t QuantizeSoundSample(float value)
{
    const float clamped = std::fmax(-1.0f, std::fmin(1.0f, value));
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

// These are the fields BuildSoundSource computes and assigns itself; keep the two in step.
bool IsSoundSourceField(const std::string& name)
{
    return name == "m_Resource" || name == "m_Length" || name == "m_Frequency" || name == "m_Channels" || name == "m_BitsPerSample";
}

bool BuildSoundSource(AudioClip& clip, const JsonValue& source, const std::string& contentFolder, const std::string& fileName,
                      const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error)
{
    using namespace SoundSourceDetail;
    // The emptiness test must precede front(), which is undefined on an empty string. Two dots in
    // a row are refused anywhere in the text, even inside a file name.
    if (source.kind != JsonValue::kString || source.text.empty() || source.text.find("..") != std::string::npos || source.text.front() == '/')
        return FailSoundSource(error, fileName, source.line, "\"sound\" takes a description file inside the content folder");
    const std::string path = contentFolder + "/" + source.text;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FailSoundSource(error, fileName, source.line, "cannot read the sound description '" + source.text + "'");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SoundDescription description;
    int32_t line = 0;
    std::string message;
    if (!ParseSoundDescription(text, description, line, message))
        return FailSoundSource(error, source.text, line, message);
    const std::vector<float> samples = RenderSoundDescription(description);
    const uint64_t frames = samples.size() / description.channels;

    std::vector<uint8_t> payload;
    KitBankEntry entry{KitBankCodec::PCM16, description.channels, description.rate, frames, 0, 0};
    if (clip.m_CompressionFormat == kSoundCompressionVorbis)
    {
        entry.codec = KitBankCodec::Vorbis;
        payload = KitEncodeVorbis(samples.data(), frames, description.channels, description.rate, kVorbisQuality);
        if (payload.empty())
            return FailSoundSource(error, fileName, source.line, "the Vorbis encoder refused '" + source.text + "'");
    }
    else if (clip.m_CompressionFormat == 0)
    {
        payload.reserve(samples.size() * 2);
        for (float value : samples)
        {
            // Going through an unsigned type makes the byte split well defined. The low byte is
            // stored first: -2 is 0xFFFE and is written as FE FF.
            const uint16_t stored = static_cast<uint16_t>(QuantizeSoundSample(value));
            payload.push_back(static_cast<uint8_t>(stored & 0xFF));
            payload.push_back(static_cast<uint8_t>(stored >> 8));
        }
    }
    else
        return FailSoundSource(error, fileName, source.line,
                               "an AudioClip's m_CompressionFormat is 0 (PCM) or " + std::to_string(kSoundCompressionVorbis) + " (Vorbis)");
    std::vector<KitBankEntry> entries{entry};
    const std::vector<uint8_t> bank = KitWriteBank(entries, {payload});
    // Rounds the current size up to the alignment: 100 becomes 112, while 96 stays 96.
    const uint64_t offset = (resource.size() + kSoundResourceAlignment - 1) / kSoundResourceAlignment * kSoundResourceAlignment;
    // Tested before the buffer and the clip are touched, so a failed call leaves both as they
    // were.
    if (offset + bank.size() > UINT32_MAX)
        return FailSoundSource(error, fileName, source.line, "the resource file '" + resourceName + "' would pass 4 GiB with '" + source.text + "'");
    resource.resize(static_cast<size_t>(offset), 0);
    resource.insert(resource.end(), bank.begin(), bank.end());
    clip.m_Resource.m_Source = resourceName.c_str();
    clip.m_Resource.m_Offset = offset;
    clip.m_Resource.m_Size = bank.size();
    // Taken from the rendered frames rather than the described length, which was rounded to whole
    // frames: 0.0011 s at 8000 is 9 frames, or 0.001125 s.
    clip.m_Length = static_cast<float>(static_cast<double>(frames) / description.rate);
    clip.m_Frequency = static_cast<int32_t>(description.rate);
    clip.m_Channels = static_cast<int32_t>(description.channels);
    clip.m_BitsPerSample = 16;
    return true;
}
