#pragma once
// An AudioClip source's sound: the "sound" member beside its fields names a
// text description inside the content folder ("sounds/<name>.sound"). The
// builder renders it, encodes it by the clip's m_CompressionFormat (0: 16-bit
// PCM, kSoundCompressionVorbis: Vorbis), writes a one-entry bank into the
// file's ".resS" and sets m_Resource, m_Length, m_Frequency, m_Channels and
// m_BitsPerSample, so no audio file lives in the repository.
//
// Description: one "key = value" a line, "#" starts a comment:
//   waveform  sine | square | saw | triangle | noise; the shaped ones are
//             summed from their harmonics below half the rate (band-limited)
//   frequency Hz of the waveform (0 < f < rate / 2)
//   attack, decay, release  seconds of the envelope; sustain  its level 0..1
//   noise     share of white noise mixed in (0..1); seed  the noise's seed
//   gain      peak level (0..1); length  seconds; rate  Hz; channels  1 or 2
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

class AudioClip;

// The builder's number for Vorbis clips; 0 is PCM.
constexpr int32_t kSoundCompressionVorbis = 1;

struct SoundDescription
{
    std::string waveform = "sine";
    double frequency = 440.0;
    double attack = 0.0, decay = 0.0, sustain = 1.0, release = 0.0;
    double noise = 0.0;
    uint32_t seed = 1;
    double gain = 0.5;
    double length = 1.0;
    uint32_t rate = 44100;
    uint32_t channels = 1;
};

// False with the line and what is wrong: unknown keys, values out of range.
bool ParseSoundDescription(const std::string& text, SoundDescription& description, int32_t& line, std::string& message);
// Interleaved float frames, the same for equal descriptions.
std::vector<float> RenderSoundDescription(const SoundDescription& description);
// The 16-bit sample a rendered value is stored as.
int16_t QuantizeSoundSample(float value);

bool IsSoundSourceField(const std::string& name);
bool BuildSoundSource(AudioClip& clip, const JsonValue& source, const std::string& contentFolder, const std::string& fileName,
                      const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error);
