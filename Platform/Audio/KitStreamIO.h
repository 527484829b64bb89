#pragma once
// What the file decoders read from and write to: the bytes of a file, all
// in memory or still arriving, and the decoded frames, kept whole or handed
// on as they come. One decoder serves a sound decoded at once and a stream
// that plays while it decodes.
#include <cstdint>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitTypes.h"

class KitByteSource
{
public:
    virtual ~KitByteSource() = default;
    // The file's size in bytes, as its opener told it.
    virtual uint64_t Size() const = 0;
    // Copies up to count bytes from position, waiting while they are still
    // to come; fewer only past the file's end or once the bytes cannot come
    // (Result then says why).
    virtual uint64_t Read(uint64_t position, uint8_t* out, uint64_t count) = 0;
    // Whether every byte is there already, so that reading ahead waits for nothing.
    virtual bool AllArrived() const = 0;
    // The whole file, once every byte has come (waits for them); null when they cannot.
    virtual const uint8_t* Whole() = 0;
    // kKitOK while bytes come, else why they stopped.
    virtual KitResult Result() const = 0;
};

// A file already in memory; the bytes stay the caller's.
class KitMemorySource final : public KitByteSource
{
public:
    KitMemorySource(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}
    uint64_t Size() const override { return m_Size; }
    uint64_t Read(uint64_t position, uint8_t* out, uint64_t count) override;
    bool AllArrived() const override { return true; }
    const uint8_t* Whole() override { return m_Data; }
    KitResult Result() const override { return kKitOK; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
};

class KitFrameSink
{
public:
    virtual ~KitFrameSink() = default;
    // The layout, before the first frames; declaredFrames is the header's
    // count, -1 where it names none. False stops the decode.
    virtual bool Begin(uint32_t channels, uint32_t rate, int64_t declaredFrames) = 0;
    // Interleaved float frames in WAV's channel order; false stops the decode.
    virtual bool Append(const float* frames, uint64_t count) = 0;
};

// Keeps every frame in a decoded sound.
class KitDecodedSink final : public KitFrameSink
{
public:
    explicit KitDecodedSink(KitDecodedSound& sound) : m_Sound(sound) {}
    bool Begin(uint32_t channels, uint32_t rate, int64_t declaredFrames) override;
    bool Append(const float* frames, uint64_t count) override;

private:
    KitDecodedSound& m_Sound;
};

// A decode of bytes in memory into a whole sound:
//     KitMemoryDecode decode(data, size);
//     return decode.Finish(KitStreamSndfile(decode.source, decode.sink), sound);
// hands the caller the sound only when the decode succeeded.
struct KitMemoryDecode
{
    KitMemoryDecode(const uint8_t* data, uint64_t size) : source(data, size), sink(decoded) {}
    KitResult Finish(KitResult result, KitDecodedSound* sound);

    KitMemorySource source;
    KitDecodedSound decoded;
    KitDecodedSink sink;
};

// Decodes a file that the first bytes name: Ogg Vorbis, or WAV, AIFF and
// FLAC. kKitErrFormat for any other, or for one the decoders refuse;
// Result's error when the bytes stop coming.
KitResult KitStreamFile(KitByteSource& source, KitFrameSink& sink);
// Whether the first bytes (up to 12) name a file that KitStreamFile decodes.
bool KitIsStreamableFile(const uint8_t* head, uint64_t size);
