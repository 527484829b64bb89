#pragma once
// The job data renderer kinds hand to the renderer update manager when they
// have nothing of their own to prepare: the renderer scene's nodes and the
// two mask words the manager overwrites before the update.
#include <cstdint>
#include "Runtime/Graphics/RendererUpdateManager.h"

struct DefaultRendererJobData : RendererUpdateJobData
{
};

// In place: the scene's nodes (null for an empty scene), every system bit and no kind bit.
void FillDefaultRendererJobData(DefaultRendererJobData& data, RendererScene& scene);

// The callbacks for RendererUpdateManager::RegisterRendererKind: the record is
// allocated (alignment 8) and freed under the memory label the manager passes;
// the kind and the renderer are not used.
RendererUpdateJobData* PrepareDefaultRendererJobData(RendererScene& scene, int32_t label, RendererKind kind);
RendererUpdateJobData* PrepareDefaultRendererSingleJobData(RendererScene& scene, Renderer& renderer, int32_t label);
void FinalizeDefaultRendererJobData(RendererUpdateJobData* data, int32_t label);
