/*
 * Holds the shared part of GPU programs: their vertex inputs, the lifetime of their parameters,
 * and the checks on program types. Objects are built in memory from AllocateMemory, so the Destroy
 * functions run the destructor by hand and then free the block under the same label.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Utilities/LogAssert.h"

GpuProgram::GpuProgram()
{
    std::fill(m_ChannelToAttribute, m_ChannelToAttribute + kGpuProgramChannelCount, -1);
}

GpuProgram::~GpuProgram() = default;

int32_t GpuProgram::GetChannelAttribute(int32_t channel) const
{
    return channel >= 0 && channel < kGpuProgramChannelCount ? m_ChannelToAttribute[channel] : -1;
}

void GpuProgram::CopyVertexInputs(const GpuProgramCreateArgs& args)
{
    m_ChannelMask = args.channelMask;
    std::copy(args.channelToAttribute, args.channelToAttribute + kGpuProgramChannelCount, m_ChannelToAttribute);
}

GpuProgramCreateArgs::~GpuProgramCreateArgs()
{
    DestroyGpuProgramParametersObject(m_OwnedParameters);
}

GpuProgramParameters* GpuProgramCreateArgs::NewParameters()
{
    // Pointers from an earlier call dangle after this.
    DestroyGpuProgramParametersObject(m_OwnedParameters);
    void* memory = AllocateMemory(sizeof(GpuProgramParameters), alignof(GpuProgramParameters), kMemGfxDevice, 0,
                                  "Runtime/GfxDevice/GpuProgram", __LINE__);
    m_OwnedParameters = memory ? new (memory) GpuProgramParameters() : nullptr;
    // Ownership stays with m_OwnedParameters: pointing `parameters` elsewhere neither frees nor
    // leaks what was made here.
    parameters = m_OwnedParameters;
    return parameters;
}

void DestroyGpuProgramParametersObject(GpuProgramParameters* params)
{
    if (!params)
        return;
    params->~GpuProgramParameters();
    FreeMemory(params, kMemGfxDevice);
}

void DestroyGpuProgramObject(GpuProgram* program)
{
    if (!program)
        return;
    // The destructor is virtual, so the derived part is destroyed too. The block is freed by this
    // pointer, so GpuProgram must sit at the start of the derived object.
    program->~GpuProgram();
    FreeMemory(program, kMemGfxDevice);
}

bool IsGpuProgramTypeUnrecognised(int32_t programType)
{
    return programType <= 0 || programType == 13 || programType == 14 || programType >= 26;
}

void LogUnrecognisedGpuProgramType()
{
    SubmitLogEntry(MakeLogEntry("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                                "shader asset from an old Quarn version.",
                                kLogModeError, "Runtime/GfxDevice/GpuProgram", __LINE__));
}

int32_t IsGpuProgramTypeUnsupported(int32_t programType)
{
    // With no device created the renderer counts as null, and the answer is 0.
    const int32_t renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    if (renderer == kGfxRendererNull)
        return 0;
    if (programType >= kGpuProgramTypeFirstGLES && programType <= kGpuProgramTypeLastGLES)
    {
        const bool openGLES = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                              renderer == kGfxRendererOpenGLCore;
        return openGLES && GetGfxDevice().SupportsGpuProgramType(programType) ? 0 : 1;
    }
    if (programType == kGpuProgramTypeMetalVS || programType == kGpuProgramTypeMetalFS)
        return renderer == kGfxRendererMetal ? 0 : 1;
    // Types 1, 9 to 22 and 25 are refused on every renderer but null. What is left, such as 0 or
    // 26, gives 0, so unrecognised types are for IsGpuProgramTypeUnrecognised to catch.
    if (programType == 1 || (programType >= 9 && programType <= 22) || programType == 25)
        return 1;
    return 0;
}
