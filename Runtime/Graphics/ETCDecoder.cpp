/*
 * Turns ETC and EAC compressed blocks into uncompressed pixels on the CPU. DecodeETCTextureData
 * checks its arguments, and FindEtcRoute picks a codec that pairs a tile decoder with a store
 * function for the destination format. The block walk then calls back into DecodeEtcBlockWord with
 * one 64-bit word at a time, which decodes a 4×4 tile and stores its pixels. Formats with two
 * words per block write the same pixels twice, and several store functions rely on the first word
 * having been stored before the second. No state is kept between calls.
 */
#include "Runtime/Graphics/ETCDecoder.h"
#include <cstring>
#include "Runtime/Graphics/BlockImageDecode.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Intensity modifiers of the individual and differential modes: the small
// and the large step of each table codeword.
constexpr int32_t kEtcIntensitySteps[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Paint-colour distances of the T and H modes.
constexpr int32_t kEtcPaintDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Modifiers of the alpha and single-channel blocks.
constexpr int32_t kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// One decoded block, RGBA per pixel, row-major.
struct EtcTile
{
    // Indexed as 4 * y + x, whereas the pixel bits inside a block run down the columns.
    // DecodeEacTile fills just the first channel of each pixel.
    uint8_t pixels[16][4];
};

// `count` bits of the block ending at bit `high` (63 is the block's first bit).
int32_t EtcBits(uint64_t word, int32_t high, int32_t count)
{
    // The field covers bits high down to high - count + 1, so high 63 with count 4 shifts by 60
    // and keeps the top four bits.
    return int32_t((word >> (high - count + 1)) & ((uint64_t(1) << count) - 1));
}

uint8_t EtcClamp(int32_t value)
{
    // Base plus modifier can leave the byte range on both sides, and a bare cast would wrap it:
    // 250 + 17 must become 255, not 11.
    return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value));
}

int32_t EtcExtend(int32_t value, int32_t bits)
{
    // Widens a 4- to 7-bit value to 8 bits by repeating its top bits below it, so that 0 stays 0
    // and the maximum becomes 255. In 5 bits, 16 gives 128 | 4 = 132 and 31 gives 248 | 7 = 255.
    // Fewer than 4 bits would make the right shift negative.
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// The 2-bit index of pixel (x, y): its high bit in bits 16-31, its low bit in
// bits 0-15, pixels numbered column by column.
int32_t EtcPixelIndex(uint64_t word, int32_t x, int32_t y)
{
    // Pixel (1, 2) is number 6, so its low bit is bit 6 and its high bit is bit 22.
    const int32_t bit = 4 * x + y;
    return int32_t((word >> (16 + bit)) & 1) << 1 | int32_t((word >> bit) & 1);
}

void EtcSetPixel(EtcTile& tile, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, uint8_t a)
{
    // Takes unclamped colour sums and clamps them here, so the mode decoders can add and subtract
    // freely; alpha is stored as given.
    uint8_t* p = tile.pixels[4 * y + x];
    p[0] = EtcClamp(r), p[1] = EtcClamp(g), p[2] = EtcClamp(b), p[3] = a;
}

void EtcSetTransparent(EtcTile& tile, int32_t x, int32_t y)
{
    // Colour is zeroed along with alpha, so a transparent pixel reads as 0, 0, 0, 0.
    std::memset(tile.pixels[4 * y + x], 0, 4);
}

// Individual and differential modes: two sub-blocks, side by side or (flip)
// one above the other, each a base colour moved by its table's modifier.
void DecodeEtcSubBlocks(uint64_t word, const int32_t (&bases)[2][3], bool punchThrough, bool opaque, EtcTile& tile)
{
    // One table number per sub-block, in the same order as the bases: the first is for the left or
    // upper half, the second for the right or lower half.
    const int32_t tables[2] = {EtcBits(word, 39, 3), EtcBits(word, 36, 3)};
    const bool flip = EtcBits(word, 32, 1) != 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            // With flip the halves are the upper and lower two rows, without it the left and right
            // two columns.
            const int32_t half = flip ? (y >= 2) : (x >= 2);
            const int32_t index = EtcPixelIndex(word, x, y);
            // In a punch-through block that is not flagged opaque, index 2 means a transparent
            // pixel instead of the negative small step.
            if (punchThrough && !opaque && index == 2)
            {
                EtcSetTransparent(tile, x, y);
                continue;
            }
            // The low index bit picks the large step and the high bit the sign. With table 0 the
            // indices 0 to 3 give +2, +8, -2 and -8.
            const int32_t step = kEtcIntensitySteps[tables[half]][index & 1];
            int32_t modifier = index & 2 ? -step : step;
            // Index 0 is the plain base colour in non-opaque punch-through blocks; indices 1 and 3
            // keep the large step up and down.
            if (punchThrough && !opaque && index == 0)
                modifier = 0;
            const int32_t* base = bases[half];
            EtcSetPixel(tile, x, y, base[0] + modifier, base[1] + modifier, base[2] + modifier, 255);
        }
}

