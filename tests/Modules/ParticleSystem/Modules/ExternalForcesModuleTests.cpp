// The external forces module: which wind zones and force fields a filter
// gathers, the wind's strength and push, the step's culling and order, the
// parameter blocks' references and voxel caches, and the stored form. The
// force-field and wind-zone components are test types here: the player has
// no class of either.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ExternalForcesKernels.h"
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/WindZones.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExternalForcesModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// Runs the module in a particle world with made-up wind zones and force fields. GatherForces turns
// those the filter admits into a list of entries in the update data, and Update applies such a
// list to the particles' velocities; the tests check either half alone through Gather and
// UpdateRun, or both through the manager on worker threads. The wind manager and the force-field
// list are shared beyond one test, so the fixture fills them and clears them again. The last tests
// need no world: they check how the module is stored, upgraded and remapped.
Type gTestForceFieldType;
constexpr uint32_t kFormatRGBA8 = 8; // four 8-bit channels

// A force field component: a Behaviour with a parameter block.
class TestForceField : public Behaviour, public ParticleForceFieldSource
{
public:
    // Creating the block gives the component one reference, which the destructor releases.
    // Gathered entries take references of their own, so a block can outlive its component.
    TestForceField(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), block(ForceFieldParameters::Create(kMemParticles)) {}
    ~TestForceField() override { block->Release(); }
    static const Type* GetClassType() { return &gTestForceFieldType; }
    const Type* GetType() const override { return &gTestForceFieldType; }
    const Component& GetForceFieldComponent() const override { return *this; }
    // Returns the pointer itself by reference, which lets the gathering step replace the field's
    // block with a private one.
    ForceFieldParameters*& GetForceFieldParameters() override { return block; }
    ForceFieldParameters* block;

protected:
    // Enabling the component does not list it anywhere; AddField puts it in the force-field list
    // by hand.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

struct TestWindZone : WindZoneQueries
{
    bool IsActiveAndEnabled() const override { return active; }
    // The layer becomes a mask bit, so layer 3 gives 8, to be tested against the influence mask.
    uint32_t GetLayerBit() const override { return 1u << layer; }
    Matrix4x4f GetLocalToWorldMatrix() const override { return matrix; }
    uint16_t GetMode() const override { return mode; }
    float GetRadius() const override { return radius; }
    float GetWindMain() const override { return main; }
    float GetWindPulseMagnitude() const override { return pulse; }
    float GetWindPulseFrequency() const override { return frequency; }
    float GetWindTurbulence() const override { return 0.0f; }
    // The node points back to this zone, so the zone must stay in place for as long as the wind
    // list is used.
    WindZoneNode node{this};
    bool active = true;
    uint32_t layer = 0;
    Matrix4x4f matrix = Matrix4x4f::identity;
    uint16_t mode = 0;
    // The gathering test also uses the radius as the zone's index, see Gather.
    float radius = 1.0f, main = 1.0f, pulse = 0.0f, frequency = 1.0f;
};

class TestWind : public IWind
{
public:
    Vector4f ComputeWindForce(const AABB&) const override { return Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }
    Vector3f ComputeWindVector(const AABB&, int32_t) const override { return Vector3f::zero; }
    const WindZoneList& GetWindZones() const override { return list; }
    const WindZoneQueries* GetWindZoneForGameObject(const GameObject&) const override { return nullptr; }
    // Keeps the zones in a vector besides the list, because Gather looks them up by index. The
    // zones belong to the caller.
    void SetZones(std::vector<TestWindZone*> added)
    {
        zones = std::move(added);
        for (TestWindZone* zone : zones)
            list.push_back(zone->node);
    }
    std::vector<TestWindZone*> zones;
    WindZoneList list;
};

class ExternalForcesTest : public ParticleWorldTest
{
protected:
    // The type has to be known to the runtime before a field can be made by NewRegisteredObject,
    // and the factory here creates it.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gTestForceFieldType, Behaviour::GetClassType(), "TestForceField", "", 5711,
                                                         sizeof(TestForceField), false);
        desc.init.factory = &ProduceObjectOfClass<TestForceField>;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        // The manager pointer refers to a member of this fixture, so TearDown has to take it back
        // before the fixture is gone.
        SetWindManager(&wind);
        system = NewSystem();
        module().SetEnabled(true);
    }
    void TearDown() override
    {
        SetWindManager(nullptr);
        // The list holds plain pointers to the test's fields. It is emptied before the base class
        // tears the world down, so that no stale pointer reaches the next test. It may not exist,
        // hence the check.
        if (dynamic_array<void*>* list = GetForceFieldList())
            list->clear();
        ParticleWorldTest::TearDown();
    }
    ExternalForcesModule& module() { return system->GetModules().externalForces; }

    // A field on its own game object of that layer, in the manager's list.
    TestForceField* AddField(uint32_t layer, bool active = true, bool enabled = true, bool attached = true)
    {
        TestForceField* field = NewRegisteredObject<TestForceField>();
        // Without this step the field has no game object, and so neither a layer nor a transform.
        if (attached)
        {
            GameObject* go = NewRegisteredObject<GameObject>();
            go->AddComponentInternal(NewRegisteredObject<Transform>());
            go->SetLayer(layer);
            go->AddComponentInternal(field);
            if (active)
                go->Activate();
        }
        field->SetEnabled(enabled);
        // The list stores void pointers. The class has two bases, so the pointer is first cast to
        // the source interface; converting the field directly could store another address than the
        // one a reader of that interface expects.
        GetForceFieldList()->push_back(static_cast<ParticleForceFieldSource*>(field));
        return field;
    }
    std::vector<void*> Gather()
    {
        ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.02f);
        module().GatherForces(data);
        std::vector<void*> out;
        for (const ParticleForceFieldEntry& e : data.forceFields)
            out.push_back(e.kind == -1 ? static_cast<void*>(wind.zones[size_t(e.windRadius)]) : static_cast<void*>(e.parameters));
        return out;
    }
    void List(std::initializer_list<TestForceField*> fields)
    {
        module().influenceList.clear();
        // A null in the list stands for a reference whose ID is meant to belong to no object.
        for (TestForceField* f : fields)
            module().influenceList.push_back(ParticleForceFieldReference{f ? f->GetInstanceID() : 12345678});
    }

    TestWind wind;
    ParticleSystem* system = nullptr;
};

