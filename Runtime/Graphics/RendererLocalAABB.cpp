/*
 * Finds a game object's renderer through an installed provider and expresses its local bounds in
 * the space of a transform.
 */
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Transform/Transform.h"

namespace
{
RendererTransformInfoProvider gRendererTransformInfoProvider = {nullptr, nullptr};
}

void SetRendererTransformInfoProvider(const RendererTransformInfoProvider& provider)
{
    gRendererTransformInfoProvider = provider;
}

void ResetRendererTransformInfoProviderForTests()
{
    gRendererTransformInfoProvider = {nullptr, nullptr};
}

bool GetRendererLocalAABB(const GameObject& gameObject, AABB& out)
{
    // The zero box is stored first, so every early return leaves a defined result.
    out = AABB(Vector3f::zero, Vector3f::zero);
    const RendererTransformInfoProvider& provider = gRendererTransformInfoProvider;
    if (provider.rendererType == nullptr || provider.getTransformInfo == nullptr)
        return false;
    Component* renderer = gameObject.QueryComponentByType(provider.rendererType);
    if (renderer == nullptr)
        return false;

    RendererBoundsInfo info = {Matrix4x4f::identity, AABB(Vector3f::zero, Vector3f::zero), nullptr};
    provider.getTransformInfo(*renderer, info);
    if (info.localBounds.m_Extent == Vector3f::zero)
        return false;
    Transform* transform = info.transform ? info.transform : gameObject.GetTransformPtr();
    if (transform == nullptr)
        return false;

    Matrix4x4f rendererToTransform;
    // The product takes a point from renderer space to world space and then into the transform's
    // local space. When the renderer's world matrix equals the transform's own, the two cancel out
    // and the box keeps its local values, apart from rounding.
    MultiplyMatrices3x4(transform->GetWorldToLocalMatrix(), info.worldMatrix, rendererToTransform);
    TransformAABB(info.localBounds, rendererToTransform, out);
    return true;
}
