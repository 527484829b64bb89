/*
 * Converts the raw bytes of one pixel to a colour and back. The byte routines handle the formats
 * made of small integer fields; the float routines handle float, half and packed layouts at their
 * own precision and pass the remaining formats on to the byte routines. The two routines ending in
 * Any close the gap the other way, taking a byte colour to or from a float layout. Pointers and
 * pixel sizes are not checked, so the caller must supply a whole pixel. A false result leaves the
 * output colour or the pixel untouched, and logging it is left to the caller.
 */
#pragma once
// The per-pixel layouts behind PixelAccess: one inline routine per direction
// and colour type, so that rectangle loops instantiated for one format fold
// the format switch away. Each answers false for a format it does not know.
#include <cstdint>
#include <cstring>
#include "Runtime/Graphics/RGB9e5.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"

namespace PixelCodec
{
// Errors of the pixel access code, logged against the image source file.
void LogImageError(const char* message);
// "Unsupported TextureFormat(%d) for GetPixel operations." / "... SetPixel ...".
void LogUnsupportedGetPixel(int32_t format);
void LogUnsupportedSetPixel(int32_t format);

// Reading multiplies by this factor, and QuantizeByte rounds to nearest, so a byte survives the
// trip through float and back unchanged.
constexpr float kByteToFloat = 1.0f / 255.0f;

// ⌊clamp(v, 0, 1) × n + 0.5⌋, NaN as 0.
inline uint32_t Quantize(float v, float n)
{
    // Written as a negation because NaN fails every comparison; testing v <= 0 would let NaN reach
    // the integer conversion, which is undefined for it.
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        v = 1.0f;
    // The result never exceeds n, so callers can shift it into a field of matching width without
    // spilling into the next. With n = 31, 0.5 gives 15.5 + 0.5 = 16.
    return uint32_t(v * n + 0.5f);
}
inline uint8_t QuantizeByte(float v)
{
    return uint8_t(Quantize(v, 255.0f));
}
inline ColorRGBA QuantizeColor(const ColorRGBAf& c)
{
    return ColorRGBA(QuantizeByte(c.r), QuantizeByte(c.g), QuantizeByte(c.b), QuantizeByte(c.a));
}
inline ColorRGBAf ByteColorToFloat(const ColorRGBA& c)
{
    return ColorRGBAf(c.r * kByteToFloat, c.g * kByteToFloat, c.b * kByteToFloat, c.a * kByteToFloat);
}

// The load and store helpers go through memcpy, so p needs no alignment, and values are in the
// byte order of the host.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v)
{
    // Only the low 16 bits are kept.
    const uint16_t s = uint16_t(v);
    std::memcpy(p, &s, 2);
}
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
// The index counts floats, not bytes; the half versions below count halves in the same way.
inline float LoadFloat(const uint8_t* p, int32_t index)
{
    float v;
    std::memcpy(&v, p + 4 * index, 4);
    return v;
}
inline void StoreFloat(uint8_t* p, int32_t index, float v)
{
    std::memcpy(p + 4 * index, &v, 4);
}
inline float LoadHalf(const uint8_t* p, int32_t index)
{
    return HalfToFloat(Load16(p + 2 * index));
}
inline void StoreHalf(uint8_t* p, int32_t index, float v)
{
    Store16(p + 2 * index, FloatToHalf(v));
}

inline ColorRGBAf UnpackSharedExponent(uint32_t packed)
{
    const RGB9e5Color c = UnpackRGB9e5(packed);
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}

// Widens an n-bit field to 8 bits by repeating its top bits.
inline uint8_t Replicate5(uint32_t v)
{
    // The field must already be masked to 5 bits, or the second term picks up stray bits. 31
    // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132, so both ends of the range are reached
    // exactly.
    return uint8_t((v << 3) | (v >> 2));
}
inline uint8_t Replicate6(uint32_t v)
{
    // The same for 6 bits: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
    return uint8_t((v << 2) | (v >> 4));
}

// Formats whose byte colour is their native form: the float colour passes through bytes.
inline bool ReadBytePixel(const uint8_t* p, int32_t format, ColorRGBA& out)
{
    // Colour channels that a format lacks read as 255, except that Luminance8 repeats its one
    // value in red, green and blue.
    switch (format)
    {
        case kTexFormatAlpha8: out = ColorRGBA(255, 255, 255, p[0]); return true;
        case kTexFormatARGB4444:
        {
            const uint32_t v = Load16(p);
            // Multiplying by 17 repeats the 4 bits in both halves of the byte, so 15 becomes 255.
            // The value 0xF84C gives alpha 255, red 136, green 68 and blue 204.
            out = ColorRGBA(uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17),
                            uint8_t((v >> 12) * 17));
            return true;
        }
        case kTexFormatRGB24: out = ColorRGBA(p[0], p[1], p[2], 255); return true;
        case kTexFormatRGBA32: out = ColorRGBA(p[0], p[1], p[2], p[3]); return true;
        case kTexFormatARGB32: out = ColorRGBA(p[1], p[2], p[3], p[0]); return true;
        case kTexFormatRGB565:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA(Replicate5(v >> 11), Replicate6((v >> 5) & 63), Replicate5(v & 31), 255);
            return true;
        }
        case kTexFormatBGR24: out = ColorRGBA(p[2], p[1], p[0], 255); return true;
        // Keeps the high byte without rounding; ReadFloatPixel uses all 16 bits.
        case kTexFormatR16: out = ColorRGBA(uint8_t(Load16(p) >> 8), 255, 255, 255); return true;
        case kTexFormatRGBA4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA(uint8_t((v >> 12) * 17), uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17),
                            uint8_t((v & 15) * 17));
            return true;
        }
        case kTexFormatBGRA32: out = ColorRGBA(p[2], p[1], p[0], p[3]); return true;
        case kTexFormatRG16: out = ColorRGBA(p[0], p[1], 255, 255); return true;
        case kTexFormatR8: out = ColorRGBA(p[0], 255, 255, 255); return true;
        case kTexFormatABGR32: out = ColorRGBA(p[3], p[2], p[1], p[0]); return true;
        case kTexFormatLuminance8: out = ColorRGBA(p[0], p[0], p[0], 255); return true;
        case kTexFormatARGB1555:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA(Replicate5((v >> 10) & 31), Replicate5((v >> 5) & 31), Replicate5(v & 31),
                            (v & 0x8000) ? 255 : 0);
            return true;
        }
        // Float, half and shared-exponent formats end here, which is how ReadBytePixelAny knows to
        // go through float.
        default: return false;
    }
}

