#pragma once
// One camera's culling pass: starts the renderer, light and reflection-probe
// culling jobs so that they overlap, gathers from the visible renderers those
// that need the main thread ("OnWillRenderObject", per-type visibility
// callbacks), fires the culling-finished callbacks, sends
// "OnWillRenderObject" and brings renderers those scripts moved up to date.
// Main thread; the light and probe jobs may still run when it returns (the
// results' fences wait for them).
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"

struct CullResults;

// Renderers per gathering block, at least.
inline constexpr uint64_t kMinimumRenderersPerGatherBlock = 500;

void CullScene(CullResults& results, const JobFence& dependsOn);
// Schedules the gathering of the two renderer lists into the results'
// post-culling fence, after the scene culling fence.
void GatherVisibleRendererLists(CullResults& results);
