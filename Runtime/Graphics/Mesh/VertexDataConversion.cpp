// Vertex channel conversion. The loops are specialised per format pair and
// component count, so that the common conversions run without a decision per
// component; whole streams of equal layout are copied in one piece. Built
// without floating-point contraction, so every compiler gives the same bits.
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Half.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Mesh/VertexDataConversion.cpp";
constexpr uint16_t kHalfOne = 0x3C00;

// The test is on the numeric order of the format constants, so a format inserted below
// kChannelFormatSNorm8 joins this family without any change here. ConvertVertexData needs both
// formats to pass before it asks SelectFloatRun for a loop.
bool IsFloatFamily(uint8_t format)
{
    return format <= kChannelFormatSNorm8;
}

// Both ends of the range are tested by number, so the integer formats have to stay contiguous
// between UInt8 and SInt32. ConvertIntegers relies on this check: LoadInteger reads every format
// it does not name as SInt32.
bool IsIntegerFamily(uint8_t format)
{
    return format >= kChannelFormatUInt8 && format <= kChannelFormatSInt32;
}

// The half nearest to the value (a double, so that no float rounding comes first).
uint16_t NearestHalf(double value)
{
    // The cast to float rounds once and FloatToHalf rounds again, so the guess can be one step
    // off. Its two neighbours are therefore measured against the unrounded double.
    const uint16_t guess = FloatToHalf(float(value));
    uint16_t best = guess;
    double bestDistance = std::fabs(double(HalfToFloat(guess)) - value);
    for (int step : {-1, 1})
    {
        const uint16_t candidate = uint16_t(guess + step);
        // Stay within the sign's finite values.
        if ((candidate & 0x8000) != (guess & 0x8000) || (candidate & 0x7C00) == 0x7C00)
            continue;
        const double distance = std::fabs(double(HalfToFloat(candidate)) - value);
        // The strict comparison keeps the guess when a neighbour is equally near.
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The halves of b / 255 and of signed b / 127.
struct ByteHalfTables
{
    uint16_t unorm8[256];
    uint16_t snorm8[256];

    // The signed entries are not clamped: byte 0x80 is -128 and stores the half nearest to -128 /
    // 127, a little below -1. LoadComponent treats that byte the same way, so SNorm8 to Float16
    // and SNorm8 to Float32 agree on it.
    ByteHalfTables()
    {
        for (int b = 0; b < 256; ++b)
        {
            unorm8[b] = NearestHalf(b / 255.0);
            snorm8[b] = NearestHalf(int8_t(uint8_t(b)) / 127.0);
        }
    }
};

const ByteHalfTables& GetByteHalfTables()
{
    // Built on the first call and constant afterwards. C++ guarantees that a function's static is
    // initialised once even when several threads arrive together.
    static const ByteHalfTables tables;
    return tables;
}

// Vertex elements may lie at any byte offset, so the load and store helpers go through memcpy,
// which needs no alignment and breaks no aliasing rule.
float LoadFloat32(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

void StoreUInt16(uint8_t* p, uint16_t value)
{
    std::memcpy(p, &value, 2);
}

uint16_t LoadUInt16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

// Clamped to [0, 1], x 255, + 0.5, truncated; NaN gives 0.
uint8_t FloatToUNorm8(float value)
{
    // The negated comparison is also true for NaN, which value < 0.0f would let through to the
    // integer cast.
    if (!(value >= 0.0f))
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    return uint8_t(value * 255.0f + 0.5f);
}

// Clamped to [-1, 1], then floor(x x 127 + 0.5); NaN gives 0.
uint8_t FloatToSNorm8(float value)
{
    if (value != value)
        value = 0.0f;
    value = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    // Floor is needed for negative values because a cast truncates towards zero: -1.0 gives -127 +
    // 0.5 = -126.5, which floors to -127 but would truncate to -126. After the clamp the result
    // lies in -127 to 127, so -128 is never written.
    return uint8_t(int8_t(std::floor(value * 127.0f + 0.5f)));
}

// The last branch takes every format not named before it as SNorm8, so the template is meant for
// the four formats SelectFloatRun lists.
template <uint8_t F>
float LoadComponent(const uint8_t* p)
{
    if constexpr (F == kChannelFormatFloat32)
        return LoadFloat32(p);
    else if constexpr (F == kChannelFormatFloat16)
        return HalfToFloat(LoadUInt16(p));
    else if constexpr (F == kChannelFormatUNorm8)
        return float(p[0]) / 255.0f;
    else
        return float(int8_t(p[0])) * (1.0f / 127.0f);
}

// Bytes become halves by table lookup, because going through a float would round twice and could
// miss the nearest half. The other pairs except Float32 to Float16 go through one float value.
template <uint8_t S, uint8_t D>
void ConvertComponent(const uint8_t* source, uint8_t* destination)
{
    if constexpr (D == kChannelFormatFloat16 && S == kChannelFormatUNorm8)
        StoreUInt16(destination, GetByteHalfTables().unorm8[source[0]]);
    else if constexpr (D == kChannelFormatFloat16 && S == kChannelFormatSNorm8)
        StoreUInt16(destination, GetByteHalfTables().snorm8[source[0]]);
    else if constexpr (D == kChannelFormatFloat16 && S == kChannelFormatFloat32)
    {
        // The value stays an integer bit pattern all the way into FloatToHalfBits, the function
        // whose rounding FloatsToHalves reproduces. Vector and scalar vertices of one channel
        // therefore get the same bits.
        uint32_t bits;
        std::memcpy(&bits, source, 4);
        StoreUInt16(destination, FloatToHalfBits(bits));
    }
    else
    {
        const float value = LoadComponent<S>(source);
        if constexpr (D == kChannelFormatFloat32)
            std::memcpy(destination, &value, 4);
        else if constexpr (D == kChannelFormatFloat16)
            StoreUInt16(destination, FloatToHalf(value));
        else if constexpr (D == kChannelFormatUNorm8)
            destination[0] = FloatToUNorm8(value);
        else
            destination[0] = FloatToSNorm8(value);
    }
}

// 1.0 in the format, for the missing fourth component of a position.
template <uint8_t D>
void StoreOne(uint8_t* p)
{
    // The normalised formats store 1.0 as their largest value, 255 / 255 or 127 / 127. The half
    // 0x3C00 is 1.0 because its exponent field is 15, the bias, and its fraction is zero.
    if constexpr (D == kChannelFormatFloat32)
    {
        const float one = 1.0f;
        std::memcpy(p, &one, 4);
    }
    else if constexpr (D == kChannelFormatFloat16)
        StoreUInt16(p, kHalfOne);
    else if constexpr (D == kChannelFormatUNorm8)
        p[0] = 255;
    else
        p[0] = 127;
}

// One channel over a stretch of consecutive vertices. The pointers address the channel's element
// in the first vertex and the strides are those of the whole streams, so adding a stride reaches
// the same channel one vertex on.
struct ChannelRun
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint8_t* destination;
    uint32_t destinationStride;
    uint32_t count;
    // Destination components; the first N are converted.
    uint32_t dimension;
    // Set for the position channel. ConvertFloatRun then writes 1.0 instead of zero to component 3
    // when the source has no such component.
    bool positionW;
    // Another vertex of the channel follows the run's last one.
    bool followed;
};

#if defined(__SSE2__)
// A bitwise choice, so each lane of the mask must be all ones or all zeros, as the SSE2 integer
// compares produce.
[[gnu::always_inline]] inline __m128i SelectBits(__m128i mask, __m128i ifTrue, __m128i ifFalse)
{
    return _mm_or_si128(_mm_and_si128(mask, ifTrue), _mm_andnot_si128(mask, ifFalse));
}

// Four floats to halves exactly as FloatToHalfBits rounds them (ties away
// from zero, overflow to infinity, NaN kept), each sign-extended to 32 bits.
[[gnu::always_inline]] inline __m128i FloatsToHalves(__m128i bits)
{
    // The shift spreads the sign over the lane and the mask keeps bit 15 and everything above it.
    // The extension matters to the callers' _mm_packs_epi32, which saturates as signed: a plain
    // 0x00008000 would become 0x7FFF, while 0xFFFF8000 packs to 0x8000.
    const __m128i sign = _mm_and_si128(_mm_srai_epi32(bits, 31), _mm_set1_epi32(int32_t(0xFFFF8000u)));
    // With the sign bit cleared, signed integer compares order the lanes by magnitude, and NaN
    // patterns sort above infinity at 0x7F800000. The three threshold tests below depend on this.
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    // Normal halves from the bits (the rounding bit added first), denormal
    // ones and zero from |x| x 2^25 truncated, which is twice the half.
    const __m128i normal = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(magnitude, _mm_set1_epi32(0x1000)), 13), _mm_set1_epi32(112 << 10));
    const __m128i twice = _mm_cvttps_epi32(_mm_mul_ps(_mm_castsi128_ps(magnitude), _mm_set1_ps(33554432.0f)));
    // Adding one before halving rounds ties up in magnitude. For 1.5 x 2^-24, twice is 3 and (3 +
    // 1) >> 1 gives 2, the larger neighbour.
    const __m128i denormal = _mm_srli_epi32(_mm_add_epi32(twice, _mm_set1_epi32(1)), 1);
    // 0x38800000 is 2^-14, the smallest normal half. Above it the shifted bits only need the
    // exponent bias moved from 127 to 15: 1.0f is 0x3F800000, shifted 0x1FC00, less 0x1C000 gives
    // 0x3C00.
    const __m128i half = SelectBits(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x38800000)), denormal, normal);
    // True from 65536.0 upwards. Values from 65520 to just below that need no special case,
    // because the rounding carry already makes them infinity: 0x477FF000 + 0x1000 shifts to
    // 0x23C00, less 0x1C000 gives 0x7C00.
    const __m128i large = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x477FFFFF));
    if (_mm_movemask_epi8(large) == 0)
        return _mm_or_si128(sign, half);
    // Beyond the largest half: infinity, or NaN with its high payload bits.
    const __m128i nan = _mm_or_si128(_mm_set1_epi32(0x7D00), _mm_and_si128(_mm_srli_epi32(magnitude, 13), _mm_set1_epi32(0x3FF)));
    // The NaN pattern carries a fixed fraction bit (0x7D00 rather than 0x7C00), so a NaN whose ten
    // high payload bits are all zero still does not turn into infinity.
    const __m128i beyond = SelectBits(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F800000)), nan, _mm_set1_epi32(0x7C00));
    return _mm_or_si128(sign, SelectBits(large, beyond, half));
}

