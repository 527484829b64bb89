// The twelve kinds' shared machinery: their manifest arrays and keys, the
// provider registration rules and the interface tables.
#include "Modules/XR/Subsystems/Camera/XRCameraSubsystem.h"
#include "Modules/XR/Subsystems/Depth/XRDepthSubsystem.h"
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/Subsystems/Example/XRExampleSubsystem.h"
#include "Modules/XR/Subsystems/Gesture/XRGestureSubsystem.h"
#include "Modules/XR/Subsystems/Input/XRInputSubsystem.h"
#include "Modules/XR/Subsystems/Meshing/XRMeshingSubsystem.h"
#include "Modules/XR/Subsystems/Plane/XRPlaneSubsystem.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/XRProjection.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRTestSupport.h"

namespace XRTests
{
namespace
{
// The descriptors of the manifest's array for the kind: ids, or "-" for a count of zero.
template <class Descriptor>
std::vector<std::string> Ids(const char* manifest)
{
    Descriptor prototype;
    // The caller owns the returned object, which in turn holds the descriptors.
    XRJsonObject* object = prototype.CreateJsonObject(manifest);
    std::vector<std::string> ids;
    for (uint32_t i = 0; i < object->GetDescriptorCount(); ++i)
        ids.push_back(object->GetDescriptor(i)->GetId().c_str());
    // The ids were copied into std::string, so they stay valid after the descriptors go.
    XRDelete(object);
    return ids;
}

TEST(XRKindArrays, AbsentNullOrAnotherTypeGiveNoDescriptorsAndAnElementWithoutIdAnEmptyId)
{
    EXPECT_TRUE(Ids<XRInputSubsystemDescriptor>(R"({"displays": [{"id": "d"}]})").empty());
    EXPECT_TRUE(Ids<XRInputSubsystemDescriptor>(R"({"inputs": null})").empty());
    EXPECT_TRUE(Ids<XRInputSubsystemDescriptor>(R"(not json)").empty());
    // The key is right but its value is a number or a single object. Unlike an absent key or null,
    // this is logged.
    for (const char* other : {R"({"inputs": 5})", R"({"inputs": {"id": "x"}})"})
    {
        // A new capture for each value, so the count of one belongs to that value alone.
        ScopedLogCapture log;
        EXPECT_TRUE(Ids<XRInputSubsystemDescriptor>(other).empty()) << other;
        EXPECT_EQ(log.CountContaining("Unexpected node type."), 1u) << other;
    }
    // The empty object and the 7 keep their places with an empty id: four elements give four
    // descriptors, and "c" stays at index 3.
    EXPECT_EQ(Ids<XRInputSubsystemDescriptor>(R"({"inputs": [{"id": "a"}, {}, 7, {"id": "c"}]})"),
              (std::vector<std::string>{"a", "", "", "c"}));
}

TEST(XRKindArrays, TheCommonKeysAndEachKindsOwnKeysAreRead)
{
    // The values mix true, the string "true" and the numbers 1, 2 and 3 on purpose: all of them
    // must read as true, and the 0 as false. Several elements have no id and still give a
    // descriptor.
    const char* manifest = R"({
        "examples": [{"id": "e", "overrideLegacyVR": "true", "managedInfo": {"supportName": "S", "supportVersion": "V"},
                      "supportsEditorMode": true, "disableBackbufferMSAA": "true", "stereoscopicBackbuffer": 2, "usePBufferEGL": true}],
        "cameras": [{"providesAverageBrightness": true, "providesAverageColorTemperature": 1, "providesProjectionMatrix": "true",
                     "providesDisplayMatrix": true, "providesTimestamp": true}],
        "displays": [{"splashScreenIsWorldLocked": true, "disablesLegacyVr": 3, "overrideLegacyVR": 0}],
        "depths": [{"supportsFeaturePoints": true}], "inputs": [{"disablesLegacyInput": "true"}],
        "gestures": [{"linkedInputSubsystemId": "hands"}]})";
    XRExampleSubsystemDescriptor examplePrototype;
    XRJsonObject* examples = examplePrototype.CreateJsonObject(manifest);
    ASSERT_EQ(examples->GetDescriptorCount(), 1u);
    // This reference, like the fields taken from it below, points into the object and ends with
    // the XRDelete that closes this part.
    const auto& example = static_cast<XRExampleSubsystemDescriptor&>(*examples->GetDescriptor(0));
    EXPECT_TRUE(example.OverridesLegacyVR());
    EXPECT_EQ(example.GetSupportName(), "S");
    EXPECT_EQ(example.GetSupportVersion(), "V");
    const XRExampleKind::Fields& e = example.GetFields();
    EXPECT_TRUE(e.supportsEditorMode && e.disableBackbufferMSAA && e.stereoscopicBackbuffer && e.usePBufferEGL);
    XRDelete(examples);

