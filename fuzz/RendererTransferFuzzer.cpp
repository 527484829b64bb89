// Reads arbitrary bytes into a renderer through the binary reader or the
// tolerant reader (against the running type tree, in either byte order),
// repairs it and uses it as the engine does: it joins the renderer scene on an
// active game object, brings its bounds up to date, answers the node fill's
// readiness test and fills a render node on the worker path, then writes
// itself back and leaves the scene with its game object.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gTree = BuildRunningTypeTreeOfClass<MeshRenderer>();
    return true;
}

void Walk(MeshRenderer& renderer)
{
    renderer.CheckConsistency();
    if (renderer.GetRendererData().staticBatchSubMeshCount > renderer.GetMaterialCount())
        std::abort();
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    gameObject->SetSelfActive(true);
    gameObject->AddComponentInternal(&renderer);
    renderer.GetWorldAABB();
    renderer.AreMaterialsReady();
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        queue.GetNodes().resize(1);
        PerThreadPageAllocator pages(queue.GetAllocator());
        BaseRenderer::FillRenderNodeMaterialsThreaded(renderer, pages, queue.GetNodes()[0]);
    }
    WriteFuzzedObjectBack(renderer);
    DestroyObjectChecked(gameObject, true);
    if (GetRendererScene().GetNodeCount() != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    MeshRenderer* renderer = NewFuzzedObject<MeshRenderer>(*gTree, data, size);
    Walk(*renderer);
    return 0;
}