// Four floats clamped to [0, 1] (NaN to 0), x 255, + 0.5, truncated.
[[gnu::always_inline]] inline __m128i ClampScaleRound(__m128 values)
{
    // The operand order matters: _mm_max_ps returns its second operand when either is NaN, so NaN
    // becomes 0 here as it does in FloatToUNorm8. With the operands swapped the NaN would survive.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(values, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// One element of N converted floats: halves from FloatsToHalves, or bytes.
template <uint8_t D, uint32_t N>
[[gnu::always_inline]] inline void ConvertFloatElement(const uint8_t* source, uint8_t* destination)
{
    // Reads 16 bytes whatever N is. For N = 3 the fourth lane holds whatever follows the element;
    // it is converted too but never stored, and the caller must make sure those 4 bytes are
    // readable.
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    if constexpr (D == kChannelFormatFloat16)
    {
        const __m128i halves = FloatsToHalves(bits);
        alignas(16) uint8_t packed[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_packs_epi32(halves, halves));
        // Only the element's own bytes are written, since the bytes after it in an interleaved
        // stream may belong to another channel or to the next vertex.
        std::memcpy(destination, packed, 2 * N);
    }
    else
    {
        // The lanes are already within 0 to 255, so neither packing step saturates. The four
        // results end up in order in the low 32 bits, from which N bytes are stored.
        const __m128i words = _mm_packs_epi32(ClampScaleRound(_mm_castsi128_ps(bits)), _mm_setzero_si128());
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        std::memcpy(destination, &bytes, N);
    }
}

// Four elements of 3 floats to halves: the twelve components packed into
// three registers (a.xyz b.x, b.yz c.xy, c.z d.xyz), so that three
// conversions serve the four.
[[gnu::always_inline]] inline void ConvertFourFloat3ToHalves(const uint8_t* source, uint32_t sourceStride, uint8_t* destination,
                                                             uint32_t destinationStride)
{
    const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(source));
    const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(source + sourceStride));
    const __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(source + 2 * size_t(sourceStride)));
    // The load for the fourth element also reaches 4 bytes beyond its third float, so the same
    // rule on readable bytes applies as for a single element.
    const __m128 d = _mm_loadu_ps(reinterpret_cast<const float*>(source + 3 * size_t(sourceStride)));
    const __m128 first = _mm_shuffle_ps(a, _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 second = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 third = _mm_shuffle_ps(_mm_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2)), d, _MM_SHUFFLE(2, 1, 2, 0));
    alignas(16) uint8_t halves[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves),
                    _mm_packs_epi32(FloatsToHalves(_mm_castps_si128(first)), FloatsToHalves(_mm_castps_si128(second))));
    const __m128i last = FloatsToHalves(_mm_castps_si128(third));
    _mm_store_si128(reinterpret_cast<__m128i*>(halves + 16), _mm_packs_epi32(last, last));
    // The first 24 bytes of the array hold the four results back to back, 6 bytes each; they are
    // scattered to the destination by its stride. The last 8 bytes repeat the third register's
    // halves and are not used.
    for (int i = 0; i < 4; ++i)
        std::memcpy(destination + i * size_t(destinationStride), halves + 6 * i, 6);
}

