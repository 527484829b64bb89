#pragma once
// Pixel readers and writers of the conversion routines. A reader turns the
// bytes of one pixel into channels of one of three kinds (8-bit, float,
// half); a writer stores channels of one kind. Channels a source lacks read
// as 255, 1 or 1h, so a writer never needs to know its source.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Graphics/Blitter/BlitterRows.h"
#include "Runtime/Graphics/RGB9e5.h"
#include "Runtime/Math/Half.h"

namespace BlitterPixels
{
struct Argb8
{
    uint8_t a, r, g, b;
};
struct ArgbF
{
    float a, r, g, b;
};
struct ArgbH
{
    uint16_t a, r, g, b;
};

constexpr float kByteToFloat = 1.0f / 255.0f; // the single nearest to 1/255
constexpr uint16_t kHalfOne = 0x3C00;

inline float ByteToFloat(uint8_t v)
{
    return float(v) * kByteToFloat;
}

// NaN and negatives give 0.
inline uint8_t FloatToByte(float x)
{
    if (!(x > 0.0f))
        return 0;
    return uint8_t(int32_t(std::min(x, 1.0f) * 255.0f + 0.5f));
}

inline uint8_t E5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
inline uint8_t E6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Channel kind changes; every other pair of kinds goes through float.
inline ArgbF Widen(const Argb8& p) { return {ByteToFloat(p.a), ByteToFloat(p.r), ByteToFloat(p.g), ByteToFloat(p.b)}; }
inline Argb8 Narrow(const ArgbF& p) { return {FloatToByte(p.a), FloatToByte(p.r), FloatToByte(p.g), FloatToByte(p.b)}; }
inline ArgbH ToHalf(const ArgbF& p) { return {FloatToHalf(p.a), FloatToHalf(p.r), FloatToHalf(p.g), FloatToHalf(p.b)}; }
inline ArgbF FromHalf(const ArgbH& p) { return {HalfToFloat(p.a), HalfToFloat(p.r), HalfToFloat(p.g), HalfToFloat(p.b)}; }

template <class To> To ConvertChannels(const Argb8& p);
template <> inline Argb8 ConvertChannels<Argb8>(const Argb8& p) { return p; }
template <> inline ArgbF ConvertChannels<ArgbF>(const Argb8& p) { return Widen(p); }
template <> inline ArgbH ConvertChannels<ArgbH>(const Argb8& p) { return ToHalf(Widen(p)); }
template <class To> To ConvertChannels(const ArgbF& p);
template <> inline Argb8 ConvertChannels<Argb8>(const ArgbF& p) { return Narrow(p); }
template <> inline ArgbF ConvertChannels<ArgbF>(const ArgbF& p) { return p; }
template <> inline ArgbH ConvertChannels<ArgbH>(const ArgbF& p) { return ToHalf(p); }
template <class To> To ConvertChannels(const ArgbH& p);
template <> inline Argb8 ConvertChannels<Argb8>(const ArgbH& p) { return Narrow(FromHalf(p)); }
template <> inline ArgbF ConvertChannels<ArgbF>(const ArgbH& p) { return FromHalf(p); }
// Half to half keeps the bit patterns (NaN payloads included).
template <> inline ArgbH ConvertChannels<ArgbH>(const ArgbH& p) { return p; }

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void Store16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline float LoadFloat(const uint8_t* p) { float f; std::memcpy(&f, p, 4); return f; }
inline void StoreFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }
inline uint32_t Load32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Four 8-bit channels; A, R, G, B at the given byte positions.
template <int A, int R, int G, int B>
struct Bytes4
{
    using Pixel = Argb8;
    static constexpr uint8_t kA = A, kR = R, kG = G, kB = B;
    static constexpr uint32_t kBytes = 4;
    static Pixel Read(const uint8_t* p) { return {p[A], p[R], p[G], p[B]}; }
    static void Write(uint8_t* p, const Pixel& c) { p[A] = c.a, p[R] = c.r, p[G] = c.g, p[B] = c.b; }
};
using ARGB32 = Bytes4<0, 1, 2, 3>;
using RGBA32 = Bytes4<3, 0, 1, 2>;
using BGRA32 = Bytes4<3, 2, 1, 0>;
using ABGR32 = Bytes4<0, 3, 2, 1>;

