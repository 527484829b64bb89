#include "Platform/Audio/KitSndfile.h"
#include <sndfile.h>
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitStreamIO.h"

namespace KitSndfileDetail
{
// libsndfile's view of a byte source: a position in it.
struct SourceFile
{
    KitByteSource& source;
    sf_count_t position;
};

sf_count_t Length(void* user)
{
    return static_cast<sf_count_t>(static_cast<SourceFile*>(user)->source.Size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    SourceFile& file = *static_cast<SourceFile*>(user);
    const sf_count_t size = Length(user);
    sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? size : 0;
    if (offset < -base || offset > size - base)
        return -1;
    file.position = base + offset;
    return file.position;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user)
{
    SourceFile& file = *static_cast<SourceFile*>(user);
    if (count <= 0)
        return 0;
    const uint64_t n = file.source.Read(static_cast<uint64_t>(file.position), static_cast<uint8_t*>(buffer), static_cast<uint64_t>(count));
    file.position += static_cast<sf_count_t>(n);
    return static_cast<sf_count_t>(n);
}

sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t Tell(void* user)
{
    return static_cast<SourceFile*>(user)->position;
}

uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t ReadU16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t ReadU32BigEndian(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// What a container's header says it holds: its frames (-1 where it names
// none), and whether the file ends inside one of the chunks it declares.
struct DeclaredLength
{
    int64_t frames = -1;
    bool cut = false;
};

// One chunk of a RIFF or AIFF form: its id, its declared length and the
// bytes of its body that the file holds.
struct FormChunk
{
    const uint8_t* id;
    uint32_t length;
    const uint8_t* body;
    uint64_t available;
};

// Walks the chunks after a form's 12-byte header, handing each to visit
// (which returns false to end the walk), and tells whether the file ends
// inside one: in its header, its body, or its pad byte where the form's own
// length counts that byte (some writers leave it out and say so). Bytes past
// the form's length once its sample chunk went by are no chunks of it: some
// writers leave bytes of their own behind.
template <class Visit>
bool EndsInsideAChunk(const uint8_t* data, uint64_t size, bool bigEndian, const char* sampleChunk, Visit&& visit)
{
    const auto readU32 = [bigEndian](const uint8_t* at) { return bigEndian ? ReadU32BigEndian(at) : ReadU32(at); };
    const uint64_t formEnd = 8 + uint64_t(readU32(data + 4));
    bool samplesSeen = false;
    for (uint64_t at = 12; at < size;)
    {
        if (samplesSeen && at >= formEnd)
            return false;
        if (at + 8 > size)
            return true;
        const FormChunk chunk{data + at, readU32(data + at + 4), data + at + 8, size - (at + 8)};
        if (!visit(chunk))
            return false;
        if (chunk.length > chunk.available)
            return true;
        samplesSeen = samplesSeen || std::memcmp(chunk.id, sampleChunk, 4) == 0;
        const uint64_t next = at + 8 + uint64_t(chunk.length) + (chunk.length & 1);
        if (next > size)
            return next <= formEnd;
        at = next;
    }
    return false;
}

// A RIFF WAVE file's frames are its "fact" chunk's count where the samples
// are coded, else its data chunk's bytes over the block size. A stream
// written with an unknown data length (0xFFFFFFFF) declares neither.
DeclaredLength WavDeclaredLength(const uint8_t* data, uint64_t size)
{
    constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
    DeclaredLength declared;
    uint16_t formatTag = 0, blockAlign = 0;
    int64_t factFrames = -1;
    bool dataSeen = false;
    declared.cut = EndsInsideAChunk(data, size, false, "data", [&](const FormChunk& chunk) {
        if (std::memcmp(chunk.id, "fmt ", 4) == 0 && chunk.length >= 16 && chunk.available >= 16)
        {
            formatTag = ReadU16(chunk.body);
            blockAlign = ReadU16(chunk.body + 12);
            // The extensible form names its coding in the sub-format's first two bytes.
            if (formatTag == kExtensible && chunk.length >= 26 && chunk.available >= 26)
                formatTag = ReadU16(chunk.body + 24);
        }
        else if (std::memcmp(chunk.id, "fact", 4) == 0 && chunk.length >= 4 && chunk.available >= 4)
            factFrames = ReadU32(chunk.body);
        else if (std::memcmp(chunk.id, "data", 4) == 0 && !dataSeen)
        {
            if (chunk.length == 0xFFFFFFFFu)
                return false;
            dataSeen = true;
            if (formatTag == kPcm || formatTag == kFloat)
                declared.frames = blockAlign > 0 ? int64_t(chunk.length / blockAlign) : -1;
            else
                declared.frames = factFrames;
        }
        return true;
    });
    return declared;
}

// An AIFF or AIFC file's frames are its COMM chunk's sample frames, which
// may follow its SSND chunk.
DeclaredLength AiffDeclaredLength(const uint8_t* data, uint64_t size)
{
    DeclaredLength declared;
    declared.cut = EndsInsideAChunk(data, size, true, "SSND", [&](const FormChunk& chunk) {
        if (std::memcmp(chunk.id, "COMM", 4) == 0 && chunk.length >= 6 && chunk.available >= 6)
            declared.frames = ReadU32BigEndian(chunk.body + 2);
        return true;
    });
    return declared;
}

// The one length test: a file is cut short when its header declares more
// than it holds, in frames (more than decode) or in bytes (a chunk the file
// ends inside). libsndfile's own count is the header's for a FLAC stream,
// but for WAV and AIFF it is cut to what the file holds, and its
// coded-sample decoders fill a missing block with silence, so those headers
// are read here.
bool IsCutShort(const uint8_t* data, uint64_t size, const SF_INFO& info, uint64_t decodedFrames)
{
    DeclaredLength declared;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        declared = WavDeclaredLength(data, size);
    else if (size >= 12 && std::memcmp(data, "FORM", 4) == 0 && (std::memcmp(data + 8, "AIFF", 4) == 0 || std::memcmp(data + 8, "AIFC", 4) == 0))
        declared = AiffDeclaredLength(data, size);
    const int64_t frames = std::max<int64_t>(declared.frames, info.frames);
    return declared.cut || static_cast<int64_t>(decodedFrames) < frames;
}

bool IsMpeg(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II ||
           subtype == SF_FORMAT_MPEG_LAYER_III;
}
} // namespace KitSndfileDetail

KitResult KitStreamSndfile(KitByteSource& source, KitFrameSink& sink)
{
    using namespace KitSndfileDetail;
    if (source.Size() > static_cast<uint64_t>(INT64_MAX))
        return kKitErrFormat;
    SourceFile reader{source, 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (file == nullptr)
        return source.Result() != kKitOK ? source.Result() : kKitErrFormat;
    const bool usable = info.channels > 0 && static_cast<uint32_t>(info.channels) <= kKitMaxInputChannels && info.samplerate > 0 &&
                        static_cast<uint32_t>(info.samplerate) <= kKitBankMaxRate && info.frames >= 0 && !IsMpeg(info.format);
    const uint32_t channels = static_cast<uint32_t>(info.channels);
    if (!usable || !sink.Begin(channels, static_cast<uint32_t>(info.samplerate), info.frames < INT64_MAX / 2 ? info.frames : -1))
    {
        sf_close(file);
        return usable ? kKitErrMemory : kKitErrFormat;
    }
    // Read in chunks: the header's frame count is outside data and sizes
    // nothing. A chunk waits for all its bytes, so a stream's frames come a
    // chunk at a time.
    constexpr sf_count_t kChunkFrames = 1024;
    std::vector<float> chunk(kChunkFrames * channels);
    uint64_t decodedFrames = 0;
    bool kept = true;
    for (;;)
    {
        const sf_count_t frames = sf_readf_float(file, chunk.data(), kChunkFrames);
        if (frames <= 0)
            break;
        decodedFrames += static_cast<uint64_t>(frames);
        kept = sink.Append(chunk.data(), static_cast<uint64_t>(frames));
        if (!kept)
            break;
    }
    const bool decoderFailed = sf_error(file) != SF_ERR_NO_ERROR;
    sf_close(file);
    if (!kept)
        return kKitErrMemory;
    // Bytes that stopped coming say why the file fell short.
    const uint8_t* whole = source.Whole();
    if (whole == nullptr)
        return source.Result() != kKitOK ? source.Result() : kKitErrFormat;
    // A file cut short stops with a decoder error, or holds less than its
    // header declares: either is a damaged file, not a shorter sound.
    if (decoderFailed || IsCutShort(whole, source.Size(), info, decodedFrames))
        return kKitErrFormat;
    return kKitOK;
}

KitResult KitDecodeSndfile(const uint8_t* data, uint64_t size, KitDecodedSound* sound)
{
    KitMemoryDecode decode(data, size);
    return decode.Finish(KitStreamSndfile(decode.source, decode.sink), sound);
}
