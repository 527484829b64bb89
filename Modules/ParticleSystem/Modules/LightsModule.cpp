/*
 * Gives chosen particles a light record each and offers the records to camera culling.
 * SelectParticles marks particles in the hasLight bits, UpdateTemplateLight takes hold of the
 * template's shared data, Update rebuilds the active list from the marked particles, and
 * AddVisibleLights walks that list. Records go round between an active and a free list; a
 * reference count above 1 means that someone else still reads the record, which then is neither
 * reused nor recomputed. The template must be taken before Update, which without it only recycles.
 */
#include "Modules/ParticleSystem/Modules/LightsModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const char kLightsModuleSource[] = "Modules/ParticleSystem/Modules/LightsModule";
// Two uses of the same particle seed, so that the range and the intensity curve draw separate
// random values.
constexpr uint32_t kRangeRandomSeed = 0xAAA0982Au;
constexpr uint32_t kIntensityRandomSeed = 0x5B5B290Au;
constexpr float kCubeRoot = 0.33333334f;

ParticleLightRecord* NewParticleLightRecord(const SharedLightData& source)
{
    void* memory = AllocateMemory(sizeof(ParticleLightRecord), std::max<size_t>(16, alignof(ParticleLightRecord)), kMemParticles, 0,
                                  kLightsModuleSource, __LINE__);
    if (!memory)
        return nullptr;
    ParticleLightRecord* record = new (memory) ParticleLightRecord(kMemParticles, source);
    // A particle's light runs no command buffers of the template's.
    record->ClearLightEvents();
    record->instanceID = AllocateNextLowestInstanceID();
    return record;
}

// What a record takes from the template at every update; the rest (render
// mode, area size, inner angle, baking) stays as it was copied.
void RefreshFromTemplate(LightSettings& record, const LightSettings& t)
{
    // Colour, intensity and range are left out because UpdateParticleLights works them out per
    // particle.
    record.type = t.type;
    record.cullingMask = t.cullingMask;
    record.spotAngle = t.spotAngle;
    record.shadows = t.shadows;
    record.hasCookie = t.hasCookie;
    record.cookie = t.cookie;
    record.cookieTexture = t.cookieTexture;
    record.drawHalo = t.drawHalo;
    record.colorTemperature = t.colorTemperature;
    record.useColorTemperature = t.useColorTemperature;
    record.bounceIntensity = t.bounceIntensity;
}

// The record's matrices: a point light only moves; the others look along
// the particle's velocity (along +x at rest), up (0, 1, 0), else up (1, 0, 0)
// when that is parallel, else no rotation.
template <bool Oriented>
void PlaceRecord(ParticleLightRecord& record, const Matrix4x4f& toWorld, const ParticleScriptRecord& particle)
{
    const Vector3f position = toWorld.MultiplyPoint3(particle.position);
    Matrix4x4f world;
    if constexpr (Oriented)
    {
        const Vector3f v = particle.velocity + particle.animatedVelocity;
        const float length = Magnitude(v);
        // At a speed of 0 the division would give NaN, so up to 1e-5 the +x axis of simulation
        // space stands in before the matrix is applied.
        const Vector3f direction = toWorld.MultiplyVector3(length > 1e-5f ? v / length : Vector3f(1.0f, 0.0f, 0.0f));
        Quaternionf rotation = Quaternionf::identity;
        if (!LookRotationToQuaternion(direction, Vector3f(0.0f, 1.0f, 0.0f), rotation))
            if (!LookRotationToQuaternion(direction, Vector3f(1.0f, 0.0f, 0.0f), rotation))
                rotation = Quaternionf::identity;
        world.SetTR(position, rotation);
    }
    else
        world.SetTranslate(position);
    record.localToWorld = world;
    InvertAffineMatrix(world, record.worldToLocal);
}

// The inputs that stay the same for all particles of one Update call. It holds references, so it
// must not outlive that call.
struct LightUpdateInputs
{
    const LightsModule& module;
    const ParticleSystemModules& modules;
    const SharedLightData& light;
    const ParticleSystemParticles& p;
    Matrix4x4f toWorld;
    float scaleFactor;
    bool meshSizes;
};