// Four elements of 4 floats to UNorm8, packed together.
[[gnu::always_inline]] inline void ConvertFourFloat4ToUNorm8(const uint8_t* source, uint32_t sourceStride, uint8_t* destination,
                                                             uint32_t destinationStride)
{
    const __m128i a = ClampScaleRound(_mm_loadu_ps(reinterpret_cast<const float*>(source)));
    const __m128i b = ClampScaleRound(_mm_loadu_ps(reinterpret_cast<const float*>(source + sourceStride)));
    const __m128i c = ClampScaleRound(_mm_loadu_ps(reinterpret_cast<const float*>(source + 2 * size_t(sourceStride))));
    const __m128i d = ClampScaleRound(_mm_loadu_ps(reinterpret_cast<const float*>(source + 3 * size_t(sourceStride))));
    alignas(16) uint8_t bytes[16];
    // Two packing levels turn sixteen 32-bit lanes into sixteen bytes in the order a, b, c, d, so
    // element i starts at byte 4 * i.
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    for (int i = 0; i < 4; ++i)
        std::memcpy(destination + i * size_t(destinationStride), bytes + 4 * i, 4);
}
#endif

// Converts the first N components of each vertex and fills components N up to the destination
// dimension. Up to three loops share v and the two pointers, each resuming where the previous one
// stopped, and the scalar loop at the end finishes whatever remains. The run's count must be at
// least 1, because the vector path may compute count - 1.
template <uint8_t S, uint8_t D, uint32_t N>
void ConvertFloatRun(const ChannelRun& run)
{
    constexpr uint32_t kSourceSize = GetVertexFormatSize(S);
    constexpr uint32_t kDestinationSize = GetVertexFormatSize(D);
    // Locals: the stores through byte pointers could otherwise reach the record.
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    const uint32_t count = run.count;
    const uint32_t sourceStride = run.sourceStride;
    const uint32_t destinationStride = run.destinationStride;
    const uint32_t dimension = run.dimension;
    const bool positionW = run.positionW;
    uint32_t v = 0;
#if defined(__SSE2__)
    // 16-byte loads: a 3-component element's reaches 4 bytes into the next
    // vertex, so the last vertex of the channel takes the scalar path.
    if constexpr (S == kChannelFormatFloat32 && (D == kChannelFormatFloat16 || D == kChannelFormatUNorm8) && N >= 3)
    {
        // Ten Float32 x3 vertices going to halves with none following give 9 lanes: two groups of
        // four cover vertices 0 to 7, the single-element loop does vertex 8 and the scalar loop
        // does vertex 9. With a following vertex, the extra 4 bytes fall inside that vertex's data
        // and all ten can be vectorised.
        const uint32_t lanes = N == 4 || run.followed ? count : count - 1;
        // The vector loops write no fill components, so a destination with more components than
        // were converted goes entirely through the scalar loop.
        if (dimension == N)
        {
            // Grouping by four is used where it fills registers better: twelve floats in three
            // conversions, or sixteen bytes in one store. Four halves from four floats already use
            // a whole register per vertex, so that case stays with ConvertFloatElement.
            constexpr bool kFour = (D == kChannelFormatFloat16 && N == 3) || (D == kChannelFormatUNorm8 && N == 4);
            for (; kFour && v + 4 <= lanes; v += 4, source += 4 * size_t(sourceStride), destination += 4 * size_t(destinationStride))
            {
                if constexpr (D == kChannelFormatFloat16)
                    ConvertFourFloat3ToHalves(source, sourceStride, destination, destinationStride);
                else
                    ConvertFourFloat4ToUNorm8(source, sourceStride, destination, destinationStride);
            }
            for (; v < lanes; ++v, source += sourceStride, destination += destinationStride)
                ConvertFloatElement<D, N>(source, destination);
        }
    }
#endif
    for (; v < count; ++v, source += sourceStride, destination += destinationStride)
    {
        for (uint32_t i = 0; i < N; ++i)
            ConvertComponent<S, D>(source + i * kSourceSize, destination + i * kDestinationSize);
        // Runs only when the destination is wider than the source. A Float32 x3 position converted
        // to Float16 x4 gets 0x3C00 as its fourth component; another channel gets zero there.
        for (uint32_t i = N; i < dimension; ++i)
        {
            if (i == 3 && positionW)
                StoreOne<D>(destination + i * kDestinationSize);
            else
                std::memset(destination + i * kDestinationSize, 0, kDestinationSize);
        }
    }
}

