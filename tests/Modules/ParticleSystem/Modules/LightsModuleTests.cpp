// The lights module: the choice of light particles, the template light, the
// light records written after each step and placed after their particles,
// the stored form, and the offer of the records to a camera's light culling.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "Modules/ParticleSystem/Modules/LightsModule.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace LightsModuleTests
{
using namespace ModuleTestSupport;
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// xorshift128 as the choice draws it.
struct ReferenceXorshift
{
    // Seeded by the caller, since the tests check the seeding as well as the sequence.
    uint32_t s[4];
    float Next()
    {
        // Uses the oldest word before the shift below overwrites it. The other three words then
        // move down one place, and the new one goes in last.
        const uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        // The conversion to a float is the particle system's own function, so the reference checks
        // the sequence of words and not the conversion.
        return ParticleRandomToFloat(s[3]);
    }
};

// Unpacks the flag bits of the living particles only; bits past the count are left out of the
// comparison.
std::vector<bool> Flags(const ParticleSystemParticles& p)
{
    std::vector<bool> flags;
    for (int32_t i = 0; i < p.count; ++i)
        flags.push_back(GetParticleBit(p.hasLight, size_t(i)));
    return flags;
}

class LightsModuleTest : public ParticleWorldTest
{
protected:
    LightsModuleTest() : particles(kMemTempAlloc), settings(kMemTempAlloc), state(kMemTempAlloc), modules(kMemTempAlloc) {}
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        // World space, an identity emitter and a scale of 1 let positions and ranges reach the
        // records unchanged. Ratio 1 flags every particle, and ranges don't follow sizes until a
        // test asks for it.
        settings.moveWithTransform = kParticleSimulationWorld;
        state.localToWorld = Matrix4x4f::identity;
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        lights().SetEnabled(true);
        lights().ratio = 1.0f;
        lights().sizeAffectsRange = false;
    }
    void TearDown() override
    {
        // The records and the template's data are let go before the base fixture takes its world
        // down.
        lights().ReleaseLights();
        ParticleWorldTest::TearDown();
    }
    LightsModule& lights() { return modules.lights; }

    // A light on its own game object, of the type, intensity 2 and range 5.
    Light* NewLight(int32_t type)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        Light* light = NewRegisteredObject<Light>();
        go->AddComponentInternal(light);
        light->SetLightType(type);
        light->SetIntensity(2.0f);
        light->SetRange(5.0f);
        return light;
    }
    // Setting the reference alone changes nothing in the records: UpdateTemplateLight is what
    // takes the Light's data. It has to be called again after each change to the same Light. Null
    // stands for no template.
    void UseTemplate(Light* light)
    {
        lights().light.instanceID = light ? light->GetInstanceID() : 0;
        lights().UpdateTemplateLight();
    }
    // n white particles at rest at (i, 0, 0), half-way through a life of 2, size 1, all flagged.
    void Emit(size_t n)
    {
        // New particles go after the existing ones, so their x positions continue the row and
        // earlier flags stay as they were.
        const size_t first = size_t(particles.count);
        particles.Resize(first + n);
        for (size_t i = first; i < first + n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                particles.position[a][i] = a == 0 ? float(i) : 0.0f;
                particles.velocity[a][i] = particles.animatedVelocity[a][i] = 0.0f;
            }
            particles.startSize[0][i] = 1.0f;
            particles.color[i] = 0xFFFFFFFFu;
            particles.randomSeed[i] = uint32_t(i + 1);
            particles.agePercent[i] = 50.0f;
            particles.invStartLifetime[i] = 0.5f;
        }
        // Only the new range is chosen from, as in a real emission. At the fixture's ratio of 1
        // all of them are flagged.
        lights().SelectParticles(particles, first, n);
    }
    void Update(size_t first, size_t end, bool meshSizes = false)
    {
        // The range runs from first up to, but not including, end. It decides which particles get
        // records in this update.
        lights().Update(settings, state, modules, particles, first, end, meshSizes);
    }
    // Follows the active list from its head, so the order is the list's own. The pointers hold no
    // reference: a later update may rewrite or release the records behind them.
    std::vector<const ParticleLightRecord*> Active() const
    {
        std::vector<const ParticleLightRecord*> records;
        for (const ParticleLightRecord* r = modules.lights.GetActiveLights().first; r; r = r->next)
            records.push_back(r);
        return records;
    }

    ParticleSystemParticles particles;
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemModules modules;
};

