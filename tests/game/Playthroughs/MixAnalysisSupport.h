#pragma once
// Reading the player's --audio-out mix back: the interleaved stereo samples,
// the spectrum of a stretch of it, the loudness within a band and the onsets
// of clicks.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace MixAnalysis
{
constexpr int kRate = 48000;
constexpr int kFramesPerSecond = 30;

// The output frame at which game frame f's audio update begins.
inline size_t OutputFrameOf(int frame)
{
    return static_cast<size_t>(frame) * kRate / kFramesPerSecond;
}

// The interleaved stereo samples of a written WAV file.
inline std::vector<float> ReadStereoSamples(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file)
        return {};
    EXPECT_EQ(info.channels, 2);
    std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    return samples;
}

// The magnitudes of the left channel's spectrum over `count` (a power of
// two) output frames from `first`, under a four-term Blackman-Harris window
// (its side lobes lie 92 dB down, its main lobe four bins to either side).
inline std::vector<double> Spectrum(const std::vector<float>& samples, size_t first, size_t count)
{
    std::vector<std::complex<double>> bins(count);
    for (size_t i = 0; i < count; ++i)
    {
        const double t = 2.0 * 3.14159265358979323846 * static_cast<double>(i) / static_cast<double>(count - 1);
        const double window = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
        const size_t at = (first + i) * 2;
        bins[i] = at < samples.size() ? samples[at] * window : 0.0;
    }
    // In place, iterative radix 2.
    for (size_t i = 1, j = 0; i < count; ++i)
    {
        size_t bit = count >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(bins[i], bins[j]);
    }
    for (size_t length = 2; length <= count; length <<= 1)
    {
        const std::complex<double> turn = std::polar(1.0, -2.0 * 3.14159265358979323846 / static_cast<double>(length));
        for (size_t start = 0; start < count; start += length)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k, w *= turn)
            {
                const std::complex<double> a = bins[start + k], b = bins[start + k + length / 2] * w;
                bins[start + k] = a + b;
                bins[start + k + length / 2] = a - b;
            }
        }
    }
    std::vector<double> magnitudes(count / 2);
    for (size_t i = 0; i < count / 2; ++i)
        magnitudes[i] = std::abs(bins[i]);
    return magnitudes;
}

inline double BinFrequency(size_t bin, size_t count)
{
    return static_cast<double>(bin) * kRate / static_cast<double>(count);
}

// Whether the bin lies within the window's main lobe of a whole multiple of the frequency.
inline bool NearMultipleOf(size_t bin, size_t count, double frequency)
{
    const double f = BinFrequency(bin, count);
    const double nearest = std::max(1.0, std::round(f / frequency)) * frequency;
    return std::fabs(f - nearest) <= 5.0 * kRate / static_cast<double>(count);
}

// The root mean square of the spectrum's components between two frequencies, relative to the window's gain.
inline double BandLevel(const std::vector<double>& magnitudes, size_t count, double low, double high)
{
    double energy = 0.0;
    for (size_t bin = 1; bin < magnitudes.size(); ++bin)
        if (BinFrequency(bin, count) >= low && BinFrequency(bin, count) <= high)
            energy += magnitudes[bin] * magnitudes[bin];
    // A window's sum of squares over the samples: 0.2580 × count for this one.
    return std::sqrt(2.0 * energy / (0.2580 * static_cast<double>(count) * static_cast<double>(count)));
}

// The output frames at which the left channel first jumps by more than the
// step between neighbouring samples, each onset at least `gap` frames after
// the one before: the edges of clicks, which the hum of a pump never reaches.
inline std::vector<size_t> Onsets(const std::vector<float>& samples, float step, size_t gap, size_t end)
{
    std::vector<size_t> onsets;
    for (size_t i = 1; i * 2 < samples.size() && i < end; ++i)
        if (std::fabs(samples[i * 2] - samples[(i - 1) * 2]) > step && (onsets.empty() || i >= onsets.back() + gap))
            onsets.push_back(i);
    return onsets;
}
} // namespace MixAnalysis
