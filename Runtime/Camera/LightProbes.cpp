/*
 * Reads, writes and checks a scene's baked light probes and finds the asset that the current
 * lightmap settings name. Each Transfer is one template for reading and writing, so its field
 * names and their order are the stored layout in both directions. Loaded data and data given to
 * SetBakedData both pass through CheckLoadedData, which compares array sizes with the probe count
 * and empties the tetrahedralization on a mismatch. Listeners of lightProbesChanged are called
 * once the new state is in place, so they can query the probes at once. Realtime coefficients are
 * not stored with the asset and are held by pointer only.
 */
#include "Runtime/Camera/LightProbes.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gLightProbesType;
constexpr const char* kLightProbesSource = "Runtime/Camera/LightProbes";
constexpr int32_t kLightProbesClassID = 258;

// One of the occlusion record's three arrays of four, stored as a
// "staticvector" of however many values were written: all of them are read
// (the data stays in step), the first four kept, the slots beyond a shorter
// array left at their defaults.
template <class T>
struct StoredFourValues
{
    // A reference to the record's own array, so a read fills the record directly; the wrapper must
    // not outlive the record.
    T (&values)[4];

    static const char* GetTypeString() { return "staticvector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        dynamic_array<T> stored(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
            stored.insert(stored.end(), values, 4);
        transfer.TransferSTLStyleArray(stored);
        // With six stored values the first four are copied and two dropped; with two, values[2]
        // and values[3] keep what they held before the read.
        if constexpr (TransferFunction::IsReading())
            std::copy(stored.begin(), stored.begin() + std::min<size_t>(stored.size(), 4), values);
    }
};

// The sorted vector of the map, stored as a "map" of pairs with no alignment after it.
struct StoredProbeSetIndexMap
{
    dynamic_array<ProbeSetHashIndex>& entries;

    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(entries);
    }
};

// The branch is settled at compile time, so HasFailed is needed only on transfer types that read;
// the others answer false.
template <class TransferFunction>
bool HasReadFailed(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        return transfer.HasFailed();
    else
        return false;
}

void LogLightProbesError(const LightProbes& probes, const char* fault)
{
    const core::string message = Format("Light probes \"%s\" do not fit their %u probes (%s): they give no interpolation.", probes.GetName(),
                                        probes.GetProbeCount(), fault);
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kLightProbesSource, __LINE__);
    entry.instanceID = probes.GetInstanceID();
    SubmitLogEntry(entry);
}

void FireLightProbesChanged()
{
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}
} // namespace

// Each array element is a field of its own with the index inside its name, the four indices before
// the four neighbours. The names are part of the stored layout and must stay as spelled.
template <class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int k = 0; k < 4; ++k)
        transfer.Transfer(indices[k], kIndexNames[k]);
    for (int k = 0; k < 4; ++k)
        transfer.Transfer(neighbors[k], kNeighborNames[k]);
    transfer.Transfer(matrix, "matrix");
}

template <class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
}

template <class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template <class TransferFunction>
void ProbeSetHashIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

template <class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    // Each record is read from its defaults: a short stored array leaves the rest unset.
    if constexpr (TransferFunction::IsReading())
        *this = LightProbeOcclusion();
    StoredFourValues<int32_t> lights{m_ProbeOcclusionLightIndex};
    StoredFourValues<float> occlusion{m_Occlusion};
    StoredFourValues<int8_t> channels{m_OcclusionMaskChannel};
    transfer.Transfer(lights, "m_ProbeOcclusionLightIndex");
    transfer.Transfer(occlusion, "m_Occlusion");
    transfer.Transfer(channels, "m_OcclusionMaskChannel");
}

template <class TransferFunction>
void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    StoredProbeSetIndexMap map{m_NonTetrahedralizedProbeSetIndexMap};
    transfer.Transfer(map, "m_NonTetrahedralizedProbeSetIndexMap");
}

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

