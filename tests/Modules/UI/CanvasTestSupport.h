#pragma once
// Canvases on game objects with rect transforms, built the way a scene holds them.
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CanvasTestSupport
{
// A game object with a rect transform below the parent (none: a scene root), not yet active.
inline GameObject* NewUIObject(Transform* parent)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    RectTransform* rect = NewRegisteredObject<RectTransform>();
    gameObject->AddComponentInternal(rect);
    if (parent)
        rect->SetParent(parent, Transform::kLocalPositionStays);
    return gameObject;
}

// A live canvas of the render mode on a new object below the parent.
inline UI::Canvas* NewLiveCanvas(Transform* parent, int32_t renderMode)
{
    GameObject* gameObject = NewUIObject(parent);
    UI::Canvas* canvas = NewRegisteredObject<UI::Canvas>();
    canvas->SetRenderMode(renderMode);
    gameObject->AddComponentInternal(canvas);
    gameObject->Activate();
    return canvas;
}

inline Transform* TransformOf(UI::Canvas* canvas)
{
    return canvas->GetGameObject().GetTransformPtr();
}
} // namespace CanvasTestSupport

#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"

namespace CanvasTestSupport
{
// A renderer on a new active object below the parent.
inline UI::CanvasRenderer* NewLiveRenderer(Transform* parent)
{
    GameObject* gameObject = NewUIObject(parent);
    UI::CanvasRenderer* renderer = NewRegisteredObject<UI::CanvasRenderer>();
    gameObject->AddComponentInternal(renderer);
    gameObject->Activate();
    return renderer;
}

// A readable mesh of quads: quadsPerSubMesh quads in each of subMeshCount sub-meshes, side by
// side along x from the origin, one unit each.
inline Mesh* NewQuadMesh(int32_t subMeshCount, int32_t quadsPerSubMesh = 1)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    const int32_t quads = subMeshCount * quadsPerSubMesh;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (int32_t q = 0; q < quads; ++q)
    {
        const float x = static_cast<float>(q);
        positions.push_back(Vector3f(x, 0.0f, 0.0f));
        positions.push_back(Vector3f(x, 1.0f, 0.0f));
        positions.push_back(Vector3f(x + 1.0f, 1.0f, 0.0f));
        positions.push_back(Vector3f(x + 1.0f, 0.0f, 0.0f));
    }
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetSubMeshCount(subMeshCount);
    for (int32_t s = 0; s < subMeshCount; ++s)
    {
        dynamic_array<int32_t> indices(kMemTempAlloc);
        for (int32_t q = s * quadsPerSubMesh; q < (s + 1) * quadsPerSubMesh; ++q)
        {
            const int32_t v = q * 4;
            for (const int32_t offset : {0, 1, 2, 2, 3, 0})
                indices.push_back(v + offset);
        }
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), s, kMeshTopologyTriangles, true, 0);
    }
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace CanvasTestSupport

#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace CanvasTestSupport
{
// A recording null device and a 640 x 480 screen; the listed canvases' batches are released at
// the end.
class CanvasScreenTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Device = new ScopedNullGfxDevice();
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        CreateScreenManager();
        GetScreenManager().SetResolution(640, 480);
    }
    void TearDown() override
    {
        for (UI::Canvas* canvas : UI::GetCanvasManager().GetCanvases())
            UI::ReleaseCanvasBatches(canvas->GetBatchGenerator());
        ObjectModelTest::TearDown();
        if (m_OwnsScreenManager)
            DestroyScreenManager();
        delete m_Device;
    }

    ScopedNullGfxDevice* m_Device = nullptr;
    bool m_OwnsScreenManager = false;
};

// A test-only managed class "Probe.<name>" in its own image, with one public static method that
// the invoker runs; the caller unregisters the class.
inline KavexClass* RegisterProbeClass(const char* image, const char* name, const char* methodName, KavexInvoker invoker,
                                      const KavexType* const* parameters, int32_t parameterCount)
{
    KavexClassDefinition definition{};
    definition.m_ImageName = image;
    definition.m_Namespace = "Probe";
    definition.m_Name = name;
    definition.m_InstanceSize = static_cast<int32_t>(sizeof(KavexObject));
    KavexClass* klass = KavexRegisterClass(definition);
    if (klass)
        KavexRegisterMethod(klass, methodName, invoker, &KavexTypeOf<void>::kType, parameters, parameterCount,
                            kKavexMethodPublic | kKavexMethodStatic);
    return klass;
}
} // namespace CanvasTestSupport
