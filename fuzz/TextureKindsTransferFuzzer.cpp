// Reads arbitrary bytes into a cubemap, a 3D texture, a 2D texture array or
// a cube array through the binary reader or the tolerant reader (against the
// running type tree, in either byte order), then walks what it got the way
// the engine does: written back, an image copied out, mips rebuilt and
// uploaded to the null device. Pixels whose bytes do not cover the stored
// shape must be dropped, never read past.
//
// Byte 0: bits 0-1 the kind, bit 2 the tolerant reader, bit 3 the other byte
// order; the object's data follows.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"
#include "fuzz/Support/FuzzTextureDevice.h"

namespace
{
constexpr int32_t kKindCount = 4;
TypeTree* gTrees[kKindCount] = {};

Texture* NewKind(int32_t kind)
{
    switch (kind)
    {
        case 0:
            return NewRegisteredObject<Cubemap>();
        case 1:
            return NewRegisteredObject<Texture3D>();
        case 2:
            return NewRegisteredObject<Texture2DArray>();
        default:
            return NewRegisteredObject<CubemapArray>();
    }
}

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    static char folder[] = "/tmp/quarn-fuzz-texture-kinds-XXXXXX";
    if (!StartFuzzTextureDevice(folder))
        return false;
    for (int32_t kind = 0; kind < kKindCount; ++kind)
    {
        Texture* texture = NewKind(kind);
        gTrees[kind] = BuildRunningTypeTree(*texture);
        DestroySingleObject(texture);
    }
    return true;
}

void Walk(Texture& texture, int32_t kind)
{
    WriteFuzzedObjectBack(texture);
    texture.GetRuntimeMemorySize();
    uint8_t pixels[4 * 4 * 4];
    ImageReference destination(4, 4, 16, 4, pixels);
    texture.CopyImageOut(destination, kScaleBilinear, true, 0);
    if (kind == 0)
        static_cast<Cubemap&>(texture).Apply(true, false);
    else
        static_cast<LayeredTexture&>(texture).Apply(true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    const int32_t kind = selector & 3;
    Texture* texture = NewKind(kind);
    const uint32_t options = (selector & 8) ? uint32_t(kSwapEndianness) : 0u;
    ReadFuzzedObject(*texture, *gTrees[kind], (selector & 4) != 0, options, data + 1, size - 1);
    Walk(*texture, kind);
    DestroySingleObject(texture);
    return 0;
}
