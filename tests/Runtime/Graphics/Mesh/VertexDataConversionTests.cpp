// Vertex channel conversion as one table of format pairs with exact results,
// half rounding, unsupported pairs, and the formats a device falls back to.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Math/Half.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/LogCapture.h"

namespace VertexDataConversionTests
{
// The bytes are in the machine's own order, as the converter reads and writes them in memory, so
// expected values can be written as typed numbers.
template <class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// One vertex of one channel converted; the destination starts as 0xAB bytes.
std::vector<uint8_t> ConvertOne(int channel, ChannelFormatDesc from, const std::vector<uint8_t>& source, ChannelFormatDesc to)
{
    // The two layouts only describe where the channel lies. The data comes from the caller's bytes
    // and goes to a separate buffer, so the blocks inside the VertexData objects take no part in
    // the conversion.
    VertexData sourceLayout;
    sourceLayout.InitSingleChannel(1, channel, from);
    VertexData destinationLayout;
    destinationLayout.InitSingleChannel(1, channel, to);
    // The buffer is one vertex stride long. A component the conversion forgets to write stays 0xAB
    // and fails the comparison, which a zeroed buffer would hide where zero is expected.
    std::vector<uint8_t> destination(destinationLayout.GetStream(0).stride, 0xAB);
    ConvertVertexChannels(1, 1u << channel, sourceLayout, source.data(), destinationLayout, destination.data());
    return destination;
}

// Goes through the whole channel conversion instead of calling the half routine directly, so the
// rounding cases test what a mesh would get. The bits are copied in and out with memcpy because
// patterns such as NaN and infinity are easier to state as integers.
uint16_t FloatBitsToHalf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    const std::vector<uint8_t> half = ConvertOne(kShaderChannelTexCoord0, {kChannelFormatFloat32, 1}, Bytes<float>({value}), {kChannelFormatFloat16, 1});
    uint16_t result;
    std::memcpy(&result, half.data(), 2);
    return result;
}

