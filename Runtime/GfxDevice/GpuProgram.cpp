#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Allocator/MemoryManager.h"

GpuProgram::~GpuProgram() = default;

void DestroyGpuProgramObject(GpuProgram* program)
{
    if (!program)
        return;
    program->~GpuProgram();
    FreeMemory(program, kMemGfxDevice);
}