TEST_F(LightsModuleTest, ChoosingLightParticlesFollowsTheRatioTheGeneratorAndTheAccumulator)
{
    LightsModule fresh(kMemTempAlloc);
    const uint32_t* s = fresh.GetRandomState();
    // Each word is the one before times 1812433253, plus 1, in 32 bits: 0 gives 1, and 1 gives
    // 1812433254. A fresh module has the same state as one given Seed(0).
    EXPECT_EQ(std::vector<uint32_t>(s, s + 4), (std::vector<uint32_t>{0u, 1u, 1812433254u, 1900727103u}));
    EXPECT_FALSE(fresh.GetEnabled());
    EXPECT_EQ(fresh.ratio, 0.0f);
    EXPECT_TRUE(fresh.randomDistribution && fresh.useParticleColor && fresh.sizeAffectsRange && fresh.alphaAffectsIntensity);
    EXPECT_EQ(fresh.maxLights, 20);

    // Ratio 0 draws nothing and clears every flag.
    lights().Seed(0);
    lights().ratio = 0.0f;
    particles.Resize(6);
    particles.SetUsesLights();
    // All bits start as set, so the cleared flags below are the work of SelectParticles.
    particles.hasLight[0] = ~0u;
    lights().SelectParticles(particles, 0, 6);
    EXPECT_EQ(Flags(particles), std::vector<bool>(6, false));
    // An unchanged state proves that ratio 0 took nothing from the generator.
    EXPECT_EQ(std::vector<uint32_t>(lights().GetRandomState(), lights().GetRandomState() + 4),
              (std::vector<uint32_t>{0u, 1u, 1812433254u, 1900727103u}));
    lights().ratio = 1.0f;
    lights().SelectParticles(particles, 0, 6);
    EXPECT_EQ(Flags(particles), std::vector<bool>(6, true));

    // Ratio 0.5 draws one value per particle: flagged when it is at most the ratio.
    lights().Seed(7);
    // The same seeding rule as above, written out for seed 7: the later words are filled in from
    // the one before.
    ReferenceXorshift reference{{7u, 7u * 1812433253u + 1u, 0u, 0u}};
    reference.s[2] = reference.s[1] * 1812433253u + 1u;
    reference.s[3] = reference.s[2] * 1812433253u + 1u;
    lights().ratio = 0.5f;
    lights().SelectParticles(particles, 0, 6);
    std::vector<bool> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(reference.Next() <= 0.5f);
    EXPECT_EQ(Flags(particles), expected);

    // Without random distribution every second new particle, across emissions, from 0 again after Seed or Reset.
    lights().randomDistribution = false;
    particles.Resize(0);
    // Each particle adds 0.5 and is flagged when the sum reaches 1. The first three end with 0.5
    // left over, so particle 3, the first of the next emission, is flagged at once.
    for (int emission = 0; emission < 2; ++emission)
    {
        const size_t first = size_t(particles.count);
        particles.Resize(first + 3);
        lights().SelectParticles(particles, first, 3);
    }
    EXPECT_EQ(Flags(particles), (std::vector<bool>{false, true, false, true, false, true}));
    // Seeding also clears the remainder. Particles 3 to 5 are chosen anew as no, yes, no, while 0
    // to 2 keep their flags.
    lights().Seed(1);
    lights().SelectParticles(particles, 3, 3);
    EXPECT_EQ(Flags(particles), (std::vector<bool>{false, true, false, false, true, false}));
    // The 0.5 left over from the last call brings this single particle to 1, so it is flagged.
    lights().SelectParticles(particles, 5, 1);
    lights().Reset();
    // Given again after Reset, so the choice doesn't depend on what Reset leaves in these
    // settings.
    lights().randomDistribution = false;
    lights().ratio = 0.5f;
    // Counting from 0, particle 4 reaches only 0.5 and loses its flag, and particle 5 reaches 1.
    lights().SelectParticles(particles, 4, 2);
    EXPECT_EQ(Flags(particles), (std::vector<bool>{false, true, false, false, false, true}));
}