TEST_F(ExternalForcesTest, TheFiltersGatherZonesThenMaskFieldsThenListedFieldsEachOnce)
{
    TestWindZone zone0, zone3, zoneOff;
    // The radii 0, 1 and 2 are the positions in SetZones below, as Gather needs.
    zone0.layer = 0, zone0.radius = 0;
    zone3.layer = 3, zone3.radius = 1;
    zoneOff.layer = 0, zoneOff.radius = 2, zoneOff.active = false;
    wind.SetZones({&zone0, &zone3, &zoneOff});
    TestForceField* a = AddField(0);
    TestForceField* b = AddField(3);
    // This field and the next two are inactive, disabled and without a game object. None of them
    // appears in any expected result, whether the mask or the list asks for it.
    TestForceField* inactive = AddField(0, false);
    TestForceField* disabled = AddField(0, true, false);
    TestForceField* ownerless = AddField(0, true, true, false);
    TestForceField* c = AddField(5);
    struct Case
    {
        const char* name;
        int32_t filter;
        uint32_t mask;
        std::vector<TestForceField*> list;
        // A list is also given in cases where the filter uses only the mask; it must then have no
        // effect.
        std::vector<void*> expected;
    } cases[] = {
        {"mask: layers 0 and 3", kInfluenceLayerMask, 0x9u, {c}, {&zone0, &zone3, a->block, b->block}},
        {"mask: all", kInfluenceLayerMask, 0xFFFFFFFFu, {}, {&zone0, &zone3, a->block, b->block, c->block}},
        {"mask 0", kInfluenceLayerMask, 0u, {a}, {}},
        {"list: listed fields only, no wind", kInfluenceList, 0xFFFFFFFFu, {c, a, c, nullptr, inactive, disabled, ownerless}, {c->block, a->block}},
        {"list, empty", kInfluenceList, 0xFFFFFFFFu, {}, {}},
        {"mask and list: a listed field the mask found acts once", kInfluenceLayerMaskAndList, 0x1u, {a, c, c},
         {&zone0, a->block, c->block}},
        {"mask 0 under mask and list: exactly the listed", kInfluenceLayerMaskAndList, 0u, {b, c}, {b->block, c->block}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The mask 0x9 has bits 0 and 3, for the layers of a and b. For the list c, a, c the
        // result is c, a: the second mention and the unusable references drop out. When mask and
        // list both name a, it stays at its mask position.
        module().influenceFilter = k.filter;
        module().influenceMask.m_Bits = k.mask;
        List(std::initializer_list<TestForceField*>());
        for (TestForceField* f : k.list)
            module().influenceList.push_back(ParticleForceFieldReference{f ? f->GetInstanceID() : 987654});
        EXPECT_EQ(Gather(), k.expected);
    }
}

TEST_F(ExternalForcesTest, WindStrengthTakesItsPulseFromTheSceneClock)
{
    // At time 0 each of the three cosines is 1, so the pulse term is 3 * 0.333 = 0.999 and the
    // result is 2 * 1.4995 = 2.999.
    EXPECT_FLOAT_EQ(ExternalForcesModule::WindStrength(0.0f, 2.0f, 0.5f, 3.0f), 2.0f * (1.0f + 0.999f * 0.5f));
    // Without a pulse magnitude the strength is the main value exactly, whatever the time.
    for (float t : {0.0f, 1.3f, 77.0f})
        EXPECT_EQ(ExternalForcesModule::WindStrength(t, 2.5f, 0.0f, 4.0f), 2.5f);
    // The phase is time * pi * frequency. The second and third waves run at 0.375 and 0.05 of it,
    // which makes the pulse repeat only after a long time.
    const float a = 1.5f * 3.1415927f * 0.5f;
    EXPECT_FLOAT_EQ(ExternalForcesModule::WindStrength(1.5f, 1.0f, 1.0f, 0.5f),
                    1.0f + (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f);
}

// Update over a hand-made list, all particles at `at`, bounds around them.
struct UpdateRun
{
    explicit UpdateRun(ExternalForcesTest& test, ParticleSystem& system) : system(system), particles(kMemTempAlloc) { (void)test; }
    void Place(const std::vector<Vector3f>& at)
    {
        particles.Resize(at.size());
        // The loop runs to the capacity and not to the count. Places behind the last particle get
        // repeated positions, so work done in whole groups does not read unset values.
        for (size_t i = 0; i < particles.GetCapacity(); ++i)
        {
            const Vector3f& q = at[i % at.size()];
            particles.position[0][i] = q.x, particles.position[1][i] = q.y, particles.position[2][i] = q.z;
            // Velocities start at 0, so what V returns after a run is the push alone. Each Place
            // also clears what an earlier run left.
            for (int k = 0; k < 3; ++k)
                particles.velocity[k][i] = particles.animatedVelocity[k][i] = 0.0f;
            particles.agePercent[i] = 10.0f;
            particles.randomSeed[i] = uint32_t(i + 1);
        }
    }
    void Run(const dynamic_array<ParticleForceFieldEntry>& entries, const AABB& bounds, const ExternalForcesModule& module)
    {
        ParticleSystemUpdateData data(system, system.GetReadOnlyState(), system.GetState(), 0, 0.02f);
        data.forceFields = entries;
        // A step of 0.5 s for each of the four places in a group; a force of 2 therefore shows as
        // a velocity of 1.
        const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        module.Update(data, system.GetReadOnlyState(), system.GetState(), bounds, particles, 0, size_t(particles.count), dt);
        // The update data gives back a reference for each entry when it goes away. These entries
        // took none, so leaving them in would lower a block's count too far.
        data.forceFields.clear(); // the hand-made entries hold no references
    }
    Vector3f V(size_t i) const { return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]); }
    ParticleSystem& system;
    ParticleSystemParticles particles;
};