// Its objects hold no references to other objects.
const TypeAttribute kLightProbesAttributes[] = {{&kHoldsNoReferencesAttribute, nullptr}};
QUARN_IMPLEMENT_CLASS(LightProbes, NamedObject, kLightProbesClassID, .attributes = kLightProbesAttributes, .attributeCount = 1)

bool LightProbes::CheckLoadedData(bool readFailed)
{
    // The first fault found is the one logged. A failed read is looked at last, so a mismatch that
    // names the array concerned takes precedence over the general message.
    const char* fault = FindLightProbeDataFault(m_Data);
    // With 8 probes exactly 8 coefficient sets are required; an empty array passes only when there
    // are no probes.
    if (!fault && m_BakedCoefficients.size() != m_Data.GetProbeCount())
        fault = "the baked coefficients are not one set per probe";
    // Occlusion is optional: an empty array passes for any probe count, while 7 records for 8
    // probes are a fault.
    if (!fault && !m_BakedLightOcclusion.empty() && m_BakedLightOcclusion.size() != m_Data.GetProbeCount())
        fault = "the light occlusion is not one record per probe";
    if (!fault && readFailed)
        fault = "the stored data is cut short or holds a negative count";
    if (!fault)
        return true;
    LogLightProbesError(*this, fault);
    // Only tetrahedra and hull rays go. Positions, coefficients and occlusion keep what they were
    // given, so after a failure their sizes may still differ from the probe count.
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear_dealloc();
    m_Data.m_Tetrahedralization.m_HullRays.clear_dealloc();
    return false;
}

// All arrays are replaced before the check, so it judges the new set as a whole, and nothing is
// rolled back on failure. No read took place, hence the false passed for readFailed.
bool LightProbes::SetBakedData(const LightProbeData& data, const Coefficients& coefficients, const dynamic_array<LightProbeOcclusion>& occlusion)
{
    m_Data.m_Tetrahedralization.m_Tetrahedra = data.m_Tetrahedralization.m_Tetrahedra;
    m_Data.m_Tetrahedralization.m_HullRays = data.m_Tetrahedralization.m_HullRays;
    m_Data.m_ProbeSets = data.m_ProbeSets;
    m_Data.m_Positions = data.m_Positions;
    m_Data.m_NonTetrahedralizedProbeSetIndexMap = data.m_NonTetrahedralizedProbeSetIndexMap;
    m_BakedCoefficients = coefficients;
    m_BakedLightOcclusion = occlusion;
    const bool consistent = CheckLoadedData(false);
    FireLightProbesChanged();
    return consistent;
}

// Stores the pointer without copying, so the caller keeps ownership and must keep the buffer
// alive, at its checked size, until another buffer or null replaces it.
bool LightProbes::SetRealtimeCoefficients(const Coefficients* buffer)
{
    if (buffer && buffer->size() != GetProbeCount())
        return false;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SyncPendingJobs();
    m_RealtimeCoefficients = buffer;
    FireLightProbesChanged();
    return true;
}

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    // The check compares all three members, so it has to follow the last of them; a writing
    // transfer skips it.
    if constexpr (TransferFunction::IsReading())
        CheckLoadedData(HasReadFailed(transfer));
    FireLightProbesChanged();
}

IMPLEMENT_OBJECT_TRANSFER(LightProbes)

LightProbes* GetLightProbes()
{
    const SharedLightmapSettingsData* settings = GetCurrentLightmapSettingsData();
    if (!settings || settings->lightProbes == 0)
        return nullptr;
    // The settings hold an instance ID, not a pointer, so it is resolved on each call. The type
    // test must precede the static_cast, because the ID may belong to another kind of object.
    Object* const object = Object::IDToPointer(settings->lightProbes);
    return object && object->Is<LightProbes>() ? static_cast<LightProbes*>(object) : nullptr;
}

void SetLightProbes(LightProbes* probes)
{
    MakeCurrentLightmapSettingsDataPrivate().lightProbes = probes ? probes->GetInstanceID() : 0;
}
