/*
 * Supplies the in-memory ends of a decode and picks the decoder for a file. KitStreamFile reads
 * the first 12 bytes through the source, tests their signatures and passes source and sink to the
 * Vorbis or the sndfile decoder.
 */
#include "Platform/Audio/KitStreamIO.h"
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitSndfile.h"
#include "Platform/Audio/KitVorbis.h"

uint64_t KitMemorySource::Read(uint64_t position, uint8_t* out, uint64_t count)
{
    if (position >= m_Size)
        return 0;
    // Subtracting from m_Size, not adding to position, keeps a huge count from wrapping round.
    const uint64_t n = std::min(count, m_Size - position);
    std::memcpy(out, m_Data + position, n);
    return n;
}

bool KitDecodedSink::Begin(uint32_t channels, uint32_t rate, int64_t)
{
    m_Sound.channels = channels;
    m_Sound.rate = rate;
    return true;
}

bool KitDecodedSink::Append(const float* frames, uint64_t count)
{
    m_Sound.samples.insert(m_Sound.samples.end(), frames, frames + count * m_Sound.channels);
    return true;
}

KitResult KitMemoryDecode::Finish(KitResult result, KitDecodedSound* sound)
{
    // On an error the caller's sound stays untouched. The move empties decoded, so Finish serves
    // once.
    if (result == kKitOK)
        *sound = std::move(decoded);
    return result;
}

namespace KitStreamIODetail
{
bool IsOgg(const uint8_t* head, uint64_t size)
{
    return size >= 4 && std::memcmp(head, "OggS", 4) == 0;
}

bool IsSndfileContainer(const uint8_t* head, uint64_t size)
{
    // RIFF and FORM also wrap other kinds of file, so the form name at byte 8 has to match too.
    const bool riff = size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = size >= 12 && std::memcmp(head, "FORM", 4) == 0 && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    const bool flac = size >= 4 && std::memcmp(head, "fLaC", 4) == 0;
    return riff || aiff || flac;
}
} // namespace KitStreamIODetail

bool KitIsStreamableFile(const uint8_t* head, uint64_t size)
{
    return KitStreamIODetail::IsOgg(head, size) || KitStreamIODetail::IsSndfileContainer(head, size);
}

KitResult KitStreamFile(KitByteSource& source, KitFrameSink& sink)
{
    uint8_t head[12] = {};
    const uint64_t size = source.Read(0, head, sizeof(head));
    if (KitStreamIODetail::IsOgg(head, size))
        return KitStreamVorbis(source, UINT64_MAX, sink);
    if (KitStreamIODetail::IsSndfileContainer(head, size))
        return KitStreamSndfile(source, sink);
    // A source that broke off reports its own error, so a failed read isn't mistaken for an
    // unknown format.
    return source.Result() != kKitOK ? source.Result() : kKitErrFormat;
}