// A kind of -1 marks an entry as wind. Such an entry carries its mode, strength and radius itself
// and needs no parameter block.
ParticleForceFieldEntry WindEntry(uint16_t mode, float strength, float radius, const Matrix4x4f& m)
{
    ParticleForceFieldEntry e;
    e.localToWorld = m;
    e.kind = -1;
    e.windMode = mode;
    e.windStrength = strength;
    e.windRadius = radius;
    return e;
}

TEST_F(ExternalForcesTest, WindZonesPushAlongTheirScaledAxisOrOutFromTheirCentre)
{
    // In world simulation the particles' positions can be compared with the entries' matrices
    // directly.
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
    UpdateRun run(*this, *system);
    run.Place({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(3, 0, 0), Vector3f(0.5f, 0, 0)});
    Matrix4x4f scaled;
    scaled.SetTRS(Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(1, 1, 2));
    dynamic_array<ParticleForceFieldEntry> entries(kMemTempAlloc);
    entries.push_back(WindEntry(0, 3.0f, 0.0f, Matrix4x4f::identity));
    entries.push_back(WindEntry(0, 3.0f, 0.0f, scaled));
    // Centre 1.5 and extent 1.5 span x from 0 to 3, which holds all four particles, so neither
    // entry is culled.
    const AABB bounds(Vector3f(1.5f, 0, 0), Vector3f(1.5f, 0.1f, 0.1f));
    run.Run(entries, bounds, module());
    // The plain zone adds 3 and the scaled one 6. Over 0.5 s that is 4.5 along z.
    EXPECT_FLOAT_EQ(run.V(0).z, 0.5f * 3.0f * (1.0f + 2.0f)) << "the zone scaled x2 on z pushes twice";

    // Spherical, radius 1 at the origin: nothing at the centre or from the radius on.
    run.Place({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(3, 0, 0), Vector3f(0.5f, 0, 0)});
    entries.clear();
    // Mode 1 pushes outwards and mode 2 adds nothing. Both are in the list, so a push from mode 2
    // would spoil the sums below.
    entries.push_back(WindEntry(1, 2.0f, 1.0f, Matrix4x4f::identity));
    entries.push_back(WindEntry(2, 2.0f, 1.0f, Matrix4x4f::identity));
    run.Run(entries, bounds, module());
    EXPECT_EQ(run.V(0), Vector3f(0, 0, 0));
    EXPECT_EQ(run.V(1), Vector3f(0, 0, 0));
    EXPECT_EQ(run.V(2), Vector3f(0, 0, 0));
    // The force falls off with the square of the distance: at 0.5 of a radius of 1 it is 2 * 0.75
    // = 1.5, and 0.75 after half a second. At the centre there is no direction to push in, and at
    // the radius the factor is 0.
    EXPECT_FLOAT_EQ(run.V(3).x, 0.5f * 2.0f * (1.0f - 0.25f));

    // A sphere that only touches the bounds is skipped.
    run.Place({Vector3f(0.5f, 0, 0)});
    Matrix4x4f away = Matrix4x4f::identity;
    // The sphere has radius 3 around x = -2 and ends at x = 1, where the bounds, from 1 to 3,
    // begin. The particle at 0.5 lies inside the sphere but outside the given bounds. It would be
    // pushed if the entry were applied, so its zero velocity shows the culling.
    away.Get(0, 3) = -2.0f;
    entries.clear();
    entries.push_back(WindEntry(1, 2.0f, 3.0f, away));
    run.Run(entries, AABB(Vector3f(2.0f, 0, 0), Vector3f(1.0f, 1.0f, 1.0f)), module());
    EXPECT_EQ(run.V(0), Vector3f(0, 0, 0));
}

