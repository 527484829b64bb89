#pragma once
// A compute shader as this build knows it: the names of its kernels for the
// current graphics device, in kernel order.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeShader : public NamedObject
{
public:
    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AddKernel(const char* name);
    int32_t GetKernelCount() const { return static_cast<int32_t>(m_Kernels.size()); }
    // The 0-based index of the first kernel of that interned name; -1 after
    // "Kernel '%s' not found".
    int32_t FindKernel(ShaderPropertyID nameID) const;

private:
    dynamic_array<ShaderPropertyID> m_Kernels;
};
