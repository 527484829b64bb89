#pragma once
// The bounds of a game object's renderer in the space of the renderer's transform, which the
// colliders use to fit their shape when they are reset.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Component;
class GameObject;
class Transform;
struct Type;

// What a renderer reports of its placement, brought up to date by its provider.
struct RendererBoundsInfo
{
    Matrix4x4f worldMatrix;
    AABB localBounds;
    // The transform the bounds are expressed under: the game object's own, or for a
    // statically batched renderer the transform it was batched under. Null means the own.
    Transform* transform;
};

// Installed by the renderer module: its component type and how to read a renderer.
struct RendererTransformInfoProvider
{
    const Type* rendererType;
    void (*getTransformInfo)(Component& renderer, RendererBoundsInfo& out);
};

// Until a provider is installed there is no renderer type and every query answers "no renderer".
void SetRendererTransformInfoProvider(const RendererTransformInfoProvider& provider);
void ResetRendererTransformInfoProviderForTests();

// False with the zero box when the game object has no renderer or the renderer's local bounds
// have an exactly zero extent.
bool GetRendererLocalAABB(const GameObject& gameObject, AABB& out);