// Brings a particle's size down to one number for the range: x alone without sizes per axis, else
// the square root of x * y, or the cube root of x * y * z for meshes. Sizes 1, 4 and 16 give 1, 2
// or 4.
float ParticleSizeForRange(const ParticleSystemParticles& p, size_t i, bool meshSizes)
{
    const ParticleSystemParticles::Channel* sizes = p.usesSize ? p.size : p.startSize;
    const bool perAxis = p.uses3DSize && (p.usesSize ? p.hasSizeYZ : p.hasStartSizeYZ);
    float s = sizes[0][i];
    if (!perAxis)
        return s;
    s *= sizes[1][i];
    return meshSizes ? std::pow(s * sizes[2][i], kCubeRoot) : std::sqrt(s);
}

template <bool Oriented, class TakeRecord>
void UpdateParticleLights(const LightUpdateInputs& in, size_t first, size_t end, TakeRecord&& take)
{
    const LightsModule& m = in.module;
    const LightSettings& t = in.light;
    const ParticleSystemParticles& p = in.p;
    const bool usesColor = m.useParticleColor || m.alphaAffectsIntensity;
    for (size_t i = first; i < end; ++i)
    {
        if (!GetParticleBit(p.hasLight, i))
            continue;
        ParticleLightRecord* record = take();
        if (!record)
            continue;
        ParticleScriptRecord particle;
        ReadParticleRecords(p, &particle, 1, i);
        PlaceRecord<Oriented>(*record, in.toWorld, particle);
        const float start = particle.startLifetime;
        // Normalized age: a start lifetime of 4 with 1 remaining gives (4 - 1) / 4 = 0.75. A start
        // lifetime of 0 gives 0 instead of a division by zero.
        const float age = start != 0.0f ? (start - particle.remainingLifetime) / start : 0.0f;
        const float rangeValue = EvaluateModuleCurve(m.rangeCurve, age, RandomFromSeed(particle.randomSeed, kRangeRandomSeed));
        const float intensityValue = EvaluateModuleCurve(m.intensityCurve, age, RandomFromSeed(particle.randomSeed, kIntensityRandomSeed));
        float intensity = intensityValue * t.intensity;
        record->color = t.color;
        if (usesColor)
        {
            uint32_t c = particle.color;
            if (in.modules.color.GetEnabled())
                in.modules.color.EvaluateSingleParticle(particle, c);
            if (in.modules.colorBySpeed.GetEnabled())
                in.modules.colorBySpeed.EvaluateSingleParticle(particle, c);
            // The lowest byte is red and the highest alpha: 0x80FF0000 gives red 0, green 0, blue
            // 1 and alpha 128 / 255, about 0.5.
            const ColorRGBAf bytes(float(c & 0xFFu) / 255.0f, float((c >> 8) & 0xFFu) / 255.0f, float((c >> 16) & 0xFFu) / 255.0f,
                                   float(c >> 24) / 255.0f);
            if (m.useParticleColor)
                record->color = bytes;
            if (m.alphaAffectsIntensity)
                intensity = intensity * float(c >> 24) / 255.0f;
        }
        record->intensity = intensity;
        float base = t.IsAreaLight() ? t.areaRange : t.range;
        if (m.sizeAffectsRange)
            base = ParticleSizeForRange(p, i, in.meshSizes) * base;
        // A scale factor of 2, a curve value of 0.5 and a template range of 10 give 10; with
        // sizeAffectsRange and a particle size of 3 they give 30.
        record->range = (in.scaleFactor * rangeValue) * base;
        RefreshFromTemplate(*record, t);
    }
}
} // namespace

// The record must be in no list, since its links are overwritten. No reference is taken: the
// caller's passes to the list.
void ParticleLightList::PushBack(ParticleLightRecord* record)
{
    record->prev = last;
    record->next = nullptr;
    (last ? last->next : first) = record;
    last = record;
    ++size;
}

// The record must be in this very list, else the ends and the size of the wrong list change. Its
// reference is not released but passes to the caller.
void ParticleLightList::Unlink(ParticleLightRecord* record)
{
    (record->prev ? record->prev->next : first) = record->next;
    (record->next ? record->next->prev : last) = record->prev;
    record->prev = record->next = nullptr;
    --size;
}

