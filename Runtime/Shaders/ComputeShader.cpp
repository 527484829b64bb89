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

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Kernels(label)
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
    const core::string message = Format("Kernel '%s' not found", PropertyNameFromID(nameID));
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Shaders/ComputeShader", __LINE__);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
    return -1;
}