// Takes no reference on the block. The caller keeps the block alive and UpdateRun clears the
// entries before they could release it.
ParticleForceFieldEntry FieldEntry(ForceFieldParameters& block, const Matrix4x4f& m, int16_t kind)
{
    ParticleForceFieldEntry e;
    e.localToWorld = m;
    e.kind = kind;
    e.parameters = &block;
    return e;
}

TEST_F(ExternalForcesTest, TheStepCullsAndAppliesEachEntryOnTheVelocitiesTheLastLeft)
{
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
    ForceFieldParameters* block = ForceFieldParameters::Create(kMemParticles);
    block->endRange = 5.0f;
    // All curves are set to 0 first, so that only the ones set below can move a particle.
    for (MinMaxCurve& c : block->curves)
        c.Reset(kMinMaxCurveScalar, 0.0f);
    block->curves[ForceFieldParameters::kDrag].Reset(kMinMaxCurveScalar, 0.0f);
    block->curves[ForceFieldParameters::kDirectionX].Reset(kMinMaxCurveScalar, 2.0f);
    UpdateRun run(*this, *system);
    const AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));

    // Each entry sees what the one before left: two equal fields push twice; kind 4 does nothing.
    run.Place({Vector3f(1, 1, 1)});
    dynamic_array<ParticleForceFieldEntry> entries(kMemTempAlloc);
    // The sphere and the box both hold the point (1, 1, 1), about 1.73 from the origin with an end
    // range of 5.
    entries.push_back(FieldEntry(*block, Matrix4x4f::identity, kForceFieldSphere));
    entries.push_back(FieldEntry(*block, Matrix4x4f::identity, kForceFieldBox));
    entries.push_back(FieldEntry(*block, Matrix4x4f::identity, 4));
    run.Run(entries, bounds, module());
    // Each of the two fields adds 0.5 * 2 = 1, so the result is 2. A third push from kind 4 would
    // make it 3.
    EXPECT_FLOAT_EQ(run.V(0).x, 2.0f * 0.5f * 2.0f);

    // A multiplier scalar at 0 or below returns at once, minScalar unread.
    module().multiplierCurve.Reset(kMinMaxCurveTwoScalars, 0.0f);
    // A mix of 0 and 2 would give the particle some push, so a velocity of exactly 0 shows that
    // only the upper scalar decided.
    module().multiplierCurve.SetMinScalar(2.0f);
    run.Place({Vector3f(1, 1, 1)});
    run.Run(entries, bounds, module());
    EXPECT_EQ(run.V(0).x, 0.0f);
    // The multiplier goes back to 1, or the runs that follow would have no effect.
    module().multiplierCurve.Reset(kMinMaxCurveScalar, 1.0f);

    // A zero scale on one axis maps every particle to the field's origin
    // (its gravity has no direction there); on all three it is culled.
    block->curves[ForceFieldParameters::kDirectionX].Reset(kMinMaxCurveScalar, 0.0f);
    block->curves[ForceFieldParameters::kRotationSpeed].Reset(kMinMaxCurveScalar, 1.0f);
    // An attraction of 0.5 moves the velocity half of the way to the field's tangent. That tangent
    // is 0 at the origin, so 4 becomes 2.
    block->curves[ForceFieldParameters::kRotationAttraction].Reset(kMinMaxCurveScalar, 0.5f);
    Matrix4x4f flat, none;
    flat.SetTRS(Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(1, 0, 1));
    none.SetTRS(Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(0, 0, 0));
    // The second particle is at x = 40, well beyond the range of 5. It is still affected, as the
    // flattened matrix puts it at the origin too.
    run.Place({Vector3f(1, 1, 1), Vector3f(40, 0, 0)});
    run.particles.velocity[0][0] = run.particles.velocity[0][1] = 4.0f;
    entries.clear();
    entries.push_back(FieldEntry(*block, flat, kForceFieldSphere));
    run.Run(entries, AABB(Vector3f(20, 0, 0), Vector3f(21, 2, 2)), module());
    EXPECT_FLOAT_EQ(run.V(0).x, 2.0f) << "inside at the origin: pulled halfway to a zero tangent";
    EXPECT_FLOAT_EQ(run.V(1).x, 2.0f) << "however far away";
    entries.clear();
    entries.push_back(FieldEntry(*block, none, kForceFieldSphere));
    // The particles are not placed again, so they start with the 2 left by the last run. Had this
    // field acted, the velocity would have been halved to 1.
    run.Run(entries, AABB(Vector3f(20, 0, 0), Vector3f(21, 2, 2)), module());
    EXPECT_FLOAT_EQ(run.V(0).x, 2.0f) << "a radius of 0 is culled";
    // Gives back the one reference that Create returned; the entries held none.
    block->Release();
}

