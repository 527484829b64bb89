#pragma once
// The module of the lights that follow particles: a share of the new
// particles is chosen to carry a light; after every step each of them gets a
// record copied from a template Light's shared data, placed, tinted and
// scaled after it; the cameras' light culling takes the records as lights.
// No Light component is made for a particle light.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleLightRecord.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/Modules/ShapeObjectReference.h"

struct ParticleLightCullingData;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct VisibleLights;

inline constexpr char kParticleLightReference[] = "PPtr<Light>";

class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label);
    // Releases nothing: ReleaseLights has done that.
    ~LightsModule() = default;
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;

    // The defaults; the template and both lists released. `light` and the
    // generator keep their values.
    void Reset();

    static const char* GetTypeString() { return "LightsModule"; }

    // The generator seeded from seed (x = seed, then y, z, w each the one
    // before times 1812433253 plus 1); the every-n-th count starts again.
    void Seed(uint32_t seed);
    // Sets or clears the light bit of every particle from first up to the
    // particle count; count is the number just emitted.
    void SelectParticles(ParticleSystemParticles& particles, size_t first, size_t count);
    // Main thread, before the system's job: takes the template Light's
    // shared data anew; another Light than before releases every record.
    void UpdateTemplateLight();
    // The post-simulation pass: records nobody else holds are recycled, then
    // one record per flagged particle of [first, end), in order. meshSizes:
    // the system's renderer draws meshes (sizes per axis then take a cube root).
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, const ParticleSystemModules& modules,
                const ParticleSystemParticles& particles, size_t first, size_t end, bool meshSizes);
    // Moves the active records whose only holder is the list to the free list.
    void RecycleLights();
    // The template and every record of both lists released.
    void ReleaseLights();
    // Main thread, during a camera's light culling: appends up to maxLights
    // of the active records of that light type that pass the culling tests
    // to list, each with one more reference, and adds their number to count.
    void AddVisibleLights(const ParticleLightCullingData& culling, VisibleLights& list, int32_t& count, int32_t lightType);

    const ParticleLightList& GetActiveLights() const { return m_ActiveLights; }
    const ParticleLightList& GetFreeLights() const { return m_FreeLights; }
    const SharedLightData* GetTemplateLightData() const { return m_TemplateLightData; }
    const uint32_t* GetRandomState() const { return m_Random; }

    ShapeObjectReference<kParticleLightReference> light;
    float ratio = 0.0f;
    bool randomDistribution = true;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    bool alphaAffectsIntensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights = 20;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferFloatClamped01(ratio, transfer, "ratio");
        transfer.Transfer(light, "light");
        // No alignment after the four switches: the fields before keep the stream aligned.
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(useParticleColor, "color");
        transfer.Transfer(sizeAffectsRange, "range");
        transfer.Transfer(alphaAffectsIntensity, "intensity");
        TransferMinMaxCurveNonNegative(rangeCurve, transfer, "rangeCurve");
        TransferMinMaxCurveNonNegative(intensityCurve, transfer, "intensityCurve");
        TransferIntClampedNonNegative(maxLights, transfer, "maxLights");
    }

private:
    static void ReleaseLightList(ParticleLightList& list);
    ParticleLightRecord* TakeRecord();

    uint32_t m_Random[4];
    float m_RatioAccumulator = 0.0f;
    ParticleLightList m_ActiveLights;
    ParticleLightList m_FreeLights;
    SharedLightData* m_TemplateLightData = nullptr;
    int32_t m_TemplateLightID = 0;
};
