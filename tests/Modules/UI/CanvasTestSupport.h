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
