#pragma once
// A compiled GPU program of a back end. Programs are allocated under the
// GfxDevice label and destroyed through DestroyGpuProgramObject.
#include <cstdint>

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // The program type it was made for.
    int32_t GetProgramType() const { return m_ProgramType; }
    void SetProgramType(int32_t type) { m_ProgramType = type; }

private:
    int32_t m_ProgramType = 0;
};

// Runs the program's destructor and frees it under the GfxDevice label; null does nothing.
void DestroyGpuProgramObject(GpuProgram* program);