LightsModule::LightsModule(MemLabelId label) : ParticleSystemModule(false), rangeCurve(label), intensityCurve(label)
{
    Seed(0);
    Reset();
}

void LightsModule::Reset()
{
    SetEnabled(false);
    ratio = 0.0f;
    randomDistribution = true;
    useParticleColor = true;
    sizeAffectsRange = true;
    alphaAffectsIntensity = true;
    rangeCurve.Reset(kMinMaxCurveScalar, 1.0f);
    intensityCurve.Reset(kMinMaxCurveScalar, 1.0f);
    maxLights = 20;
    m_RatioAccumulator = 0.0f;
    ReleaseLights();
    m_TemplateLightID = 0;
}

void LightsModule::Seed(uint32_t seed)
{
    m_Random[0] = seed;
    // The product wraps at 32 bits. Seed 0 gives 0, 1, 1812433254 and so on; the added 1 keeps the
    // state from being all zeros, which the xorshift step could never leave.
    for (int k = 1; k < 4; ++k)
        m_Random[k] = m_Random[k - 1] * 1812433253u + 1u;
    m_RatioAccumulator = 0.0f;
}

void LightsModule::SelectParticles(ParticleSystemParticles& p, size_t first, size_t count)
{
    if (!p.usesLights)
        p.SetUsesLights();
    const size_t n = p.count > 0 ? static_cast<size_t>(p.count) : 0;
    for (size_t i = first; i < n; ++i)
    {
        bool lit = false;
        if (randomDistribution)
        {
            if (ratio != 0.0f)
            {
                uint32_t* s = m_Random;
                const uint32_t t = s[0] ^ (s[0] << 11);
                s[0] = s[1];
                s[1] = s[2];
                s[2] = s[3];
                s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
                lit = ParticleRandomToFloat(s[3]) <= ratio;
            }
        }
        else if (count > 0)
        {
            --count;
            // With ratio 0.25 the sum reaches 1 at the fourth particle, which is lit; the
            // remainder carries over to the next call.
            m_RatioAccumulator += ratio;
            if (m_RatioAccumulator >= 1.0f)
            {
                lit = true;
                m_RatioAccumulator -= 1.0f;
            }
        }
        // Written for unlit particles as well, so that no earlier bit stays set.
        SetParticleBit(p.hasLight, i, lit);
    }
}

void LightsModule::UpdateTemplateLight()
{
    if (m_TemplateLightData)
    {
        m_TemplateLightData->Release();
        m_TemplateLightData = nullptr;
    }
    // If the Light is gone, the pointer is already null, so Update only recycles and
    // AddVisibleLights adds nothing. The records and the ID stay for the same Light's return.
    Object* object = ResolvePPtrInstanceID(light.instanceID);
    if (!object || !object->Is<Light>())
        return;
    Light& template_ = static_cast<Light&>(*object);
    // Only the shared data is read: a disabled Light serves too. While the
    // job reads it, a change to the Light copies the data first.
    SharedLightData& data = const_cast<SharedLightData&>(template_.GetSharedData());
    data.Retain();
    m_TemplateLightData = &data;
    if (m_TemplateLightID != template_.GetInstanceID())
    {
        // The records copied settings from the former Light that RefreshFromTemplate does not
        // renew, so they cannot serve another one.
        ReleaseLightList(m_ActiveLights);
        ReleaseLightList(m_FreeLights);
        m_TemplateLightID = template_.GetInstanceID();
    }
}

// Reuses the record that was freed first and allocates only when the free list is empty. The
// template data must be set, since a new record is copied from it.
ParticleLightRecord* LightsModule::TakeRecord()
{
    ParticleLightRecord* record = m_FreeLights.first;
    if (record)
        m_FreeLights.Unlink(record);
    else if (!(record = NewParticleLightRecord(*m_TemplateLightData)))
        return nullptr;
    m_ActiveLights.PushBack(record);
    return record;
}

void LightsModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, const ParticleSystemModules& modules,
                          const ParticleSystemParticles& p, size_t first, size_t end, bool meshSizes)
{
    // Done before the early return, so that the last update's records leave the active list even
    // without a template or light bits, unless someone else holds them.
    RecycleLights();
    if (!m_TemplateLightData || !p.usesLights)
        return;
    end = std::min(end, static_cast<size_t>(p.count > 0 ? p.count : 0));
    // An emitter scale of (2, 2, 2) gives about 2; mirrored axes count as positive and a zero axis
    // gives the floor of 1e-5.
    const Vector3f& s = state.emitterScale;
    // A NaN product gives the floor too.
    const float scaleFactor = std::max(1e-5f, std::pow(std::fabs(s.x * s.y * s.z), kCubeRoot));
    const LightUpdateInputs in{*this, modules, *m_TemplateLightData, p,
                               settings.moveWithTransform == kParticleSimulationWorld ? Matrix4x4f::identity : state.localToWorld,
                               scaleFactor, meshSizes && p.uses3DSize};
    auto take = [this]() { return TakeRecord(); };
    if (m_TemplateLightData->type == kLightPoint)
        UpdateParticleLights<false>(in, first, end, take);
    else
        UpdateParticleLights<true>(in, first, end, take);
}

void LightsModule::RecycleLights()
{
    ParticleLightRecord* record = m_ActiveLights.first;
    while (record)
    {
        // Read before the move, because PushBack clears the record's next link.
        ParticleLightRecord* next = record->next;
        // A load only: a record the culling still holds stays for this update.
        if (record->GetRefCount() == 1)
        {
            m_ActiveLights.Unlink(record);
            m_FreeLights.PushBack(record);
        }
        record = next;
    }
}

void LightsModule::ReleaseLightList(ParticleLightList& list)
{
    while (ParticleLightRecord* record = list.first)
    {
        // Unlinked first, since Release may destroy the record; one that culling still holds lives
        // on until that reference goes.
        list.Unlink(record);
        record->Release();
    }
}

void LightsModule::ReleaseLights()
{
    if (m_TemplateLightData)
    {
        m_TemplateLightData->Release();
        m_TemplateLightData = nullptr;
    }
    ReleaseLightList(m_ActiveLights);
    ReleaseLightList(m_FreeLights);
}

void LightsModule::AddVisibleLights(const ParticleLightCullingData& culling, VisibleLights& list, int32_t& count, int32_t lightType)
{
    // Update gives the records the template's type and mask, so one test on the template settles
    // the whole list.
    const SharedLightData* t = m_TemplateLightData;
    if (!t || t->type != lightType || !IsLightRelevant(*t, culling.camera.cullingMask))
        return;
    int32_t examined = 0;
    for (ParticleLightRecord* record = m_ActiveLights.first; record && examined < maxLights; record = record->next)
    {
        // Counts records looked at, not added: with maxLights 20 and 30 active records the last 10
        // are not tested, even if some of the first 20 are skipped.
        ++examined;
        const float range = record->GetEffectiveRange();
        // Tiny ones light nothing; NaN or infinite ones would hand the loops
        // spheres without bounds. Both still count towards maxLights.
        if (!(range >= 1e-6f) || !(record->intensity >= 1e-6f) || !std::isfinite(range) || !std::isfinite(record->intensity))
            continue;
        // Another camera's results may still read a record they hold; its
        // derived values were made for them already, from the same settings.
        if (record->GetRefCount() == 1)
            record->Precalc();
        const Vector4f sphere(record->GetPosition(), range);
        Rectf rects[2];
        int32_t eyes = 0;
        CalculateLightScreenRects(culling.camera, sphere, *record, rects, eyes);
        if (eyes == 0)
            continue;
        // The entry takes one reference on the record (the fill retains it).
        ++count;
        VisibleLight& entry = list.lights.emplace_back();
        FillLocalVisibleLight(culling.view, culling.camera, culling.shadow, *record, sphere, rects, culling.camera.stereo, true, 1.0f, entry);
        // Particle lights cast no shadows of their own.
        entry.needsShadowCulling = 0;
        entry.shadowCullingIndex = -1;
    }
}