TEST(VertexDataConversion, FormatPairsGiveExactResults)
{
    // SNorm8 is scaled by 1/127 with no clamp on the way to float, so -128 lands slightly below
    // -1.
    const float snorm = -128.0f * (1.0f / 127.0f);
    struct Case
    {
        const char* name;
        int channel;
        // The pair is the format and its number of components.
        ChannelFormatDesc from;
        std::vector<uint8_t> source;
        ChannelFormatDesc to;
        // Covers the entire destination vertex, including components the source does not have.
        std::vector<uint8_t> expected;
    };
    // Signed and unsigned normalised targets clamp, scale, then round halves upwards: 0.5 x 127 =
    // 63.5 gives 64, while -0.5 x 127 = -63.5 gives -63, and 0.5 x 255 = 127.5 gives 128. A
    // missing w becomes 1 only for a position whose format changes; in the other cases the added
    // components are zero. For half targets, 128 / 255 = 0.50196 is nearest to 0x3804 = 0.501953,
    // and -128 / 127 is nearest to 0xBC08 = -1.0078125.
    const Case cases[] = {
        {"half position to float x4: w is 1", kShaderChannelPosition, {kChannelFormatFloat16, 3}, Bytes<uint16_t>({0x3C00, 0x4000, 0x4200}),
         {kChannelFormatFloat32, 4}, Bytes<float>({1, 2, 3, 1})},
        {"float position x3 to x4: the same format fills zero", kShaderChannelPosition, {kChannelFormatFloat32, 3}, Bytes<float>({1, 2, 3}),
         {kChannelFormatFloat32, 4}, Bytes<float>({1, 2, 3, 0})},
        {"float position to SNorm8 x4: w is 127", kShaderChannelPosition, {kChannelFormatFloat32, 3}, Bytes<float>({0, 0, 0}),
         {kChannelFormatSNorm8, 4}, Bytes<int8_t>({0, 0, 0, 127})},
        {"float normal to SNorm8 x4: w is 0", kShaderChannelNormal, {kChannelFormatFloat32, 3}, Bytes<float>({0.5f, -1, 2}),
         {kChannelFormatSNorm8, 4}, Bytes<int8_t>({64, -127, 127, 0})},
        {"float colour to UNorm8", kShaderChannelColor, {kChannelFormatFloat32, 4}, Bytes<float>({1, 0.5f, 0, 1}), {kChannelFormatUNorm8, 4},
         Bytes<uint8_t>({255, 128, 0, 255})},
        {"clamped and NaN colours", kShaderChannelColor, {kChannelFormatFloat32, 3},
         Bytes<float>({-1, 7, std::numeric_limits<float>::quiet_NaN()}), {kChannelFormatUNorm8, 4}, Bytes<uint8_t>({0, 255, 0, 0})},
        {"SNorm8 -128 to float", kShaderChannelNormal, {kChannelFormatSNorm8, 1}, Bytes<int8_t>({-128}), {kChannelFormatFloat32, 1},
         Bytes<float>({snorm})},
        {"SNorm8 -128 to half", kShaderChannelNormal, {kChannelFormatSNorm8, 1}, Bytes<int8_t>({-128}), {kChannelFormatFloat16, 1},
         Bytes<uint16_t>({0xBC08})},
        {"UNorm8 to float", kShaderChannelColor, {kChannelFormatUNorm8, 2}, Bytes<uint8_t>({128, 255}), {kChannelFormatFloat32, 2},
         Bytes<float>({128.0f / 255.0f, 1})},
        {"UNorm8 to the nearest half", kShaderChannelColor, {kChannelFormatUNorm8, 2}, Bytes<uint8_t>({128, 255}), {kChannelFormatFloat16, 2},
         Bytes<uint16_t>({0x3804, 0x3C00})},
        {"half to UNorm8 and SNorm8 through float", kShaderChannelColor, {kChannelFormatFloat16, 1}, Bytes<uint16_t>({0x3800}),
         {kChannelFormatUNorm8, 1}, Bytes<uint8_t>({128})},
        {"half to SNorm8", kShaderChannelNormal, {kChannelFormatFloat16, 1}, Bytes<uint16_t>({0xB800}), {kChannelFormatSNorm8, 1},
         Bytes<int8_t>({-63})},
        {"signed byte widens by its sign", kShaderChannelBlendIndices, {kChannelFormatSInt8, 2}, Bytes<int8_t>({-2, 5}), {kChannelFormatSInt32, 2},
         Bytes<int32_t>({-2, 5})},
        {"unsigned byte widens with zeros", kShaderChannelBlendIndices, {kChannelFormatUInt8, 1}, Bytes<uint8_t>({200}), {kChannelFormatSInt16, 1},
         Bytes<int16_t>({200})},
        {"narrowing keeps the low bits", kShaderChannelBlendIndices, {kChannelFormatUInt32, 2}, Bytes<uint32_t>({0x12345678, 0xFFFFFFFF}),
         {kChannelFormatUInt16, 2}, Bytes<uint16_t>({0x5678, 0xFFFF})},
        {"equal widths copy the bits; integers fill zero", kShaderChannelBlendIndices, {kChannelFormatSInt16, 1}, Bytes<int16_t>({-1}),
         {kChannelFormatUInt16, 3}, Bytes<uint16_t>({0xFFFF, 0, 0})},
    };
    // The name is printed on failure, since a mismatch otherwise shows nothing but two byte lists.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOne(c.channel, c.from, c.source, c.to), c.expected) << c.name;
    // Pins the constant used in the table itself, so the -128 case cannot pass with a wrongly
    // computed expectation.
    EXPECT_NEAR(snorm, -1.007874f, 1e-6f);
}

