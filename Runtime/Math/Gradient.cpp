/*
 * Holds colour and alpha keys as two separately timed lists that share key slots, and turns times
 * into colours by two routes. The direct route scales four times to the 16-bit key units and walks
 * each list once for the group, blending or stepping. The other samples the direct route into a
 * PackedGradient, a merged time table with byte colours, and later looks times up there. The
 * setters sort and then validate, and evaluation counts on that order.
 */
#include "Runtime/Math/Gradient.h"
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include "Runtime/Math/Simd/Float4.h"

using namespace math4;

// The keys fill 128 bytes and each time list 16 more, followed by the two counts and the mode.
// Reordering members breaks this layout and stops the build here.
static_assert(offsetof(Gradient, ctime0) == 128 && offsetof(Gradient, atime0) == 144);
static_assert(offsetof(Gradient, m_NumColorKeys) == 160 && offsetof(Gradient, m_Mode) == 164);
static_assert(sizeof(Gradient) == 168);

namespace
{
constexpr float kTimeScale = 65535.0f;
constexpr float kPackedTimeScale = 1.5259022e-5f; // 1 / 65535
// Smallest time gap that gets inverted, so keys at equal times never cause a division by zero.
// BlendKind applies it to times in 0..65535, PackGradient to times in 0..1.
constexpr float kMinDelta = 1e-6f;

int ClampedCount(uint8_t count)
{
    return count < Gradient::kMaxKeys ? count : Gradient::kMaxKeys;
}

// clamp(time, 0, 1) * 65535, rounded; NaN gives 0.
uint16_t TimeToFixed(float time)
{
    const float clamped = time > 0.0f ? (time < 1.0f ? time : 1.0f) : 0.0f;
    return static_cast<uint16_t>(clamped * kTimeScale + 0.5f);
}

uint8_t ChannelToByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Expects lanes of all ones or all zeros. The bits are copied out because an all-ones lane is a
// NaN as a float and could not be compared as one.
bool AllLanes(float4 mask)
{
    uint32_t bits[4];
    float lanes[4];
    Store(lanes, mask);
    std::memcpy(bits, lanes, sizeof(bits));
    return (bits[0] & bits[1] & bits[2] & bits[3]) != 0;
}

bool AnyLane(float4 mask)
{
    uint32_t bits[4];
    float lanes[4];
    Store(lanes, mask);
    std::memcpy(bits, lanes, sizeof(bits));
    return (bits[0] | bits[1] | bits[2] | bits[3]) != 0;
}

float4 Or(float4 a, float4 b)
{
    // (a & a) | (~a & b) for masks.
    return Select(a, a, b);
}

// Which key kind an evaluation walks: the colour keys with their r, g, b, or
// the alpha keys with their a.
struct KeyKind
{
    int count;
    uint16_t (Gradient::*time)(int) const;
    bool colour;
};

float4 KeyTime(const Gradient& g, const KeyKind& kind, int i)
{
    return Splat(static_cast<float>((g.*kind.time)(i)));
}

// For alpha only out[0] is written, so callers loop over their channel count and never read the
// rest.
void SplatKey(const Gradient& g, const KeyKind& kind, int i, float4 out[3])
{
    const ColorRGBAf& key = g.GetKey(i);
    if (kind.colour)
    {
        out[0] = Splat(key.r);
        out[1] = Splat(key.g);
        out[2] = Splat(key.b);
    }
    else
    {
        out[0] = Splat(key.a);
    }
}

// Clamps the scaled times to the first and last key time.
float4 ClampedTimes(const Gradient& g, const KeyKind& kind, float4 scaled)
{
    return Min(Max(scaled, KeyTime(g, kind, 0)), KeyTime(g, kind, kind.count - 1));
}

// Each lane takes the first segment whose end is at or after its time, while all four walk the
// keys together. Keys at 0, 0.25 and 1 are stored as 0, 16384 and 65535; time 0.5 scales to
// 32767.5, and f = 16383.5 / 49151, a third of the way from the second key to the third.
void BlendKind(const Gradient& g, const KeyKind& kind, float4 scaled, float4 result[3])
{
    const int channels = kind.colour ? 3 : 1;
    const float4 t = ClampedTimes(g, kind, scaled);
    int first = 1;
    while (first < kind.count - 1 && !AnyLane(GreaterEqual(KeyTime(g, kind, first), t)))
        ++first;

    float4 done = Zero();
    float4 previous[3];
    SplatKey(g, kind, first - 1, previous);
    for (int j = first; j < kind.count && !AllLanes(done); ++j)
    {
        const float4 start = KeyTime(g, kind, j - 1);
        const float4 end = KeyTime(g, kind, j);
        const float4 f = Min((t - start) * Rcp(Max(end - start, Splat(kMinDelta))), Splat(1.0f));
        float4 next[3];
        SplatKey(g, kind, j, next);
        for (int c = 0; c < channels; ++c)
            result[c] = Select(done, result[c], previous[c] + f * (next[c] - previous[c]));
        // Updated after the write, so the segment that reaches a lane's time is still stored and
        // later ones are not.
        done = Or(done, GreaterEqual(end, t));
        for (int c = 0; c < channels; ++c)
            previous[c] = next[c];
    }
}

// A key's value holds from just after the previous key up to and including its own time. With keys
// at 0, 0.25 and 1, time 0.1 gives the value of the key at 0.25.
void FixedKind(const Gradient& g, const KeyKind& kind, float4 scaled, float4 result[3])
{
    const int channels = kind.colour ? 3 : 1;
    const float4 t = ClampedTimes(g, kind, scaled);
    float4 done = Zero();
    for (int j = 0; j < kind.count && !AllLanes(done); ++j)
    {
        const float4 take = Select(done, Zero(), GreaterEqual(KeyTime(g, kind, j), t));
        float4 key[3];
        SplatKey(g, kind, j, key);
        for (int c = 0; c < channels; ++c)
            result[c] = Select(take, key[c], result[c]);
        done = Or(done, take);
    }
}

using KindEvaluator = void (*)(const Gradient&, const KeyKind&, float4, float4[3]);

void EvaluateLanes(const Gradient& g, const float times[4], KindEvaluator evaluate, GradientColorLanes& out)
{
    const float4 scaled = Load(times) * Splat(kTimeScale);
    float4 rgb[3] = {Splat(1.0f), Splat(1.0f), Splat(1.0f)};
    float4 alpha[3] = {Splat(1.0f), Splat(1.0f), Splat(1.0f)};
    const KeyKind colour{ClampedCount(g.m_NumColorKeys), &Gradient::GetColorTime, true};
    const KeyKind alphaKind{ClampedCount(g.m_NumAlphaKeys), &Gradient::GetAlphaTime, false};
    // With fewer than two keys a kind is not evaluated and its channels stay at 1.
    if (colour.count > 1)
        evaluate(g, colour, scaled, rgb);
    if (alphaKind.count > 1)
        evaluate(g, alphaKind, scaled, alpha);
    Store(out.r, rgb[0]);
    Store(out.g, rgb[1]);
    Store(out.b, rgb[2]);
    Store(out.a, alpha[0]);
}

void PackLanes(const GradientColorLanes& lanes, ColorRGBA out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = ColorRGBA(ChannelToByte(lanes.r[i]), ChannelToByte(lanes.g[i]), ChannelToByte(lanes.b[i]),
                           ChannelToByte(lanes.a[i]));
    }
}