using RunFunction = void (*)(const ChannelRun&);

// Turns the runtime component count into a template argument, so the choice is made once per
// channel and not inside the loop.
template <uint8_t S, uint8_t D>
RunFunction SelectFloatRun(uint32_t n)
{
    switch (n)
    {
        case 1: return &ConvertFloatRun<S, D, 1>;
        case 2: return &ConvertFloatRun<S, D, 2>;
        case 3: return &ConvertFloatRun<S, D, 3>;
        default: return &ConvertFloatRun<S, D, 4>;
    }
}

// Null for a pair outside the float family's conversions.
RunFunction SelectFloatRun(uint8_t s, uint8_t d, uint32_t n)
{
    // The source format sits above the low four bits and the destination format in them, giving
    // one switch value per pair. UNorm8 to SNorm8 and the reverse have no case and yield null,
    // which ConvertVertexData reports as unsupported. Equal formats do not get here, as they are
    // copied.
    switch (s << 4 | d)
    {
        case kChannelFormatFloat32 << 4 | kChannelFormatFloat16: return SelectFloatRun<kChannelFormatFloat32, kChannelFormatFloat16>(n);
        case kChannelFormatFloat32 << 4 | kChannelFormatUNorm8: return SelectFloatRun<kChannelFormatFloat32, kChannelFormatUNorm8>(n);
        case kChannelFormatFloat32 << 4 | kChannelFormatSNorm8: return SelectFloatRun<kChannelFormatFloat32, kChannelFormatSNorm8>(n);
        case kChannelFormatFloat16 << 4 | kChannelFormatFloat32: return SelectFloatRun<kChannelFormatFloat16, kChannelFormatFloat32>(n);
        case kChannelFormatFloat16 << 4 | kChannelFormatUNorm8: return SelectFloatRun<kChannelFormatFloat16, kChannelFormatUNorm8>(n);
        case kChannelFormatFloat16 << 4 | kChannelFormatSNorm8: return SelectFloatRun<kChannelFormatFloat16, kChannelFormatSNorm8>(n);
        case kChannelFormatUNorm8 << 4 | kChannelFormatFloat32: return SelectFloatRun<kChannelFormatUNorm8, kChannelFormatFloat32>(n);
        case kChannelFormatUNorm8 << 4 | kChannelFormatFloat16: return SelectFloatRun<kChannelFormatUNorm8, kChannelFormatFloat16>(n);
        case kChannelFormatSNorm8 << 4 | kChannelFormatFloat32: return SelectFloatRun<kChannelFormatSNorm8, kChannelFormatFloat32>(n);
        case kChannelFormatSNorm8 << 4 | kChannelFormatFloat16: return SelectFloatRun<kChannelFormatSNorm8, kChannelFormatFloat16>(n);
        default: return nullptr;
    }
}

