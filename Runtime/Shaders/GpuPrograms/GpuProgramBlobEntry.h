#pragma once
// One compiled program variant as it lies in a shader's decompressed blob: a
// self-describing entry of little-endian words holding the variant's
// keywords, its code, its vertex bindings and its whole parameter layout.
#include <cstdint>

struct SerializedSubProgram;
struct ShaderKeywordSpace;

// Format versions of an entry (date-like numbers) and what each added.
constexpr uint32_t kGpuProgramBlobOldestRefusedVersion = 201609009;
constexpr uint32_t kGpuProgramBlobStructsVersion = 201703279; // above it: struct lists after each buffer
constexpr uint32_t kGpuProgramBlobTextureFourWordsVersion = 201708219; // above it: a fourth texture word
constexpr uint32_t kGpuProgramBlobTexturePackedVersion = 201802149; // above it: packed dimension and samplers
constexpr uint32_t kGpuProgramBlobLocalKeywordsVersion = 201806139; // above it: local keywords
// The version the content builder writes.
constexpr uint32_t kGpuProgramBlobCurrentVersion = 201806140;

// Resource kinds of an entry's resource list.
enum GpuProgramBlobResourceKind
{
    kGpuProgramBlobTexture = 0,
    kGpuProgramBlobConstantBufferBinding = 1,
    kGpuProgramBlobBuffer = 2,
    kGpuProgramBlobRandomWrite = 3,
    kGpuProgramBlobSampler = 4,
};

// Reads the entry [begin, end) into a new sub-program (owned by the caller,
// "Shader" label) with its code attached and its keywords created in the
// space's maps; codeOffset gets the code's offset from begin. Null when the
// entry is too old, truncated, or names more records than its bytes can hold.
SerializedSubProgram* LoadSubProgramFromBlobEntry(const uint8_t* begin, const uint8_t* end, int32_t& codeOffset, ShaderKeywordSpace& space);
// The same without the code: codeSize bytes at begin + codeOffset, read by
// a caller that keeps the entry's bytes while it needs them.
SerializedSubProgram* LoadSubProgramFromBlobEntryWithoutCode(const uint8_t* begin, const uint8_t* end, int32_t& codeOffset,
                                                             uint32_t& codeSize, ShaderKeywordSpace& space);
// Destroys and frees a sub-program the reader returned (null is fine).
void DeleteBlobSubProgram(SerializedSubProgram* subProgram);
