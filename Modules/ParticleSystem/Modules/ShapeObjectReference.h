#pragma once
// A reference to one of the shape's source objects, held as its instance id
// and stored as an object reference under the referenced class's name. It
// needs no class header, so the module block stays light to include.
#include <cstdint>
#include "Runtime/Serialize/PPtrTransfer.h"

template <class Names>
struct ShapeObjectReference
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return Names::kTypeName; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};

struct ShapeMeshName
{
    static constexpr const char* kTypeName = "PPtr<Mesh>";
};
struct ShapeMeshRendererName
{
    static constexpr const char* kTypeName = "PPtr<MeshRenderer>";
};
struct ShapeSkinnedMeshRendererName
{
    static constexpr const char* kTypeName = "PPtr<SkinnedMeshRenderer>";
};
struct ShapeSpriteName
{
    static constexpr const char* kTypeName = "PPtr<Sprite>";
};
struct ShapeSpriteRendererName
{
    static constexpr const char* kTypeName = "PPtr<SpriteRenderer>";
};
struct ShapeTexture2DName
{
    static constexpr const char* kTypeName = "PPtr<Texture2D>";
};