// copyBytes bytes copied, fillBytes zeroed after them, per vertex.
template <uint32_t kCopy>
void CopyRun(const ChannelRun& run, uint32_t fillBytes)
{
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        // The constant size lets the compiler replace the call with a few plain moves.
        std::memcpy(destination, source, kCopy);
        if (fillBytes)
            std::memset(destination + kCopy, 0, fillBytes);
    }
}

// Maps the common element sizes to fixed-size loops. Other sizes, such as the 3 bytes of a UNorm8
// x3 element, use the loop below with lengths known only at run time.
void CopySameFormat(const ChannelRun& run, uint32_t copyBytes, uint32_t fillBytes)
{
    switch (copyBytes)
    {
        case 1: return CopyRun<1>(run, fillBytes);
        case 2: return CopyRun<2>(run, fillBytes);
        case 4: return CopyRun<4>(run, fillBytes);
        case 6: return CopyRun<6>(run, fillBytes);
        case 8: return CopyRun<8>(run, fillBytes);
        case 12: return CopyRun<12>(run, fillBytes);
        case 16: return CopyRun<16>(run, fillBytes);
        default: break;
    }
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        std::memcpy(destination, source, copyBytes);
        std::memset(destination + copyBytes, 0, fillBytes);
    }
}

// Widening to 64 bits keeps the value of every format exactly: signed formats extend their sign
// and unsigned ones extend with zeros.
int64_t LoadInteger(uint8_t format, const uint8_t* p)
{
    switch (format)
    {
        case kChannelFormatUInt8: return p[0];
        case kChannelFormatSInt8: return int8_t(p[0]);
        case kChannelFormatUInt16: return LoadUInt16(p);
        case kChannelFormatSInt16: return int16_t(LoadUInt16(p));
        case kChannelFormatUInt32:
        {
            uint32_t value;
            std::memcpy(&value, p, 4);
            return value;
        }
        default:
        {
            int32_t value;
            std::memcpy(&value, p, 4);
            return value;
        }
    }
}

