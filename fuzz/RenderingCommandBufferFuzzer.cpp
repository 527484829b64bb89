// Executes arbitrary command streams on the null device: every record the
// stream holds is read against a buffer whose side lists hold one entry
// each (a material, a texture and render texture, a property block, a
// renderer entry, a fence, a managed handle), so that both valid and
// invalid indices are reached. Nothing may read outside the stream or the
// lists, whatever the codes, counts and indices say.
//
// Byte 0: bit 0 an asynchronous compute queue, bit 1 the AsyncCompute flag,
// bit 2 keep the device state; the stream follows.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{
// Large enough for real targets, small enough for the memory cap.
constexpr int32_t kMaxFuzzedSize = 256;

GfxDeviceNull* gDevice = nullptr;
int32_t gMaterial = 0;
int32_t gTarget = 0;
ShaderPropertySheet* gBlock = nullptr;
ShaderPassContext* gContext = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    FillNullDeviceCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = kMaxFuzzedSize;
    caps.shaderCaps |= kShaderCapsCompute;
    gDevice = new GfxDeviceNull();
    SetRealGfxDevice(gDevice);
    SetGfxDevice(gDevice);
    CreateGPUFencePool();
    RenderBufferManager::InitializeClass();
    gMaterial = Material::CreateMaterial(CreateRuntimeShader("Fuzz/CommandBuffer", 2), 0)->GetInstanceID();
    RenderTexture* target = NewRegisteredObject<RenderTexture>();
    RenderTextureDesc desc;
    desc.width = desc.height = 16;
    target->SetRenderTextureDesc(desc);
    target->AwakeFromLoad(4);
    gTarget = target->GetInstanceID();
    gBlock = ShaderPropertySheet::CreateShared(kMemShader);
    gContext = new ShaderPassContext();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    // Messages logged once would otherwise pile up over the run.
    ClearLoggedOnceMessages();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer, "Fuzzed");
    if (!buffer)
        return 0;
    buffer->AddMaterial(gMaterial);
    buffer->AddTexture(gTarget);
    buffer->AddRenderTexture(gTarget);
    buffer->AddPropertyBlock(*gBlock);
    buffer->AddRendererEntry(RenderingRendererEntry{0, 0, 0, 0});
    if (GPUFence* fence = GetGPUFencePool()->CreateFence(0))
        buffer->AddFence(*fence);
    buffer->AddManagedObject(nullptr);
    buffer->AppendRaw(data + 1, size - 1);
    buffer->SetExecutionFlags((data[0] & 0x2) ? kCommandBufferExecutionAsyncCompute : 0u);
    const uint32_t queue = (data[0] & 0x1) ? 0u : kRenderingCommandGraphicsQueue;
    ExecuteCommandBufferWithState(*buffer, *gContext, nullptr, (data[0] & 0x4) != 0, nullptr, queue, nullptr);
    buffer->Release();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    gContext->properties.Clear();
    gContext->keywords.Reset();
    GetGPUFencePool()->Update(*gDevice);
    return 0;
}