TEST_F(ExternalForcesTest, BlocksAreSharedByReferenceAndTheVoxelsReadOncePerTexture)
{
    TestForceField* field = AddField(0);
    ForceFieldParameters* original = field->block;
    Texture3D* texture = NewRegisteredObject<Texture3D>();
    ASSERT_TRUE(texture->InitializeStorage(2, 2, 2, kFormatRGBA8, 0, 0));
    // Eight voxels of four bytes each. A byte of 255 becomes 1.0 in the cache.
    std::memset(texture->GetPixelDataForWrite(), 255, 2 * 2 * 2 * 4);

    // Held by the field and by an older update's entry: the change gives the field a private block.
    ParticleSystemUpdateData older(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.02f);
    // The older data stays alive to the end of the test and keeps its reference, so the block's
    // count is 2: one for the field and one for this entry.
    module().GatherForces(older);
    ASSERT_EQ(older.forceFields.size(), 1u);
    EXPECT_EQ(older.forceFields[0].parameters, original);
    EXPECT_EQ(original->refCount.load(), 2);
    // The new texture is set on the shared block. The next gathering has to fill a voxel cache,
    // which it must not do in a block that another update may still be reading.
    original->vectorFieldInstanceID = texture->GetInstanceID();
    {
        ParticleSystemUpdateData newer(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.02f);
        module().GatherForces(newer);
        ASSERT_EQ(newer.forceFields.size(), 1u);
        // The field now has a block of its own with the cache in it, while the older entry goes on
        // using the block it gathered.
        EXPECT_NE(field->block, original);
        EXPECT_EQ(newer.forceFields[0].parameters, field->block);
        EXPECT_EQ(older.forceFields[0].parameters, original) << "older entries keep theirs";
        EXPECT_EQ(field->block->texels.size(), 8u);
        EXPECT_EQ(field->block->cacheWidth, 2);
        EXPECT_FLOAT_EQ(field->block->texels[5].x, 1.0f);
        // The pixels change under the same reference: not read again.
        std::memset(texture->GetPixelDataForWrite(), 0, 2 * 2 * 2 * 4);
        ParticleSystemUpdateData again(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.02f);
        // The texture's ID has not changed, so the cache is kept. The 1.0 below, with the pixels
        // now at 0, proves that they were not read again.
        module().GatherForces(again);
        EXPECT_FLOAT_EQ(field->block->texels[5].x, 1.0f);
        // One reference each for the field, the newer data and this one.
        EXPECT_EQ(field->block->refCount.load(), 3);
    }
    EXPECT_EQ(field->block->refCount.load(), 1) << "each entry dropped its reference";
    // The field gave up its reference when it got the private block, which leaves the older
    // entry's.
    EXPECT_EQ(original->refCount.load(), 1) << "the older entry is the last holder";

    // A texture whose pixels cannot be read (none stored yet): the cache is
    // left empty with a size of 0, and the field still acts without it.
    Texture3D* empty = NewRegisteredObject<Texture3D>();
    // A different ID makes the next gathering try to fill the cache again, so the eight old voxels
    // must go as well.
    field->block->vectorFieldInstanceID = empty->GetInstanceID();
    ParticleSystemUpdateData data(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.02f);
    module().GatherForces(data);
    ASSERT_EQ(data.forceFields.size(), 1u);
    EXPECT_TRUE(field->block->texels.empty());
    EXPECT_EQ(field->block->cacheWidth, 0);
    // The ID is noted even though nothing could be read. Otherwise each gathering would try the
    // same texture again.
    EXPECT_EQ(field->block->cachedTextureInstanceID, empty->GetInstanceID()) << "not read again until the reference changes";
}