// T and H modes: each pixel takes one of four paint colours.
void DecodeEtcPaintColours(uint64_t word, const int32_t (&paint)[4][3], bool punchThrough, bool opaque, EtcTile& tile)
{
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            // The pixel index selects a paint colour directly. As in the sub-block modes, index 2
            // is given up for transparency when the block is not opaque, so paint[2] is then
            // unused.
            const int32_t index = EtcPixelIndex(word, x, y);
            if (punchThrough && !opaque && index == 2)
                EtcSetTransparent(tile, x, y);
            else
                EtcSetPixel(tile, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

void DecodeEtcTMode(uint64_t word, bool punchThrough, bool opaque, EtcTile& tile)
{
    // Red is split around bit 58, because the bits left out are those that force the red sum out
    // of range and so select this mode. The four red bits are joined before widening.
    const int32_t first[3] = {EtcExtend(EtcBits(word, 60, 2) << 2 | EtcBits(word, 57, 2), 4), EtcExtend(EtcBits(word, 55, 4), 4),
                              EtcExtend(EtcBits(word, 51, 4), 4)};
    const int32_t second[3] = {EtcExtend(EtcBits(word, 47, 4), 4), EtcExtend(EtcBits(word, 43, 4), 4),
                               EtcExtend(EtcBits(word, 39, 4), 4)};
    // Three bits make the distance index, two from bits 35 and 34 and the lowest from bit 32; bit
    // 33 between them is the differential or opaque flag. Bits 1, 0 and 1 give index 5, a distance
    // of 32.
    const int32_t d = kEtcPaintDistances[EtcBits(word, 35, 2) << 1 | EtcBits(word, 32, 1)];
    int32_t paint[4][3];
    for (int32_t c = 0; c < 3; ++c)
    {
        // The first colour is used as it is, while the second yields three paints: brighter,
        // unchanged and darker. Sums may leave 0..255 here, as EtcSetPixel clamps them.
        paint[0][c] = first[c];
        paint[1][c] = second[c] + d;
        paint[2][c] = second[c];
        paint[3][c] = second[c] - d;
    }
    DecodeEtcPaintColours(word, paint, punchThrough, opaque, tile);
}

void DecodeEtcHMode(uint64_t word, bool punchThrough, bool opaque, EtcTile& tile)
{
    // Green and blue are each gathered from two places, around the bits that make the green sum
    // overflow. The values stay at 4 bits for now, since the comparison below is made on them
    // before widening.
    const int32_t first4[3] = {EtcBits(word, 62, 4), EtcBits(word, 58, 3) << 1 | EtcBits(word, 52, 1),
                               EtcBits(word, 51, 1) << 3 | EtcBits(word, 49, 3)};
    const int32_t second4[3] = {EtcBits(word, 46, 4), EtcBits(word, 42, 4), EtcBits(word, 38, 4)};
    // The distance's lowest bit is which base colour is the larger.
    const int32_t firstValue = first4[0] << 8 | first4[1] << 4 | first4[2];
    // Both colours are packed as 12-bit numbers with red on top, so red decides the comparison
    // first, then green, then blue. Equal colours count as the first being larger and set the
    // lowest index bit.
    const int32_t secondValue = second4[0] << 8 | second4[1] << 4 | second4[2];
    const int32_t d = kEtcPaintDistances[EtcBits(word, 34, 1) << 2 | EtcBits(word, 32, 1) << 1 | (firstValue >= secondValue)];
    int32_t paint[4][3];
    for (int32_t c = 0; c < 3; ++c)
    {
        // Both colours give a brighter and a darker paint, and neither is used unchanged, unlike
        // in T mode.
        const int32_t a = EtcExtend(first4[c], 4), b = EtcExtend(second4[c], 4);
        paint[0][c] = a + d;
        paint[1][c] = a - d;
        paint[2][c] = b + d;
        paint[3][c] = b - d;
    }
    DecodeEtcPaintColours(word, paint, punchThrough, opaque, tile);
}

// Planar mode: a colour at the origin and at the far ends of both axes,
// interpolated over the block; always opaque.
void DecodeEtcPlanar(uint64_t word, EtcTile& tile)
{
    // Red and blue have 6 bits and green 7. The origin's green and blue are pieced together from
    // separate fields, skipping the bits that select this mode.
    const int32_t origin[3] = {EtcExtend(EtcBits(word, 62, 6), 6), EtcExtend(EtcBits(word, 56, 1) << 6 | EtcBits(word, 54, 6), 7),
                               EtcExtend(EtcBits(word, 48, 1) << 5 | EtcBits(word, 44, 2) << 3 | EtcBits(word, 41, 3), 6)};
    const int32_t horizontal[3] = {EtcExtend(EtcBits(word, 38, 5) << 1 | EtcBits(word, 32, 1), 6),
                                   EtcExtend(EtcBits(word, 31, 7), 7), EtcExtend(EtcBits(word, 24, 6), 6)};
    const int32_t vertical[3] = {EtcExtend(EtcBits(word, 18, 6), 6), EtcExtend(EtcBits(word, 12, 7), 7),
                                 EtcExtend(EtcBits(word, 5, 6), 6)};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            // The far colours belong to x = 4 and y = 4, just outside the tile, so pixels approach
            // them without reaching them. Adding 2 before the shift rounds to nearest: with origin
            // 0 and horizontal 255, x = 3 on the top row gives (765 + 2) >> 2 = 191. Sums can fall
            // below 0 or rise above 255 and are clamped on storing.
            int32_t value[3];
            for (int32_t c = 0; c < 3; ++c)
                value[c] = (x * (horizontal[c] - origin[c]) + y * (vertical[c] - origin[c]) + 4 * origin[c] + 2) >> 2;
            EtcSetPixel(tile, x, y, value[0], value[1], value[2], 255);
        }
}

// A colour block; with punch-through alpha the differential bit is the
// opaque flag and the individual mode does not exist.
void DecodeEtcColourTile(uint64_t word, bool punchThrough, EtcTile& tile)
{
    const bool flagBit = EtcBits(word, 33, 1) != 0;
    // Without punch-through each block is opaque whatever bit 33 says; there the bit chooses
    // between the individual and differential modes instead.
    const bool opaque = !punchThrough || flagBit;
    if (!punchThrough && !flagBit)
    {
        // Individual mode: two independent 4-bit colours, whose fields alternate from bit 63 down
        // as first red, second red, first green and so on.
        const int32_t bases[2][3] = {{EtcExtend(EtcBits(word, 63, 4), 4), EtcExtend(EtcBits(word, 55, 4), 4), EtcExtend(EtcBits(word, 47, 4), 4)},
                                     {EtcExtend(EtcBits(word, 59, 4), 4), EtcExtend(EtcBits(word, 51, 4), 4), EtcExtend(EtcBits(word, 43, 4), 4)}};
        DecodeEtcSubBlocks(word, bases, false, true, tile);
        return;
    }
    // Read as 5-bit colours even when the block turns out to be in another mode, because the mode
    // is found from these very sums.
    const int32_t base[3] = {EtcBits(word, 63, 5), EtcBits(word, 55, 5), EtcBits(word, 47, 5)};
    int32_t moved[3];
    for (int32_t c = 0; c < 3; ++c)
    {
        // A 3-bit two's complement offset: 0 to 3 stay as they are and 4 to 7 become -4 to -1. The
        // fields start at bits 58, 50 and 42, right below the three base fields.
        const int32_t delta = EtcBits(word, 58 - 8 * c, 3);
        moved[c] = base[c] + (delta >= 4 ? delta - 8 : delta);
    }
    // A sum leaving 0..31 selects another mode: red T, green H, blue planar.
    if (moved[0] < 0 || moved[0] > 31)
        return DecodeEtcTMode(word, punchThrough, opaque, tile);
    // The order of the tests matters: green counts only once red is in range, and blue only once
    // both are. Red 30 with offset 3 gives 33 and selects T mode whatever the other two sums are.
    if (moved[1] < 0 || moved[1] > 31)
        return DecodeEtcHMode(word, punchThrough, opaque, tile);
    if (moved[2] < 0 || moved[2] > 31)
        return DecodeEtcPlanar(word, tile);
    const int32_t bases[2][3] = {{EtcExtend(base[0], 5), EtcExtend(base[1], 5), EtcExtend(base[2], 5)},
                                 {EtcExtend(moved[0], 5), EtcExtend(moved[1], 5), EtcExtend(moved[2], 5)}};
    DecodeEtcSubBlocks(word, bases, punchThrough, opaque, tile);
}

void DecodeEtcOpaqueTile(uint64_t word, EtcTile& tile)
{
    DecodeEtcColourTile(word, false, tile);
}

void DecodeEtcPunchThroughTile(uint64_t word, EtcTile& tile)
{
    DecodeEtcColourTile(word, true, tile);
}

// Alpha and single-channel blocks: base + multiplier × modifier, clamped;
// the value lands in the tile's first channel.
void DecodeEacTile(uint64_t word, EtcTile& tile)
{
    // Base 100 with multiplier 3 and table 0 gives 100 + 3 × 14 = 142 for index 7 and 100 - 3 × 15
    // = 55 for index 3.
    const int32_t base = EtcBits(word, 63, 8), multiplier = EtcBits(word, 55, 4);
    const int32_t* modifiers = kEacModifiers[EtcBits(word, 51, 4)];
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            // Sixteen 3-bit indices fill the low 48 bits, column by column from the top: pixel (0,
            // 0) is at shift 45, (0, 1) at 42 and (3, 3) at 0.
            const int32_t index = int32_t((word >> (45 - 3 * (4 * x + y))) & 7);
            tile.pixels[4 * y + x][0] = EtcClamp(base + multiplier * modifiers[index]);
        }
}

