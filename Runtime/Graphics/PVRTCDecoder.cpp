/*
 * Decodes a whole PVRTC image to 8-bit RGBA. The entry function builds an Image, whose constructor
 * reorders the interleaved blocks into two row-major word arrays that Decode then only reads. For
 * each texel it sums the colours of four neighbouring blocks with undivided area weights, fetches
 * the modulation weight, and scales to bytes in one division at the end. Coordinates past an edge
 * wrap to the opposite one.
 */
#include "Runtime/Graphics/PVRTCDecoder.h"
#include <algorithm>
#include "Runtime/Utilities/dynamic_array.h"

// Each 64-bit block (little-endian) holds the modulation bits in its low word
// and two colours in its high one: B in bits 16-31, A in bits 1-15, and the
// modulation mode in bit 0. A texel's colours A and B are the bilinear blend
// of the four blocks whose centres surround it; its modulation weight (0-8 of
// 8) blends them. Colours are kept at 5 bits per channel and 4 for alpha.
namespace PVRTCDetail
{
struct Colour
{
    int32_t r, g, b, a;
};

// Repeats the top bit below the value so that the range ends stay exact: 15 gives 30 | 1 = 31, 8
// gives 17.
int32_t Expand4To5(int32_t v)
{
    return (v << 1) | (v >> 3);
}

int32_t Expand3To5(int32_t v)
{
    return (v << 2) | (v >> 1);
}

Colour UnpackColourB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000)
        return {int32_t(c >> 10) & 31, int32_t(c >> 5) & 31, int32_t(c) & 31, 15};
    // Three alpha bits doubled reach at most 14, so only the 5-bit form above is fully opaque.
    return {Expand4To5(int32_t(c >> 8) & 15), Expand4To5(int32_t(c >> 4) & 15), Expand4To5(int32_t(c) & 15),
            (int32_t(c >> 12) & 7) << 1};
}

Colour UnpackColourA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000)
        return {int32_t(c >> 10) & 31, int32_t(c >> 5) & 31, Expand4To5(int32_t(c >> 1) & 15), 15};
    // Blue is a bit shorter than in colour B because bit 0 belongs to the modulation mode; the
    // shift by 1 skips it.
    return {Expand4To5(int32_t(c >> 8) & 15), Expand4To5(int32_t(c >> 4) & 15), Expand3To5(int32_t(c >> 1) & 7),
            (int32_t(c >> 12) & 7) << 1};
}

uint32_t CeilPowerOfTwoBits(uint32_t n)
{
    uint32_t bits = 0;
    while ((1u << bits) < n)
        ++bits;
    return bits;
}

// The interleaved block order: y's bit below x's while both axes have bits,
// then the larger axis's remaining bits.
uint64_t MortonIndex(uint32_t x, uint32_t y, uint32_t bitsX, uint32_t bitsY)
{
    const uint32_t shared = std::min(bitsX, bitsY);
    uint64_t index = 0;
    for (uint32_t bit = 0; bit < shared; ++bit)
        index |= uint64_t((y >> bit) & 1) << (2 * bit) | uint64_t((x >> bit) & 1) << (2 * bit + 1);
    // On an 8 by 4 grid (3 and 2 bits), x = 5, y = 2 interleaves to 6; the leftover x bit, 5 >> 2
    // = 1, lands at bit 4, giving 22.
    const uint64_t rest = bitsX > bitsY ? (x >> shared) : (y >> shared);
    return index | rest << (2 * shared);
}

constexpr int32_t kFourLevelWeights[4] = {0, 3, 5, 8};

