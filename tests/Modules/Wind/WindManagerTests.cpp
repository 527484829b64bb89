// The wind manager: sums of directional and spherical zones at a box, the
// pulse and its travelling phase, the mode filter, and the zone lookup on a
// game object. The wind-zone component is a test type: the player has none.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Wind/WindManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace WindManagerTests
{
// Feeds the wind manager hand-made zones and compares its sums with values worked out by hand.
// TestZone answers the zone queries from plain fields, so a test sets the fields, links the zone's
// node into a manager and asks for the force or vector at a box. ComputeZoneForce is static and is
// checked on single zones at a given time, while the summing tests go through a manager's list.
// Managers publish themselves on construction, so WindManagerTest saves and restores the published
// one. The last test reaches a zone through a component on a game object, once the zone type has
// been set.
struct TestZone : WindZoneQueries
{
    bool IsActiveAndEnabled() const override { return true; }
    uint32_t GetLayerBit() const override { return 1; }
    Matrix4x4f GetLocalToWorldMatrix() const override
    {
        // Only the third column (forward) and the fourth (position) are filled in; the other axes
        // stay identity. The matrix is therefore no proper rotation once forward changes: with
        // forward (1, 0, 0) its first and third columns are equal.
        Matrix4x4f m = Matrix4x4f::identity;
        m.Get(0, 2) = forward.x, m.Get(1, 2) = forward.y, m.Get(2, 2) = forward.z;
        m.Get(0, 3) = position.x, m.Get(1, 3) = position.y, m.Get(2, 3) = position.z;
        return m;
    }
    uint16_t GetMode() const override { return mode; }
    float GetRadius() const override { return radius; }
    float GetWindMain() const override { return main; }
    float GetWindTurbulence() const override { return turbulence; }
    float GetWindPulseMagnitude() const override { return pulseMagnitude; }
    float GetWindPulseFrequency() const override { return pulseFrequency; }
    Vector3f position = Vector3f::zero;
    Vector3f forward{0.0f, 0.0f, 1.0f};
    uint16_t mode = 0;
    float radius = 1.0f, main = 1.0f, turbulence = 0.0f, pulseMagnitude = 0.0f, pulseFrequency = 0.0f;
    // The node is built with this zone's own address, which is how the manager's list leads back
    // to the zone: the list test compares the address of the first element with the zone itself.
    WindZoneNode node{this};
};

// A manager of its own for each test; the published one comes back after.
class WindManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { published = GetWindManager(); }
    // A WindManager publishes itself when constructed and leaves null behind when destroyed, so a
    // test that makes one would otherwise leave later tests without the static manager.
    void TearDown() override { SetWindManager(published); }
    IWind* published = nullptr;
};