// Values are neither clamped nor scaled; the destination keeps the low-order bytes. SInt8 -1
// becomes 0xFFFF in UInt16 and 0xFFFFFFFF in SInt32, which is still -1, while UInt16 300 becomes
// 44 in UInt8.
void ConvertIntegers(const ChannelRun& run, uint8_t s, uint8_t d, uint32_t n)
{
    const uint32_t sourceSize = GetVertexFormatSize(s);
    const uint32_t destinationSize = GetVertexFormatSize(d);
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            // Little-endian: the low-order bytes come first.
            const uint64_t value = uint64_t(LoadInteger(s, source + i * sourceSize));
            std::memcpy(destination + i * destinationSize, &value, destinationSize);
        }
        // Zeroes the components the source lacks; the length is 0 when there are none.
        std::memset(destination + n * destinationSize, 0, (run.dimension - n) * destinationSize);
    }
}

void LogUnsupportedConversion(uint8_t s, uint8_t d, uint32_t sourceDimension, uint32_t destinationDimension)
{
    const core::string message = Format("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", int(s), int(d),
                                        int(sourceDimension), int(destinationDimension));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

// Channels of the mask that fill a whole source stream and sit in one
// destination stream of the same stride with the same descriptors: copied
// as one block. The channels left.
uint32_t CopyEqualStreams(uint32_t vertexCount, uint32_t mask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                          const uint8_t* sourceBlock, const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                          uint8_t* destinationBlock)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& source = sourceStreams[s];
        // A stream with a channel that was not asked for is left to the per-channel path, since a
        // block copy would overwrite that channel in the destination too. The zero test also
        // protects the index below: countr_zero of 0 is 32.
        if (source.channelMask == 0 || (mask & source.channelMask) != source.channelMask)
            continue;
        const int first = std::countr_zero(source.channelMask);
        const uint32_t t = destinationChannels[first].stream;
        // Equal channel masks mean that every channel of the source stream lies in stream t, so
        // the loop below need not compare stream numbers.
        if (t >= uint32_t(kMaxVertexStreams) || destinationStreams[t].channelMask != source.channelMask ||
            destinationStreams[t].stride != source.stride)
            continue;
        bool equal = true;
        for (uint32_t bits = source.channelMask; bits && equal; bits &= bits - 1)
        {
            const int c = std::countr_zero(bits);
            const ChannelInfo& a = sourceChannels[c];
            const ChannelInfo& b = destinationChannels[c];
            // The whole dimension byte is compared, including the high bits that GetDimension
            // leaves out.
            equal = a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
        }
        if (!equal)
            continue;
        // The copy takes whole strides, so padding between elements goes along. The product is
        // formed in size_t because it can exceed 32 bits.
        std::memcpy(destinationBlock + destinationStreams[t].offset, sourceBlock + source.offset, size_t(vertexCount) * source.stride);
        mask &= ~source.channelMask;
    }
    return mask;
}
} // namespace

namespace
{
// Vertices converted channel after channel before the next block: the
// source block's lines stay in the cache while every channel reads them.
constexpr uint32_t kVerticesPerBlock = 512;

// Decides which loop ConvertVertexData calls for a channel: same format, both integer formats, or
// a pair SelectFloatRun knows.
enum class RunKind
{
    kCopy,
    kIntegers,
    kFloats,
};

// What is worked out once per channel before the block loop. The run's count and followed are left
// unset here and filled in for each block; convert is non-null only for kFloats.
struct PreparedRun
{
    ChannelRun run;
    RunKind kind;
    RunFunction convert;
    uint8_t sourceFormat;
    uint8_t destinationFormat;
    // Components taken from the source, the smaller of the two dimensions. The destination's
    // further ones are filled, and surplus source components are dropped.
    uint32_t converted;
};
} // namespace

