#pragma once
// The compiled GPU programs a shader asset carries for every target platform:
// one LZ4 slice per platform inside one compressed blob, with a table of
// platform numbers, slice offsets and lengths. Loading keeps only the running
// platform's slice, decompressed into the program blob: a u32 entry count N,
// N pairs {u32 offset, u32 size} from the blob's start, then the entries, all
// in the processor's byte order.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// The largest decompressed program blob a shader may claim.
constexpr uint32_t kMaxProgramBlobSize = 256u * 1024u * 1024u;

// The stored per-platform lists and the compressed blob. They move through
// the transfers inline, as fields of the shader that owns them.
struct ShaderPlatformPrograms
{
    explicit ShaderPlatformPrograms(MemLabelId label)
        : platforms(label), offsets(label), compressedLengths(label), decompressedLengths(label), compressedBlob(label)
    {
    }

    dynamic_array<uint32_t> platforms;
    dynamic_array<uint32_t> offsets;
    dynamic_array<uint32_t> compressedLengths;
    dynamic_array<uint32_t> decompressedLengths;
    dynamic_array<uint8_t> compressedBlob;

    void Clear();
    // The five stored fields in order; instantiated for every transfer kind.
    template <class TransferFunction>
    void TransferFields(TransferFunction& transfer);
};

// The compiler platform whose programs a graphics device type runs.
uint32_t GetShaderCompilerPlatform(int32_t deviceType);

// The slice to unpack for the device: the first one on the null device,
// else the device's platform, or the first one after an error naming the
// missing platform. -1 when there are no platforms.
int32_t SelectShaderPlatformIndex(int32_t deviceType, const ShaderPlatformPrograms& programs);

// Replaces `blob` by the decompressed slice `index`. A slice that is not
// there (index past the lists, a length of 0) leaves `blob` as it is
// silently; a slice outside the compressed blob or a claimed length above
// kMaxProgramBlobSize leaves it as it is with one error naming the shader.
// A decompression that fails or produces another length, or an entry table
// that does not fit the blob, leaves no blob and logs one such error. True
// when a blob was unpacked.
bool UnpackProgramBlob(const ShaderPlatformPrograms& programs, int32_t index, const char* shaderName, dynamic_array<uint8_t>& blob);

// True when the entry table and every entry lie inside the bytes.
bool IsValidProgramBlob(const uint8_t* data, size_t size);

// Entry `index` of an unpacked blob; false (outputs cleared) for an empty blob
// or an index beyond the table.
bool GetProgramBlobEntry(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t*& data, uint32_t& size);
