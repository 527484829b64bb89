#include "Platform/GI/GISolverBuffers.h"
#include <cstring>
#include "Platform/GI/GIDataObjects.h"

namespace GISolverBufferSizes
{
constexpr size_t kBytesPerEntry = 16;
}

size_t CalcGIDynamicMaterialWorkspaceSize(const GIMaterialData& material)
{
    return size_t(material.firstParameter) * GISolverBufferSizes::kBytesPerEntry;
}

size_t CalcGIAlbedoBufferSize(const GIInputWorkspace& workspace)
{
    return size_t(workspace.firstParameter) * GISolverBufferSizes::kBytesPerEntry;
}

size_t CalcGIEmissiveBufferSize(const GIInputWorkspace& workspace)
{
    return size_t(workspace.firstParameter) * GISolverBufferSizes::kBytesPerEntry;
}

bool InitGISolverBuffer(void* block, size_t size)
{
    if (!block)
        return false;
    std::memset(block, 0, size);
    return true;
}

void GetGITextureSize(const GIRadSystemCore& core, int32_t& width, int32_t& height)
{
    width = core.GetOutputWidth();
    height = core.GetOutputHeight();
}