// A float mantissa has 13 more bits than a half's, so the dropped part is exactly half-way at
// 0x1000. Rounding ties to even would turn 0x3F801000 into 0x3C00; the expected 0x3C01 tells the
// two rules apart.
TEST(VertexDataConversion, HalvesRoundTiesAwayFromZeroAndKeepInfinityAndNaN)
{
    struct Case
    {
        uint32_t floatBits;
        uint16_t half;
    };
    // The upper limit follows from the same rule: the step after 65504 would be 65536, which a
    // half cannot hold, so the midpoint 65520 already becomes infinity.
    const Case cases[] = {
        {0x3F800000, 0x3C00}, // 1
        {0x3F801000, 0x3C01}, // 1 + 2^-11, half-way: away from zero
        {0xBF801000, 0xBC01}, // the same below zero
        {0x3F800FFF, 0x3C00}, // just below half-way
        {0x477FE000, 0x7BFF}, // 65504, the largest half
        {0x477FF000, 0x7C00}, // 65520 rounds past it: infinity
        {0x7F800000, 0x7C00}, // infinity
        {0xFF800000, 0xFC00},
        {0x33800000, 0x0001}, // 2^-24, the smallest denormal
        {0x33000000, 0x0001}, // 2^-25, half of it: away from zero
        {0x32FFFFFF, 0x0000}, // below half of it
        {0x80000000, 0x8000}, // the sign stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatBitsToHalf(c.floatBits), c.half) << std::hex << c.floatBits;
    // The payload of the NaN is left open. What matters is that the exponent is all ones and the
    // mantissa is not zero, because a zero mantissa there would mean infinity.
    const uint16_t nan = FloatBitsToHalf(0x7FC00001);
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
}

// Float bit patterns over every exponent: zero, the rounding boundaries, the
// largest mantissa and a few in between, both signs.
std::vector<uint32_t> FloatPatterns()
{
    std::vector<uint32_t> patterns;
    // Gives 256 exponents x 10 mantissas x 2 signs = 5120 patterns. Exponent 255 brings in
    // infinities and NaNs, exponent 0 zeros and denormals. Mantissa 0x7FF000 is a tie whose
    // rounding carries into the exponent, and the product with the exponent spreads further
    // mantissas without a random generator, so a failure can be repeated.
    for (uint32_t exponent = 0; exponent < 256; ++exponent)
        for (uint32_t mantissa : {0u, 1u, 0xFFFu, 0x1000u, 0x1001u, 0x3FFFFFu, 0x400000u, 0x7FF000u, 0x7FFFFFu, exponent * 0x9E37u & 0x7FFFFFu})
            for (uint32_t sign : {0u, 0x80000000u})
                patterns.push_back(sign | exponent << 23 | mantissa);
    return patterns;
}

// A plain one-value version of the colour conversion to compare the long run against.
uint8_t ReferenceUNorm8(float value)
{
    // The comparison is negated on purpose: NaN fails every ordered comparison, so it enters this
    // branch and becomes 0. Written as value < 0 it would let NaN through to the integer cast.
    if (!(value >= 0.0f))
        value = 0.0f;
    // Clamping comes before the cast because converting a float outside the range of uint8_t is
    // undefined. At the top, 255 + 0.5 truncates to 255; in the middle, 0.5 gives 127.5 + 0.5 =
    // 128.
    return uint8_t((value > 1.0f ? 1.0f : value) * 255.0f + 0.5f);
}

// Converts thousands of vertices in one call and compares each component with a scalar result, so
// a fast path for long runs must match bit for bit, including at its tail.
TEST(VertexDataConversion, RunsOfManyVerticesGiveTheBitsOfOneAtATime)
{
    const std::vector<uint32_t> patterns = FloatPatterns();
    // Three and four components give different element sizes and strides, which a block-wise
    // conversion may handle by different routes.
    for (uint8_t dimension : {3, 4})
    {
        // The division drops a remainder: 5120 / 3 gives 1706 vertices and leaves the last two
        // patterns out, but 5120 / 4 = 1280 uses them all.
        const uint32_t vertices = uint32_t(patterns.size() / dimension);
        // Position and colour interleaved: the colours as fractions around [0, 1].
        ChannelFormatTable floats = kDefaultChannelFormats;
        // Both channels sit in stream 0, so the conversion has to step by the stride and must not
        // treat either channel as a tightly packed array.
        floats.channels[kShaderChannelPosition] = {kChannelFormatFloat32, dimension};
        floats.channels[kShaderChannelColor] = {kChannelFormatFloat32, dimension};
        const uint32_t mask = (1u << kShaderChannelPosition) | (1u << kShaderChannelColor);
        VertexData source;
        source.Resize(vertices, mask, 0, kChannelIndexOrder, floats);
        for (uint32_t v = 0; v < vertices; ++v)
        {
            // Copied as raw bytes so that NaN patterns reach the source unchanged.
            std::memcpy(source.GetChannelPointer(kShaderChannelPosition, v).pointer, &patterns[v * dimension], 4 * dimension);
            float* color = reinterpret_cast<float*>(source.GetChannelPointer(kShaderChannelColor, v).pointer);
            // The remainder runs from 0 to 299, so the colours run from -20 / 256 = -0.078 to 279
            // / 256 = 1.09 and cross both clamping limits. The cast to a signed type has to come
            // before the subtraction, or small remainders would wrap to huge unsigned values.
            for (uint32_t i = 0; i < dimension; ++i)
                color[i] = float(int32_t((v * 7 + i * 3) % 300) - 20) / 256.0f;
        }
        ChannelFormatTable packed = kDefaultChannelFormats;
        packed.channels[kShaderChannelPosition] = {kChannelFormatFloat16, dimension};
        packed.channels[kShaderChannelColor] = {kChannelFormatUNorm8, dimension};
        VertexData destination;
        destination.Resize(vertices, mask, 0, kChannelIndexOrder, packed);
        // One call converts both channels over all vertices, each to its own format.
        ConvertVertexChannels(vertices, mask, source, source.GetDataPointer(), destination, destination.GetDataPointer());
        for (uint32_t v = 0; v < vertices; ++v)
        {
            const uint8_t* halves = destination.GetChannelPointer(kShaderChannelPosition, v).pointer;
            const float* color = reinterpret_cast<const float*>(source.GetChannelPointer(kShaderChannelColor, v).pointer);
            const uint8_t* bytes = destination.GetChannelPointer(kShaderChannelColor, v).pointer;
            for (uint32_t i = 0; i < dimension; ++i)
            {
                uint16_t half;
                std::memcpy(&half, halves + 2 * i, 2);
                // Compares bits and not float values, so NaNs can match and the two zeros stay
                // distinct. ASSERT ends the test at the first mismatch instead of printing
                // thousands of them.
                ASSERT_EQ(half, FloatToHalfBits(patterns[v * dimension + i])) << std::hex << patterns[v * dimension + i] << " of " << int(dimension);
                ASSERT_EQ(bytes[i], ReferenceUNorm8(color[i])) << color[i];
            }
        }
    }
}

// One channel that cannot be converted must not stop the others or disturb its own destination
// bytes.
TEST(VertexDataConversion, AnUnsupportedPairLogsAndLeavesOnlyItsChannel)
{
    VertexData source;
    ChannelFormatTable formats = kDefaultChannelFormats;
    // UNorm16 to the default Float32 x2 is the unsupported pair here; the colour, from Float32 x4
    // to UNorm8 x4, is a supported one in the same call.
    formats.channels[kShaderChannelTexCoord0] = {kChannelFormatUNorm16, 2};
    formats.channels[kShaderChannelColor] = {kChannelFormatFloat32, 4};
    const uint32_t mask = (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    source.Resize(1, mask, 0, kChannelIndexOrder, formats);
    const float color[4] = {1, 0.5f, 0, 1};
    std::memcpy(source.GetChannelPointer(kShaderChannelColor).pointer, color, sizeof(color));
    VertexData destination;
    destination.Resize(1, mask, 0, kChannelIndexOrder, kDefaultChannelFormats);
    // Has to follow Resize, which hands out a zero-filled block. The marker bytes then show which
    // channel was written.
    std::memset(destination.GetDataPointer(), 0xAB, size_t(destination.GetDataSize()));

    // Must exist before the conversion runs, as it collects what is logged during its lifetime.
    ScopedLogCapture capture;
    ConvertVertexChannels(1, mask, source, source.GetDataPointer(), destination, destination.GetDataPointer());
    // Also guards the next line, which reads entry 0.
    ASSERT_EQ(capture.Count(), 1u);
    // The numbers in the message are the values of the format enumeration, followed by the
    // component counts.
    EXPECT_EQ(capture.Entry(0).message, "Unsupported conversion of vertex data (format 4 to 0, dimensions 2 to 2)");
    const uint8_t* converted = destination.GetChannelPointer(kShaderChannelColor).pointer;
    EXPECT_EQ(std::vector<uint8_t>(converted, converted + 4), (std::vector<uint8_t>{255, 128, 0, 255}));
    // All eight bytes of the two floats still hold the marker, so the channel was neither
    // converted nor cleared.
    const uint8_t* left = destination.GetChannelPointer(kShaderChannelTexCoord0).pointer;
    EXPECT_EQ(std::vector<uint8_t>(left, left + 8), std::vector<uint8_t>(8, 0xAB));
}

TEST(VertexDataConversion, DevicesFallBackToFormatsTheyRead)
{
    struct Case
    {
        const char* name;
        // Each pair replaces one format's mask in the caps. Bit n - 1 stands for n components, so
        // 0x8 accepts four components and nothing else, and 0 rejects the format altogether.
        // Formats not listed keep the caps' initial masks.
        std::vector<std::pair<uint8_t, uint8_t>> acceptedDimensions; // format, mask
        bool skinnedNonFloat;
        uint32_t mask;
        ChannelFormatTable formats;
        // When not zero, this goes into the upper four bits of the stored dimension: 3 over a
        // dimension of 2 gives 0x32.
        uint8_t highBits;
        int channel;
        ChannelFormatDesc expected;
        // Mask of the channels that need converting. A change of dimension alone counts, as in the
        // first case.
        uint32_t changed;
    };
    const uint32_t kColor = 1u << kShaderChannelColor;
    ChannelFormatTable colorX3 = kDefaultChannelFormats;
    colorX3.channels[kShaderChannelColor].dimension = 3;
    ChannelFormatTable indices32 = kDefaultChannelFormats;
    ChannelFormatTable unorm16 = kDefaultChannelFormats;
    unorm16.channels[kShaderChannelTexCoord0] = {kChannelFormatUNorm16, 2};
    // The fallbacks form a chain: UNorm8 goes to halves, and to floats if halves are refused as
    // well. UInt32 has no substitute, so it is returned as it is and not reported as changed. In
    // the high bits case the stored dimension is 0x32: two UNorm16 components are stored, but the
    // Float32 form takes its three components from the upper bits.
    const Case cases[] = {
        {"UNorm8 read only with 4 components", {{kChannelFormatUNorm8, 0x8}}, false, kColor, colorX3, 0, kShaderChannelColor,
         {kChannelFormatUNorm8, 4}, kColor},
        {"no byte formats: halves", {{kChannelFormatUNorm8, 0}, {kChannelFormatSNorm8, 0}}, false, kColor, kDefaultChannelFormats, 0,
         kShaderChannelColor, {kChannelFormatFloat16, 4}, kColor},
        {"no bytes and no halves: floats", {{kChannelFormatUNorm8, 0}, {kChannelFormatFloat16, 0}}, false, kColor, kDefaultChannelFormats, 0,
         kShaderChannelColor, {kChannelFormatFloat32, 4}, kColor},
        {"UInt32 has nothing to fall back to", {{kChannelFormatUInt32, 0}}, true, 1u << kShaderChannelBlendIndices, indices32, 0,
         kShaderChannelBlendIndices, {kChannelFormatUInt32, 4}, 0},
        {"a float form's dimension from the stored high bits", {{kChannelFormatUNorm16, 0}}, false, 1u << kShaderChannelTexCoord0, unorm16, 3,
         kShaderChannelTexCoord0, {kChannelFormatFloat32, 3}, 1u << kShaderChannelTexCoord0},
        {"accepted formats stay", {}, false, kColor, kDefaultChannelFormats, 0, kShaderChannelColor, {kChannelFormatUNorm8, 4}, 0},
    };
    for (const Case& c : cases)
    {
        // Created anew for each case, so one case's refusals do not carry over to the next.
        GraphicsCaps caps;
        for (const auto& [format, dimensions] : c.acceptedDimensions)
            caps.vertexFormatDimensions[format] = dimensions;
        caps.hasNonFloatSkinnedVertexChannels = c.skinnedNonFloat;
        VertexData data;
        if (c.highBits)
        {
            // The high bits go in through InitSingleChannel, which stores the given dimension byte
            // whole. The result has this one channel, so the case's mask is not needed on this
            // path.
            ChannelFormatTable stored = c.formats;
            stored.channels[c.channel].dimension = uint8_t(c.highBits << 4 | stored.channels[c.channel].dimension);
            data.InitSingleChannel(1, c.channel, stored.channels[c.channel]);
        }
        else
        {
            data.Resize(1, c.mask, 0, kChannelIndexOrder, c.formats);
        }
        ChannelFormatTable resolved;
        // Starts at zero so the cases that expect no change compare against a known value.
        uint32_t changed = 0;
        ResolveDeviceVertexFormats(caps, data, resolved, changed);
        EXPECT_EQ(resolved.channels[c.channel].format, c.expected.format) << c.name;
        EXPECT_EQ(resolved.channels[c.channel].dimension, c.expected.dimension) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

// A device without the cap needs float positions, normals and tangents for skinning, even if it
// can read the packed formats elsewhere.
TEST(VertexDataConversion, SkinnedMeshesGetFloatPositionsNormalsAndTangentsWithoutTheCap)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.channels[kShaderChannelPosition] = {kChannelFormatFloat16, 4};
    formats.channels[kShaderChannelNormal] = {kChannelFormatSNorm8, 4};
    // Bits 0 to 2 are position, normal and tangent; the blend indices make this the layout of a
    // skinned mesh.
    const uint32_t mask = 0x7u | (1u << kShaderChannelBlendIndices);
    VertexData data;
    data.Resize(2, mask, 0, kChannelIndexOrder, formats);
    for (bool cap : {false, true})
    {
        GraphicsCaps caps;
        caps.hasNonFloatSkinnedVertexChannels = cap;
        ChannelFormatTable resolved;
        uint32_t changed = 0;
        ResolveDeviceVertexFormats(caps, data, resolved, changed);
        // With the cap the half and SNorm8 formats stay, so the float expectations below do not
        // apply.
        if (cap)
        {
            EXPECT_EQ(changed, 0u);
            continue;
        }
        // Bits 0 and 1 are position and normal. Both go from four packed components to three
        // floats, so the fourth component is dropped along with the format.
        EXPECT_EQ(changed, 0x3u) << "the tangent already is Float32 x4";
        EXPECT_EQ(resolved.channels[kShaderChannelPosition].format, kChannelFormatFloat32);
        EXPECT_EQ(resolved.channels[kShaderChannelPosition].dimension, 3);
        EXPECT_EQ(resolved.channels[kShaderChannelNormal].format, kChannelFormatFloat32);
        EXPECT_EQ(resolved.channels[kShaderChannelNormal].dimension, 3);
        // The blend indices are no part of this rule and keep their integer format without the
        // cap.
        EXPECT_EQ(resolved.channels[kShaderChannelBlendIndices].format, kChannelFormatUInt32);
    }
}
} // namespace VertexDataConversionTests
