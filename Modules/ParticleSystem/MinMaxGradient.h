#pragma once
// The value type of every colour particle setting: one colour, a gradient, a
// random pick between two colours or two gradients, or a random colour taken
// from a gradient. Gradients are allocated only when a mode needs them and
// are kept when the mode changes back.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4,
};

class MinMaxGradient
{
public:
    explicit MinMaxGradient(MemLabelId label = kMemParticles);
    MinMaxGradient(const MinMaxGradient&) = delete;
    MinMaxGradient& operator=(const MinMaxGradient&) = delete;
    ~MinMaxGradient();

    // White colours, existing gradients back to default, then SetMode.
    void Reset(uint16_t mode);
    // Creates the gradients the mode needs; never frees one.
    void SetMode(uint16_t mode);
    uint16_t GetMode() const { return m_State; }

    Gradient& GetMaxGradient();
    Gradient& GetMinGradient();
    bool HasMaxGradient() const { return m_MaxGradient != nullptr; }
    bool HasMinGradient() const { return m_MinGradient != nullptr; }
    // The gradients' modes (a gradient not made yet blends).
    Gradient::Mode MaxGradientMode() const { return MaxGradientOrDefault().GetMode(); }
    Gradient::Mode MinGradientMode() const { return MinGradientOrDefault().GetMode(); }
    // The gradients for reading; the default gradient stands in for one not made yet.
    const Gradient& MaxGradientOrDefault() const;
    const Gradient& MinGradientOrDefault() const;

    // Modes 1 and 4 pack the max gradient into out[0]; mode 3 also the min into out[1].
    void BuildOptimized(PackedGradient out[2]) const;

    // The colour at normalized time t for the random value r, as bytes (red
    // lowest): mode 0 the max colour; 1 the max gradient at t; 2 the two
    // colours mixed by r in float; 3 the min and max gradients at t, each by
    // its own mode, mixed in bytes (MixColorBytes by ColorMixWeight(r)); 4
    // and above the max gradient at r. Gradients are taken directly, in float.
    uint32_t EvaluateColor32(float t, float r) const;
    // The same for four times and random values.
    void EvaluateColor32x4(const float t[4], const float r[4], uint32_t out[4]) const;

    ColorRGBAf minColor;
    ColorRGBAf maxColor;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool UsesMaxGradient() const
    {
        return m_State == kMinMaxGradientGradient || m_State == kMinMaxGradientTwoGradients || m_State == kMinMaxGradientRandomColor;
    }
    bool UsesMinGradient() const { return m_State == kMinMaxGradientTwoGradients; }
    Gradient* NewGradient() const;

    template <class TransferFunction>
    void TransferColor(TransferFunction& transfer, ColorRGBAf& color, const char* name);

    MemLabelId m_Label;
    Gradient* m_MinGradient;
    Gradient* m_MaxGradient;
    uint16_t m_State;
};

template <class TransferFunction>
void MinMaxGradient::TransferColor(TransferFunction& transfer, ColorRGBAf& color, const char* name)
{
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Older data kept the colours as four bytes.
            ColorRGBA bytes(0, 0, 0, 0);
            if (TransferFieldIgnoringTypeName(transfer, bytes, name))
                color = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
            return;
        }
    }
    transfer.Transfer(color, name);
}

template <class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_State, "minMaxState");
    transfer.Align();
    TransferColor(transfer, minColor, "minColor");
    TransferColor(transfer, maxColor, "maxColor");
    Gradient scratchMax;
    Gradient scratchMin;
    transfer.Transfer(UsesMaxGradient() ? GetMaxGradient() : scratchMax, "maxGradient");
    transfer.Transfer(UsesMinGradient() ? GetMinGradient() : scratchMin, "minGradient");
}
