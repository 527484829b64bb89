// Reads arbitrary bytes into a sprite or a sprite atlas through the binary
// reader or the tolerant reader (against the running type tree, in either
// byte order) and uses a sprite as drawing does: every index of its geometry
// reaches its vertex, texture coordinates are generated from its positions,
// its 9-slice layout is made and written for a size from its own rectangle;
// then the object is written back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 an
// atlas instead of a sprite; the object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gSpriteTree = nullptr;
TypeTree* gAtlasTree = nullptr;
Texture2D* gTexture = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gSpriteTree = BuildRunningTypeTreeOfClass<Sprite>();
    gAtlasTree = BuildRunningTypeTreeOfClass<SpriteAtlas>();
    gTexture = NewRegisteredObject<Texture2D>();
    return gTexture->InitializeStorage(8, 8, 4, 0, 1, 1);
}

// Every index of the one sub-mesh names a vertex whose position can be read.
void ReadEveryIndexedVertex(const SharedMeshData& geometry)
{
    if (geometry.GetSubMeshes().size() != 1)
        return;
    const SubMesh& piece = geometry.GetSubMeshes()[0];
    const StridedChannel positions = geometry.GetVertexData().GetChannelPointer(kShaderChannelPosition);
    float sum = 0.0f;
    for (uint32_t i = 0; i < piece.indexCount; ++i)
    {
        uint16_t index;
        memcpy(&index, geometry.GetIndexBuffer().data() + piece.firstByte + size_t(i) * 2, sizeof(index));
        Vector3f p;
        memcpy(&p, positions.pointer + size_t(index + piece.baseVertex) * positions.stride, sizeof(p));
        sum += p.x;
    }
    (void)sum;
}

void WalkSprite(Sprite& sprite)
{
    ReadEveryIndexedVertex(sprite.GetRenderData().GetGeometry());
    sprite.GetRenderData().texture = PPtr<Texture2D>(gTexture);
    sprite.PrepareRenderData(false);
    sprite.GetRenderData().GenerateUVs(true, nullptr, nullptr);

    SharedMeshData* geometry = SharedMeshData::Create(kMemSprites);
    const Vector2f size(sprite.GetRect().width / 16.0f, sprite.GetRect().height / 16.0f);
    SpriteTilingRecord record;
    for (int32_t mode : {int32_t(kSpriteTilingSliced), int32_t(kSpriteTilingTiled)})
    {
        geometry->Retain();
        if (!GenerateSpriteTilingLayout(geometry, size, mode, mode == kSpriteTilingTiled, sprite, record, 0.5f))
            continue;
        void* memory = AllocateMemory(sizeof(SpriteTilingRecord), 16, kMemTempJobAlloc, 0, "fuzz/SpriteTransferFuzzer", __LINE__);
        new (memory) SpriteTilingRecord(record);
        record.geometry = nullptr;
        RunSpriteTilingJob(memory);
    }
    if (geometry->GetRefCount() != 1)
        std::abort();
    geometry->Release();
    WriteFuzzedObjectBack(sprite);
    DestroySingleObject(&sprite);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    if (data[0] & 4)
    {
        SpriteAtlas* atlas = NewFuzzedObject<SpriteAtlas>(*gAtlasTree, data, size);
        WriteFuzzedObjectBack(*atlas);
        DestroySingleObject(atlas);
        return 0;
    }
    WalkSprite(*NewFuzzedObject<Sprite>(*gSpriteTree, data, size));
    return 0;
}
