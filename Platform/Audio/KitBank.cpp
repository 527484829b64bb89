/*
 * Reads, decodes and writes the sound bank. KitOpenBank checks the whole entry table once, and
 * KitDecodeBankEntry relies on those checks for its pointer arithmetic and allocation, so it must
 * be given a view that KitOpenBank filled. KitWriteBank emits the same field order that
 * KitOpenBank reads, so a layout change has to be made in both. Plain encoded files skip the bank
 * code and go to the stream decoder.
 */
#include "Platform/Audio/KitBank.h"
#include <cstring>
#include "Platform/Audio/KitStreamIO.h"
#include "Platform/Audio/KitVorbis.h"

namespace KitBankDetail
{
uint32_t ReadU32(const uint8_t* p)
{
    // Each byte is widened before its shift, because a plain p[3] << 24 would work on a signed
    // int. Bytes 01 02 00 00 give 513 on any host, at any alignment.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadU64(const uint8_t* p)
{
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

void WriteU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WriteU64(std::vector<uint8_t>& out, uint64_t value)
{
    WriteU32(out, static_cast<uint32_t>(value));
    WriteU32(out, static_cast<uint32_t>(value >> 32));
}

uint32_t SampleBytes(KitBankCodec codec)
{
    // Vorbis has no fixed sample size; callers must rule it out first, or it would count as 4.
    return codec == KitBankCodec::PCM16 ? 2 : 4;
}

bool EntryIsSound(const KitBankEntry& entry, uint64_t bankSize)
{
    // The codec was cast from a raw number in the bank, so it can hold values outside the enum.
    if (entry.codec != KitBankCodec::PCM16 && entry.codec != KitBankCodec::Float && entry.codec != KitBankCodec::Vorbis)
        return false;
    if (entry.channels == 0 || entry.channels > kKitMaxInputChannels || entry.rate == 0 || entry.rate > kKitBankMaxRate)
        return false;
    // Subtracting avoids a 64-bit wrap: in a 100-byte bank, offset 90 with size 2^64 - 50 would
    // sum to 40 and pass, while here it is compared with 10.
    if (entry.offset > bankSize || entry.size > bankSize - entry.offset)
        return false;
    if (entry.codec == KitBankCodec::Vorbis)
        return entry.frames / 1024 <= entry.size; // no Vorbis stream expands further than this
    // Channels are known to be non-zero here, so the divisions are defined. Stereo PCM16 has 4
    // bytes per frame: 400 bytes must declare exactly 100 frames, and 402 bytes are refused.
    const uint64_t frameBytes = static_cast<uint64_t>(entry.channels) * SampleBytes(entry.codec);
    return entry.size % frameBytes == 0 && entry.size / frameBytes == entry.frames;
}
} // namespace KitBankDetail

bool KitIsBank(const uint8_t* data, uint64_t size)
{
    return data != nullptr && size >= 4 && std::memcmp(data, "QBNK", 4) == 0;
}

KitResult KitOpenBank(const uint8_t* data, uint64_t size, KitBankView* view)
{
    using namespace KitBankDetail;
    if (view == nullptr)
        return kKitErrInvalidParam;
    *view = KitBankView();
    if (!KitIsBank(data, size) || size < kKitBankHeaderSize || ReadU32(data + 4) != kKitBankVersion)
        return kKitErrFormat;
    const uint64_t count = ReadU32(data + 8);
    // Checked before the vector is sized, so a huge count cannot cause a huge allocation. An
    // 84-byte bank has room for (84 - 12) / 36 = 2 entries.
    if (count > (size - kKitBankHeaderSize) / kKitBankEntrySize)
        return kKitErrFormat;
    std::vector<KitBankEntry> entries(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint8_t* record = data + kKitBankHeaderSize + i * kKitBankEntrySize;
        KitBankEntry& entry = entries[i];
        entry.codec = static_cast<KitBankCodec>(ReadU32(record));
        entry.channels = ReadU32(record + 4);
        entry.rate = ReadU32(record + 8);
        entry.frames = ReadU64(record + 12);
        entry.offset = ReadU64(record + 20);
        entry.size = ReadU64(record + 28);
        if (!EntryIsSound(entry, size))
            return kKitErrFormat;
    }
    // Filled only once every entry has passed; after a format error the view stays empty. It
    // borrows the bytes, which must outlive it.
    view->data = data;
    view->size = size;
    view->entries = std::move(entries);
    return kKitOK;
}

KitResult KitDecodeBankEntry(const KitBankView& view, uint32_t index, KitDecodedSound* sound)
{
    using namespace KitBankDetail;
    // An empty view refuses every index here, so its null data is never used.
    if (sound == nullptr || index >= view.entries.size())
        return kKitErrInvalidParam;
    const KitBankEntry& entry = view.entries[index];
    const uint8_t* payload = view.data + entry.offset;
    // Decoding goes into a local, so the caller's sound is left untouched on failure.
    KitDecodedSound decoded;
    decoded.channels = entry.channels;
    decoded.rate = entry.rate;
    if (entry.codec == KitBankCodec::Vorbis)
    {
        const KitResult result = KitDecodeVorbis(payload, entry.size, entry.frames, &decoded);
        if (result != kKitOK)
            return result;
        if (decoded.channels != entry.channels || decoded.rate != entry.rate || decoded.Frames() != entry.frames)
            return kKitErrFormat;
        *sound = std::move(decoded);
        return kKitOK;
    }
    // Cannot overflow: the entry check tied frames times channels to the payload's size.
    const uint64_t count = entry.frames * entry.channels;
    decoded.samples.resize(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        if (entry.codec == KitBankCodec::PCM16)
        {
            const int16_t value = static_cast<int16_t>(payload[2 * i] | (payload[2 * i + 1] << 8));
            // Maps -32768 to -1.0, 16384 to 0.5 and 32767 to just under 1.0.
            decoded.samples[i] = static_cast<float>(value) / 32768.0f;
        }
        else
        {
            const uint32_t bits = ReadU32(payload + 4 * i);
            std::memcpy(&decoded.samples[i], &bits, sizeof(float));
        }
    }
    *sound = std::move(decoded);
    return kKitOK;
}

KitResult KitDecodeFile(const uint8_t* data, uint64_t size, KitDecodedSound* sound)
{
    // A null pointer is accepted only together with size 0.
    if ((data == nullptr && size != 0) || sound == nullptr)
        return kKitErrInvalidParam;
    KitMemoryDecode decode(data, size);
    return decode.Finish(KitStreamFile(decode.source, decode.sink), sound);
}

std::vector<uint8_t> KitWriteBank(std::vector<KitBankEntry>& entries, const std::vector<std::vector<uint8_t>>& payloads)
{
    using namespace KitBankDetail;
    std::vector<uint8_t> out = {'Q', 'B', 'N', 'K'};
    WriteU32(out, kKitBankVersion);
    WriteU32(out, static_cast<uint32_t>(entries.size()));
    // Payloads follow the table without padding: with two entries the first starts at 12 + 72 =
    // 84, and if it has 10 bytes the second starts at 94.
    uint64_t offset = kKitBankHeaderSize + kKitBankEntrySize * entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].offset = offset;
        entries[i].size = i < payloads.size() ? payloads[i].size() : 0;
        offset += entries[i].size;
        WriteU32(out, static_cast<uint32_t>(entries[i].codec));
        WriteU32(out, entries[i].channels);
        WriteU32(out, entries[i].rate);
        WriteU64(out, entries[i].frames);
        WriteU64(out, entries[i].offset);
        WriteU64(out, entries[i].size);
    }
    const size_t tableEnd = out.size();
    out.resize(offset);
    size_t at = tableEnd;
    for (const std::vector<uint8_t>& payload : payloads)
    {
        if (!payload.empty())
            std::memcpy(out.data() + at, payload.data(), payload.size());
        at += payload.size();
    }
    return out;
}