class Image
{
public:
    Image(bool twoBits, int32_t blocksX, int32_t blocksY, const uint8_t* source)
        : m_TwoBits(twoBits), m_BlockWidth(twoBits ? 8 : 4), m_BlocksX(blocksX), m_BlocksY(blocksY),
          m_Modulation(size_t(blocksX) * blocksY, 0u, kMemTempAlloc), m_ColourWord(size_t(blocksX) * blocksY, 0u, kMemTempAlloc)
    {
        const uint32_t bitsX = CeilPowerOfTwoBits(uint32_t(blocksX)), bitsY = CeilPowerOfTwoBits(uint32_t(blocksY));
        const uint64_t count = uint64_t(blocksX) * uint64_t(blocksY);
        for (int32_t by = 0; by < blocksY; ++by)
            for (int32_t bx = 0; bx < blocksX; ++bx)
            {
                // A grid that is not a power of two has no Morton slot for
                // some blocks inside the source: those read as zero.
                const uint64_t index = MortonIndex(uint32_t(bx), uint32_t(by), bitsX, bitsY);
                // In a 3 by 3 grid block (2, 1) gets index 9, equal to the count, so its bytes
                // would lie past the source's blocks.
                if (index >= count)
                    continue;
                const uint8_t* p = source + index * 8;
                const size_t at = size_t(by) * blocksX + bx;
                m_Modulation[at] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                m_ColourWord[at] = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
            }
    }

    void Decode(int32_t width, int32_t height, uint8_t* rgba) const
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                DecodeTexel(x, y, rgba + (size_t(y) * width + x) * 4);
    }

