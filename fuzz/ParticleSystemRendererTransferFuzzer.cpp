// Reads arbitrary bytes into a particle renderer through the binary reader or
// the tolerant reader (against the running type tree stored as one of its six
// versions, in either byte order), checks the stored limits and the vertex
// stream list, runs the consistency check, builds the vertex layout and
// writes the renderer back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bits 2 to 4
// the stored version (0 current, n version n, at most 6); the stream list
// must come out at most 46 streams with the end marker behind them. The
// object's data follows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
// The renderer's running tree stored as versions 1 to 6.
TypeTree* gRendererTrees[6] = {};

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    return true;
}

bool InRangeUnit(float value)
{
    return value >= 0.0f && value <= 1.0f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const int stored = (data[0] >> 2) & 7;
    const int version = stored == 0 ? 6 : std::min(stored, 6);
    TypeTree*& tree = gRendererTrees[version - 1];
    if (!tree)
    {
        tree = BuildRunningTypeTreeOfClass<ParticleSystemRenderer>();
        tree->GetData()->m_Nodes[0].m_Version = int16_t(version);
    }
    ParticleSystemRenderer* renderer = NewFuzzedObject<ParticleSystemRenderer>(*tree, data, size);
    const uint8_t* streams = renderer->GetData().m_VertexStreams;
    if (streams[CountParticleVertexStreams(streams)] != kParticleVertexStreamCount)
        std::abort();
    renderer->CheckConsistency();
    const ParticleSystemRendererData& d = renderer->GetData();
    if (!(d.m_MinParticleSize >= 0.0f) || !(d.m_MaxParticleSize >= d.m_MinParticleSize) || !InRangeUnit(d.m_NormalDirection))
        std::abort();
    renderer->UpdateVertexLayout(true, nullptr);
    WriteFuzzedObjectBack(*renderer);
    DestroySingleObject(renderer);
    return 0;
}
