#pragma once
// The baked light-probe asset of a scene (class 258), referenced by the
// lightmap settings: probe positions with their tetrahedralization, each
// probe's baked SH and light occlusion, and optionally the realtime GI
// runtime's coefficients in place of the baked ones. Data read from a file
// is checked against its probe count: inconsistent data logs an error and
// keeps no tetrahedralization, so the probes give no interpolation. Every
// transfer, and every accepted realtime buffer, fires lightProbesChanged.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/LightProbeData.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class LightProbes : public NamedObject
{
public:
    using Coefficients = dynamic_array<SphericalHarmonicsL2>;

    LightProbes(MemLabelId label, ObjectCreationMode mode);
    ~LightProbes() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const LightProbeData& GetData() const { return m_Data; }
    uint32_t GetProbeCount() const { return m_Data.GetProbeCount(); }
    uint32_t GetTetrahedronCount() const { return m_Data.GetTetrahedronCount(); }
    const Coefficients& GetBakedCoefficients() const { return m_BakedCoefficients; }
    // One per probe, or none.
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }

    // Replaces the baked probes, checked as loaded data is (false, with an
    // error and no tetrahedralization kept, when inconsistent); fires
    // lightProbesChanged.
    bool SetBakedData(const LightProbeData& data, const Coefficients& coefficients, const dynamic_array<LightProbeOcclusion>& occlusion);

    // The realtime GI runtime's coefficients (one record per probe), or null.
    const Coefficients* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }
    // A buffer of one record per probe is taken; null is always taken (the
    // runtime passes it when it releases its buffer). Any other buffer
    // changes nothing and answers false. Taking one waits for the device's
    // pending jobs, which may still read the old one, and fires
    // lightProbesChanged.
    bool SetRealtimeCoefficients(const Coefficients* buffer);

    DECLARE_OBJECT_TRANSFER();

private:
    // After a read: keeps no tetrahedralization when the data does not fit its probe count.
    bool CheckLoadedData(bool readFailed);

    LightProbeData m_Data;
    Coefficients m_BakedCoefficients{kMemDynamicArray};
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion{kMemDynamicArray};
    const Coefficients* m_RealtimeCoefficients = nullptr;
};

// The asset the current lightmap settings reference; null without lightmap
// settings or when the reference names no loaded light probes.
LightProbes* GetLightProbes();
// Makes the current lightmap settings reference the asset (null: none).
void SetLightProbes(LightProbes* probes);
