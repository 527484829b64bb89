#pragma once
// The billboard vertex writers: one routine template over the quad shape
// (aligned to the view, the world or the emitter; facing the view position;
// along the velocity; stretched along the motion on screen; lying in the
// horizontal or a vertical plane), the rotation kind (z only, or x, y and z)
// and whether the renderer's pivot is honoured. Each instance writes four
// vertices for every particle of the count rounded up to 4, in sort order
// when the job sorted, corners in the order (-x, +y), (+x, +y), (+x, -y),
// (-x, -y) with UVs (0, 1), (1, 1), (1, 0), (0, 0), so the shared quad
// indices (0, 1, 2), (0, 2, 3) hold for every shape. The fixed layout is 36
// bytes (position, normal, colour, UV); the custom one is position, the
// listed normal, tangent and colour, then the particle's stream record with
// its per-corner slots patched.
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"

// The writer of a billboard row of the dispatch table; null for other rows.
ParticleBillboardWriterFunction GetParticleBillboardWriter(ParticleGeometryWriter writer);

// Stream-record blocks up to this many bytes live on the writer's stack;
// larger ones come from TempAlloc.
constexpr size_t kBillboardStackRecordBytes = 1984;