// Works in three steps: equal streams are copied whole, each remaining channel is prepared as a
// run, and the runs are then carried out block by block. The two blocks must not overlap, since
// the data moves by memcpy, and both must hold vertexCount vertices in their layouts.
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                       const uint8_t* sourceBlock, const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                       uint8_t* destinationBlock)
{
    // Returning on a zero count also guarantees that every block below has at least one vertex,
    // which ConvertFloatRun needs.
    if (!sourceBlock || !destinationBlock || vertexCount == 0)
        return;
    uint32_t mask = CopyEqualStreams(vertexCount, channelMask & kShaderChannelsAll, sourceStreams, sourceChannels, sourceBlock,
                                     destinationStreams, destinationChannels, destinationBlock);
    PreparedRun runs[kShaderChannelCount];
    uint32_t runCount = 0;
    // Visits the remaining channels from the lowest bit up; mask & (mask - 1) clears the bit just
    // handled.
    for (; mask; mask &= mask - 1)
    {
        const int c = std::countr_zero(mask);
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        const uint32_t s = from.GetDimension();
        const uint32_t d = to.GetDimension();
        // Dimension 0 marks a channel absent on that side. Such a channel is skipped without a
        // message and its destination bytes are left as they were.
        if (s == 0 || d == 0 || from.stream >= kMaxVertexStreams || to.stream >= kMaxVertexStreams)
            continue;
        // The slot is claimed only by the increment at the end of the loop, so a channel rejected
        // as unsupported leaves it to be overwritten by the next one.
        PreparedRun& prepared = runs[runCount];
        prepared.converted = s < d ? s : d;
        prepared.sourceFormat = from.format;
        prepared.destinationFormat = to.format;
        prepared.convert = nullptr;
        ChannelRun& run = prepared.run;
        // With a stream offset of 32, a channel offset of 12 and a stride of 24, vertex 2 is read
        // at 32 + 12 + 2 * 24 = 92.
        run.source = sourceBlock + sourceStreams[from.stream].offset + from.offset;
        run.sourceStride = sourceStreams[from.stream].stride;
        run.destination = destinationBlock + destinationStreams[to.stream].offset + to.offset;
        run.destinationStride = destinationStreams[to.stream].stride;
        run.dimension = d;
        run.positionW = c == kShaderChannelPosition;
        // Tested first, so equal formats are copied even when they belong to neither family.
        if (from.format == to.format)
            prepared.kind = RunKind::kCopy;
        else if (IsIntegerFamily(from.format) && IsIntegerFamily(to.format))
            prepared.kind = RunKind::kIntegers;
        else if ((prepared.convert = IsFloatFamily(from.format) && IsFloatFamily(to.format) ? SelectFloatRun(from.format, to.format, prepared.converted)
                                                                                           : nullptr))
            prepared.kind = RunKind::kFloats;
        else
        {
            // Logged during preparation, hence once per channel and call however many blocks there
            // are. The channel's destination bytes stay untouched while the other channels are
            // still converted.
            LogUnsupportedConversion(from.format, to.format, s, d);
            continue;
        }
        ++runCount;
    }
    for (uint32_t first = 0; first < vertexCount; first += kVerticesPerBlock)
    {
        // 1300 vertices give blocks of 512, 512 and 276.
        const uint32_t count = std::min(kVerticesPerBlock, vertexCount - first);
        for (uint32_t r = 0; r < runCount; ++r)
        {
            const PreparedRun& prepared = runs[r];
            // A copy, because the prepared run must keep pointing at vertex 0 for the following
            // blocks.
            ChannelRun run = prepared.run;
            run.source += size_t(first) * run.sourceStride;
            run.destination += size_t(first) * run.destinationStride;
            run.count = count;
            // Tells ConvertFloatRun whether its 16-byte loads may run past the block's last
            // element. Only the final block has to hold back a vertex.
            run.followed = first + count < vertexCount;
            const uint32_t size = GetVertexFormatSize(prepared.destinationFormat);
            switch (prepared.kind)
            {
                // Source and destination sizes are equal here. A Float32 x2 channel going to x4
                // copies 8 bytes and zeroes 8.
                case RunKind::kCopy: CopySameFormat(run, prepared.converted * size, (run.dimension - prepared.converted) * size); break;
                case RunKind::kIntegers: ConvertIntegers(run, prepared.sourceFormat, prepared.destinationFormat, prepared.converted); break;
                case RunKind::kFloats: prepared.convert(run); break;
            }
        }
    }
}

