/*
 * Stores uniform values as driver-ready words, one run per entry in a single array. Build lays out
 * the runs, Write converts a payload and stamps the entry when its words differ, and Upload sends
 * the entries whose stamp is recent enough. Entries, values and locations are matched by index, so
 * the list given to Build must be the one used later. Upload changes nothing in the cache, so the
 * caller keeps track of which stamp it has reached. WriteConstantBufferValue shares the
 * conversions but writes straight to a constant buffer.
 */
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

namespace
{
const char* const kUniformCacheGLESFile = "Runtime/GfxDevice/opengles/UniformCacheGLES";
constexpr uint32_t kQuietNaN = 0x7FC00000u;
// Runs of at most this many words are compared before they are copied.
constexpr uint32_t kComparedWords = 16;

// Conversion buffers below 2000 bytes live on the stack.
class ScratchWords
{
public:
    // Zero-filled in either case, which gives the padding of constant buffer slots a fixed value.
    // 500 words are exactly 2000 bytes and already go to the allocator; Get answers null when that
    // fails, so callers test it.
    explicit ScratchWords(size_t words)
    {
        const size_t bytes = words * sizeof(uint32_t);
        m_Words = bytes < sizeof(m_Stack) ? m_Stack
                                          : static_cast<uint32_t*>(AllocateMemory(bytes, alignof(uint32_t), kMemTempAlloc, 0,
                                                                                  kUniformCacheGLESFile, __LINE__));
        if (m_Words)
            std::memset(m_Words, 0, bytes);
    }
    ~ScratchWords()
    {
        if (m_Words && m_Words != m_Stack)
            FreeMemory(m_Words, kMemTempAlloc);
    }
    // A copy would hold a pointer into the other object's stack array, or free the same block
    // twice.
    ScratchWords(const ScratchWords&) = delete;
    ScratchWords& operator=(const ScratchWords&) = delete;
    uint32_t* Get() { return m_Words; }

private:
    uint32_t m_Stack[500];
    uint32_t* m_Words;
};

float ReadFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Values arrive as floats; integer uniforms take them truncated (saturated, NaN as 0).
uint32_t ConvertWord(const uint8_t* at, int32_t type)
{
    const float value = ReadFloat(at);
    if (type == GpuProgramParameters::kValueUInt)
    {
        // The test is written as a negation so that NaN, like negative values, gives 0. Casting a
        // float outside the target's range is undefined in C++, hence the limits: 3.9 gives 3, -2
        // gives 0 and 5e9 gives UINT32_MAX.
        const uint32_t converted = !(value > 0.0f) ? 0u : value >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(value);
        return converted;
    }
    if (type == GpuProgramParameters::kValueInt || type == GpuProgramParameters::kValueBool)
    {
        // A value differs from itself only when it is NaN. 2147483648.0f is one past INT32_MAX,
        // which a float cannot hold exactly.
        const int32_t converted = value != value              ? 0
                                  : value >= 2147483648.0f    ? INT32_MAX
                                  : value <= -2147483648.0f ? INT32_MIN
                                                              : static_cast<int32_t>(value);
        uint32_t word;
        std::memcpy(&word, &converted, sizeof(word));
        return word;
    }
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

bool IsMatrix(const GpuValueParameter& value)
{
    return (value.flags & GpuProgramParameters::kValueFlagMatrix) != 0;
}

// The upper-left 3 x 3 of each column-major 4 x 4 element, packed.
void PackMatrices3x3(const uint8_t* payload, uint32_t count, uint32_t* out)
{
    // Each source column takes 16 bytes, of which 12 are kept: element 1, column 2 moves from byte
    // 96 to word 15.
    for (uint32_t element = 0; element < count; ++element)
        for (uint32_t column = 0; column < 3; ++column)
            std::memcpy(out + element * 9 + column * 3, payload + element * 64 + column * 16, 12);
}
} // namespace

void UniformCacheGLES::Build(const dynamic_array<GpuValueParameter>& values, dynamic_array<int32_t>& locations)
{
    m_Entries.resize_uninitialized(values.size());
    locations.resize_uninitialized(values.size());
    int32_t words = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const GpuValueParameter& value = values[i];
        m_Entries[i] = Entry{value.name, words, 0};
        locations[i] = value.index;
        // An array size of 0 counts as one element. If the first value is a float4 array of 3, it
        // takes 12 words and the next entry starts at offset 12.
        words += std::max(value.arraySize, 1) * value.rows * value.columns;
    }
    m_Storage.resize_uninitialized(static_cast<size_t>(words));
    std::fill(m_Storage.begin(), m_Storage.end(), kQuietNaN);
}

