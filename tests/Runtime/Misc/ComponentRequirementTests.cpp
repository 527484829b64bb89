/*
 * Checks which components a type requires, which it conflicts with and whether it may be added
 * twice, using bare type records that are never instantiated. The fixture empties the module
 * registry and the requirement sets, registers the types, then adds a module whose pairs name
 * classes by string. The lookups combine those pairs with the core lists and answer with sets of
 * Type pointers, so types and pairs must both be in place before the first lookup.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Stand-ins for classes later modules bring: only their Type records matter.
enum TestClass
{
    kCamera,
    kFlareLayer,
    kCollider,
    kBoxCollider,
    kSphereCollider,
    kRigidbody,
    kRigidbody2D,
    kCollider2D,
    kAudioSource,
    kLight,
    kTestClassCount
};
// Indexed by TestClass. Base links and the expected set members are addresses in this array, so
// the records must stay where they are.
Type gTestTypes[kTestClassCount];

// The left class needs the right one. BoxCollider and SphereCollider repeat what they already
// inherit from Collider, and UnbuiltComponent is never registered; the tests below rely on both.
const ComponentRequirementPair kPhysicsPairs[] = {
    {"Rigidbody", "Transform"},      {"Collider", "Transform"},       {"UnbuiltComponent", "Transform"},
    {"BoxCollider", "Transform"},    {"SphereCollider", "Transform"}, {"UnbuiltComponent", "Rigidbody"},
};
const ModuleDescriptor kPhysicsDescriptor = {kPhysicsPairs, sizeof(kPhysicsPairs) / sizeof(kPhysicsPairs[0])};

// No factory is set and the size is just that of Component, which is enough because these types
// are registered as abstract and never produced.
void RegisterTestType(TestClass which, const char* name, const Type* base, int32_t classID, bool isAbstract)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gTestTypes[which], base, name, "", classID, sizeof(Component), isAbstract);
    RegisterRuntimeType(desc);
}

class ComponentRequirementTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        const Type* component = Component::GetClassType();
        RegisterTestType(kCamera, "Camera", component, 5700, true);
        RegisterTestType(kFlareLayer, "FlareLayer", component, 5701, true);
        RegisterTestType(kCollider, "Collider", component, 5702, true);
        RegisterTestType(kBoxCollider, "BoxCollider", &gTestTypes[kCollider], 5703, true);
        RegisterTestType(kSphereCollider, "SphereCollider", &gTestTypes[kCollider], 5704, true);
        RegisterTestType(kRigidbody, "Rigidbody", component, 5705, true);
        RegisterTestType(kRigidbody2D, "Rigidbody2D", component, 5706, true);
        RegisterTestType(kCollider2D, "Collider2D", component, 5707, true);
        RegisterTestType(kAudioSource, "AudioSource", component, 5708, true);
        RegisterTestType(kLight, "Light", component, 5709, true);
    }
    void SetUp() override
    {
        // Pairs and sets left by an earlier test must be gone before the types are registered
        // again; the physics pairs follow once the types exist.
        ResetModuleRegistryForTests();
        CleanupComponentRequirements();
        ObjectModelTest::SetUp();
        GetModuleRegistry().RegisterModule(&kPhysicsDescriptor, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        CleanupComponentRequirements();
        ObjectModelTest::TearDown();
        ResetModuleRegistryForTests();
    }
    static const Type* T(TestClass which) { return &gTestTypes[which]; }
    static bool Contains(const ComponentTypeSet& set, const Type* type) { return std::find(set.begin(), set.end(), type) != set.end(); }
};

TEST_F(ComponentRequirementTest, RequirementsHoldForWholeSubtreesWithoutDuplicates)
{
    const ComponentTypeSet& box = GetRequiredComponents(T(kBoxCollider));
    ASSERT_EQ(box.size(), 1u); // from Collider's pair and its own
    EXPECT_EQ(box[0], Transform::GetClassType());

    // No physics pair names FlareLayer, so this Camera requirement shows that the core list is
    // still applied beside a module's pairs.
    const ComponentTypeSet& flare = GetRequiredComponents(T(kFlareLayer));
    ASSERT_EQ(flare.size(), 1u);
    EXPECT_EQ(flare[0], T(kCamera));

    EXPECT_EQ(GetRequiredComponents(T(kLight)).size(), 1u); // listed twice in the core list
    // An AudioSource has no pair in this fixture. A type without requirements, and even a null
    // type, yields an empty set that callers can loop over.
    EXPECT_TRUE(GetRequiredComponents(T(kAudioSource)).empty());
    EXPECT_TRUE(GetRequiredComponents(Transform::GetClassType()).empty());
    EXPECT_TRUE(GetRequiredComponents(nullptr).empty());
}

TEST_F(ComponentRequirementTest, ConflictsAreInheritedAndDirected)
{
    // SphereCollider gets these conflicts through its base Collider. The set is ordered by Type
    // address, as the is_sorted check below shows, not by name.
    const ComponentTypeSet& sphere = GetConflictingComponents(T(kSphereCollider));
    EXPECT_TRUE(Contains(sphere, T(kRigidbody2D)));
    EXPECT_TRUE(Contains(sphere, T(kCollider2D)));
    EXPECT_EQ(sphere.size(), 2u);
    EXPECT_TRUE(std::is_sorted(sphere.begin(), sphere.end()));

    // The same clash seen from the other end: the sphere's set holds Rigidbody2D, and this one
    // holds Collider.
    const ComponentTypeSet& body2D = GetConflictingComponents(T(kRigidbody2D));
    EXPECT_TRUE(Contains(body2D, T(kRigidbody)));
    EXPECT_TRUE(Contains(body2D, T(kCollider)));
    EXPECT_TRUE(GetConflictingComponents(T(kCamera)).empty());
}

TEST_F(ComponentRequirementTest, MultipleAllowedOnlyForListedClassesThemselves)
{
    struct Case
    {
        TestClass which;
        bool allowed;
    };
    // BoxCollider and SphereCollider are allowed while their base Collider is not: permission for
    // a subclass says nothing about its base.
    const Case cases[] = {{kAudioSource, true}, {kBoxCollider, true}, {kSphereCollider, true}, {kRigidbody, false}, {kCollider, false},
                          {kCamera, false}};
    for (const Case& test : cases)
        EXPECT_EQ(CanAddMultipleComponents(T(test.which)), test.allowed) << T(test.which)->GetName();
    EXPECT_FALSE(CanAddMultipleComponents(Transform::GetClassType()));
}

TEST_F(ComponentRequirementTest, PairsNamingUnregisteredClassesChangeNothing)
{
    // UnbuiltComponent is no registered class: neither of its pairs lands anywhere.
    EXPECT_TRUE(GetRequiredComponents(Transform::GetClassType()).empty());
    // The one entry comes from the pair with Transform. The pair that has Rigidbody on its right
    // side must not add to Rigidbody's own set.
    EXPECT_EQ(GetRequiredComponents(T(kRigidbody)).size(), 1u);
    EXPECT_EQ(FindTypeByNameGlobal("UnbuiltComponent"), nullptr);
}
} // namespace
