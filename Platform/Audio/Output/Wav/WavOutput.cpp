/*
 * Records mixed audio into a float WAV file while the output offers a single headless driver.
 * Start opens the file and writes a provisional 44-byte header, Write appends sample blocks behind
 * it and counts their bytes, and Stop writes the header again with the final count. They all rely
 * on m_File: null means stopped, and Write and Stop then do nothing.
 */
#include "Platform/Audio/Output/Wav/WavOutput.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "Platform/Audio/Output/Null/NullOutput.h"

namespace KitWavFormat
{
constexpr uint16_t kIEEEFloat = 3;
constexpr uint32_t kHeaderBytes = 44;
// The data chunk's size field is 32 bits; a longer mix stops growing the file there.
constexpr uint64_t kMaximumDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void PutU16(unsigned char*& at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
    at += 2;
}

void PutU32(unsigned char*& at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    at += 4;
}

void PutTag(unsigned char*& at, const char* tag)
{
    std::memcpy(at, tag, 4);
    at += 4;
}
} // namespace KitWavFormat

bool KitWavOutput::GetDriver(int32_t index, KitOutputDriver& out) const
{
    if (index != 0)
        return false;
    FillKitHeadlessDriver(out);
    return true;
}

void KitWavOutput::WriteHeader()
{
    using namespace KitWavFormat;
    unsigned char header[kHeaderBytes];
    unsigned char* at = header;
    const uint32_t dataBytes = static_cast<uint32_t>(m_DataBytes);
    PutTag(at, "RIFF");
    // The RIFF size leaves out its own tag and size field, 44 - 8 = 36; with 800 data bytes it is
    // 836. The data limit keeps this sum within 32 bits.
    PutU32(at, 36 + dataBytes);
    PutTag(at, "WAVE");
    PutTag(at, "fmt ");
    PutU32(at, 16);
    PutU16(at, kIEEEFloat);
    PutU16(at, static_cast<uint16_t>(m_Channels));
    PutU32(at, static_cast<uint32_t>(m_Rate));
    PutU32(at, static_cast<uint32_t>(m_Rate) * static_cast<uint32_t>(m_Channels) * 4u);
    PutU16(at, static_cast<uint16_t>(m_Channels * 4));
    PutU16(at, 32);
    PutTag(at, "data");
    PutU32(at, dataBytes);
    // The header is rewritten in place, then the position returns to the end so the next block
    // lands after the samples already there.
    std::fseek(m_File, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), m_File);
    std::fseek(m_File, 0, SEEK_END);
    std::fflush(m_File);
}

KitResult KitWavOutput::Start(KitSystem&, int32_t, int32_t rate, int32_t channels, uint32_t)
{
    // An earlier recording must be finished first, because its header needs the rate, channel
    // count and byte count that are overwritten below.
    Stop();
    if (m_Path.empty())
        return kKitErrOutputInit;
    m_File = std::fopen(m_Path.c_str(), "wb");
    if (!m_File)
        return kKitErrOutputInit;
    m_Rate = rate;
    m_Channels = channels;
    m_DataBytes = 0;
    WriteHeader();
    return kKitOK;
}

void KitWavOutput::Write(const float* samples, uint32_t frames)
{
    if (!m_File)
        return;
    const uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(m_Channels) * sizeof(float);
    if (m_DataBytes + bytes > KitWavFormat::kMaximumDataBytes)
        return;
    // Little-endian float samples, as the host holds them.
    if (std::fwrite(samples, 1, bytes, m_File) == bytes)
        m_DataBytes += bytes;
}

void KitWavOutput::Stop()
{
    if (!m_File)
        return;
    WriteHeader();
    std::fclose(m_File);
    m_File = nullptr;
}
