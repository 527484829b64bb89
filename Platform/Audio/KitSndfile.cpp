#include "Platform/Audio/KitSndfile.h"
#include <sndfile.h>
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitBank.h"

namespace KitSndfileDetail
{
struct MemoryFile
{
    const uint8_t* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t Length(void* user)
{
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.size : 0;
    if (offset < -base || offset > file.size - base)
        return -1;
    file.position = base + offset;
    return file.position;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, file.size - file.position));
    std::memcpy(buffer, file.data + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t Tell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A RIFF WAVE file whose data chunk declares more bytes than the file holds
// after it: the decoder would quietly read what is there. A stream written
// with an unknown length (0xFFFFFFFF) declares nothing.
bool WavDataIsCut(const uint8_t* data, uint64_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    for (uint64_t at = 12; at + 8 <= size;)
    {
        const uint32_t length = ReadU32(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0)
            return length != 0xFFFFFFFFu && length > size - (at + 8);
        at += 8 + uint64_t(length) + (length & 1);
    }
    return false;
}

bool IsMpeg(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II ||
           subtype == SF_FORMAT_MPEG_LAYER_III;
}
} // namespace KitSndfileDetail

KitResult KitDecodeSndfile(const uint8_t* data, uint64_t size, KitDecodedSound* sound)
{
    using namespace KitSndfileDetail;
    if (size > static_cast<uint64_t>(INT64_MAX))
        return kKitErrFormat;
    MemoryFile memory{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr)
        return kKitErrFormat;
    const bool usable = info.channels > 0 && static_cast<uint32_t>(info.channels) <= kKitMaxInputChannels && info.samplerate > 0 &&
                        static_cast<uint32_t>(info.samplerate) <= kKitBankMaxRate && info.frames >= 0 && !IsMpeg(info.format);
    if (!usable || WavDataIsCut(data, size))
    {
        sf_close(file);
        return kKitErrFormat;
    }
    KitDecodedSound decoded;
    decoded.channels = static_cast<uint32_t>(info.channels);
    decoded.rate = static_cast<uint32_t>(info.samplerate);
    // Read in chunks: the header's frame count is outside data and sizes nothing.
    std::vector<float> chunk(4096 * decoded.channels);
    for (;;)
    {
        const sf_count_t frames = sf_readf_float(file, chunk.data(), 4096);
        if (frames <= 0)
            break;
        decoded.samples.insert(decoded.samples.end(), chunk.begin(), chunk.begin() + frames * decoded.channels);
    }
    // A file cut short stops with a decoder error, or (FLAC, whose stream
    // header gives the exact length) decodes fewer frames than it declares:
    // either is a damaged file, not a shorter sound.
    const bool flac = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    const bool damaged = sf_error(file) != SF_ERR_NO_ERROR || (flac && static_cast<sf_count_t>(decoded.Frames()) < info.frames);
    sf_close(file);
    if (damaged)
        return kKitErrFormat;
    *sound = std::move(decoded);
    return kKitOK;
}