    // Parses the shared manifest with one kind's prototype and hands its single descriptor to the
    // check. The descriptor is valid only during that call. A failing ASSERT_EQ leaves just the
    // lambda, so the remaining kinds are still tested.
    auto firstOf = [&](const XRSubsystemDescriptor& prototype, auto check) {
        XRJsonObject* object = prototype.CreateJsonObject(manifest);
        ASSERT_EQ(object->GetDescriptorCount(), 1u) << prototype.GetJsonArrayName();
        check(object->GetDescriptor(0));
        XRDelete(object);
    };
    firstOf(XRCameraSubsystemDescriptor(), [](XRSubsystemDescriptor* d) {
        const XRCameraKind::Fields& f = static_cast<XRCameraSubsystemDescriptor*>(d)->GetFields();
        EXPECT_TRUE(f.providesAverageBrightness && f.providesAverageColorTemperature && f.providesProjectionMatrix && f.providesDisplayMatrix &&
                    f.providesTimestamp);
    });
    firstOf(XRDisplaySubsystemDescriptor(), [](XRSubsystemDescriptor* d) {
        // Numbers are read as flags here: disablesLegacyVr is 3 and counts as true,
        // overrideLegacyVR is 0 and counts as false.
        const XRDisplayKind::Fields& f = static_cast<XRDisplaySubsystemDescriptor*>(d)->GetFields();
        EXPECT_TRUE(f.splashScreenIsWorldLocked && f.disablesLegacyVr);
        EXPECT_FALSE(d->OverridesLegacyVR());
    });
    firstOf(XRDepthSubsystemDescriptor(), [](XRSubsystemDescriptor* d) {
        EXPECT_TRUE(static_cast<XRDepthSubsystemDescriptor*>(d)->GetFields().supportsFeaturePoints);
    });
    firstOf(XRInputSubsystemDescriptor(), [](XRSubsystemDescriptor* d) {
        EXPECT_TRUE(static_cast<XRInputSubsystemDescriptor*>(d)->GetFields().disablesLegacyInput);
    });
    firstOf(XRGestureSubsystemDescriptor(), [](XRSubsystemDescriptor* d) {
        EXPECT_EQ(static_cast<XRGestureSubsystemDescriptor*>(d)->GetFields().linkedInputSubsystemId, "hands");
    });
}