// Only the layouts of the two records are used, never their own blocks. The memory is passed
// separately, so a record without a block can describe it.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& sourceLayout, const uint8_t* sourceBlock,
                           const VertexData& destinationLayout, uint8_t* destinationBlock)
{
    StreamInfo sourceStreams[kMaxVertexStreams];
    StreamInfo destinationStreams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        sourceStreams[s] = sourceLayout.GetStream(s);
        destinationStreams[s] = destinationLayout.GetStream(s);
    }
    ConvertVertexData(vertexCount, channelMask, sourceStreams, sourceLayout.GetChannels().channels, sourceBlock, destinationStreams,
                      destinationLayout.GetChannels().channels, destinationBlock);
}

namespace
{
// The next format to try for one the device cannot read; false when there is none.
bool WidenFormat(uint8_t& format, uint32_t& dimension, uint32_t storedHighBits)
{
    // Each step moves to a wider format of the same kind, so repeated calls follow a chain such as
    // UNorm8, Float16, Float32 or UInt8, UInt16, UInt32. Float32 and the 32-bit integers have no
    // next step.
    switch (format)
    {
        case kChannelFormatUInt8: format = kChannelFormatUInt16; return true;
        case kChannelFormatSInt8: format = kChannelFormatSInt16; return true;
        case kChannelFormatUInt16: format = kChannelFormatUInt32; return true;
        case kChannelFormatSInt16: format = kChannelFormatSInt32; return true;
        case kChannelFormatUNorm8:
        case kChannelFormatSNorm8: format = kChannelFormatFloat16; return true;
        case kChannelFormatFloat16:
        case kChannelFormatUNorm16:
        case kChannelFormatSNorm16:
            format = kChannelFormatFloat32;
            // The stored high bits name the float form's dimension.
            if (storedHighBits >= 1 && storedHighBits <= 4)
                dimension = storedHighBits;
            return true;
        default: return false;
    }
}
} // namespace

void ResolveDeviceVertexFormats(const GraphicsCaps& caps, const VertexData& data, ChannelFormatTable& formats, uint32_t& changedMask)
{
    // The table starts as the data's own formats, so channels outside changedMask can be used from
    // it as they are.
    formats = data.GetChannelFormats();
    changedMask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = data.GetChannel(c);
        // The upper bound also keeps the index into the device's format table within the known
        // formats.
        if (!channel.IsValid() || channel.format == kChannelFormatFloat32 || channel.format >= kChannelFormatCount)
            continue;
        uint8_t format = channel.format;
        uint32_t dimension = channel.GetDimension();
        // Float32 is always usable.
        while (format != kChannelFormatFloat32 && dimension >= 1 && dimension <= 4)
        {
            // Bit n - 1 stands for dimension n, so a value of binary 1010 accepts two and four
            // components.
            const uint32_t accepted = caps.vertexFormatDimensions[format];
            if (accepted >> (dimension - 1) & 1u)
                break;
            // One more component is preferred to a wider format. With 1010 accepted, a
            // three-component channel becomes x4 and the next pass stops there; with nothing
            // accepted for the format, the dimension stays and the format is widened.
            if (dimension <= 3 && (accepted >> dimension & 1u))
            {
                ++dimension;
                continue;
            }
            if (!WidenFormat(format, dimension, uint32_t(channel.dimension) >> 4))
                break;
        }
        if (format != channel.format || dimension != channel.GetDimension())
        {
            formats.channels[c] = {format, uint8_t(dimension)};
            changedMask |= 1u << c;
        }
    }
    // The second stage concerns skinned data only, recognised by its blend indices, on devices
    // that need float inputs for it.
    if (!data.HasChannel(kShaderChannelBlendIndices) || caps.hasNonFloatSkinnedVertexChannels)
        return;
    // Indexed by channel number, so position, normal and tangent must stay channels 0, 1 and 2.
    const uint8_t floatDimensions[3] = {3, 3, 4};
    for (int c = kShaderChannelPosition; c <= kShaderChannelTangent; ++c)
    {
        if (!data.HasChannel(c))
            continue;
        ChannelFormatDesc& format = formats.channels[c];
        // Compares with the result of the first stage, not with the stored format. A Float32
        // channel of another dimension, which the first stage passed over, is changed here as
        // well.
        if (format.format == kChannelFormatFloat32 && format.dimension == floatDimensions[c])
            continue;
        format = {kChannelFormatFloat32, floatDimensions[c]};
        changedMask |= 1u << c;
    }
}