// Sorts by stepping back after every swap; equal values keep their order.
template <class Less, class Swap>
void StepBackSort(int count, Less less, Swap swap)
{
    int j = 0;
    while (j < count - 1)
    {
        // After a swap the smaller value may also belong before its new neighbour, hence the step
        // back: 3, 1, 2 becomes 1, 3, 2, then 1, 2, 3. less must be strict, or equal values would
        // swap for ever.
        if (less(j + 1, j))
        {
            swap(j, j + 1);
            if (j > 0)
                --j;
        }
        else
        {
            ++j;
        }
    }
}
} // namespace

Gradient::Gradient()
    : key0(1.0f, 1.0f, 1.0f, 1.0f), key1(1.0f, 1.0f, 1.0f, 1.0f), key2(0.0f, 0.0f, 0.0f, 0.0f),
      key3(0.0f, 0.0f, 0.0f, 0.0f), key4(0.0f, 0.0f, 0.0f, 0.0f), key5(0.0f, 0.0f, 0.0f, 0.0f),
      key6(0.0f, 0.0f, 0.0f, 0.0f), key7(0.0f, 0.0f, 0.0f, 0.0f), ctime0(0), ctime1(kMaxTime), ctime2(0), ctime3(0),
      ctime4(0), ctime5(0), ctime6(0), ctime7(0), atime0(0), atime1(kMaxTime), atime2(0), atime3(0), atime4(0),
      atime5(0), atime6(0), atime7(0), m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(kModeBlend)
{
}