TEST_F(WindManagerTest, WithoutZonesEverySumIsZeroAndThePublishedManagerIsTheStatic)
{
    ASSERT_NE(GetWindManagerInstance(), nullptr);
    EXPECT_EQ(published, static_cast<IWind*>(GetWindManagerInstance()));
    const AABB box(Vector3f(3.0f, 1.0f, -2.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const IWind& wind = *GetWindManagerInstance();
    EXPECT_EQ(wind.ComputeWindForce(box), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(wind.ComputeWindVector(box, 0), Vector3f::zero);
    EXPECT_EQ(wind.ComputeWindVector(box, 1), Vector3f::zero);
    EXPECT_TRUE(wind.GetWindZones().empty());
    {
        // Constructing a second manager takes over the published pointer. Its destructor clears
        // the pointer and does not bring the static manager back, which the check after this block
        // shows.
        WindManager own;
        EXPECT_EQ(GetWindManager(), &own);
    }
    EXPECT_EQ(GetWindManager(), nullptr);
}

// The expected pulse, written out independently of the manager: three cosines of one phase at
// rates 1, 0.375 and 0.05, scaled by 0.333 and added to 1. The factor is 0.333 and not a third, so
// the peak at theta 0 and magnitude 1 is 1.999. At theta 1 the cosines sum to about 2.470, giving
// about 1.822.
float Pulse(float theta, float magnitude)
{
    return 1.0f + magnitude * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f;
}

// Each row sets mode, position, radius, box and time; the remaining zone values are the same for
// all rows. The time is passed in, so no manager or clock takes part. Expected x, y and z carry
// the main wind of 2 along the direction, and w carries the turbulence of 0.5, both times the same
// pulse and falloff.
TEST(WindZoneForce, OneZoneAtABoxAndATime)
{
    struct Case
    {
        const char* name;
        uint16_t mode;
        Vector3f position;
        float radius;
        AABB box;
        float t;
        Vector4f expected;
    };
    const AABB origin(Vector3f::zero, Vector3f::zero);
    const AABB unitBox(Vector3f::zero, Vector3f(1.0f, 1.0f, 1.0f));
    const float pi = 3.1415927f;
    // Spherical inside: d² = 4 from (3, 0, 0) to the face at x = 1; w = 1 - 4/16.
    const Vector3f toAbove = Normalize(Vector3f(-3.0f, 0.5f, 0.0f));
    // Falloff times pulse: 0.75 * 1.999 = 1.49925. The phase is 0 because the time is 0 and the
    // box centre lies at the origin.
    const float w = 0.75f * Pulse(0.0f, 1.0f);
    // In the phase row the centre (4, 100, 6) gives 0.1 * 4 + 0.1 * 6 = 1; the height of 100 and
    // the extents of 9 must not change the result. With radius 2 the squared distance 4 equals the
    // squared radius, so the falloff 1 - 4/4 is already 0 at the edge.
    const Case cases[] = {
        {"directional, t 0, origin: all three cosines are 1", 0, Vector3f::zero, 1.0f, origin, 0.0f,
         Vector4f(0.0f, 0.0f, 2.0f * (1.0f + 3.0f * 0.333f), 0.5f * (1.0f + 3.0f * 0.333f))},
        {"directional, phase 0.1 cx + 0.1 cz", 0, Vector3f::zero, 1.0f, AABB(Vector3f(4.0f, 100.0f, 6.0f), Vector3f(9.0f, 9.0f, 9.0f)),
         0.0f, Vector4f(0.0f, 0.0f, 2.0f * Pulse(1.0f, 1.0f), 0.5f * Pulse(1.0f, 1.0f))},
        {"directional, t 1: theta is pi", 0, Vector3f::zero, 1.0f, origin, 1.0f,
         Vector4f(0.0f, 0.0f, 2.0f * Pulse(pi, 1.0f), 0.5f * Pulse(pi, 1.0f))},
        {"spherical, radius just reaching the box", 1, Vector3f(3.0f, 0.0f, 0.0f), 2.0f, unitBox, 0.0f, Vector4f(0.0f, 0.0f, 0.0f, 0.0f)},
        {"spherical, beyond its radius", 1, Vector3f(30.0f, 0.0f, 0.0f), 2.0f, unitBox, 0.0f, Vector4f(0.0f, 0.0f, 0.0f, 0.0f)},
        {"spherical, inside: towards half an extent above the centre, weighted", 1, Vector3f(3.0f, 0.0f, 0.0f), 4.0f, unitBox, 0.0f,
         Vector4f(toAbove.x * 2.0f * w, toAbove.y * 2.0f * w, 0.0f, 0.5f * w)},
    };
    for (const Case& c : cases)
    {
        TestZone zone;
        zone.mode = c.mode;
        zone.position = c.position;
        // The length of 3 is deliberate input: the expected z is 2 times the pulse, not 6 times,
        // so the direction has to be normalised before the main wind scales it.
        zone.forward = Vector3f(0.0f, 0.0f, 3.0f);
        zone.radius = c.radius;
        zone.main = 2.0f;
        zone.turbulence = 0.5f;
        zone.pulseMagnitude = 1.0f;
        zone.pulseFrequency = 1.0f;
        const Vector4f force = WindManager::ComputeZoneForce(zone, c.box, c.t);
        EXPECT_NEAR(force.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(force.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(force.z, c.expected.z, 1e-5f) << c.name;
        EXPECT_NEAR(force.w, c.expected.w, 1e-5f) << c.name;
    }
}

// The zones lie on different axes, directional along x and spherical along z, so each one's share
// can be read from its own component of the sum.
TEST_F(WindManagerTest, WindVectorFiltersByModeAndForceSumsEveryZoneInListOrder)
{
    WindManager manager;
    TestZone directional, spherical, outside;
    directional.forward = Vector3f(1.0f, 0.0f, 0.0f);
    directional.main = 3.0f;
    spherical.mode = 1;
    spherical.position = Vector3f(0.0f, 0.0f, -10.0f);
    spherical.radius = 100.0f;
    spherical.main = 2.0f;
    outside.mode = 1;
    outside.position = Vector3f(0.0f, 0.0f, -10.0f);
    // The distance is 10 and the radius is 10, so this zone must add nothing. Its main wind is the
    // default 1, so counting it would turn the mode 1 vector from 2 into 3.
    outside.radius = 10.0f; // reaches the box exactly
    manager.AddWindZone(directional.node);
    manager.AddWindZone(spherical.node);
    manager.AddWindZone(outside.node);
    ASSERT_EQ(manager.GetWindZones().size(), 3u);
    EXPECT_EQ(&*manager.GetWindZones().begin(), &directional);

    const AABB box(Vector3f::zero, Vector3f::zero);
    EXPECT_EQ(manager.ComputeWindVector(box, 0), Vector3f(3.0f, 0.0f, 0.0f));
    // The vector has no distance falloff: the spherical zone gives its full main wind of 2 here,
    // while the force below weights the same zone by 0.99 and gives 1.98.
    EXPECT_EQ(manager.ComputeWindVector(box, 1), Vector3f(0.0f, 0.0f, 2.0f));
    // No zone has mode 2, so the filter leaves an empty sum.
    EXPECT_EQ(manager.ComputeWindVector(box, 2), Vector3f::zero);
    // Without pulse magnitude s is 1 for the directional zone and w for the spherical one.
    const Vector4f sum = manager.ComputeWindForce(box);
    EXPECT_FLOAT_EQ(sum.x, 3.0f);
    EXPECT_FLOAT_EQ(sum.z, 2.0f * (1.0f - 100.0f / 10000.0f));

    // A zone leaving the list (or destroyed) no longer counts.
    WindManager::RemoveWindZone(directional.node);
    EXPECT_EQ(manager.ComputeWindVector(box, 0), Vector3f::zero);
}

// One object serves registration, GetType and the zone lookup, which must all name the same type
// for the component to be found.
Type gTestWindZoneType;

class TestWindZoneComponent : public Component
{
public:
    TestWindZoneComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gTestWindZoneType; }
    const Type* GetType() const override { return &gTestWindZoneType; }
    TestZone zone;
};

class WindZoneLookupTest : public ObjectModelTest
{
protected:
    // The type is registered as derived from Component, and the factory is put into the
    // description before the description is handed over.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gTestWindZoneType, Component::GetClassType(), "TestWindZone", "", 5712,
                                                         sizeof(TestWindZoneComponent), false);
        desc.init.factory = &ProduceObjectOfClass<TestWindZoneComponent>;
        RegisterRuntimeType(desc);
    }
    void TearDown() override
    {
        // The zone type is static state that outlives the test. Resetting it restores the state
        // that the first lookup of the test below relies on, and stops later lookups from using
        // this test's type.
        WindManager::SetWindZoneType(WindZoneType());
        ObjectModelTest::TearDown();
    }
};

// The component is attached before the first lookup, so the null result there comes from the unset
// zone type and not from an empty object. That lookup has to stay ahead of SetWindZoneType.
TEST_F(WindZoneLookupTest, TheZoneOfAGameObjectIsFoundOnlyThroughTheZoneType)
{
    const IWind& wind = *GetWindManagerInstance();
    GameObject* plain = NewRegisteredObject<GameObject>();
    GameObject* withZone = NewRegisteredObject<GameObject>();
    TestWindZoneComponent* component = NewRegisteredObject<TestWindZoneComponent>();
    withZone->AddComponentInternal(component);
    EXPECT_EQ(wind.GetWindZoneForGameObject(*withZone), nullptr) << "no zone type in the player";

    // The type selects the component and the function turns it into its zone. The static_cast
    // checks nothing at run time, so the function is valid only in a pair with the type of exactly
    // this component class.
    WindManager::SetWindZoneType(WindZoneType{&gTestWindZoneType, [](const Component& c) -> const WindZoneQueries* {
                                                  return &static_cast<const TestWindZoneComponent&>(c).zone;
                                              }});
    EXPECT_EQ(wind.GetWindZoneForGameObject(*withZone), &component->zone);
    EXPECT_EQ(wind.GetWindZoneForGameObject(*plain), nullptr);
}
} // namespace WindManagerTests
