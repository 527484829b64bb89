#pragma once
// The kit's sound bank: our own container of encoded sounds, and the
// decoders that turn a bank entry or a plain encoded file into interleaved
// float frames.
//
// Bank layout, little-endian: "QBNK", u32 version (1), u32 entry count, then
// per entry u32 codec, u32 channels, u32 rate, u64 frames, u64 offset, u64
// size (36 bytes); offsets count from the bank's first byte. Every count,
// offset and size is checked in 64 bits before use; a bank that fails a
// check is refused with kKitErrFormat.
#include <cstdint>
#include <vector>
#include "Platform/Audio/KitTypes.h"

enum class KitBankCodec : uint32_t
{
    PCM16 = 0,
    Float = 1,
    Vorbis = 2,
};

struct KitBankEntry
{
    KitBankCodec codec;
    uint32_t channels;
    uint32_t rate;
    uint64_t frames;
    uint64_t offset;
    uint64_t size;
};

constexpr uint32_t kKitBankVersion = 1;
constexpr uint64_t kKitBankHeaderSize = 12;
constexpr uint64_t kKitBankEntrySize = 36;
constexpr uint32_t kKitBankMaxRate = 384000;

// A bank's validated table; the bytes stay the caller's.
struct KitBankView
{
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    std::vector<KitBankEntry> entries;
};

struct KitDecodedSound
{
    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<float> samples; // interleaved, frames × channels
    uint64_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// True when the bytes start like a bank.
bool KitIsBank(const uint8_t* data, uint64_t size);
KitResult KitOpenBank(const uint8_t* data, uint64_t size, KitBankView* view);
// Decodes one entry; a Vorbis entry whose stream disagrees with its record
// (channels, rate, frames) is refused with kKitErrFormat.
KitResult KitDecodeBankEntry(const KitBankView& view, uint32_t index, KitDecodedSound* sound);
// Decodes a plain encoded file: Ogg Vorbis, or WAV, AIFF and FLAC through
// libsndfile. MPEG, AAC, tracker modules and anything else answer kKitErrFormat.
KitResult KitDecodeFile(const uint8_t* data, uint64_t size, KitDecodedSound* sound);

// Writes a bank of the given entries; each entry's offset and size are set
// from its payload. Payloads are the encoded bytes of each entry.
std::vector<uint8_t> KitWriteBank(std::vector<KitBankEntry>& entries, const std::vector<std::vector<uint8_t>>& payloads);
