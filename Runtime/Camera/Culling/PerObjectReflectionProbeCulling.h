#pragma once
// Per-object reflection-probe lists of a camera pass: for each render node
// that uses probes, the probe its filling chose when that one is among the
// visible records, else every probe record whose box overlaps the node's
// sampling box. Node i's probes run from offset[i] to offset[i + 1].
#include <cstdint>
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
struct RenderNode;

struct PerObjectReflectionProbeLists
{
    // Into the visible reflection probes.
    dynamic_array<int32_t> objectReflectionProbes{kMemTempJobAlloc};
    dynamic_array<uint32_t> objectReflectionProbeOffsets{kMemTempJobAlloc};
};

// The probes of one node, appended in probe order.
void AddReflectionProbesOfNode(const RenderNode& node, const VisibleReflectionProbe* probes, uint32_t probeCount, dynamic_array<int32_t>& out);

// Nothing without node or probe; otherwise the job writes the lists into out
// (untouched by anyone else until the fence is done).
void StartPerObjectReflectionProbeCulling(const dynamic_array<VisibleReflectionProbe>& probes, const RenderNodeQueue& queue,
                                          PerObjectReflectionProbeLists& out, JobFence& fence);