template <int R, int G, int B>
struct Bytes3
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 3;
    static Pixel Read(const uint8_t* p) { return {255, p[R], p[G], p[B]}; }
    static void Write(uint8_t* p, const Pixel& c) { p[R] = c.r, p[G] = c.g, p[B] = c.b; }
};
using RGB24 = Bytes3<0, 1, 2>;
using BGR24 = Bytes3<2, 1, 0>;

struct Luminance8
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 1;
    static Pixel Read(const uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Write(uint8_t* p, const Pixel& c) { p[0] = Luminance(c.r, c.g, c.b); }
};

struct Alpha8
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 1;
    static Pixel Read(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Write(uint8_t* p, const Pixel& c) { p[0] = c.a; }
};

struct R8
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 1;
    static Pixel Read(const uint8_t* p) { return {255, p[0], 255, 255}; }
    static void Write(uint8_t* p, const Pixel& c) { p[0] = c.r; }
};

struct RG16
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 2;
    static Pixel Read(const uint8_t* p) { return {255, p[0], p[1], 255}; }
    static void Write(uint8_t* p, const Pixel& c) { p[0] = c.r, p[1] = c.g; }
};

// Grey from the top byte; written from red as r × 257.
struct R16
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 2;
    static Pixel Read(const uint8_t* p)
    {
        const uint8_t v = p[1];
        return {255, v, v, v};
    }
    static void Write(uint8_t* p, const Pixel& c) { Store16(p, c.r * 257u); }
};

struct RGB565
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 2;
    static Pixel Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {255, E5(v >> 11), E6((v >> 5) & 0x3F), E5(v & 0x1F)};
    }
    static void Write(uint8_t* p, const Pixel& c) { Store16(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }
};

struct ARGB1555
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 2;
    static Pixel Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {uint8_t((v >> 15) * 255), E5((v >> 10) & 0x1F), E5((v >> 5) & 0x1F), E5(v & 0x1F)};
    }
    static void Write(uint8_t* p, const Pixel& c)
    {
        Store16(p, (c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    }
};

// Four 4-bit fields of a little-endian word, A, R, G, B at the given shifts.
template <int A, int R, int G, int B>
struct Nibbles4
{
    using Pixel = Argb8;
    static constexpr uint32_t kBytes = 2;
    static uint8_t Field(uint32_t v, int shift) { return uint8_t(((v >> shift) & 0xF) * 17); }
    static Pixel Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Field(v, A), Field(v, R), Field(v, G), Field(v, B)};
    }
    static void Write(uint8_t* p, const Pixel& c)
    {
        Store16(p, (c.a >> 4) << A | (c.r >> 4) << R | (c.g >> 4) << G | (c.b >> 4) << B);
    }
};
using ARGB4444 = Nibbles4<12, 8, 4, 0>;
using RGBA4444 = Nibbles4<0, 12, 8, 4>;

// Float components at the given float positions; -1 marks a missing channel.
template <int A, int R, int G, int B, uint32_t Count>
struct Floats
{
    using Pixel = ArgbF;
    static constexpr uint32_t kBytes = 4 * Count;
    static float Get(const uint8_t* p, int i) { return i < 0 ? 1.0f : LoadFloat(p + 4 * i); }
    static void Put(uint8_t* p, int i, float v)
    {
        if (i >= 0)
            StoreFloat(p + 4 * i, v);
    }
    static Pixel Read(const uint8_t* p) { return {Get(p, A), Get(p, R), Get(p, G), Get(p, B)}; }
    static void Write(uint8_t* p, const Pixel& c) { Put(p, A, c.a), Put(p, R, c.r), Put(p, G, c.g), Put(p, B, c.b); }
};
using RFloat = Floats<-1, 0, -1, -1, 1>;
using RGFloat = Floats<-1, 0, 1, -1, 2>;
using RGBFloat = Floats<-1, 0, 1, 2, 3>;
using RGBAFloat = Floats<3, 0, 1, 2, 4>;
using ARGBFloat = Floats<0, 1, 2, 3, 4>;

