/*
 * Lays out the solver's material, albedo and emissive buffers in memory the caller supplies: a
 * header with kind and count, then four floats per entry. Sizing and creation take the count from
 * the same field of the data object, so a block must be sized from the object it is created from.
 * GetGISolverBufferEntries checks the header before it returns a pointer into the block, which
 * stays the caller's.
 */
#include "Platform/GI/GISolverBuffers.h"
#include <cstring>
#include "Platform/GI/GIDataObjects.h"

namespace GISolverBufferLayout
{
constexpr size_t kBytesPerEntry = 4 * sizeof(float);

size_t SizeFor(int32_t entries)
{
    // Zero or negative entries leave just the header; 100 entries add 1600 bytes.
    return sizeof(GISolverBufferHeader) + size_t(entries > 0 ? entries : 0) * kBytesPerEntry;
}

bool Create(void* block, GISolverBufferKind kind, int32_t entries)
{
    if (!block)
        return false;
    // The block must hold at least SizeFor(entries) bytes. Entries start as zeros, and the header
    // is written afterwards because the clear would erase it.
    std::memset(block, 0, SizeFor(entries));
    GISolverBufferHeader header{kind, uint32_t(entries > 0 ? entries : 0), {0, 0}};
    std::memcpy(block, &header, sizeof(header));
    return true;
}
} // namespace GISolverBufferLayout

size_t CalcGIDynamicMaterialWorkspaceSize(const GIMaterialData& material)
{
    return GISolverBufferLayout::SizeFor(material.firstParameter);
}

size_t CalcGIAlbedoBufferSize(const GIInputWorkspace& workspace)
{
    return GISolverBufferLayout::SizeFor(workspace.firstParameter);
}

size_t CalcGIEmissiveBufferSize(const GIInputWorkspace& workspace)
{
    return GISolverBufferLayout::SizeFor(workspace.firstParameter);
}

bool CreateGIDynamicMaterialWorkspace(const GIMaterialData& material, void* block)
{
    return GISolverBufferLayout::Create(block, kGIBufferDynamicMaterials, material.firstParameter);
}

bool CreateGIAlbedoBuffer(const GIInputWorkspace& workspace, void* block)
{
    return GISolverBufferLayout::Create(block, kGIBufferAlbedo, workspace.firstParameter);
}

bool CreateGIEmissiveBuffer(const GIInputWorkspace& workspace, void* block)
{
    return GISolverBufferLayout::Create(block, kGIBufferEmissive, workspace.firstParameter);
}

void GetGITextureSize(const GIRadSystemCore& core, int32_t& width, int32_t& height)
{
    width = core.GetOutputWidth();
    height = core.GetOutputHeight();
}

uint32_t GetGISolverBufferCount(const void* block)
{
    if (!block)
        return 0;
    GISolverBufferHeader header;
    std::memcpy(&header, block, sizeof(header));
    return header.count;
}

const float* GetGISolverBufferEntries(const void* block, GISolverBufferKind kind, int64_t expectedCount)
{
    if (!block)
        return nullptr;
    GISolverBufferHeader header;
    std::memcpy(&header, block, sizeof(header));
    // A negative expectedCount skips the count test. Comparing in 64 bits keeps a large unsigned
    // count from turning negative.
    if (header.kind != kind || (expectedCount >= 0 && int64_t(header.count) != expectedCount))
        return nullptr;
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(block) + sizeof(GISolverBufferHeader));
}

float* GetGISolverBufferEntries(void* block, GISolverBufferKind kind, int64_t expectedCount)
{
    // The cast to const void* selects the const overload; without it this function would call
    // itself endlessly.
    return const_cast<float*>(GetGISolverBufferEntries(static_cast<const void*>(block), kind, expectedCount));
}