inline bool ReadFloatPixel(const uint8_t* p, int32_t format, ColorRGBAf& out)
{
    // Packed fields are divided by their own maximum instead of being widened to bytes first: a
    // 5-bit 16 reads as 16 / 31, about 0.516, not 132 / 255. Float and half values come out
    // unclamped, so they may lie outside 0 to 1.
    switch (format)
    {
        case kTexFormatAlpha8: out = ColorRGBAf(1.0f, 1.0f, 1.0f, p[0] * kByteToFloat); return true;
        case kTexFormatARGB4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f);
            return true;
        }
        case kTexFormatARGBFloat:
            // Alpha is stored first, so red, green and blue start at index 1.
            out = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
            return true;
        case kTexFormatRGB565:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
            return true;
        }
        case kTexFormatR16: out = ColorRGBAf(Load16(p) / 65535.0f, 1.0f, 1.0f, 1.0f); return true;
        case kTexFormatRGBA4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
            return true;
        }
        case kTexFormatRHalf: out = ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f); return true;
        case kTexFormatRGHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f); return true;
        case kTexFormatRGBAHalf:
            out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3));
            return true;
        case kTexFormatRFloat: out = ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f); return true;
        case kTexFormatRGFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f); return true;
        case kTexFormatRGBAFloat:
            out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
            return true;
        case kTexFormatRGB9e5Float: out = UnpackSharedExponent(Load32(p)); return true;
        case kTexFormatRGBFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f); return true;
        case kTexFormatLuminance8:
        {
            const float l = p[0] * kByteToFloat;
            out = ColorRGBAf(l, l, l, 1.0f);
            return true;
        }
        case kTexFormatARGB1555:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf(((v >> 10) & 31) / 31.0f, ((v >> 5) & 31) / 31.0f, (v & 31) / 31.0f, (v & 0x8000) ? 1.0f : 0.0f);
            return true;
        }
        default:
        {
            // Reached by the formats that store each channel as a whole byte, such as RGB24 and
            // BGRA32, where going through bytes loses nothing.
            ColorRGBA bytes;
            if (!ReadBytePixel(p, format, bytes))
                return false;
            out = ByteColorToFloat(bytes);
            return true;
        }
    }
}

// The float-native formats read as bytes through their float colour.
inline bool ReadBytePixelAny(const uint8_t* p, int32_t format, ColorRGBA& out)
{
    // The order decides the result for formats that both routines know. An R16 value of 0x00FF
    // gives red 0 here, whereas the float path would round it to 1.
    if (ReadBytePixel(p, format, out))
        return true;
    ColorRGBAf color;
    if (!ReadFloatPixel(p, format, color))
        return false;
    // Values outside 0 to 1 are clamped at this point, so a float channel of 2.5 becomes 255 and
    // NaN becomes 0.
    out = QuantizeColor(color);
    return true;
}

