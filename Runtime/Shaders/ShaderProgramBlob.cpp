/*
 * Picks the program slice that fits the running graphics device, decompresses it and hands out
 * single programs from it. SelectShaderPlatformIndex maps the device type to a platform number and
 * finds its place in the stored lists, and UnpackProgramBlob checks that slice and unpacks it. The
 * entry table is validated once at that point, which lets GetProgramBlobEntry check no more than
 * the index. The lists run in parallel: one index selects the platform, offset and both lengths.
 */
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kProgramBlobSourceFile[] = "Runtime/Shaders/ShaderProgramBlob";
// Fills the table below for device types that have no programs, and is also the answer for types
// outside the table.
constexpr uint32_t kPlatformWithoutPrograms = 21;

// Compiler platform by graphics device type 0 .. 23.
const uint32_t kCompilerPlatformByDevice[] = {
    21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 21, 11, 12, 21, 14, 15, 4, 21, 21, 18, 19, 20,
};

void LogBadProgramBlob(const char* shaderName, const char* why)
{
    const core::string message =
        Format("Shader '%s' has a damaged GPU program blob (%s); its programs are not loaded", shaderName ? shaderName : "", why);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kProgramBlobSourceFile, __LINE__));
}

// Copies the bytes because the address may not be aligned for a direct 32-bit read.
uint32_t ReadU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}
} // namespace

void ShaderPlatformPrograms::Clear()
{
    platforms.clear_dealloc();
    offsets.clear_dealloc();
    compressedLengths.clear_dealloc();
    decompressedLengths.clear_dealloc();
    compressedBlob.clear_dealloc();
}

template <class TransferFunction>
void ShaderPlatformPrograms::TransferFields(TransferFunction& transfer)
{
    // The order of these calls is the stored order, so moving one changes how existing data is
    // read.
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.Transfer(compressedBlob, "compressedBlob");
    transfer.Align();
}

// The template body is visible in this source file alone, so each transfer kind used elsewhere
// needs its instantiation here.
template void ShaderPlatformPrograms::TransferFields(BinaryWriteTransfer&);
template void ShaderPlatformPrograms::TransferFields(BinaryReadTransfer&);
template void ShaderPlatformPrograms::TransferFields(PPtrRemapTransfer&);
template void ShaderPlatformPrograms::TransferFields(TypeTreeBuildTransfer&);
template void ShaderPlatformPrograms::TransferFields(SafeBinaryRead&);

uint32_t GetShaderCompilerPlatform(int32_t deviceType)
{
    const int32_t count = static_cast<int32_t>(sizeof(kCompilerPlatformByDevice) / sizeof(kCompilerPlatformByDevice[0]));
    // Types 2 and 18 both give platform 4; -1 and 24 fall outside the table and give 21.
    return deviceType >= 0 && deviceType < count ? kCompilerPlatformByDevice[deviceType] : kPlatformWithoutPrograms;
}

int32_t SelectShaderPlatformIndex(int32_t deviceType, const ShaderPlatformPrograms& programs)
{
    if (programs.platforms.empty())
        return -1;
    // Tested before the platform search, so the null device gets the first slice without an error.
    if (deviceType == kGfxRendererNull)
        return 0;
    const uint32_t wanted = GetShaderCompilerPlatform(deviceType);
    for (size_t i = 0; i < programs.platforms.size(); ++i)
    {
        if (programs.platforms[i] == wanted)
            return static_cast<int32_t>(i);
    }
    const core::string message = Format("Desired shader compiler platform %u is not available in shader blob", wanted);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kProgramBlobSourceFile, __LINE__));
    return 0;
}

// Sums are made in 64 bits so that they cannot wrap. In 32 bits, offset 0xFFFFFFF0 plus length
// 0x20 would come out as 0x10 and pass.
bool IsValidProgramBlob(const uint8_t* data, size_t size)
{
    if (size < sizeof(uint32_t))
        return false;
    const uint64_t count = ReadU32(data);
    // The whole table must fit before a pair is read: 3 entries need 4 + 3 * 8 = 28 bytes.
    if (sizeof(uint32_t) + count * 8u > size)
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint8_t* pair = data + sizeof(uint32_t) + i * 8u;
        const uint64_t offset = ReadU32(pair);
        const uint64_t length = ReadU32(pair + 4);
        if (offset + length > size)
            return false;
    }
    return true;
}

bool UnpackProgramBlob(const ShaderPlatformPrograms& programs, int32_t index, const char* shaderName, dynamic_array<uint8_t>& blob)
{
    const size_t at = static_cast<size_t>(index);
    // The lists are stored separately and may differ in length, so the index is checked against
    // each one that is read.
    if (index < 0 || at >= programs.platforms.size() || at >= programs.offsets.size() || at >= programs.compressedLengths.size() ||
        at >= programs.decompressedLengths.size())
        return false;
    const uint64_t offset = programs.offsets[at];
    uint64_t compressedLength = programs.compressedLengths[at];
    const uint32_t storedLength = programs.decompressedLengths[at];
    if (compressedLength == 0 || storedLength == 0)
        return false;
    // This and the size limit come before `blob` is touched, so a refusal here keeps its old
    // content.
    if (offset + compressedLength > programs.compressedBlob.size())
    {
        LogBadProgramBlob(shaderName, "its slice lies outside the compressed data");
        return false;
    }
    if (storedLength > kMaxProgramBlobSize)
    {
        LogBadProgramBlob(shaderName, "its length is implausibly large");
        return false;
    }
    IDecompressor* decompressor = CreateDecompressor(kCompressionLZ4HC, kMemTempAlloc);
    if (!decompressor)
        return false;
    blob.clear_dealloc();
    blob.resize(storedLength, true);
    uint64_t produced = storedLength;
    const bool decoded = decompressor->DecompressMemory(programs.compressedBlob.data() + offset, &compressedLength, blob.data(), &produced);
    // Released before the result is judged, so success and failure both free it.
    DestroyDecompressor(decompressor, kMemTempAlloc);
    const char* fault = nullptr;
    // The entry table is examined only once the full length was produced; before that the buffer
    // may hold incomplete data.
    if (!decoded || produced != storedLength)
        fault = "it does not decompress to its stated length";
    else if (!IsValidProgramBlob(blob.data(), blob.size()))
        fault = "its entry table does not fit the data";
    if (!fault)
        return true;
    blob.clear_dealloc();
    LogBadProgramBlob(shaderName, fault);
    return false;
}

bool GetProgramBlobEntry(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t*& data, uint32_t& size)
{
    // Cleared first, so a failed lookup cannot leave the caller with an earlier entry.
    data = nullptr;
    size = 0;
    // An unpacked blob was checked whole, so only the table bound is left.
    if (blob.size() < sizeof(uint32_t) || index >= ReadU32(blob.data()))
        return false;
    // Pairs start after the 4-byte count: the one for entry 2 is at byte 4 + 2 * 8 = 20.
    const uint8_t* pair = blob.data() + sizeof(uint32_t) + static_cast<size_t>(index) * 8u;
    // Points into `blob` without copying, so the entry lasts only while the blob is neither
    // changed nor freed.
    data = blob.data() + ReadU32(pair);
    size = ReadU32(pair + 4);
    return true;
}