void StoreEtcWord(uint8_t* at, uint32_t value)
{
    // Written in the machine's own byte order; the copy through memcpy puts no alignment demand on
    // the destination.
    const uint16_t word = uint16_t(value);
    std::memcpy(at, &word, 2);
}

uint16_t LoadEtcWord(const uint8_t* at)
{
    uint16_t word;
    std::memcpy(&word, at, 2);
    return word;
}

void StoreRGB565(const uint8_t* rgba, uint8_t* at)
{
    // Keeps the top 5, 6 and 5 bits without rounding: 255, 128, 8 packs to 0xF800 | 0x0400 |
    // 0x0001 = 0xFC01.
    StoreEtcWord(at, uint32_t(rgba[0] & 0xF8) << 8 | uint32_t(rgba[1] >> 2) << 5 | uint32_t(rgba[2] >> 3));
}

void StoreRGBA4444(const uint8_t* rgba, uint8_t* at)
{
    // Red goes in the highest four bits and alpha in the lowest, which is where StoreAlpha4444
    // puts it and StoreRGBUnderAlpha4444 expects it.
    StoreEtcWord(at, uint32_t(rgba[0] >> 4) << 12 | uint32_t(rgba[1] >> 4) << 8 | uint32_t(rgba[2] >> 4) << 4 | uint32_t(rgba[3] >> 4));
}