void UniformCacheGLES::Write(int32_t entryIndex, const GpuValueParameter& value, const uint8_t* payload, uint32_t count, uint32_t stamp)
{
    if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= m_Entries.size() || !payload)
        return;
    // Keeps the copy below inside the run that Build reserved for this entry.
    count = std::min(count, static_cast<uint32_t>(std::max(value.arraySize, 1)));
    const bool isFloat = value.type == GpuProgramParameters::kValueFloat;
    ScratchWords scratch(static_cast<size_t>(count) * 16);
    const uint32_t* words = nullptr;
    uint32_t wordCount = 0;
    bool compare = false;
    if (!IsMatrix(value) && value.rows == 1 && value.columns >= 1 && value.columns <= 4)
    {
        const uint32_t columns = value.columns;
        // Single columns arrive tightly packed, wider vectors in 16-byte slots: element 1 of a
        // float3 is read at byte 16 and stored at word 3.
        const uint32_t stride = columns == 1 ? 4 : 16;
        wordCount = count * columns;
        compare = columns == 1 ? count <= kComparedWords : wordCount <= kComparedWords;
        // Of the vectors, only these float shapes already have the driver's packing; the others
        // need the gaps removed or the words converted.
        if (isFloat && (columns == 1 || columns == 4))
            words = reinterpret_cast<const uint32_t*>(payload);
        else
        {
            uint32_t* packed = scratch.Get();
            if (!packed)
                return;
            for (uint32_t element = 0; element < count; ++element)
                for (uint32_t column = 0; column < columns; ++column)
                    packed[element * columns + column] = ConvertWord(payload + element * stride + column * 4, value.type);
            words = packed;
        }
    }
    else if (IsMatrix(value) && value.rows == 3 && value.columns == 3)
    {
        uint32_t* packed = scratch.Get();
        if (!packed)
            return;
        PackMatrices3x3(payload, count, packed);
        words = packed;
        wordCount = count * 9;
        // One matrix is 9 words and compared; two are 18 and count as changed unseen.
        compare = wordCount <= kComparedWords;
    }
    else if (IsMatrix(value) && value.rows == 4 && value.columns == 4)
    {
        words = reinterpret_cast<const uint32_t*>(payload);
        wordCount = count * 16;
        compare = count == 1;
    }
    else
        return;

    Entry& entry = m_Entries[static_cast<size_t>(entryIndex)];
    uint32_t* stored = m_Storage.data() + entry.offset;
    // Compared as bit patterns: the fresh NaN never equals a value.
    if (compare && std::memcmp(stored, words, wordCount * sizeof(uint32_t)) == 0)
        return;
    // A shorter write leaves the later elements as they were.
    std::memcpy(stored, words, wordCount * sizeof(uint32_t));
    entry.stamp = stamp;
}

