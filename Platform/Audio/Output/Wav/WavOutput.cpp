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

namespace KitWavSinks
{
// The open file outlives the outputs made for it: each start of the audio
// system makes a new output, and one in the same format continues the file.
struct KitWavSink
{
    std::string path;
    std::FILE* file = nullptr;
    int32_t rate = 0;
    int32_t channels = 0;
    uint64_t dataBytes = 0;
};
KitWavSink gKitWavSink;

void WriteKitWavHeader(KitWavSink& sink)
{
    using namespace KitWavFormat;
    unsigned char header[kHeaderBytes];
    unsigned char* at = header;
    const uint32_t dataBytes = static_cast<uint32_t>(sink.dataBytes);
    PutTag(at, "RIFF");
    PutU32(at, 36 + dataBytes);
    PutTag(at, "WAVE");
    PutTag(at, "fmt ");
    PutU32(at, 16);
    PutU16(at, kIEEEFloat);
    PutU16(at, static_cast<uint16_t>(sink.channels));
    PutU32(at, static_cast<uint32_t>(sink.rate));
    PutU32(at, static_cast<uint32_t>(sink.rate) * static_cast<uint32_t>(sink.channels) * 4u);
    PutU16(at, static_cast<uint16_t>(sink.channels * 4));
    PutU16(at, 32);
    PutTag(at, "data");
    PutU32(at, dataBytes);
    std::fseek(sink.file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), sink.file);
    std::fseek(sink.file, 0, SEEK_END);
    std::fflush(sink.file);
}
} // namespace KitWavSinks

KitResult KitWavOutput::Start(KitSystem&, int32_t, int32_t rate, int32_t channels, uint32_t)
{
    Stop();
    if (m_Path.empty())
        return kKitErrOutputInit;
    KitWavSinks::KitWavSink& sink = KitWavSinks::gKitWavSink;
    const bool continues = sink.file && sink.path == m_Path && sink.rate == rate && sink.channels == channels;
    if (!continues)
    {
        if (sink.file)
            std::fclose(sink.file);
        sink = KitWavSinks::KitWavSink();
        sink.file = std::fopen(m_Path.c_str(), "wb");
        if (!sink.file)
            return kKitErrOutputInit;
        sink.path = m_Path;
        sink.rate = rate;
        sink.channels = channels;
        KitWavSinks::WriteKitWavHeader(sink);
    }
    m_Started = true;
    return kKitOK;
}

void KitWavOutput::Write(const float* samples, uint32_t frames)
{
    KitWavSinks::KitWavSink& sink = KitWavSinks::gKitWavSink;
    if (!m_Started || !sink.file)
        return;
    const uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(sink.channels) * sizeof(float);
    if (sink.dataBytes + bytes > KitWavFormat::kMaximumDataBytes)
        return;
    // Little-endian float samples, as the host holds them.
    if (std::fwrite(samples, 1, bytes, sink.file) == bytes)
        sink.dataBytes += bytes;
}

void KitWavOutput::Stop()
{
    if (!m_Started)
        return;
    m_Started = false;
    if (KitWavSinks::gKitWavSink.file)
        KitWavSinks::WriteKitWavHeader(KitWavSinks::gKitWavSink);
}
