#pragma once
// Colour over time on [0, 1]: up to eight colour keys and eight alpha keys,
// blended linearly or held stepwise. Key times are 16-bit fixed point, 0-65535
// standing for 0-1. The field order is the stored layout.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// Four colours as lanes: r[i], g[i], b[i], a[i] belong to time i.
struct GradientColorLanes
{
    float r[4];
    float g[4];
    float b[4];
    float a[4];
};

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    static constexpr uint16_t kMaxTime = 65535;

    enum Mode : int32_t
    {
        kModeBlend = 0,
        kModeFixed = 1,
    };

    // Two white keys at 0 and 1, blend mode.
    Gradient();

    // Takes the first eight keys, sorts them by time (equal times keep their
    // order); fewer than two keys give a constant gradient.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);

    // Repair after reading from data: fewer than two keys of a kind become two
    // equal keys at 0 and 1; more than eight are cut to eight.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // Colour key i's colour is in r, g, b of key i; alpha key i's alpha in its a.
    ColorRGBAf& GetKey(int i) { return this->*kKeyFields[i]; }
    const ColorRGBAf& GetKey(int i) const { return this->*kKeyFields[i]; }
    uint16_t& GetColorTime(int i) { return this->*kColorTimeFields[i]; }
    uint16_t GetColorTime(int i) const { return this->*kColorTimeFields[i]; }
    uint16_t& GetAlphaTime(int i) { return this->*kAlphaTimeFields[i]; }
    uint16_t GetAlphaTime(int i) const { return this->*kAlphaTimeFields[i]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    Mode GetMode() const { return static_cast<Mode>(m_Mode); }
    void SetMode(Mode mode) { m_Mode = mode; }

    // Blend mode at four times.
    void EvaluateSIMD(const float times[4], GradientColorLanes& out) const;
    // Fixed mode: each lane takes the first key whose time is not below it.
    void EvaluateSIMDVariant(const float times[4], GradientColorLanes& out) const;
    // EvaluateSIMDVariant in fixed mode, EvaluateSIMD in blend mode.
    void EvaluateSIMDByMode(const float times[4], GradientColorLanes& out) const;
    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
    void EvaluateColor32x4(const float times[4], ColorRGBA out[4]) const;
    void EvaluateColor32x4Variant(const float times[4], ColorRGBA out[4]) const;
    // The fixed-mode variant unless the mode is blend.
    void EvaluateColor32x4ByMode(const float times[4], ColorRGBA out[4]) const;
    // One time, by mode, as bytes: the four-lane evaluation with the time in every lane.
    ColorRGBA EvaluateColor32(float time) const;

    // Same mode, counts, used key times and used keys (all four floats, bytewise).
    static const char* GetTypeString() { return "Gradient"; }
    // Eight colour keys, their times, the alpha times, the mode and the two
    // counts, then alignment; the counts are repaired after reading. Stored
    // version 1 (tolerant read only) kept its keys as four bytes each.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool operator==(const Gradient& other) const;
    bool operator!=(const Gradient& other) const { return !(*this == other); }

    ColorRGBAf key0, key1, key2, key3, key4, key5, key6, key7;
    uint16_t ctime0, ctime1, ctime2, ctime3, ctime4, ctime5, ctime6, ctime7;
    uint16_t atime0, atime1, atime2, atime3, atime4, atime5, atime6, atime7;
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

private:
    static constexpr ColorRGBAf Gradient::*kKeyFields[kMaxKeys] = {
        &Gradient::key0, &Gradient::key1, &Gradient::key2, &Gradient::key3,
        &Gradient::key4, &Gradient::key5, &Gradient::key6, &Gradient::key7};
    static constexpr uint16_t Gradient::*kColorTimeFields[kMaxKeys] = {
        &Gradient::ctime0, &Gradient::ctime1, &Gradient::ctime2, &Gradient::ctime3,
        &Gradient::ctime4, &Gradient::ctime5, &Gradient::ctime6, &Gradient::ctime7};
    static constexpr uint16_t Gradient::*kAlphaTimeFields[kMaxKeys] = {
        &Gradient::atime0, &Gradient::atime1, &Gradient::atime2, &Gradient::atime3,
        &Gradient::atime4, &Gradient::atime5, &Gradient::atime6, &Gradient::atime7};
};

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    transfer.SetVersion(2);
    bool keysDone = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        for (int i = 0; i < kMaxKeys; ++i)
        {
            ColorRGBAf& key = GetKey(i);
            if (transfer.IsVersionAtMost(1))
            {
                ColorRGBA bytes(0, 0, 0, 0);
                if (TransferFieldIgnoringTypeName(transfer, bytes, kKeyNames[i], kHideInEditorMask))
                    key = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
            }
            else
            {
                TransferFieldIgnoringTypeName(transfer, key, kKeyNames[i], kHideInEditorMask);
            }
        }
        keysDone = true;
    }
    if (!keysDone)
    {
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(GetKey(i), kKeyNames[i], kHideInEditorMask);
    }
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(GetColorTime(i), kColorTimeNames[i], kHideInEditorMask);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(GetAlphaTime(i), kAlphaTimeNames[i], kHideInEditorMask);
    transfer.Transfer(m_Mode, "m_Mode", kHideInEditorMask);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kHideInEditorMask);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        ValidateColorKeys();
        ValidateAlphaKeys();
    }
}

