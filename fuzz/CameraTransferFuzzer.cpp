// Reads arbitrary bytes into a camera through the binary reader or the
// tolerant reader (against the running type tree, in either byte order),
// repairs it and uses it as the engine does: its matrices, pixel rectangle,
// validity and conversions, which must never produce NaN from repaired
// values, then writes it back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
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
    CreateScreenManager();
    GetScreenManager().SetResolution(1334, 750);
    gTree = BuildRunningTypeTreeOfClass<Camera>();
    return true;
}

void Walk(Camera& camera)
{
    camera.CheckConsistency();
    camera.AwakeFromLoad(0);
    // The repaired planes and field of view are numbers whatever was stored.
    if (std::isnan(camera.GetNear()) || std::isnan(camera.GetFar()) || std::isnan(camera.GetFov()))
        std::abort();
    camera.IsValidToRender();
    camera.GetScreenViewportRectInt();
    camera.GetWorldToClipMatrix();
    camera.GetNonJitteredProjectionMatrix();
    camera.WorldToScreenPoint(Vector3f(1.0f, 2.0f, 10.0f));
    camera.ScreenToWorldPoint(Vector3f(300.0f, 200.0f, 5.0f));
    camera.ScreenPointToRay(300.0f, 200.0f);
    camera.WorldToViewportPoint(Vector3f(-1.0f, 0.5f, 4.0f));
    camera.ViewportToCameraPointXY(Vector3f(0.25f, 0.75f, 3.0f));
    Vector3f corners[4];
    camera.CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), kCameraEyeMono, 10.0f, corners);
    camera.GetFrustumSizeAtDistance(10.0f);
    camera.GetFarPlaneWidth();
    GetRenderManager().AddCamera(camera);
    GetRenderManager().RemoveCamera(camera);
    WriteFuzzedObjectBack(camera);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    Camera* camera = NewFuzzedObject<Camera>(*gTree, data, size);
    Walk(*camera);
    DestroySingleObject(camera);
    return 0;
}
