#pragma once
// Colours: four floats, or four bytes in r, g, b, a order (r in the lowest byte of the packed value).
#include <cstdint>
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    constexpr bool operator==(const ColorRGBAf&) const = default;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMathValueFlag);
        transfer.Transfer(r, "r", kHideInEditorMask);
        transfer.Transfer(g, "g", kHideInEditorMask);
        transfer.Transfer(b, "b", kHideInEditorMask);
        transfer.Transfer(a, "a", kHideInEditorMask);
    }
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

    static const char* GetTypeString() { return "ColorRGBA"; }
    // Stored as one "unsigned int" whose bytes keep the stored order r, g, b,
    // a: data of the other byte order, swapped once by the tolerant reader's
    // value rule, is swapped back. An absent or unconvertible value is kept.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba = 0;
        __builtin_memcpy(&rgba, this, sizeof(rgba));
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            ConversionFunction conversion = nullptr;
            const int32_t answer = transfer.BeginTransfer("rgba", "unsigned int", &conversion, false);
            if (answer == 0)
                return;
            transfer.EndTransfer();
            if (answer == -1 && !conversion)
                return;
        }
        transfer.Transfer(rgba, "rgba", kHideInEditorMask);
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.SwapsEndianness())
                rgba = __builtin_bswap32(rgba);
        }
        if constexpr (TransferFunction::IsReading())
            __builtin_memcpy(static_cast<void*>(this), &rgba, sizeof(rgba));
    }
};