private:
    size_t BlockAt(int32_t x, int32_t y) const
    {
        const int32_t bx = ((x / m_BlockWidth) % m_BlocksX + m_BlocksX) % m_BlocksX;
        const int32_t by = ((y / 4) % m_BlocksY + m_BlocksY) % m_BlocksY;
        return size_t(by) * m_BlocksX + bx;
    }

    int32_t WrapX(int32_t x) const
    {
        const int32_t span = m_BlocksX * m_BlockWidth;
        // The second modulo is for negatives, as % keeps the sign: with a span of 8, -1 becomes 7.
        return (x % span + span) % span;
    }

    int32_t WrapY(int32_t y) const
    {
        const int32_t span = m_BlocksY * 4;
        return (y % span + span) % span;
    }

    // The stored weight of texel (x, y), wrapped into the grid; for the
    // interpolating 2-bit mode only the checkerboard's stored texels.
    int32_t StoredWeight(int32_t x, int32_t y, bool& punchThrough) const
    {
        x = WrapX(x);
        y = WrapY(y);
        const size_t block = BlockAt(x, y);
        uint32_t bits = m_Modulation[block];
        const bool mode = (m_ColourWord[block] & 1) != 0;
        const int32_t lx = x % m_BlockWidth, ly = y % 4;
        punchThrough = false;
        if (!m_TwoBits)
        {
            const int32_t value = int32_t(bits >> (2 * (ly * 4 + lx))) & 3;
            if (!mode)
                return kFourLevelWeights[value];
            // Value 2 blends halfway like value 1, but also makes DecodeTexel write alpha 0.
            punchThrough = value == 2;
            return value == 0 ? 0 : value == 3 ? 8 : 4;
        }
        if (!mode)
            return (bits >> (ly * 8 + lx)) & 1 ? 8 : 0;
        // Bits 0 and 20 are the low bits of the slots for texels (0, 0) and (4, 2), but also
        // choose the averaging in Weight. A slot that lends its low bit gets its high bit copied
        // there, leaving weights 0 and 8. Bit 20 is lent only when bit 0 is set.
        if (bits & 1)
            bits = (bits & ~(1u << 20)) | ((bits >> 21) & 1) << 20;
        bits = (bits & ~1u) | ((bits >> 1) & 1);
        const int32_t slot = (ly * 8 + lx) / 2;
        return kFourLevelWeights[(bits >> (2 * slot)) & 3];
    }

    int32_t Weight(int32_t x, int32_t y, bool& punchThrough) const
    {
        const size_t block = BlockAt(WrapX(x), WrapY(y));
        const bool interpolating = m_TwoBits && (m_ColourWord[block] & 1) != 0;
        const int32_t lx = WrapX(x) % m_BlockWidth, ly = WrapY(y) % 4;
        // Texels with an even lx + ly have a stored weight. The neighbours of an odd one are all
        // even, also across block edges and wraps since block sizes are even, and StoredWeight
        // reads each by its own block's mode.
        if (!interpolating || ((lx ^ ly) & 1) == 0)
            return StoredWeight(x, y, punchThrough);
        punchThrough = false;
        bool ignored = false;
        const uint32_t bits = m_Modulation[block];
        const int32_t left = StoredWeight(x - 1, y, ignored), right = StoredWeight(x + 1, y, ignored);
        const int32_t up = StoredWeight(x, y - 1, ignored), down = StoredWeight(x, y + 1, ignored);
        if ((bits & 1) == 0)
            return (left + right + up + down + 2) / 4;
        // Bit 20 picks the pair to average: above and below when set, left and right when clear.
        // Halves round up: 3 and 8 give 6.
        if (bits & (1u << 20))
            return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }

    void DecodeTexel(int32_t x, int32_t y, uint8_t* out) const
    {
        const int32_t bw = m_BlockWidth, bh = 4;
        // Block colours sit at block centres, hence the shift by half a block. With 4-texel blocks
        // x = 0 gives fx = -2, x0 = -1, u = 2: half from the wrapped block, half from block 0.
        // Division alone would truncate -2 / 4 to 0.
        const int32_t fx = x - bw / 2, fy = y - bh / 2;
        const int32_t x0 = fx < 0 ? -1 : fx / bw, y0 = fy < 0 ? -1 : fy / bh;
        const int32_t u = fx - x0 * bw, v = fy - y0 * bh;
        const int32_t weights[4] = {(bw - u) * (bh - v), u * (bh - v), (bw - u) * v, u * v};
        const int32_t cornersX[4] = {x0, x0 + 1, x0, x0 + 1}, cornersY[4] = {y0, y0, y0 + 1, y0 + 1};
        Colour a{0, 0, 0, 0}, b{0, 0, 0, 0};
        for (int32_t i = 0; i < 4; ++i)
        {
            const size_t block = BlockAt(WrapX(cornersX[i] * bw), WrapY(cornersY[i] * bh));
            const Colour ca = UnpackColourA(m_ColourWord[block]), cb = UnpackColourB(m_ColourWord[block]);
            a = {a.r + ca.r * weights[i], a.g + ca.g * weights[i], a.b + ca.b * weights[i], a.a + ca.a * weights[i]};
            b = {b.r + cb.r * weights[i], b.g + cb.g * weights[i], b.b + cb.b * weights[i], b.a + cb.a * weights[i]};
        }
        bool punchThrough = false;
        const int32_t m = Weight(x, y, punchThrough);
        // Blended channels run to 31 (15 for alpha) × area × 8.
        const int64_t scale = int64_t(bw) * bh * 8;
        // Adding half the divisor rounds to nearest. With 4 by 4 blocks, full red sums to 31 * 16
        // = 496, times 8 is 3968, equal to scale * top, so the byte is 255.
        auto toByte = [scale](int32_t ca, int32_t cb, int32_t m, int32_t top) {
            const int64_t blended = int64_t(ca) * (8 - m) + int64_t(cb) * m;
            return uint8_t((blended * 255 + scale * top / 2) / (scale * top));
        };
        out[0] = toByte(a.r, b.r, m, 31);
        out[1] = toByte(a.g, b.g, m, 31);
        out[2] = toByte(a.b, b.b, m, 31);
        out[3] = punchThrough ? 0 : toByte(a.a, b.a, m, 15);
    }

    bool m_TwoBits;
    int32_t m_BlockWidth;
    int32_t m_BlocksX;
    int32_t m_BlocksY;
    dynamic_array<uint32_t> m_Modulation;
    dynamic_array<uint32_t> m_ColourWord;
};
} // namespace PVRTCDetail

int32_t GetPVRTCBlockCountX(bool twoBitsPerPixel, int32_t width)
{
    const int32_t blockWidth = twoBitsPerPixel ? 8 : 4;
    // Each axis has at least two blocks: a 4 by 4 image at 4 bits still reads 2 by 2 blocks, 32
    // source bytes.
    return std::max(2, (width + blockWidth - 1) / blockWidth);
}

int32_t GetPVRTCBlockCountY(int32_t height)
{
    return std::max(2, (height + 3) / 4);
}

// The caller's rgba must hold width * height * 4 bytes, as rows are written without padding.
void DecodePVRTCImage(bool twoBitsPerPixel, int32_t width, int32_t height, const uint8_t* source, uint8_t* rgba)
{
    const PVRTCDetail::Image image(twoBitsPerPixel, GetPVRTCBlockCountX(twoBitsPerPixel, width),
                                   GetPVRTCBlockCountY(height), source);
    image.Decode(width, height, rgba);
}
