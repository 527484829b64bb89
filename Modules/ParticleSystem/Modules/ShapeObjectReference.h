#pragma once
// A reference to one of the shape's source objects, held as its instance id
// and stored as an object reference under the referenced class's name. It
// needs no class header, so the module block stays light to include.
#include <cstdint>
#include "Runtime/Serialize/PPtrTransfer.h"

template <const char* kTypeName>
struct ShapeObjectReference
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return kTypeName; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};

inline constexpr char kShapeMeshReference[] = "PPtr<Mesh>";
inline constexpr char kShapeMeshRendererReference[] = "PPtr<MeshRenderer>";
inline constexpr char kShapeSkinnedMeshRendererReference[] = "PPtr<SkinnedMeshRenderer>";
inline constexpr char kShapeSpriteReference[] = "PPtr<Sprite>";
inline constexpr char kShapeSpriteRendererReference[] = "PPtr<SpriteRenderer>";
inline constexpr char kShapeTexture2DReference[] = "PPtr<Texture2D>";
