// Reads arbitrary bytes into a line or a trail renderer through the binary
// reader or the tolerant reader (against the running type tree, in either
// byte order), repairs it and uses it as the engine does: it joins the
// renderer scene on an active game object, brings its bounds up to date,
// sizes its geometry, then writes itself back and leaves with its game object.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 a
// trail instead of a line; the object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gLineTree = nullptr;
TypeTree* gTrailTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gLineTree = BuildRunningTypeTreeOfClass<LineRenderer>();
    gTrailTree = BuildRunningTypeTreeOfClass<TrailRenderer>();
    return true;
}

template <class T>
void Walk(T& renderer)
{
    renderer.CheckConsistency();
    const LineParameters& parameters = renderer.GetParameters();
    if (!(parameters.widthMultiplier >= 0.0f) || parameters.numCornerVertices < 0 || parameters.numCornerVertices > 90 ||
        parameters.numCapVertices < 0 || parameters.numCapVertices > 90)
        std::abort();
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    gameObject->SetSelfActive(true);
    gameObject->AddComponentInternal(&renderer);
    renderer.GetWorldAABB();
    int32_t points = 0;
    uint64_t vertices = 0;
    renderer.ComputeGeometrySize(points, vertices);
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
    if (data[0] & 4)
        Walk(*NewFuzzedObject<TrailRenderer>(*gTrailTree, data, size));
    else
        Walk(*NewFuzzedObject<LineRenderer>(*gLineTree, data, size));
    return 0;
}