void StoreRGBA32(const uint8_t* rgba, uint8_t* at)
{
    std::memcpy(at, rgba, 4);
}

// Colour under an alpha block decoded first: the alpha already stored stays.
void StoreRGBUnderAlpha4444(const uint8_t* rgba, uint8_t* at)
{
    // Reads the pixel back to keep its low four bits, so the alpha word must have been stored
    // before this one.
    StoreEtcWord(at, uint32_t(rgba[0] >> 4) << 12 | uint32_t(rgba[1] >> 4) << 8 | uint32_t(rgba[2] >> 4) << 4 | (LoadEtcWord(at) & 0xFu));
}

void StoreRGBUnderAlpha32(const uint8_t* rgba, uint8_t* at)
{
    std::memcpy(at, rgba, 3);
}

void StoreAlpha4444(const uint8_t* value, uint8_t* at)
{
    // Overwrites the whole 16-bit pixel and leaves the colour bits 0. Run after the colour word,
    // it would erase the colour.
    StoreEtcWord(at, uint32_t(value[0] >> 4));
}

void StoreAlpha32(const uint8_t* value, uint8_t* at)
{
    at[3] = value[0];
}

void StoreFirstByte(const uint8_t* value, uint8_t* at)
{
    at[0] = value[0];
}

void StoreSecondByte(const uint8_t* value, uint8_t* at)
{
    at[1] = value[0];
}