template <int A, int R, int G, int B, uint32_t Count>
struct Halves
{
    using Pixel = ArgbH;
    static constexpr uint32_t kBytes = 2 * Count;
    static uint16_t Get(const uint8_t* p, int i) { return i < 0 ? kHalfOne : Load16(p + 2 * i); }
    static void Put(uint8_t* p, int i, uint16_t v)
    {
        if (i >= 0)
            Store16(p + 2 * i, v);
    }
    static Pixel Read(const uint8_t* p) { return {Get(p, A), Get(p, R), Get(p, G), Get(p, B)}; }
    static void Write(uint8_t* p, const Pixel& c) { Put(p, A, c.a), Put(p, R, c.r), Put(p, G, c.g), Put(p, B, c.b); }
};
using RHalf = Halves<-1, 0, -1, -1, 1>;
using RGHalf = Halves<-1, 0, 1, -1, 2>;
using RGBAHalf = Halves<3, 0, 1, 2, 4>;

struct RGB9e5Float
{
    using Pixel = ArgbF;
    static constexpr uint32_t kBytes = 4;
    static Pixel Read(const uint8_t* p)
    {
        const RGB9e5Color c = UnpackRGB9e5(Load32(p));
        return {c.a, c.r, c.g, c.b};
    }
    static void Write(uint8_t* p, const Pixel& c) { Store32(p, PackRGB9e5(c.r, c.g, c.b)); }
};

// ARGB32 read for the shared-exponent packing: bytes divided by 255.
struct ARGB32Divided
{
    using Pixel = ArgbF;
    static constexpr uint32_t kBytes = 4;
    static Pixel Read(const uint8_t* p) { return {1.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}; }
};

// R16 read as float: the value over 65535 in all four channels.
struct R16Divided
{
    using Pixel = ArgbF;
    static constexpr uint32_t kBytes = 2;
    static Pixel Read(const uint8_t* p)
    {
        const float v = Load16(p) / 65535.0f;
        return {v, v, v, v};
    }
};

// R16 written from the first float of an ARGBFloat pixel (its alpha position)
// × 65535, toward zero; clamped to the 32-bit range (NaN to 0) before the low
// 16 bits are kept, so that no input is undefined.
struct R16FromFirstFloat
{
    using Pixel = ArgbF;
    static constexpr uint32_t kBytes = 2;
    static void Write(uint8_t* p, const Pixel& c)
    {
        const float x = c.a * 65535.0f;
        int32_t v = 0;
        if (x >= 2147483648.0f)
            v = INT32_MAX;
        else if (x > -2147483648.0f)
            v = int32_t(x);
        else if (x <= -2147483648.0f)
            v = INT32_MIN;
        Store16(p, uint32_t(v) & 0xFFFF);
    }
};

template <class Reader, class Writer>
inline void ConvertPixel(const uint8_t* src, uint8_t* dst)
{
    Writer::Write(dst, ConvertChannels<typename Writer::Pixel>(Reader::Read(src)));
}

// The per-pixel routine of a pair.
template <class Reader, class Writer>
void ConvertRow(const BlitRowJob& job)
{
    const uint8_t* src = job.src;
    uint8_t* dst = job.dst;
    for (size_t i = 0; i < job.count; ++i, src += Reader::kBytes, dst += Writer::kBytes)
        ConvertPixel<Reader, Writer>(src, dst);
}
} // namespace BlitterPixels
