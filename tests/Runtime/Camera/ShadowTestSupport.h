#pragma once
// Shadow tests' lights and cull results: a shadowed light record of its own
// (one reference, the caller's) and a camera's results whose only renderers
// are the test's casters, with the camera's shadow culling data.
#include <cmath>
#include <new>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/SharedLightData.h"

// Hard shadows, at the position, looking along forward.
inline SharedLightData* NewShadowedLight(int32_t type, const Vector3f& position, const Vector3f& forward)
{
    SharedLightData* light = NewThreadShared<SharedLightData>(kMemTempJobAlloc, __FILE__, __LINE__);
    light->type = type;
    light->shadows.type = 1;
    const Vector3f f = Normalize(forward);
    const Vector3f helper = std::fabs(f.y) > 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
    const Vector3f right = Normalize(Cross(helper, f));
    light->localToWorld.SetBasisAndPosition(position, right, Cross(f, right), f);
    InvertAffineMatrix(light->localToWorld, light->worldToLocal);
    return light;
}

// The casters as the dynamic renderer list (the vectors outlive the results).
inline void PrepareShadowCullResults(CullResults& results, const Camera& camera, std::vector<AABB>& boxes, std::vector<SceneNode>& nodes,
                                     int32_t renderingPath, int32_t shadowProjection, float shadowDistance)
{
    RendererCullingList lists[kFixedRendererListCount] = {};
    lists[kDynamicRendererList] = {boxes.data(), nodes.data(), static_cast<uint32_t>(nodes.size())};
    results.SetRendererLists(lists, kFixedRendererListCount);
    results.sceneCullParameters.renderingPath = renderingPath;
    void* memory = AllocateMemory(sizeof(ShadowCullData), alignof(ShadowCullData), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    results.shadowRecord = new (memory) ShadowCullData();
    SetupShadowCullData(camera, nullptr, 0, shadowProjection, shadowDistance, *results.shadowRecord);
    results.shadowRecord->sceneParameters = &results.sceneCullParameters;
}
