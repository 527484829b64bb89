#pragma once
// A compute shader as this build knows it: the names of its kernels for the
// current graphics device, in kernel order. Without compute programs of its
// own it records the values, buffers and dispatches it is given, in order.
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

    enum class CallKind : uint8_t
    {
        kSetInt,
        kSetFloat,
        kSetBuffer,
        kDispatch,
    };
    // One recorded call: kernel -1 for shader-wide values; a buffer is named
    // by its compute id; a dispatch keeps its group counts.
    struct RecordedCall
    {
        CallKind kind = CallKind::kSetInt;
        int32_t kernel = -1;
        ShaderPropertyID name;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        uint32_t bufferID = 0;
        int32_t groups[3] = {};
    };

    void SetInt(ShaderPropertyID name, int32_t value);
    void SetFloat(ShaderPropertyID name, float value);
    // A kernel index outside the shader's kernels is logged and ignored (also by Dispatch).
    void SetBuffer(int32_t kernel, ShaderPropertyID name, uint32_t bufferID);
    void Dispatch(int32_t kernel, int32_t groupsX, int32_t groupsY, int32_t groupsZ);
    const dynamic_array<RecordedCall>& GetRecordedCalls() const { return m_Calls; }
    void ClearRecordedCalls() { m_Calls.clear(); }

private:
    bool IsKernelInRange(int32_t kernel) const;
    void LogError(const core::string& message, int32_t line) const;

    dynamic_array<ShaderPropertyID> m_Kernels;
    dynamic_array<RecordedCall> m_Calls;
};