// Keys past kMaxKeys are dropped and a negative count is taken as 0. Alpha lives in the same key
// slots, so only r, g, b and the colour time are written and swapped; moving whole keys would tear
// alpha values from their times.
void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    const int n = count < 0 ? 0 : (count < kMaxKeys ? count : kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        ColorRGBAf& key = GetKey(i);
        key.r = keys[i].color.r;
        key.g = keys[i].color.g;
        key.b = keys[i].color.b;
        GetColorTime(i) = TimeToFixed(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    StepBackSort(
        n, [this](int a, int b) { return GetColorTime(a) < GetColorTime(b); },
        [this](int a, int b) {
            ColorRGBAf& ka = GetKey(a);
            ColorRGBAf& kb = GetKey(b);
            std::swap(ka.r, kb.r);
            std::swap(ka.g, kb.g);
            std::swap(ka.b, kb.b);
            std::swap(GetColorTime(a), GetColorTime(b));
        });
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int n = count < 0 ? 0 : (count < kMaxKeys ? count : kMaxKeys);
    for (int i = 0; i < n; ++i)
    {
        GetKey(i).a = keys[i].alpha;
        GetAlphaTime(i) = TimeToFixed(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    StepBackSort(
        n, [this](int a, int b) { return GetAlphaTime(a) < GetAlphaTime(b); },
        [this](int a, int b) {
            std::swap(GetKey(a).a, GetKey(b).a);
            std::swap(GetAlphaTime(a), GetAlphaTime(b));
        });
    ValidateAlphaKeys();
}

// A list of one key, or none, becomes a constant: one red key at 0.3 turns into red at both ends.
// With none, the colour already in key0 is used.
void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    key1.r = key0.r;
    key1.g = key0.g;
    key1.b = key0.b;
    ctime0 = 0;
    ctime1 = kMaxTime;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    key1.a = key0.a;
    atime0 = 0;
    atime1 = kMaxTime;
}

void Gradient::EvaluateSIMD(const float times[4], GradientColorLanes& out) const
{
    EvaluateLanes(*this, times, &BlendKind, out);
}

void Gradient::EvaluateSIMDVariant(const float times[4], GradientColorLanes& out) const
{
    EvaluateLanes(*this, times, &FixedKind, out);
}

void Gradient::EvaluateSIMDByMode(const float times[4], GradientColorLanes& out) const
{
    if (m_Mode != kModeBlend)
        EvaluateSIMDVariant(times, out);
    else
        EvaluateSIMD(times, out);
}

void Gradient::EvaluateColor32x4(const float times[4], ColorRGBA out[4]) const
{
    GradientColorLanes lanes;
    EvaluateSIMD(times, lanes);
    PackLanes(lanes, out);
}

void Gradient::EvaluateColor32x4Variant(const float times[4], ColorRGBA out[4]) const
{
    GradientColorLanes lanes;
    EvaluateSIMDVariant(times, lanes);
    PackLanes(lanes, out);
}

void Gradient::EvaluateColor32x4ByMode(const float times[4], ColorRGBA out[4]) const
{
    if (m_Mode != kModeBlend)
        EvaluateColor32x4Variant(times, out);
    else
        EvaluateColor32x4(times, out);
}

ColorRGBA Gradient::EvaluateColor32(float time) const
{
    const float times[4] = {time, time, time, time};
    ColorRGBA lanes[4];
    EvaluateColor32x4ByMode(times, lanes);
    return lanes[0];
}

bool GradientsEqual(const Gradient* a, const Gradient* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

bool Gradient::operator==(const Gradient& other) const
{
    if (m_Mode != other.m_Mode || m_NumColorKeys != other.m_NumColorKeys || m_NumAlphaKeys != other.m_NumAlphaKeys)
        return false;
    const int colorCount = ClampedCount(m_NumColorKeys);
    const int alphaCount = ClampedCount(m_NumAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
    {
        if (GetColorTime(i) != other.GetColorTime(i))
            return false;
    }
    for (int i = 0; i < alphaCount; ++i)
    {
        if (GetAlphaTime(i) != other.GetAlphaTime(i))
            return false;
    }
    // Colour and alpha share a slot, so the longer list decides how many whole keys are compared.
    // The comparison is of bits: 0.0 and -0.0 differ.
    const int keyCount = colorCount > alphaCount ? colorCount : alphaCount;
    for (int i = 0; i < keyCount; ++i)
    {
        if (std::memcmp(&GetKey(i), &other.GetKey(i), sizeof(ColorRGBAf)) != 0)
            return false;
    }
    return true;
}

void ConstructGradient(void* memory)
{
    new (memory) Gradient();
}

void* ReturnSelf(void* gradient)
{
    return gradient;
}

// In blend mode colour and alpha are both linear between neighbouring merged times, so entries at
// the key times suffice. There, keys at 0 and 1 in both lists gather 0, 1, 0, 1, shrink to 0, 1
// and end as 0, 1, 1 with count 3. kMaxEntries must be a multiple of four and hold both lists.
void PackGradient(const Gradient& gradient, PackedGradient& out)
{
    constexpr int kMax = PackedGradient::kMaxEntries;
    float times[kMax];
    int count = 0;
    const int colorCount = ClampedCount(gradient.m_NumColorKeys);
    const int alphaCount = ClampedCount(gradient.m_NumAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
        times[count++] = kPackedTimeScale * static_cast<float>(gradient.GetColorTime(i));
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = kPackedTimeScale * static_cast<float>(gradient.GetAlphaTime(i));

    // Each later duplicate is replaced by the current last entry.
    for (int i = 0; i < count; ++i)
    {
        int j = i + 1;
        while (j < count)
        {
            // The moved-in entry is tested next, as j stays put. Moving it breaks the order, so
            // the sort has to follow.
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    }
    // A stepped value ends at its key's own time, and a sample rounded past it would take the next
    // key's. Going one 16-bit step back keeps the sample on the near side.
    if (gradient.m_Mode != Gradient::kModeBlend)
    {
        for (int i = 0; i < count; ++i)
            times[i] -= kPackedTimeScale;
    }
    StepBackSort(
        count, [&times](int a, int b) { return times[a] < times[b]; },
        [&times](int a, int b) { std::swap(times[a], times[b]); });

    // The table must end at 1; a full one gives up its last time for it. Padding comes before the
    // sampling below, so padded entries get the colour at 1.
    if (count < kMax)
        times[count++] = 1.0f;
    else
        times[kMax - 1] = 1.0f;
    for (int i = count; i < kMax; ++i)
        times[i] = 1.0f;

    for (int i = 0; i < kMax; i += 4)
        gradient.EvaluateColor32x4ByMode(times + i, out.colors + i);
    std::memcpy(out.times, times, sizeof(times));

    out.invDeltas[0] = 0.0f;
    for (int i = 1; i < kMax; i += 4)
    {
        float deltas[4];
        for (int k = 0; k < 4; ++k)
        {
            // Starting from 1, the last group runs one lane past the table; that lane repeats the
            // last index and is not stored.
            const int index = i + k < kMax ? i + k : kMax - 1;
            const float delta = times[index] - times[index - 1];
            deltas[k] = delta > kMinDelta ? delta : kMinDelta;
        }
        float inverse[4];
        Store(inverse, Rcp(Load(deltas)));
        for (int k = 0; k < 4 && i + k < kMax; ++k)
            out.invDeltas[i + k] = inverse[k];
    }
    out.count = count;
}

ColorRGBA ColorToBytes(const ColorRGBAf& color)
{
    return ColorRGBA(ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a));
}

// w counts 256ths and must stay within 0..255 so that no channel spills into the next. w = 128
// gives 128 both from 0 to 255 and from 255 to 0; w = 255 from 0 to 255 gives 254.
uint32_t MixColorBytes(uint32_t a, uint32_t b, int32_t w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int32_t from = int32_t((a >> shift) & 0xFFu);
        const int32_t to = int32_t((b >> shift) & 0xFFu);
        // An arithmetic shift: the floor also for a negative difference.
        out |= uint32_t(from + (((to - from) * w + 128) >> 8)) << shift;
    }
    return out;
}

// Truncates, so 0.5 gives 127; NaN gives 0.
int32_t ColorMixWeight(float r)
{
    const float scaled = r * 255.0f;
    return scaled > 0.0f ? (scaled < 255.0f ? int32_t(scaled) : 255) : 0;
}

namespace
{
// The entry of each lane: the first from `from` up whose time is above the
// lane's time, the last entry when there is none. Entries every lane has
// passed are skipped once for the group.
void FindPackedEntries(const PackedGradient& g, int from, const float t[4], int out[4])
{
    const int count = g.count < 1 ? 1 : (g.count < PackedGradient::kMaxEntries ? g.count : PackedGradient::kMaxEntries);
    const int last = count - 1;
    int start = from;
    while (start < last && g.times[start] <= t[0] && g.times[start] <= t[1] && g.times[start] <= t[2] && g.times[start] <= t[3])
        ++start;
    for (int lane = 0; lane < 4; ++lane)
    {
        int k = start;
        // Strictly above: a time equal to an entry's moves on to the next one. NaN passes every
        // entry and ends on the last.
        while (k < count && !(g.times[k] > t[lane]))
            ++k;
        out[lane] = k < count ? k : last;
    }
}

void LookUpPackedBlend(const PackedGradient& g, const float t[4], uint32_t out[4])
{
    int entries[4];
    FindPackedEntries(g, 1, t, entries);
    for (int lane = 0; lane < 4; ++lane)
    {
        // A gradient of one entry: entry 1 is padding of the same colour.
        const int j = entries[lane] > 0 ? entries[lane] : 1;
        // Between entries at 0.25 and 0.75 the inverse gap is 2, so time 0.5 gives 0.25 * 2 * 255
        // = 127.5, weight 127. A time before the first entry clamps to 0 and gives that entry's
        // colour.
        const float d = t[lane] - g.times[j - 1];
        const float clamped = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;
        // Lanes past a particle count may hold any time; a weight never leaves a byte.
        const float w = clamped * g.invDeltas[j] * 255.0f;
        out[lane] = MixColorBytes(g.colors[j - 1].GetUInt32(), g.colors[j].GetUInt32(), w < 255.0f ? int32_t(w) : 255);
    }
}

void LookUpPackedFixed(const PackedGradient& g, const float t[4], uint32_t out[4])
{
    int entries[4];
    FindPackedEntries(g, 0, t, entries);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = g.colors[entries[lane]].GetUInt32();
}

template <bool Fixed>
void LookUpPacked(const PackedGradient& g, const float t[4], uint32_t out[4])
{
    if constexpr (Fixed)
        LookUpPackedFixed(g, t, out);
    else
        LookUpPackedBlend(g, t, out);
}
} // namespace

// The mode is not checked here: call the lookup that matches the mode the table was packed with.
void EvaluatePackedGradientBlend(const PackedGradient& gradient, const float t[4], uint32_t out[4])
{
    LookUpPackedBlend(gradient, t, out);
}

void EvaluatePackedGradientFixed(const PackedGradient& gradient, const float t[4], uint32_t out[4])
{
    LookUpPackedFixed(gradient, t, out);
}

// Each table is read by its own mode flag. r = 0 gives pair[1] exactly, and a larger r moves the
// result towards pair[0].
template <bool MaxFixed, bool MinFixed>
void EvaluateTwoOptimizedGradients(const PackedGradient pair[2], const float t[4], const float r[4], uint32_t out[4])
{
    uint32_t hi[4];
    uint32_t lo[4];
    LookUpPacked<MaxFixed>(pair[0], t, hi);
    LookUpPacked<MinFixed>(pair[1], t, lo);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = MixColorBytes(lo[lane], hi[lane], ColorMixWeight(r[lane]));
}

// The template body is only in this source file, so other sources link to these four, which cover
// both flags in every combination.
template void EvaluateTwoOptimizedGradients<false, false>(const PackedGradient[2], const float[4], const float[4], uint32_t[4]);
template void EvaluateTwoOptimizedGradients<true, false>(const PackedGradient[2], const float[4], const float[4], uint32_t[4]);
template void EvaluateTwoOptimizedGradients<false, true>(const PackedGradient[2], const float[4], const float[4], uint32_t[4]);
template void EvaluateTwoOptimizedGradients<true, true>(const PackedGradient[2], const float[4], const float[4], uint32_t[4]);
