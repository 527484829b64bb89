#pragma once
// A material source for node tests: one known material and the default one,
// both counted records that no release may destroy while the test holds them.
#include <cstdint>
#include "Runtime/Camera/RenderNode.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"

class FakeMaterialSource
{
public:
    static constexpr int32_t kKnownMaterial = 5;
    static constexpr int32_t kKnownRenderQueue = 2450;

    FakeMaterialSource()
    {
        gActive = this;
        RenderNodeMaterialSource source;
        source.acquire = [](int32_t instanceID, int32_t& outQueue) -> RenderNodeMaterialData*
        {
            if (instanceID != kKnownMaterial)
                return nullptr;
            outQueue = kKnownRenderQueue;
            gActive->known.AddRef();
            return &gActive->known;
        };
        source.acquireDefault = []() -> RenderNodeMaterialData*
        {
            gActive->fallback.AddRef();
            return &gActive->fallback;
        };
        SetRenderNodeMaterialSource(source);
    }
    ~FakeMaterialSource()
    {
        SetRenderNodeMaterialSource(RenderNodeMaterialSource());
        gActive = nullptr;
    }
    FakeMaterialSource(const FakeMaterialSource&) = delete;
    FakeMaterialSource& operator=(const FakeMaterialSource&) = delete;

    // One reference each belongs to the source.
    RenderNodeMaterialData known;
    RenderNodeMaterialData fallback;

private:
    static inline FakeMaterialSource* gActive = nullptr;
};