TEST_F(ExternalForcesTest, TwoSystemsJobsReadOneBlockOnWorkers)
{
    // A queue that already exists is used and left alone. Only one made here is destroyed at the
    // end.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 2);
    // The fixture's scheduler is taken out so that the updates run on the job queue's workers. It
    // is put back before the test ends.
    Manager().SetScheduler(nullptr);
    clock.deltaTime = 0.05f;
    TestForceField* field = AddField(0);
    field->block->endRange = 100.0f;
    for (MinMaxCurve& c : field->block->curves)
        c.Reset(kMinMaxCurveScalar, 0.0f);
    // A general-mode curve: each call searches its keys with caches of its own.
    MinMaxCurve& gravity = field->block->curves[ForceFieldParameters::kGravity];
    gravity.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[4] = {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, -1.0f), Keyframe(1.0f, 2.0f)};
    gravity.GetMaxCurve().curve.Assign(keys, keys + 4);
    // Assigning the keys is not enough; the curve has to be rebuilt from them.
    gravity.Rebuild();
    // A push of 1000 along x adds 50 in a full step of 0.05 s, well over the limit of 10 checked
    // below, so the gravity curve cannot hide it.
    field->block->curves[ForceFieldParameters::kDirectionX].Reset(kMinMaxCurveScalar, 1000.0f);
    ParticleSystem* second = NewSystem();
    for (ParticleSystem* s : {system, second})
    {
        s->GetModules().externalForces.SetEnabled(true);
        // 400 particles a second give about 20 for a frame of 0.05 s, so both systems have
        // particles to work on.
        s->GetModules().emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, 400.0f);
        s->Play(true);
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        Manager().BeginUpdateAll();
        EndFrame();
    }
    for (ParticleSystem* s : {system, second})
    {
        ASSERT_GT(s->GetParticleCount(), 0);
        EXPECT_GT(s->GetParticles().velocity[0][0], 10.0f) << "gathered before the job and pushed along x";
    }
    // Both systems referred to the same block in each frame. A count of 1 means that only the
    // field still holds it and that no update lost or kept a reference.
    EXPECT_EQ(field->block->refCount.load(), 1) << "every update's entries released";
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
}

