// Reads arbitrary bytes into a 2D texture through the binary reader or the
// tolerant reader (against the running type tree, in either byte order), then
// walks what it got the way the engine does: written back, mips rebuilt,
// uploaded to the null device and an image copied out. Pixels that cannot
// hold their shape must be dropped, never read past.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 the
// always-allocate option; the object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzTextureDevice.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    static char folder[] = "/tmp/quarn-fuzz-texture-XXXXXX";
    if (!StartFuzzTextureDevice(folder))
        return false;
    gTree = BuildRunningTypeTreeOfClass<Texture2D>();
    return true;
}

void Walk(Texture2D& texture)
{
    WriteFuzzedObjectBack(texture);
    texture.GetRuntimeMemorySize();
    uint8_t pixels[4 * 4 * 4];
    ImageReference destination(4, 4, 16, 4, pixels);
    texture.CopyImageOut(destination, kScaleBilinear, true, 0);
    texture.Apply(true, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t options = ((selector & 2) ? uint32_t(kSwapEndianness) : 0u) | ((selector & 4) ? kTransferAlwaysAllocateImageData : 0u);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    ReadFuzzedObject(*texture, *gTree, (selector & 1) != 0, options, data + 1, size - 1);
    Walk(*texture);
    DestroySingleObject(texture);
    return 0;
}