void StoreRedOfOpaque(const uint8_t* value, uint8_t* at)
{
    // Sets all four bytes, so for the two-channel format it has to run on the first word;
    // StoreSecondByte then replaces the 0 in green.
    at[0] = value[0], at[1] = 0, at[2] = 0, at[3] = 255;
}

// A block decoder of the walk: decodes the tile and stores the part of it
// that the walk asks for.
template <void (*DecodeTile)(uint64_t, EtcTile&), void (*Store)(const uint8_t*, uint8_t*)>
void DecodeEtcBlockWord(uint64_t word, uint8_t* destination, int32_t pitch, int32_t, int32_t, int32_t outputWidth,
                        int32_t outputHeight, int32_t bytesPerPixel)
{
    // Zeroed first, since a decoder need not fill all four channels.
    EtcTile tile{};
    DecodeTile(word, tile);
    // Pixels beyond the requested output size are decoded but not stored, so blocks cut by the
    // right or bottom edge do not write past the image. An output of 2 × 2 takes the tile's
    // top-left pixels.
    for (int32_t y = 0; y < outputHeight && y < 4; ++y)
        for (int32_t x = 0; x < outputWidth && x < 4; ++x)
            Store(tile.pixels[4 * y + x], destination + y * pitch + x * bytesPerPixel);
}

template <void (*DecodeTile)(uint64_t, EtcTile&), void (*Store)(const uint8_t*, uint8_t*)>
constexpr BlockWordDecoder kEtcDecoder = &DecodeEtcBlockWord<DecodeTile, Store>;

struct EtcRoute
{
    // The pixel size travels with the codec because DecodeETCTextureData chooses the 8-, 16- or
    // 32-bit walk by it, and it must match what the codec's store functions write.
    BlockCodec codec;
    int32_t bytesPerPixel;
};

constexpr BlockCodec EtcSingleWord(BlockWordDecoder decoder)
{
    // The codec has two word slots; for 8-byte blocks the second gets a decoder that handles no
    // word.
    return {&FetchFirstWordOf8ByteBlock, decoder, &FetchSecondWordOf8ByteBlock, &DecodeNoBlockWord, 8};
}

constexpr BlockCodec EtcTwoWords(BlockWordDecoder first, BlockWordDecoder second)
{
    // The first word is alpha or red and the second colour or green, and the store functions
    // passed in depend on that order.
    return {&FetchFirstWordOf16ByteBlock, first, &FetchSecondWordOf16ByteBlock, second, 16};
}

