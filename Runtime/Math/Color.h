#pragma once
// Colours: four floats, or four bytes in r, g, b, a order (r in the lowest byte of the packed value).
#include <cstdint>

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    constexpr bool operator==(const ColorRGBAf&) const = default;
};

struct ColorRGBA
{
    uint8_t r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA = 255) : r(inR), g(inG), b(inB), a(inA) {}

    static constexpr ColorRGBA FromUInt32(uint32_t packed)
    {
        return ColorRGBA(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                         static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24));
    }
    constexpr uint32_t GetUInt32() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    constexpr bool operator==(const ColorRGBA&) const = default;
};
