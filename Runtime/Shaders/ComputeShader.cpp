#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gComputeShaderType;
}

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Kernels(label), m_Calls(label)
{
}

const Type* ComputeShader::GetClassType()
{
    return &gComputeShaderType;
}

const Type* ComputeShader::GetType() const
{
    return &gComputeShaderType;
}

void ComputeShader::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gComputeShaderType, NamedObject::GetClassType(), "ComputeShader", "", 72,
                                                     sizeof(ComputeShader), false, true);
    desc.init.factory = &ProduceObjectOfClass<ComputeShader>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void ComputeShader::AddKernel(const char* name)
{
    m_Kernels.push_back(PropertyIDFromName(name));
}

int32_t ComputeShader::FindKernel(ShaderPropertyID nameID) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
    {
        if (m_Kernels[i] == nameID)
            return static_cast<int32_t>(i);
    }
    LogError(Format("Kernel '%s' not found", PropertyNameFromID(nameID)), __LINE__);
    return -1;
}

void ComputeShader::LogError(const core::string& message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Shaders/ComputeShader", line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

bool ComputeShader::IsKernelInRange(int32_t kernel) const
{
    if (kernel >= 0 && kernel < GetKernelCount())
        return true;
    LogError(Format("Kernel index (%d) out of range", kernel), __LINE__);
    return false;
}

void ComputeShader::SetInt(ShaderPropertyID name, int32_t value)
{
    RecordedCall call;
    call.kind = CallKind::kSetInt;
    call.name = name;
    call.intValue = value;
    m_Calls.push_back(call);
}

void ComputeShader::SetFloat(ShaderPropertyID name, float value)
{
    RecordedCall call;
    call.kind = CallKind::kSetFloat;
    call.name = name;
    call.floatValue = value;
    m_Calls.push_back(call);
}

void ComputeShader::SetBuffer(int32_t kernel, ShaderPropertyID name, uint32_t bufferID)
{
    if (!IsKernelInRange(kernel))
        return;
    RecordedCall call;
    call.kind = CallKind::kSetBuffer;
    call.kernel = kernel;
    call.name = name;
    call.bufferID = bufferID;
    m_Calls.push_back(call);
}

void ComputeShader::Dispatch(int32_t kernel, int32_t groupsX, int32_t groupsY, int32_t groupsZ)
{
    if (!IsKernelInRange(kernel))
        return;
    RecordedCall call;
    call.kind = CallKind::kDispatch;
    call.kernel = kernel;
    call.groups[0] = groupsX;
    call.groups[1] = groupsY;
    call.groups[2] = groupsZ;
    m_Calls.push_back(call);
}