TEST_F(LightsModuleTest, TheTemplateDecidesWhetherRecordsAreWrittenAndWhichOfItsChangesReachThem)
{
    Emit(3);
    UseTemplate(nullptr);
    Update(0, 3);
    EXPECT_TRUE(Active().empty()) << "no template: only recycling";

    Light* point = NewLight(kLightPoint);
    point->SetEnabled(false);
    // With the particle's colour and alpha out of the way, the records show the template's own
    // colour and intensity.
    lights().useParticleColor = false;
    lights().alphaAffectsIntensity = false;
    UseTemplate(point);
    Update(0, 3);
    ASSERT_EQ(Active().size(), 3u) << "a disabled Light serves";
    // Kept to compare addresses later: the same pointer after another update means that the record
    // was recycled.
    const ParticleLightRecord* first = Active()[0];
    EXPECT_EQ(first->intensity, 2.0f);
    EXPECT_EQ(first->range, 5.0f);

    // The same Light's colour, intensity, range, spot angle and shadows reach the records at the next update.
    point->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    point->SetIntensity(3.0f);
    point->SetRange(7.0f);
    point->SetSpotAngle(40.0f);
    point->GetSettingsForChange().shadows.type = 1;
    point->GetSettingsForChange().renderMode = kLightRenderImportant;
    point->GetSettingsForChange().areaSize = Vector2f(4.0f, 4.0f);
    // The reference is the same, but this call is what takes the changed data. As the Light is the
    // same one, the records are kept.
    UseTemplate(point);
    Update(0, 3);
    ASSERT_EQ(Active().size(), 3u);
    EXPECT_EQ(Active()[0], first) << "recycled, not copied anew";
    EXPECT_EQ(first->color, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(first->intensity, 3.0f);
    EXPECT_EQ(first->range, 7.0f);
    EXPECT_EQ(first->spotAngle, 40.0f);
    EXPECT_EQ(first->shadows.type, 1);
    EXPECT_EQ(first->renderMode, kLightRenderAuto) << "render mode and area size only reach new records";
    EXPECT_EQ(first->areaSize, Vector2f(1.0f, 1.0f));
    // A fourth particle finds only three records to recycle, so one new record is copied whole
    // from the template and carries the render mode that the older ones lack.
    Emit(1);
    Update(0, 4);
    ASSERT_EQ(Active().size(), 4u);
    EXPECT_EQ(Active()[3]->renderMode, kLightRenderImportant);

    // Another Light releases every record at the next update.
    UseTemplate(NewLight(kLightPoint));
    // Both lists are empty as soon as the template is switched. The old records must not be
    // recycled, since the fields that aren't refreshed would still come from the previous Light.
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(lights().GetFreeLights().size, 0u);

    // Reset releases the template and the lists and keeps the reference and the generator.
    Update(0, 4);
    // Noted before Reset, to show that neither the reference nor the generator is touched by it.
    const int32_t reference = lights().light.instanceID;
    const std::vector<uint32_t> generator(lights().GetRandomState(), lights().GetRandomState() + 4);
    lights().Reset();
    EXPECT_EQ(lights().GetTemplateLightData(), nullptr);
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(lights().light.instanceID, reference);
    EXPECT_EQ(std::vector<uint32_t>(lights().GetRandomState(), lights().GetRandomState() + 4), generator);
}

TEST_F(LightsModuleTest, RecordsAreRecycledOnlyWhenNobodyElseHoldsThemAndTheLastRangeDecides)
{
    UseTemplate(NewLight(kLightPoint));
    Emit(12);
    Update(0, 12);
    std::vector<const ParticleLightRecord*> records = Active();
    ASSERT_EQ(records.size(), 12u);
    for (const ParticleLightRecord* r : records)
    {
        // One reference, the module's own. This is the state in which a record may be recycled.
        EXPECT_EQ(r->GetRefCount(), 1);
        EXPECT_EQ(r->GetLabel().identifier, kMemParticles.identifier);
        // The ids of these records are negative and even, and the first two records don't share
        // one.
        EXPECT_LT(r->instanceID, 0);
        EXPECT_EQ(r->instanceID % 2, 0);
    }
    EXPECT_NE(records[0]->instanceID, records[1]->instanceID);

    // A record the culling holds is neither recycled nor reused.
    ParticleLightRecord* held = const_cast<ParticleLightRecord*>(records[2]);
    // Stands in for a culling result: with a count of 2 the module may no longer write to this
    // record.
    held->Retain();
    Update(0, 10);
    std::vector<const ParticleLightRecord*> now = Active();
    // Ten flagged particles take ten of the eleven records that are free to use. The held one
    // stays in the active list, which makes 11, and one record is left over.
    ASSERT_EQ(now.size(), 11u);
    EXPECT_EQ(now[0], held) << "held records stay in front";
    for (size_t i = 1; i < now.size(); ++i)
        EXPECT_NE(now[i], held);
    EXPECT_EQ(now[1]->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "then one per flagged particle, in order";
    EXPECT_EQ(now[10]->GetPosition(), Vector3f(9.0f, 0.0f, 0.0f));
    // Back to one reference, so the next update can recycle this record with the others.
    held->Release();

    // Two updates before culling: the last one's range decides.
    Update(10, 12);
    now = Active();
    // Not 10 + 2: each update first takes back the records of the one before, so only the range of
    // the last call remains.
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]->GetPosition(), Vector3f(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(now[1]->GetPosition(), Vector3f(11.0f, 0.0f, 0.0f));
    // All twelve records are available again, and two are used.
    EXPECT_EQ(lights().GetFreeLights().size, 10u);
}

TEST_F(LightsModuleTest, EachRecordIsPlacedTintedAndScaledAfterItsParticle)
{
    UseTemplate(NewLight(kLightPoint));
    Emit(1);
    // The particle moves along x to show that a point light ignores the direction: its matrix
    // stays free of rotation.
    particles.velocity[0][0] = 3.0f;
    Update(0, 1);
    ASSERT_EQ(Active().size(), 1u);
    const Matrix4x4f& moved = Active()[0]->localToWorld;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(moved.m_Data[k], Matrix4x4f::identity.m_Data[k]) << "a point light only moves: at (0, 0, 0), no rotation, " << k;

    // A spot template looks along the velocity, along +x at rest, and rolls about (1, 0, 0) moving straight up.
    UseTemplate(NewLight(kLightSpot));
    struct Case
    {
        const char* name;
        Vector3f velocity;
        Vector3f forward;
    } cases[] = {
        {"along the velocity", Vector3f(0.0f, 0.0f, -2.0f), Vector3f(0.0f, 0.0f, -1.0f)},
        {"along +x at rest", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {"straight up", Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // Reads the vector's three floats by index, starting at x.
        for (int a = 0; a < 3; ++a)
            particles.velocity[a][0] = (&c.velocity.x)[a];
        Update(0, 1);
        // Looked up again after each update, because the list is rebuilt every time.
        const Matrix4x4f& m = Active()[0]->localToWorld;
        const Vector3f forward = m.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(forward.x, c.forward.x, 1e-5f) << c.name;
        EXPECT_NEAR(forward.y, c.forward.y, 1e-5f) << c.name;
        EXPECT_NEAR(forward.z, c.forward.z, 1e-5f) << c.name;
        // Taking a point out to the world and back must return it, which fails if only one of the
        // two matrices is updated.
        const Vector3f back = Active()[0]->worldToLocal.MultiplyPoint3(m.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f)));
        EXPECT_NEAR(back.y, 2.0f, 1e-5f) << "the inverse goes with it";
    }
    // Still the last case, straight up. There the forward axis lies along the usual up direction,
    // so another one is needed to fix the roll. Only the axis is checked, not its sign.
    const Vector3f upAxis = Active()[0]->localToWorld.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(std::fabs(upAxis.x), 1.0f, 1e-5f) << "up (1, 0, 0) when moving straight up";

    // The template's colour with the intensity scaled by the particle's alpha after the colour modules.
    UseTemplate(NewLight(kLightPoint));
    lights().useParticleColor = false;
    // The alpha byte is 0x80, 128. The gradient's 0.5 also becomes 128, which leads to the 64
    // below.
    particles.color[0] = 0x80FFFFFFu;
    modules.color.SetEnabled(true);
    modules.color.gradient.SetMode(kMinMaxGradientColor);
    modules.color.gradient.maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f);
    Update(0, 1);
    // With particle colours off, the tint reaches the intensity but not the colour.
    EXPECT_EQ(Active()[0]->color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // 128 tinted by 128: floor(128 * 129 / 256) = 64.
    EXPECT_FLOAT_EQ(Active()[0]->intensity, 2.0f * 64.0f / 255.0f);
    // Switched off again so that the range checks below don't depend on it.
    modules.color.SetEnabled(false);

    // Sizes (2, 8): the square root of 16 on billboards, the cube root of 2 * 8 * 4 on meshes.
    lights().sizeAffectsRange = true;
    particles.SetUses3DSize();
    // Chosen so that both ways of averaging give 4: the square root of 2 * 8 = 16, and the cube
    // root of 2 * 8 * 4 = 64. The range is 5 * 4 = 20 each time.
    particles.startSize[0][0] = 2.0f;
    particles.startSize[1][0] = 8.0f;
    particles.startSize[2][0] = 4.0f;
    Update(0, 1);
    EXPECT_FLOAT_EQ(Active()[0]->range, 5.0f * 4.0f);
    // The last argument asks for mesh sizes, which brings in the third axis. The cube root isn't
    // exact, hence the tolerance.
    Update(0, 1, true);
    EXPECT_NEAR(Active()[0]->range, 5.0f * 4.0f, 1e-4f);

    // An emitter scaled to 0 on one axis scales the range by 1e-5, not 0.
    lights().sizeAffectsRange = false;
    // A range of exactly 0 would be lost for good in any later product; the small floor keeps it
    // positive.
    state.emitterScale = Vector3f(0.0f, 1.0f, 1.0f);
    Update(0, 1);
    EXPECT_FLOAT_EQ(Active()[0]->range, 5.0f * 1e-5f);
}

// The module's stored fields with nothing after "enabled".
struct EnabledOnly
{
    // Gives data that ends after the first field, so the reader finds none of the others.
    bool enabled = true;
    static const char* GetTypeString() { return "LightsModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // Pads the single byte to four, as the module's own form does after this field.
        transfer.Align();
    }
};

TEST_F(LightsModuleTest, TheStoredFormKeepsItsOrderAndEveryKindHoldsTheRanges)
{
    // The stored names differ from the members': "color", "range" and "intensity" are the three
    // switches useParticleColor, sizeAffectsRange and alphaAffectsIntensity. Stored data is
    // matched by these names and this order, so changing either breaks old files.
    EXPECT_EQ(StoredFieldNames(lights()), (std::vector<std::string>{"enabled", "ratio", "light", "randomDistribution", "color", "range",
                                                                     "intensity", "rangeCurve", "intensityCurve", "maxLights"}));
    lights().ratio = 2.0f;
    lights().maxLights = -1;
    lights().rangeCurve.SetScalar(-3.0f);
    // Writing holds the module's own fields to their limits too, so the source is changed by it
    // and not just the bytes.
    const dynamic_array<uint8_t> bytes = WriteBinary(lights(), "LightsModule");
    EXPECT_EQ(lights().ratio, 1.0f) << "held after writing";
    EXPECT_EQ(lights().maxLights, 0);
    EXPECT_EQ(lights().rangeCurve.GetScalar(), 0.0f);
    // Bools follow the reference with no alignment: 4 + 4 + 12 + 4 bytes before the first curve.
    LightsModule read(kMemTempAlloc);
    // The 24 bytes before the first curve are the padded "enabled" (4), the ratio (4), the
    // reference (12) and four bools of one byte each. Extra padding would shift everything after
    // them.
    ReadBinary(read, bytes, "LightsModule");
    EXPECT_EQ(read.ratio, 1.0f);
    EXPECT_TRUE(read.GetEnabled());

    LightsModule tolerant(kMemTempAlloc);
    // Out of range before reading, and absent from the data: the limits have to be applied after
    // every read, not only to fields that were found.
    tolerant.ratio = 2.0f;
    tolerant.maxLights = -1;
    EnabledOnly stored;
    ReadTolerant(stored, 1, tolerant, "LightsModule");
    EXPECT_TRUE(tolerant.GetEnabled());
    EXPECT_EQ(tolerant.ratio, 1.0f) << "absent fields are held too";
    EXPECT_EQ(tolerant.maxLights, 0);
}

TEST_F(LightsModuleTest, TheOfferTakesUpToMaxLightsRecordsThatPassTheCullingTests)
{
    LightCullingCamera camera; // clip space is world space: [-1, 1] on screen
    LightCullingView view;
    SetupLightCullingView(camera, nullptr, view);
    const ParticleLightCullingData culling{camera, view, nullptr, nullptr, 0};
    // Runs one offer for the given type and returns the records offered. The list's references are
    // released before returning, so the pointers are good for counting, not for keeping.
    auto offer = [&](int32_t type) {
        VisibleLights list;
        int32_t count = 0;
        lights().AddVisibleLights(culling, list, count, type);
        EXPECT_EQ(size_t(count), list.lights.size());
        std::vector<SharedLightData*> offered;
        for (VisibleLight& entry : list.lights)
            offered.push_back(entry.light);
        list.ReleaseLights();
        return offered;
    };
    // The module is enabled but has no Light yet, so there is no type to match and nothing to
    // offer.
    EXPECT_TRUE(offer(kLightPoint).empty()) << "no template";

    Light* point = NewLight(kLightPoint);
    // Half a unit keeps a light at x = 0 within the screen's range of -1 to 1, and one at x = 10
    // well outside it.
    point->SetRange(0.5f);
    UseTemplate(point);
    Emit(30);
    // Particles 0 and 1 on screen, 2 to 29 off it; 25 on screen again.
    for (size_t i = 0; i < 30; ++i)
        particles.position[0][i] = i < 2 ? 0.0f : 10.0f;
    particles.position[0][25] = 0.0f;
    Update(0, 30);
    ASSERT_EQ(Active().size(), 30u);
    // All records share the template's type, so asking for another type gives an empty list.
    EXPECT_TRUE(offer(kLightSpot).empty()) << "another type";
    std::vector<SharedLightData*> offered = offer(kLightPoint);
    // maxLights limits the records examined, not those taken. With the default of 20, records 0 to
    // 19 are looked at and two pass; 25 is never reached.
    EXPECT_EQ(offered.size(), 2u) << "only the first 20 are examined";
    lights().maxLights = 30;
    EXPECT_EQ(offer(kLightPoint).size(), 3u);
    // Each offer added a reference and the list gave it back. One left behind would keep a record
    // from ever being recycled.
    for (const ParticleLightRecord* r : Active())
        EXPECT_EQ(r->GetRefCount(), 1) << "released with the list";

    // Tiny and not-a-number records are skipped but count.
    lights().maxLights = 2;
    // Changed in place, without an update in between, because an update would write the template's
    // values over it.
    ParticleLightRecord* first = const_cast<ParticleLightRecord*>(Active()[0]);
    first->intensity = 1e-7f;
    // Only records 0 and 1 are examined. Skipping the first doesn't move the limit on to another
    // record, so one is left.
    EXPECT_EQ(offer(kLightPoint).size(), 1u);
    first->intensity = std::nanf("");
    EXPECT_EQ(offer(kLightPoint).size(), 1u);
    // Restored first, so that the range alone is at fault in the next check.
    first->intensity = 2.0f;
    first->range = std::nanf("");
    EXPECT_EQ(offer(kLightPoint).size(), 1u);
    first->range = 0.5f;
    {
        VisibleLights list;
        // Starting at 5 shows that the offer adds its two records to the caller's count and
        // doesn't set it.
        int32_t count = 5;
        lights().AddVisibleLights(culling, list, count, kLightPoint);
        EXPECT_EQ(count, 7) << "the running count grows";
        // One reference is the module's and one is the list's.
        EXPECT_EQ(Active()[0]->GetRefCount(), 2) << "one reference per offered record";
        EXPECT_EQ(list.lights[0].shadowCullingIndex, -1);
        // Gives the references back, as the earlier offers did inside the lambda.
        list.ReleaseLights();
    }

    // A template the camera does not see, or too dim, offers nothing.
    point->GetSettingsForChange().cullingMask = 0;
    // The mask is read from the data taken by the module, so the change counts only after this
    // call.
    UseTemplate(point);
    EXPECT_TRUE(offer(kLightPoint).empty());
    // The mask is opened again, so an empty offer below can only be due to the low intensity.
    point->GetSettingsForChange().cullingMask = ~0u;
    point->SetIntensity(0.0005f);
    UseTemplate(point);
    EXPECT_TRUE(offer(kLightPoint).empty());
}
// The culling's results let go of their records on another thread while
// the next updates recycle and rewrite them: a record is written only once
// the reader's release is seen.
TEST_F(LightsModuleTest, RecordsReleasedByTheCullingOnAnotherThreadAreRewrittenOnlyAfterTheRelease)
{
    UseTemplate(NewLight(kLightPoint));
    Emit(8);
    LightCullingCamera camera;
    LightCullingView view;
    SetupLightCullingView(camera, nullptr, view);
    const ParticleLightCullingData culling{camera, view, nullptr, nullptr, 0};
    // All eight stand on screen, so that each is offered in every round.
    for (size_t i = 0; i < 8; ++i)
        particles.position[0][i] = 0.0f;
    for (int round = 0; round < 4; ++round)
    {
        Update(0, 8);
        VisibleLights offered;
        int32_t count = 0;
        lights().AddVisibleLights(culling, offered, count, kLightPoint);
        // Checked before the thread starts: ASSERT_EQ returns from the test, and leaving with an
        // unjoined std::thread would end the program.
        ASSERT_EQ(count, 8);
        float read = 0.0f;
        // Reads every record and then drops the references. It uses the locals by reference, so it
        // has to be joined before they go out of scope at the end of the round.
        std::thread results([&] {
            for (const VisibleLight& entry : offered.lights)
                read += entry.light->range;
            offered.ReleaseLights();
        });
        // These updates run while the thread may still hold the records. Held ones must be passed
        // over and new ones used; released ones may be rewritten.
        for (int update = 0; update < 4; ++update)
            Update(0, 8);
        results.join();
        // Eight lights of range 5 give 40. The sum is read only after the join, so it needs no
        // lock of its own.
        EXPECT_EQ(read, 8.0f * 5.0f);
    }
}

// The template Light is changed on the main thread while an update reads
// its data: the change copies the data first, and the next template taken
// carries it.
TEST_F(LightsModuleTest, ChangingTheTemplateLightWhileAnUpdateReadsItCopiesItsDataFirst)
{
    Light* point = NewLight(kLightPoint);
    UseTemplate(point);
    Emit(16);
    // The job only runs updates and never takes the template again, so it works on the data taken
    // before it started.
    std::thread job([&] {
        for (int update = 0; update < 8; ++update)
            Update(0, 16);
    });
    // Sets 6, 7 and so on up to 13 while the job is reading. Writing into the shared data directly
    // would let some updates see the new ranges.
    for (int change = 0; change < 8; ++change)
        point->SetRange(6.0f + float(change));
    job.join();
    EXPECT_EQ(Active()[0]->range, 5.0f) << "the job saw the data it took";
    // Takes the data as it is after the last change, 6 + 7 = 13, and the next update carries it
    // into the recycled records.
    UseTemplate(point);
    Update(0, 16);
    EXPECT_EQ(Active()[0]->range, 13.0f);
}
} // namespace LightsModuleTests
