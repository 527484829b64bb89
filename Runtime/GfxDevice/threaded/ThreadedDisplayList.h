#pragma once
// A recorded sequence of device commands, replayed without calling the
// operations again. The values that came from the global properties or the
// device's built-ins are noted as patches; each replay resolves them afresh
// (from the sheet it is given and the client's built-ins) and writes them over
// the recorded bytes before the commands run.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;
class ShaderPropertySheet;
struct GfxBuiltinParams;
struct GfxClientStreamContext;

class ThreadedDisplayList
{
public:
    // Bytes a resolved value of each kind takes in a replay block.
    static uint32_t PatchElementSize(int32_t kind);

    // Copies the recorded bytes (ending with the end-of-list command) and the
    // context's patches and stage state; reference count 1.
    ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size, const GfxClientStreamContext& context);
    virtual ~ThreadedDisplayList();
    ThreadedDisplayList(const ThreadedDisplayList&) = delete;
    ThreadedDisplayList& operator=(const ThreadedDisplayList&) = delete;

    // Replays the list with the properties (null: the recorded material values stay).
    virtual void Call(const ShaderPropertySheet* properties);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the list (on the calling thread) when the last reference goes.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    dynamic_array<uint8_t>& GetDataForWrite() { return m_Data; }
    const dynamic_array<GpuProgramValuePatch>& GetPatches(int32_t kind) const { return m_Patches[kind]; }
    // Bytes of the kind's replay block.
    uint64_t GetPatchBlockSize(int32_t kind) const;
    // Writes the resolved values of every patch of the kind, back to back, to out
    // (GetPatchBlockSize bytes).
    void ResolvePatches(int32_t kind, const ShaderPropertySheet* properties, const GfxBuiltinParams& builtins, uint8_t* out) const;
    // Copies a replay block's values over the recorded bytes.
    void ApplyPatches(int32_t kind, const uint8_t* values);

private:
    void ResolveValue(int32_t kind, const GpuProgramValuePatch& patch, const ShaderPropertySheet* properties,
                      const GfxBuiltinParams& builtins, uint8_t* out) const;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Data;
    dynamic_array<GpuProgramValuePatch> m_Patches[kGpuPatchKindCount];
    uint64_t m_ElementCounts[kGpuPatchKindCount] = {};
    bool m_StageStateValid = false;
    uint8_t m_StageHasProgram[6] = {};
    int32_t m_StencilRef = 0;
    bool m_StencilRefSet = false;
};