inline bool WriteBytePixel(uint8_t* p, const ColorRGBA& c, int32_t format)
{
    // Narrow fields keep the top bits of each byte without rounding. Bytes produced by
    // ReadBytePixel for the same format come back exactly, since (15 × 17) >> 4 is 15 and 132 >> 3
    // is 16.
    switch (format)
    {
        case kTexFormatAlpha8: p[0] = c.a; return true;
        case kTexFormatARGB4444:
            Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
            return true;
        case kTexFormatRGB24: p[0] = c.r, p[1] = c.g, p[2] = c.b; return true;
        case kTexFormatRGBA32: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; return true;
        case kTexFormatARGB32: p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b; return true;
        case kTexFormatRGB565: Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); return true;
        case kTexFormatBGR24: p[0] = c.b, p[1] = c.g, p[2] = c.r; return true;
        // The byte goes into the high half and the low half is zero, so 255 is stored as 0xFF00.
        case kTexFormatR16: Store16(p, uint32_t(c.r) << 8); return true;
        case kTexFormatRGBA4444:
            Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
            return true;
        case kTexFormatBGRA32: p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a; return true;
        case kTexFormatRG16: p[0] = c.r, p[1] = c.g; return true;
        case kTexFormatR8: p[0] = c.r; return true;
        case kTexFormatABGR32: p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r; return true;
        // The weighted sum is truncated: pure green gives 149.685 and stores 149.
        case kTexFormatLuminance8: p[0] = uint8_t(0.299f * c.r + 0.587f * c.g + 0.114f * c.b); return true;
        case kTexFormatARGB1555:
            // Alpha keeps only its top bit, so 128 and above count as opaque.
            Store16(p, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
            return true;
        default: return false;
    }
}

// Float-native formats take the colour as it is; byte-native ones through bytes.
inline bool WriteFloatPixel(uint8_t* p, const ColorRGBAf& c, int32_t format)
{
    // Packed formats are rounded once, straight to their field width. A red of 0.98 stores 30 in
    // RGB565, while a detour through bytes would give 250 >> 3 = 31.
    switch (format)
    {
        case kTexFormatAlpha8: p[0] = uint8_t(Quantize(c.a, 255.0f)); return true;
        case kTexFormatARGB4444:
            Store16(p, (Quantize(c.a, 15.0f) << 12) | (Quantize(c.r, 15.0f) << 8) | (Quantize(c.g, 15.0f) << 4) |
                           Quantize(c.b, 15.0f));
            return true;
        case kTexFormatARGBFloat:
            StoreFloat(p, 0, c.a), StoreFloat(p, 1, c.r), StoreFloat(p, 2, c.g), StoreFloat(p, 3, c.b);
            return true;
        case kTexFormatRGB565:
            Store16(p, (Quantize(c.r, 31.0f) << 11) | (Quantize(c.g, 63.0f) << 5) | Quantize(c.b, 31.0f));
            return true;
        case kTexFormatR16: Store16(p, Quantize(c.r, 65535.0f)); return true;
        case kTexFormatRGBA4444:
            Store16(p, (Quantize(c.r, 15.0f) << 12) | (Quantize(c.g, 15.0f) << 8) | (Quantize(c.b, 15.0f) << 4) |
                           Quantize(c.a, 15.0f));
            return true;
        case kTexFormatRHalf: StoreHalf(p, 0, c.r); return true;
        case kTexFormatRGHalf: StoreHalf(p, 0, c.r), StoreHalf(p, 1, c.g); return true;
        case kTexFormatRGBAHalf:
            StoreHalf(p, 0, c.r), StoreHalf(p, 1, c.g), StoreHalf(p, 2, c.b), StoreHalf(p, 3, c.a);
            return true;
        case kTexFormatRFloat: StoreFloat(p, 0, c.r); return true;
        case kTexFormatRGFloat: StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g); return true;
        case kTexFormatRGBAFloat:
            StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g), StoreFloat(p, 2, c.b), StoreFloat(p, 3, c.a);
            return true;
        // Alpha is not passed on, as the layout has no room for it.
        case kTexFormatRGB9e5Float: Store32(p, PackRGB9e5(c.r, c.g, c.b)); return true;
        case kTexFormatRGBFloat: StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g), StoreFloat(p, 2, c.b); return true;
        // The weights are applied before the clamp, so a channel above 1 still raises the sum: red
        // 2 alone gives 0.598 and stores 152.
        case kTexFormatLuminance8: p[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255.0f)); return true;
        case kTexFormatARGB1555:
        {
            // Clamping first keeps a + 0.5 below 2, so the shifted value stays within bit 15.
            // Alpha of 0.5 or more sets the bit, and NaN clears it.
            const float a = c.a > 0.0f ? (c.a < 1.0f ? c.a : 1.0f) : 0.0f;
            Store16(p, (uint32_t(a + 0.5f) << 15) | (Quantize(c.r, 31.0f) << 10) | (Quantize(c.g, 31.0f) << 5) |
                           Quantize(c.b, 31.0f));
            return true;
        }
        default: return WriteBytePixel(p, QuantizeColor(c), format);
    }
}

// The byte colour into float-native formats, each byte / 255; ARGBFloat takes no byte colour.
inline bool WriteBytePixelAny(uint8_t* p, const ColorRGBA& c, int32_t format)
{
    // The formats listed here are the ones WriteBytePixel does not know. R16 and the packed
    // formats take the default path and so are truncated from bytes, not rounded from float.
    switch (format)
    {
        case kTexFormatARGBFloat: return false;
        case kTexFormatRHalf:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
        case kTexFormatRFloat:
        case kTexFormatRGFloat:
        case kTexFormatRGBAFloat:
        case kTexFormatRGB9e5Float:
        case kTexFormatRGBFloat: return WriteFloatPixel(p, ByteColorToFloat(c), format);
        default: return WriteBytePixel(p, c, format);
    }
}
} // namespace PixelCodec