// The codec and destination pixel size of a pairing; false when none.
bool FindEtcRoute(int32_t source, int32_t destination, EtcRoute& route)
{
    // Used by the EAC formats alone, which accept any 4-byte destination; the colour formats ask
    // for RGBA32 by name.
    const bool fourBytes = GetBytesPerPixel(destination) == 4;
    switch (source)
    {
        case kTexFormatETC_RGB4:
        // One decoder serves both: ETC2 uses the differential sums that overflow, which ETC1
        // leaves undefined, to signal its added modes.
        case kTexFormatETC2_RGB:
            if (destination == kTexFormatRGB565)
                route = {EtcSingleWord(kEtcDecoder<&DecodeEtcOpaqueTile, &StoreRGB565>), 2};
            else if (destination == kTexFormatRGBA32)
                route = {EtcSingleWord(kEtcDecoder<&DecodeEtcOpaqueTile, &StoreRGBA32>), 4};
            else
                return false;
            return true;
        case kTexFormatETC2_RGBA1:
            if (destination == kTexFormatRGBA4444)
                route = {EtcSingleWord(kEtcDecoder<&DecodeEtcPunchThroughTile, &StoreRGBA4444>), 2};
            else if (destination == kTexFormatRGBA32)
                route = {EtcSingleWord(kEtcDecoder<&DecodeEtcPunchThroughTile, &StoreRGBA32>), 4};
            else
                return false;
            return true;
        // The alpha word is listed first, so that the colour stores can leave it in place.
        case kTexFormatETC2_RGBA8:
            if (destination == kTexFormatRGBA4444)
                route = {EtcTwoWords(kEtcDecoder<&DecodeEacTile, &StoreAlpha4444>,
                                     kEtcDecoder<&DecodeEtcOpaqueTile, &StoreRGBUnderAlpha4444>),
                         2};
            else if (destination == kTexFormatRGBA32)
                route = {EtcTwoWords(kEtcDecoder<&DecodeEacTile, &StoreAlpha32>,
                                     kEtcDecoder<&DecodeEtcOpaqueTile, &StoreRGBUnderAlpha32>),
                         4};
            else
                return false;
            return true;
        case kTexFormatEAC_R:
            if (destination == kTexFormatR8)
                route = {EtcSingleWord(kEtcDecoder<&DecodeEacTile, &StoreFirstByte>), 1};
            else if (fourBytes)
                route = {EtcSingleWord(kEtcDecoder<&DecodeEacTile, &StoreRedOfOpaque>), 4};
            else
                return false;
            return true;
        case kTexFormatEAC_RG:
            if (destination == kTexFormatRG16)
                route = {EtcTwoWords(kEtcDecoder<&DecodeEacTile, &StoreFirstByte>, kEtcDecoder<&DecodeEacTile, &StoreSecondByte>), 2};
            else if (fourBytes)
                route = {EtcTwoWords(kEtcDecoder<&DecodeEacTile, &StoreRedOfOpaque>, kEtcDecoder<&DecodeEacTile, &StoreSecondByte>), 4};
            else
                return false;
            return true;
        default:
            return false;
    }
}
} // namespace

bool IsETCDecoderSourceFormat(int32_t format)
{
    return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 ||
           format == kTexFormatETC2_RGBA8 || format == kTexFormatEAC_R || format == kTexFormatEAC_RG;
}

bool DecodeETCTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                          const uint8_t* source, size_t sourceBytes, int32_t destinationWidth, int32_t destinationHeight,
                          uint8_t* destination)
{
    // Stays unset until FindEtcRoute succeeds, and is read only after that.
    EtcRoute route;
    if (destination == nullptr || width < 1 || height < 1 || destinationWidth < 1 || destinationHeight < 1 ||
        !FindEtcRoute(sourceFormat, destinationFormat, route))
        return false;
    // FindEtcRoute yields 1, 2 or 4 bytes, so the default case is the 4-byte one.
    switch (route.bytesPerPixel)
    {
        case 1:
            return DecodeBlockImage8(route.codec, destination, source, sourceBytes, width, height, destinationWidth, destinationHeight);
        case 2:
            return DecodeBlockImage16(route.codec, destination, source, sourceBytes, width, height, destinationWidth, destinationHeight);
        default:
            return DecodeBlockImage32(route.codec, destination, source, sourceBytes, width, height, destinationWidth, destinationHeight);
    }
}
