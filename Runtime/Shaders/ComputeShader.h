#pragma once
// A compute shader asset: per graphics back end a variant of named kernels
// (compiled programs with the constant buffers, textures, samplers and
// buffers each reads or writes). On load the variant for the running device
// is chosen, one program per kernel is made and the constant buffers get one
// CPU block; values, textures and buffers are set by name, and whatever was
// not set explicitly is taken from a pass context's sheet at dispatch. A
// kernel with an unset input is not dispatched. One thread at a time.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShaderPassContext;

class ComputeShader : public NamedObject
{
public:
    // Renderer 24 asks for the current device's variant.
    static constexpr int32_t kCurrentRenderer = 24;

    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    DECLARE_OBJECT_TRANSFER();

    dynamic_array<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    // The variant for the renderer and level (a new empty one when none fits).
    ComputeShaderVariant& GetCompatibleVariant(int32_t renderer, int32_t level);

    // Adds a kernel without a program to the current device's variant and
    // rebuilds (the engine's built-in compute shaders are made this way).
    void AddKernel(const char* name);
    int32_t GetKernelCount() const { return m_KernelCount; }
    // The 0-based index of the first kernel of that name; -1 after "Kernel '%s' not found".
    int32_t FindKernel(ShaderPropertyID nameID) const;

    // Writes the value into its constant buffer (or the kernels' loose
    // uniforms); an unknown name changes nothing. Unless fromSheet, the name
    // stops being fed from property sheets. Always true.
    bool SetValueParam(ShaderPropertyID name, int32_t byteCount, const void* data, bool fromSheet);
    bool SetTextureParam(uint32_t kernel, ShaderPropertyID name, TextureID texture, int32_t dimension, uint8_t mipLevel, bool fromSheet,
                         bool lacksRandomWrite);
    bool SetBufferParam(uint32_t kernel, ShaderPropertyID name, int32_t bufferID, bool fromSheet);
    // Null context: the global pass context.
    bool DispatchComputeShader(int32_t kernel, int32_t groupsX, int32_t groupsY, int32_t groupsZ, const ShaderPassContext* context);
    bool DispatchComputeShaderIndirect(int32_t kernel, uint32_t argsBufferID, uint64_t argsOffset, const ShaderPassContext* context);

    // The calls of the engine's skinning paths, kept in order as given.
    enum class CallKind : uint8_t
    {
        kSetInt,
        kSetFloat,
        kSetBuffer,
        kDispatch,
    };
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
    // Each writes through the operations above and is recorded; a kernel
    // index outside the shader's kernels is logged and ignored. Dispatch
    // dispatches a kernel that has a program on a device with compute.
    void SetInt(ShaderPropertyID name, int32_t value);
    void SetFloat(ShaderPropertyID name, float value);
    void SetBuffer(int32_t kernel, ShaderPropertyID name, uint32_t bufferID);
    void Dispatch(int32_t kernel, int32_t groupsX, int32_t groupsY, int32_t groupsZ);
    const dynamic_array<RecordedCall>& GetRecordedCalls() const { return m_Calls; }
    void ClearRecordedCalls() { m_Calls.clear(); }

    // The runtime state, for the device and for tests.
    const ComputeShaderKernelState* GetKernelState(int32_t kernel) const;
    const uint8_t* GetConstantBufferBlock() const { return m_Block.data(); }
    uint32_t GetConstantBufferOffset(int32_t index) const { return m_CBOffsets[index]; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }

private:
    struct SheetEntry
    {
        int32_t name;
        int32_t kind;
        int32_t count;
        int32_t buffer;
        // Resources only: the kernel whose input it is.
        int32_t kernel;
    };

    ComputeShaderVariant* CurrentVariant();
    const ComputeShaderVariant* CurrentVariant() const;
    void DestroyGpuSide();
    void ClearRuntimeState();
    void BuildRuntimeState();
    void BuildKernelState(ComputeShaderKernel& kernel, ComputeShaderKernelState& state, int32_t index,
                          dynamic_array<ComputeShaderCB>& constantBuffers);
    void ClampKernelLists(ComputeShaderKernel& kernel) const;
    bool PrepareDispatch(int32_t kernel, const ShaderPassContext* context);
    void FeedValuesFromSheet(const ShaderPropertySheet& sheet, const int32_t* bindPoints);
    void FeedResourcesFromSheet(int32_t kernel, const ShaderPropertySheet& sheet);
    bool CheckKernelInputs(int32_t kernel) const;
    bool CheckGroupCounts(int64_t x, int64_t y, int64_t z) const;
    // The kernel's random-write buffers may now hold GPU data; its buffers are clean.
    void FinishDispatch(int32_t kernel);
    void ClearKernelDirtyBits(int32_t kernel);
    bool IsKernelInRange(int32_t kernel) const;
    void LogError(const core::string& message, int32_t line) const;
    void LogErrorOnce(const core::string& message) const;
    static void RemoveSheetEntry(dynamic_array<SheetEntry>& entries, int32_t name, int32_t kernel);

    dynamic_array<ComputeShaderVariant> m_Variants;
    int32_t m_VariantIndex = -1;

    int32_t m_KernelCount = 0;
    ComputeShaderKernelState* m_KernelStates = nullptr;
    dynamic_array<uint8_t> m_Block;
    uint32_t m_DirtyMask = 0;
    uint32_t m_CBOffsets[kComputeMaxConstantBuffers] = {};
    uint32_t m_CBSizes[kComputeMaxConstantBuffers] = {};
    void* m_CBHandles[kComputeMaxConstantBuffers] = {};
    int32_t m_CBCount = 0;
    dynamic_array<SheetEntry> m_SheetValues;
    dynamic_array<SheetEntry> m_SheetResources;

    dynamic_array<RecordedCall> m_Calls;
};