void UniformCacheGLES::Upload(ApiGLES& api, const dynamic_array<GpuValueParameter>& values, const dynamic_array<int32_t>& locations,
                              uint32_t since) const
{
    const GLEntryPoints& gl = api.gl;
    const size_t count = std::min({m_Entries.size(), values.size(), locations.size()});
    for (size_t i = 0; i < count; ++i)
    {
        const Entry& entry = m_Entries[i];
        const int32_t location = locations[i];
        // Entries never written keep stamp 0 and are passed over for a `since` above 0.
        if (entry.stamp < since || location < 0)
            continue;
        const GpuValueParameter& value = values[i];
        // The whole array goes out, however few elements the last Write changed.
        const GLsizei elements = std::max(value.arraySize, 1);
        const uint32_t* words = m_Storage.data() + entry.offset;
        const GLfloat* floats = reinterpret_cast<const GLfloat*>(words);
        // With this flag a matrix is sent as vectors, four vec4 per 4 x 4 element, so 2 elements
        // make a count of 8.
        const bool vectorized = (value.flags & GpuProgramParameters::kValueFlagBuiltinSlot) != 0;
        if (IsMatrix(value))
        {
            if (value.rows == 4 && value.columns == 4)
                vectorized ? gl.glUniform4fv(location, elements * 4, floats) : gl.glUniformMatrix4fv(location, elements, GL_FALSE, floats);
            else if (value.rows == 3 && value.columns == 3)
                vectorized ? gl.glUniform3fv(location, elements * 3, floats) : gl.glUniformMatrix3fv(location, elements, GL_FALSE, floats);
            continue;
        }
        if (value.rows != 1)
            continue;
        if (value.type == GpuProgramParameters::kValueFloat)
        {
            using Fn = void(GL_APIENTRYP)(GLint, GLsizei, const GLfloat*);
            // Indexed by columns less one. An entry point that is null is skipped.
            const Fn calls[] = {gl.glUniform1fv, gl.glUniform2fv, gl.glUniform3fv, gl.glUniform4fv};
            if (value.columns >= 1 && value.columns <= 4 && calls[value.columns - 1])
                calls[value.columns - 1](location, elements, floats);
        }
        else if (value.type == GpuProgramParameters::kValueUInt)
        {
            using Fn = void(GL_APIENTRYP)(GLint, GLsizei, const GLuint*);
            const Fn calls[] = {gl.glUniform1uiv, gl.glUniform2uiv, gl.glUniform3uiv, gl.glUniform4uiv};
            if (value.columns >= 1 && value.columns <= 4 && calls[value.columns - 1])
                calls[value.columns - 1](location, elements, words);
        }
        else
        {
            using Fn = void(GL_APIENTRYP)(GLint, GLsizei, const GLint*);
            // Takes int and bool alike, whose words ConvertWord wrote as int32_t bits.
            const Fn calls[] = {gl.glUniform1iv, gl.glUniform2iv, gl.glUniform3iv, gl.glUniform4iv};
            if (value.columns >= 1 && value.columns <= 4 && calls[value.columns - 1])
                calls[value.columns - 1](location, elements, reinterpret_cast<const GLint*>(words));
        }
    }
}

void WriteConstantBufferValue(ConstantBuffersGLES& buffers, int32_t buffer, const GpuValueParameter& value, const uint8_t* payload,
                              uint32_t count)
{
    // Here the value's index is a byte offset, not a uniform location, and a negative one means
    // there is nowhere to write.
    if (!payload || count == 0 || value.index < 0)
        return;
    const uint32_t offset = static_cast<uint32_t>(value.index);
    if (IsMatrix(value))
    {
        if (value.rows == 4 && value.columns == 4)
            buffers.SetData(buffer, offset, payload, count * 64);
        else if (value.rows == 3 && value.columns == 3)
        {
            ScratchWords packed(static_cast<size_t>(count) * 9);
            if (!packed.Get())
                return;
            PackMatrices3x3(payload, count, packed.Get());
            buffers.SetData(buffer, offset, packed.Get(), count * 36);
        }
        return;
    }
    if (value.rows != 1 || value.columns < 1 || value.columns > 4)
        return;
    const uint32_t columns = value.columns;
    const uint32_t stride = columns == 1 ? 4 : 16;
    const bool isFloat = value.type == GpuProgramParameters::kValueFloat;
    // Arrays keep each element in a 16-byte slot, single values only their columns.
    if (isFloat && columns > 1)
    {
        // The payload's 16-byte stride is already the slot layout. A single float3 writes just 12
        // bytes, leaving the last 4 of its slot to whatever shares it.
        buffers.SetData(buffer, offset, payload, count == 1 ? columns * 4 : count * 16);
        return;
    }
    ScratchWords slots(static_cast<size_t>(count) * 4);
    uint32_t* words = slots.Get();
    if (!words)
        return;
    // Single columns are spread out: three floats at bytes 0, 4 and 8 land at 0, 16 and 32, with
    // zeros between.
    for (uint32_t element = 0; element < count; ++element)
        for (uint32_t column = 0; column < columns; ++column)
            words[element * 4 + column] = ConvertWord(payload + element * stride + column * 4, value.type);
    buffers.SetData(buffer, offset, words, count == 1 ? columns * 4 : count * 16);
}
