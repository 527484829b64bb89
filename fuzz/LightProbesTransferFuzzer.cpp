// Reads arbitrary bytes into a light probes asset through the binary reader
// or the tolerant reader (against the running type tree, in either byte
// order). Whatever was read, a kept tetrahedralization must fit the probes:
// every index in range, one coefficient set per probe, one occlusion record
// per probe or none. Then searches cells at points around the probes, takes
// a lighting snapshot, interpolates SH and occlusion, looks up every probe
// set, and writes the asset back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gTree = BuildRunningTypeTreeOfClass<LightProbes>();
    return true;
}

void CheckKeptData(const LightProbes& probes)
{
    const LightProbeData& data = probes.GetData();
    if (data.GetTetrahedronCount() == 0)
    {
        if (!data.m_Tetrahedralization.m_HullRays.empty() && FindLightProbeDataFault(data) != nullptr)
            std::abort();
        return;
    }
    if (FindLightProbeDataFault(data) != nullptr)
        std::abort();
    const size_t count = data.GetProbeCount();
    if (probes.GetBakedCoefficients().size() != count)
        std::abort();
    const size_t occlusion = probes.GetBakedLightOcclusion().size();
    if (occlusion != 0 && occlusion != count)
        std::abort();
}

void Interpolate(const LightProbes& probes)
{
    LightingSnapshotSource source;
    FillLightingSnapshotProbes(source, &probes);
    LightingSnapshot snapshot;
    CaptureLightingSnapshot(snapshot, source);

    const LightProbeData& data = probes.GetData();
    // The probes themselves, points between and beyond them, and the origin.
    Vector3f points[8] = {};
    const uint32_t probeCount = data.GetProbeCount();
    for (uint32_t i = 0; i < 6 && probeCount > 0; ++i)
    {
        const Vector3f& a = data.m_Positions[i % probeCount];
        const Vector3f& b = data.m_Positions[(i * 7 + 3) % probeCount];
        points[i] = i < 2 ? a : (i < 4 ? (a + b) * 0.5f : a * 3.0f - b * 2.0f);
    }
    points[7] = Vector3f(1e30f, -1e30f, 1e30f);
    int32_t hint = -1;
    for (const Vector3f& point : points)
    {
        LightProbeSample sample;
        const bool found = InterpolateLightProbes(snapshot, point, hint, sample);
        if (found != (snapshot.probeData != nullptr))
            std::abort();
        if (found && (sample.index < 0 || uint32_t(sample.index) >= data.GetTetrahedronCount()))
            std::abort();
        hint = sample.index;
        for (int32_t giMode = 1; giMode <= 4; ++giMode)
        {
            SphericalHarmonicsL2 sh;
            GetSHForSample(snapshot, sample, giMode, sh);
        }
        GetProbeOcclusion(snapshot, sample);
        GetProbeOcclusionForLight(snapshot, sample, 0);
        if (!probes.GetBakedLightOcclusion().empty())
            GetProbeOcclusionForLight(snapshot, sample, probes.GetBakedLightOcclusion()[0].m_ProbeOcclusionLightIndex[0]);
        LightProbeSample explicitSample;
        MakeExplicitProbeSample(int32_t(hint) * 3 - 1, explicitSample);
        SphericalHarmonicsL2 sh;
        GetSHForSample(snapshot, explicitSample, 1, sh);
        GetProbeOcclusion(snapshot, explicitSample);
    }

    ProbeSetLookup lookup(kMemTempAlloc);
    BuildProbeSetLookup(data, lookup);
    // Stored offsets are not checked against the probes: a set's answer is
    // the offset some set of its hash holds.
    for (const ProbeSetIndex& set : data.m_ProbeSets)
    {
        const int32_t offset = FindProbeSetOffset(lookup, set.m_Hash);
        bool held = false;
        for (const ProbeSetIndex& other : data.m_ProbeSets)
            held = held || (other.m_Hash == set.m_Hash && other.m_Offset == offset);
        if (!held)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    LightProbes* probes = NewFuzzedObject<LightProbes>(*gTree, data, size);
    CheckKeptData(*probes);
    Interpolate(*probes);
    WriteFuzzedObjectBack(*probes);
    DestroySingleObject(probes);
    return 0;
}
