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
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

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
    gTree = BuildRunningTypeTreeOfClass<RenderTexture>();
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
    WriteFuzzedObjectBack(texture);
    texture.Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    RenderTexture* texture = NewFuzzedObject<RenderTexture>(*gTree, data, size);
    Walk(*texture);
    DestroySingleObject(texture);
    return 0;
}
