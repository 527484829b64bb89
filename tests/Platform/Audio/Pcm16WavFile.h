#pragma once
// The bytes of a 16-bit mono PCM WAV file of the samples, written by hand
// (the 44-byte header, then the samples), for tests that need no writer.
#include <cstdint>
#include <cstring>
#include <vector>

inline void PutPcm16WavU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> Pcm16WavFile(const std::vector<int16_t>& samples, uint32_t rate)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes(44 + dataBytes);
    std::memcpy(bytes.data(), "RIFF", 4);
    PutPcm16WavU32(bytes, 4, 36 + dataBytes);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    PutPcm16WavU32(bytes, 16, 16);
    PutPcm16WavU32(bytes, 20, 1 | (1u << 16)); // PCM, one channel
    PutPcm16WavU32(bytes, 24, rate);
    PutPcm16WavU32(bytes, 28, rate * 2);
    PutPcm16WavU32(bytes, 32, 2 | (16u << 16));
    std::memcpy(bytes.data() + 36, "data", 4);
    PutPcm16WavU32(bytes, 40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        bytes[44 + 2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
        bytes[45 + 2 * i] = static_cast<uint8_t>((static_cast<uint16_t>(samples[i]) >> 8) & 0xFF);
    }
    return bytes;
}
