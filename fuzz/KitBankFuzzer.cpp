// Reads arbitrary bytes as a sound bank (decoding every entry it accepts)
// or as a plain encoded file, and checks that every decoded sound holds
// whole frames of the channels it reports.
//
// Byte 0: bit 0 the plain file decoders; the data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Platform/Audio/KitBank.h"

namespace
{
void CheckSound(const KitDecodedSound& sound)
{
    if (sound.channels == 0 || sound.channels > kKitMaxInputChannels || sound.samples.size() % sound.channels != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool plainFile = (data[0] & 1) != 0;
    ++data;
    --size;
    KitDecodedSound sound;
    if (plainFile)
    {
        if (KitDecodeFile(data, size, &sound) == kKitOK)
            CheckSound(sound);
        return 0;
    }
    KitBankView view;
    if (KitOpenBank(data, size, &view) != kKitOK)
        return 0;
    for (uint32_t i = 0; i < view.entries.size(); ++i)
    {
        const KitBankEntry& entry = view.entries[i];
        if (entry.offset > size || entry.size > size - entry.offset)
            std::abort();
        if (KitDecodeBankEntry(view, i, &sound) == kKitOK)
        {
            CheckSound(sound);
            if (sound.Frames() != entry.frames)
                std::abort();
        }
    }
    return 0;
}
