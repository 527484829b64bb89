#pragma once
// A material source for node tests: one known material, one that is loaded
// but not ready, and the default one; the shared data are counted records
// that no release may destroy while the test holds them. It counts the
// look-ups it answers.
#include <cstdint>
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeMaterials.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"

class FakeMaterialSource
{
public:
    static constexpr int32_t kKnownMaterial = 5;
    static constexpr int32_t kNotReadyMaterial = 6;
    static constexpr int32_t kKnownRenderQueue = 2450;

    FakeMaterialSource()
        : known(NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__)),
          fallback(NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__))
    {
        gActive = this;
        RenderNodeMaterialSource source;
        source.acquire = [](int32_t instanceID, int32_t& outQueue) -> SharedMaterialData*
        {
            ++gActive->lookUps;
            if (instanceID != kKnownMaterial)
                return nullptr;
            outQueue = kKnownRenderQueue;
            gActive->known->Retain();
            return gActive->known;
        };
        source.lookUpLoaded = [](int32_t instanceID, bool takeReference, SharedMaterialData*& outData, int32_t& outQueue)
        {
            ++gActive->lookUps;
            outData = nullptr;
            if (instanceID == kNotReadyMaterial)
                return kRenderNodeMaterialNotReady;
            if (instanceID != kKnownMaterial)
                return kRenderNodeMaterialNotLoaded;
            outQueue = kKnownRenderQueue;
            if (takeReference)
            {
                gActive->known->Retain();
                outData = gActive->known;
            }
            return kRenderNodeMaterialReady;
        };
        source.acquireDefault = [](bool) -> SharedMaterialData*
        {
            ++gActive->lookUps;
            gActive->fallback->Retain();
            return gActive->fallback;
        };
        SetRenderNodeMaterialSource(source);
    }
    ~FakeMaterialSource()
    {
        SetRenderNodeMaterialSource(RenderNodeMaterialSource());
        gActive = nullptr;
        known->Release();
        fallback->Release();
    }
    FakeMaterialSource(const FakeMaterialSource&) = delete;
    FakeMaterialSource& operator=(const FakeMaterialSource&) = delete;

    // One reference each belongs to the source.
    SharedMaterialData* known;
    SharedMaterialData* fallback;
    // Calls of the three entries so far.
    int lookUps = 0;

private:
    static inline FakeMaterialSource* gActive = nullptr;
};