TEST(XRKindPrototypes, TheTwelveKindsInOrderWithTheirArraysRolesAndTables)
{
    XRSubsystemManager manager;
    RegisterXRSubsystemPrototypes(manager);
    // Entry i of both arrays belongs to prototype i, so a kind that is added or moved needs its
    // name and its role changed at the same index.
    const char* const arrays[] = {"examples", "inputs",  "cameras",        "displays", "depths",     "meshings",
                                  "planes",   "raycasts", "referencePoints", "sessions", "experience", "gestures"};
    // Only examples and gestures (1) and displays (2) have a role, the other nine have none.
    const uint32_t roles[] = {1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
    // Asserted, not just expected, because the loop below indexes twelve entries.
    ASSERT_EQ(manager.GetPrototypes().size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_STREQ(manager.GetPrototypes()[i]->GetJsonArrayName(), arrays[i]);
        EXPECT_EQ(manager.GetPrototypes()[i]->GetLegacyVRRoles(), roles[i]) << arrays[i];
        // The lookups further down depend on this, as it puts each kind's table into the registry.
        manager.GetPrototypes()[i]->RegisterProviderInterface();
    }
    // Index 5 is the "meshings" kind, whose managed class says Mesh and not Meshing, so the name
    // cannot be derived from the array key.
    EXPECT_STREQ(manager.GetPrototypes()[5]->GetManagedClass(), "QuarnEngine.Experimental.XR.XRMeshSubsystemDescriptor");

    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    auto* plane = static_cast<IQuarnXRPlane*>(registry->FindInterface(&kXRPlaneSubsystemGUID));
    ASSERT_NE(plane, nullptr);
    // The kinds share a single lifecycle function, and their tables hold its address.
    EXPECT_EQ(plane->RegisterLifecycleProvider, &RegisterLifecycleProvider);
    // Read as a bare array of pointers, so the check pins the slot's position and not merely a
    // member's name. Inserting a function before it would break this.
    void* const* meshing = static_cast<void* const*>(registry->FindInterface(&kXRMeshingSubsystemGUID));
    ASSERT_NE(meshing, nullptr);
    EXPECT_EQ(meshing[5], reinterpret_cast<void*>(&RegisterLifecycleProvider)) << "the meshing kind's last slot";
    manager.GetPrototypes()[3]->RegisterProviderInterface();
    EXPECT_EQ(registry->FindInterface(&kXRPlaneSubsystemGUID), plane) << "a second registration keeps the first table";
}

// ---- Provider rules -----------------------------------------------------------------------

int32_t DefaultA(void*, void*) { return 1; }
int32_t DefaultB(void*, void*) { return 1; }
// The given functions and the defaults are told apart by address in the cases below, not by what
// they return.
int32_t GivenA(void*, void*) { return 0; }
int32_t GivenB(void*, void*) { return 0; }

// A user pointer followed by the function slots, in the same order as the array of defaults in the
// test.
struct TestProvider
{
    void* userData;
    int32_t (*a)(void*, void*);
    int32_t (*b)(void*, void*);
};

TEST(XRProviderRules, CopyAllOrNothingAndSingleOverATestProvider)
{
    // Entry i is the fallback for function slot i, so this order must match TestProvider.
    const void* const defaults[] = {reinterpret_cast<void*>(&DefaultA), reinterpret_cast<void*>(&DefaultB)};
    int data = 0, handle = 0;
    // One call of the rule: the inputs, the number of function slots it covers, the expected
    // result and what the stored copy must hold afterwards.
    struct Case
    {
        XRProviderRule rule;
        const void* handle;
        TestProvider given;
        uint32_t count;
        int32_t result;
        TestProvider expected;
    };
    // The state before every case. With one given and one default function, keeping, replacing and
    // resetting lead to different copies.
    const TestProvider earlier{nullptr, &GivenA, &DefaultB};
    // In order: kCopy accepts a null handle and skips the null slot, so GivenA stays while GivenB
    // is taken. kAllOrNothing with one slot missing resets everything and answers 2, with a null
    // handle it answers 2 but leaves the copy alone, and with both slots it takes them. kSingle
    // resets on a null function, otherwise it replaces slot a, and with a count of 1 slot b keeps
    // DefaultB.
    const Case cases[] = {
        {XRProviderRule::kCopy, nullptr, {&data, nullptr, &GivenB}, 2, 0, {&data, &GivenA, &GivenB}},
        {XRProviderRule::kAllOrNothing, &handle, {&data, &GivenA, nullptr}, 2, 2, {nullptr, &DefaultA, &DefaultB}},
        {XRProviderRule::kAllOrNothing, nullptr, {&data, &GivenA, &GivenB}, 2, 2, earlier},
        {XRProviderRule::kAllOrNothing, &handle, {&data, &GivenA, &GivenB}, 2, 0, {&data, &GivenA, &GivenB}},
        {XRProviderRule::kSingle, &handle, {&data, nullptr, nullptr}, 1, 2, {nullptr, &DefaultA, &DefaultB}},
        {XRProviderRule::kSingle, &handle, {&data, &GivenB, nullptr}, 1, 0, {&data, &GivenB, &DefaultB}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        // Each case starts from a fresh copy, so no result depends on the case before it.
        TestProvider copy = earlier;
        EXPECT_EQ(ApplyXRProviderRule(c.rule, c.handle, &c.given, &copy, defaults, c.count), c.result) << i;
        EXPECT_EQ(copy.userData, c.expected.userData) << i;
        EXPECT_EQ(copy.a, c.expected.a) << i;
        EXPECT_EQ(copy.b, c.expected.b) << i;
    }
    TestProvider copy = earlier;
    EXPECT_EQ(ApplyXRProviderRule(XRProviderRule::kCopy, &handle, nullptr, &copy, defaults, 2), 2) << "a null provider";
    // A null provider is refused even by the copying rule, and the stored functions stay as they
    // were.
    EXPECT_EQ(copy.a, &GivenA);
}

// ---- Projection ---------------------------------------------------------------------------

TEST(XRProjection, TangentsGiveTheFrustumAndNearZeroTangentsTheIdentity)
{
    XRProjection projection{};
    projection.kind = XRProjection::kHalfAngles;
    // A symmetric view of 45 degrees to every side, which keeps the expected matrix easy to work
    // out by hand.
    projection.tangents = {-1.0f, 1.0f, 1.0f, -1.0f};
    const Matrix4x4f m = ProjectionToMatrix(projection, 1.0f, 3.0f);
    // 2 / (1 - (-1)) = 1, and the same holds for the vertical scale.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 1.0f);
    // With near 1 and far 3 this is -(3 + 1) / (3 - 1) = -2.
    EXPECT_FLOAT_EQ(m.Get(2, 2), -2.0f);
    // -2 * 3 * 1 / (3 - 1) = -3.
    EXPECT_FLOAT_EQ(m.Get(2, 3), -3.0f);
    // Takes w from the negated z, which gives the perspective division.
    EXPECT_FLOAT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(m.Get(3, 3), 0.0f);
    // Left and right cancel out, so there is no sideways shift.
    EXPECT_FLOAT_EQ(m.Get(0, 2), 0.0f);

    // Opposite sides are equal here, so the frustum formula would divide by a width of zero. The
    // identity is the answer instead.
    projection.tangents = {0.00005f, 0.00005f, 0.00005f, 0.00005f};
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f near = ProjectionToMatrix(projection, 1.0f, 3.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(near.m_Data[i], identity.m_Data[i]) << i;
    // Element 10 is the third entry of the diagonal, which is 1 in the identity.
    projection.kind = 7;
    EXPECT_EQ(ProjectionToMatrix(projection, 1.0f, 3.0f).m_Data[10], 1.0f) << "an unknown kind";

    // The largest difference is 0.05, within the tolerance of 0.1. In the next line z differs by
    // 0.2.
    EXPECT_TRUE(CompareVector4Approx(Vector4f(1, 2, 3, 4), Vector4f(1.05f, 2, 3, 3.95f), 0.1f));
    EXPECT_FALSE(CompareVector4Approx(Vector4f(1, 2, 3, 4), Vector4f(1, 2, 3.2f, 4), 0.1f));
}
} // namespace
} // namespace XRTests
