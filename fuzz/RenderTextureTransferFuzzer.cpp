// Reads arbitrary bytes into a render texture through the binary reader or
// the tolerant reader (against the running type tree, in either byte order),
// then uses it as the engine does: awakened, created on the null device,
// made the active target, grabbed into, estimated, written back and
// released. Values the descriptor's tables cannot take must be refused.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{
TypeTree* gTree = nullptr;
// Large enough for real sizes, small enough for the memory cap.
constexpr int32_t kMaxFuzzedSize = 1024;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    FillNullDeviceCaps();
    GetGraphicsCaps().maxRenderTextureSize = kMaxFuzzedSize;
    GfxDeviceNull* device = new GfxDeviceNull();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    gTree = new TypeTree(kMemTypeTree);
    TypeTreeBuildTransfer builder(*gTree, 0, texture, texture->GetType()->GetSize());
    texture->VirtualTransfer(builder);
    DestroySingleObject(texture);
    return true;
}

void Walk(RenderTexture& texture)
{
    texture.AwakeFromLoad(0);
    texture.GetImageCount();
    texture.IsMemoryless();
    if (texture.Create())
    {
        RenderTexture::SetActive(&texture, 1, -1, 0, 0);
        texture.GrabPixels(-3, 2, 64, 64);
        texture.GenerateMips();
        texture.EstimateMemoryBytes();
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    texture.VirtualTransfer(writer);
    writer.CompleteWriting();
    texture.Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t options = (selector & 2) ? uint32_t(kSwapEndianness) : 0u;
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    if (selector & 1)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(size - 1);
        if (size > 1)
            std::memcpy(bytes.data(), data + 1, size - 1);
        MemoryCacheReader source(bytes);
        SafeBinaryRead reader;
        reader.Init(gTree->Root(), 0, int64_t(bytes.size()), options, kMemSerialization).InitRead(&source, 0, bytes.size());
        texture->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    else
    {
        BinaryReadTransfer reader(0, data + 1, size - 1);
        texture->VirtualTransfer(reader);
    }
    Walk(*texture);
    DestroySingleObject(texture);
    return 0;
}