// True for the same gradient or equal ones; false when exactly one is null.
bool GradientsEqual(const Gradient* a, const Gradient* b);

// Placement construction of a default gradient, and the identity hook paired with it.
void ConstructGradient(void* memory);
void* ReturnSelf(void* gradient);

// The baked table the particle colour modules evaluate per particle.
struct PackedGradient
{
    static constexpr int kMaxEntries = 16;
    ColorRGBA colors[kMaxEntries];
    float times[kMaxEntries]; // sorted, padded with 1.0
    float invDeltas[kMaxEntries]; // [0] = 0, [i] = 1 / max(times[i] - times[i-1], 1e-6)
    int32_t count; // valid entries, 1-16
};

// Merges the colour and alpha key times, evaluates the gradient there.
void PackGradient(const Gradient& gradient, PackedGradient& out);

// A float colour as bytes: each channel clamped to [0, 1], times 255, plus
// 0.5, truncated (not a number gives 0).
ColorRGBA ColorToBytes(const ColorRGBAf& color);

// The 8-bit mix of two colours, channel by channel: a + floor(((b - a) * w +
// 128) / 256) with the difference signed and w from 0 (a) to 255. It is
// also the mix in 16-bit words with wrap-around.
uint32_t MixColorBytes(uint32_t a, uint32_t b, int32_t w);
// The mix weight of a random value in [0, 1]: r * 255 truncated.
int32_t ColorMixWeight(float r);

// Four times taken from a packed gradient in 8-bit steps. Blend keys: j is
// the first entry from 1 up whose time is above t (the last entry when none
// is), and the colour is MixColorBytes(colors[j - 1], colors[j], w) with w =
// clamp(t - times[j - 1], 0, 1) * invDeltas[j] * 255 truncated. Fixed keys:
// the first entry from 0 up whose time is above t, else the last one.
void EvaluatePackedGradientBlend(const PackedGradient& gradient, const float t[4], uint32_t out[4]);
void EvaluatePackedGradientFixed(const PackedGradient& gradient, const float t[4], uint32_t out[4]);

// Four particles' colours between two packed gradients: pair[0] the maximum
// gradient, pair[1] the minimum, each looked up with fixed keys when its
// flag says so, else blend keys; the two mixed by MixColorBytes(minimum,
// maximum, ColorMixWeight(r)).
template <bool MaxFixed, bool MinFixed>
void EvaluateTwoOptimizedGradients(const PackedGradient pair[2], const float t[4], const float r[4], uint32_t out[4]);