// The version 1 form: a plain multiplier after the enabled flag.
struct VersionOne
{
    bool enabled = true;
    float multiplier = 2.5f;
    // When false, the field is left out of the data, which tests the default that the upgrade
    // uses.
    bool withMultiplier = true;
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (withMultiplier)
            transfer.Transfer(multiplier, "multiplier");
    }
};

TEST(ExternalForcesModule, TheStoredFormClampsAfterEveryKindAndUpgradesVersionOne)
{
    ExternalForcesModule source(kMemTempAlloc);
    source.influenceFilter = 7;
    source.multiplierCurve.Reset(kMinMaxCurveTwoScalars, -2.0f);
    // Both constants are negative, so each of them has to be raised to 0 on its own.
    source.multiplierCurve.SetMinScalar(-1.0f);
    source.influenceMask.m_Bits = 0x00F0u;
    // A reference to nothing still takes its place in the list; the read below finds one element.
    source.influenceList.push_back(ParticleForceFieldReference{0});
    dynamic_array<uint8_t> bytes = WriteBinary(source, "ExternalForcesModule");
    EXPECT_EQ(source.influenceFilter, 2) << "the writer clamps in memory";
    EXPECT_EQ(source.multiplierCurve.GetScalar(), 0.0f);
    EXPECT_EQ(source.multiplierCurve.GetMinScalar(), 0.0f);

    ExternalForcesModule low(kMemTempAlloc);
    // The lower end of the range: -3 becomes 0, as 7 became 2 above.
    low.influenceFilter = -3;
    (void)WriteBinary(low, "ExternalForcesModule");
    EXPECT_EQ(low.influenceFilter, 0);
    ExternalForcesModule read(kMemTempAlloc);
    // A value out of range before the read must be replaced by the stored one. Limiting 99 would
    // also give 2, so it is the mask and the list that show the data arrived.
    read.influenceFilter = 99;
    ReadBinary(read, bytes, "ExternalForcesModule");
    EXPECT_EQ(read.influenceFilter, 2);
    EXPECT_EQ(read.influenceMask.m_Bits, 0x00F0u);
    EXPECT_EQ(read.influenceList.size(), 1u);

    // Version 1: a plain "multiplier" (1 when absent).
    VersionOne one;
    ExternalForcesModule upgraded(kMemTempAlloc);
    ReadTolerant(one, 1, upgraded, "ExternalForcesModule");
    EXPECT_EQ(upgraded.multiplierCurve.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(upgraded.multiplierCurve.GetScalar(), 2.5f);
    one.withMultiplier = false;
    ExternalForcesModule absent(kMemTempAlloc);
    // The curve starts at 7 so that the 1 expected afterwards can come only from the upgrade and
    // not from a curve that was left alone.
    absent.multiplierCurve.Reset(kMinMaxCurveScalar, 7.0f);
    ReadTolerant(one, 1, absent, "ExternalForcesModule");
    EXPECT_EQ(absent.multiplierCurve.GetScalar(), 1.0f);

    // The mask is a BitField of "m_Bits"; the list's elements are references of 12 bytes.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(source, "ExternalForcesModule");
    std::string names;
    // Goes through the tree depth first and writes each node as type:name before its children. A
    // parent is thus followed directly by its first child, which lets one text search check the
    // nesting and the order.
    std::function<void(TypeTreeIterator)> walk = [&](TypeTreeIterator node) {
        for (; !node.IsNull(); node = node.Next())
        {
            names += std::string(node.Type()) + ":" + node.Name() + " ";
            walk(node.Children());
        }
    };
    walk(tree.Root().Children());
    EXPECT_NE(names.find("BitField:influenceMask unsigned int:m_Bits"), std::string::npos) << names;
    // A 4-byte file ID and an 8-byte path ID make the 12 bytes of an element.
    EXPECT_NE(names.find("PPtr<ParticleSystemForceField>:data int:m_FileID SInt64:m_PathID"), std::string::npos) << names;
}

TEST(ExternalForcesModule, AStoredListCountThatTheBytesCannotHoldIsRefused)
{
    ExternalForcesModule source(kMemTempAlloc);
    dynamic_array<uint8_t> bytes = WriteBinary(source, "ExternalForcesModule");
    // The list's count is the last word before nothing: make it -1, then a count of 100 with no elements.
    for (int32_t count : {-1, 100})
    {
        // Each case changes a fresh copy, so the good bytes stay as they were written.
        dynamic_array<uint8_t> bad = bytes;
        // The source's list is empty, so the data ends with its 4-byte count. A count of 100 would
        // need 1200 bytes, and none follow.
        std::memcpy(bad.data() + bad.size() - 4, &count, 4);
        ExternalForcesModule read(kMemTempAlloc);
        BinaryReadTransfer reader(0, bad.data(), bad.size());
        reader.TransferRoot(read, "ExternalForcesModule");
        // The list must stay empty for both counts, rather than be resized to a number that the
        // data cannot fill.
        EXPECT_TRUE(read.influenceList.empty()) << count;
    }
}

TEST(ExternalForcesModule, ListedReferencesAreRemappedWithWriteBack)
{
    ExternalForcesModule module(kMemTempAlloc);
    module.influenceList.push_back(ParticleForceFieldReference{10});
    module.influenceList.push_back(ParticleForceFieldReference{20});
    struct PlusOne : GenerateIDFunctor
    {
        // Adding 1 makes it easy to tell a mapped ID from the original, and a mapping applied
        // twice from one applied once.
        int32_t MapInstanceID(int32_t id, uint32_t) override { return id + 1; }
    } plusOne;
    // The pass without write-back comes first and must leave 10 and 20 alone. The second pass then
    // starts from the same values and stores 11 and 21.
    for (bool writeBack : {false, true})
    {
        PPtrRemapTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&plusOne);
        remap.TransferRoot(module, "ExternalForcesModule");
        EXPECT_EQ(module.influenceList[0].instanceID, writeBack ? 11 : 10);
        EXPECT_EQ(module.influenceList[1].instanceID, writeBack ? 21 : 20);
    }
}
} // namespace ExternalForcesModuleTests
