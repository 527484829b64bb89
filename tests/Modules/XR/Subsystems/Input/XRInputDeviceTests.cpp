// Input device definitions (text limits, roles, features and usages), the
// state layout, the writers' slot checks and the typed readers.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Modules/XR/Subsystems/Input/XRInputDevice.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The tests build device definitions, construct devices from them and check what the definition,
// the state layout, the writers and the readers each enforce. A definition's feature order fixes
// the feature indices, and from it a device derives byte offsets into a zeroed state buffer.
// Writers look at the room in a slot while readers insist on the feature's exact type, so a write
// can succeed that a typed read would reject. This helper turns a short list of types and sizes
// into a definition and fails the test if a feature is refused.
QuarnXRInputDeviceDefinition DefinitionOf(std::initializer_list<std::pair<uint32_t, uint32_t>> features)
{
    // {type, custom size}; type 0 adds a custom feature of that size.
    QuarnXRInputDeviceDefinition definition;
    for (const auto& [type, size] : features)
    {
        uint32_t index = type == kXRFeatureCustom ? definition.AddCustomFeature("f", size) : definition.AddFeature("f", type);
        EXPECT_NE(index, kXRInvalidFeatureIndex);
    }
    return definition;
}
} // namespace

TEST(XRInputDeviceDefinition, TextsAreShorterThan128BytesAndKeptOnFailure)
{
    ScopedLogCapture log;
    QuarnXRInputDeviceDefinition definition;
    // These two lengths sit on either side of the limit: 127 characters pass and 128 are refused.
    std::string name127(127, 'a');
    std::string name128(128, 'b');
    EXPECT_EQ(definition.SetName(name127.c_str()), kXRSuccess);
    EXPECT_EQ(definition.SetName(name128.c_str()), kXRInvalidArguments);
    EXPECT_EQ(definition.SetName(nullptr), kXRInvalidArguments);
    // Two failed calls later, the accepted name is still in place, so a failure must not clear or
    // shorten the old text.
    EXPECT_EQ(std::string(definition.name.c_str()), name127);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "XRInput Plugin SDK: XRInputDeviceDefinition::SetName Failed. deviceName was invalid.");

    EXPECT_EQ(definition.SetManufacturer("Maker"), kXRSuccess);
    EXPECT_EQ(definition.SetManufacturer(name128.c_str()), kXRInvalidArguments);
    EXPECT_EQ(definition.SetSerialNumber(nullptr), kXRInvalidArguments);
    EXPECT_STREQ(definition.manufacturer.c_str(), "Maker");
    // The log keeps counting from the two name failures, so the manufacturer's message is entry 2
    // and the serial number's is entry 3.
    EXPECT_EQ(log.Entry(2).message, "XRInput Plugin SDK: XRInputDeviceDefinition::SetManufacturer Failed. manufacturer was invalid.");
    EXPECT_EQ(log.Entry(3).message, "XRInput Plugin SDK: XRInputDeviceDefinition::SetSerialNumber Failed. serialNumber was invalid.");
}

TEST(XRInputDeviceDefinition, RolesAboveSevenAreRefused)
{
    ScopedLogCapture log;
    QuarnXRInputDeviceDefinition definition;
    EXPECT_EQ(definition.role, kXRInputRoleNotSet);
    EXPECT_EQ(definition.SetRole(7), kXRSuccess);
    EXPECT_EQ(definition.SetRole(8), kXRInvalidArguments);
    // The refused 8 leaves the role at 7, the highest accepted value.
    EXPECT_EQ(definition.role, 7u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "XRInput Plugin SDK: XRInputDeviceDefinition::SetRole Failed. deviceRole was out of range. See QuarnXRInputDeviceRole.");
}

TEST(XRInputDeviceDefinition, FeatureChecksAndMessages)
{
    ScopedLogCapture log;
    QuarnXRInputDeviceDefinition definition;
    // A custom feature needs a size, which this call cannot take, so the type is turned away here
    // and has its own method.
    EXPECT_EQ(definition.AddFeature("a", kXRFeatureCustom), kXRInvalidFeatureIndex);
    EXPECT_EQ(definition.AddFeature("a", kXRFeatureTypeNotSet), kXRInvalidFeatureIndex);
    EXPECT_EQ(definition.AddFeature(nullptr, kXRFeatureBinary), kXRInvalidFeatureIndex);
    EXPECT_EQ(definition.AddCustomFeature("a", 129), kXRInvalidFeatureIndex);
    EXPECT_EQ(definition.AddCustomFeature(std::string(128, 'x').c_str(), 4), kXRInvalidFeatureIndex);
    // The size limit includes 128, unlike the name limit, which excludes it. Getting index 0 also
    // shows that the five refusals above added no feature.
    EXPECT_EQ(definition.AddCustomFeature("max", 128), 0u);
    EXPECT_EQ(definition.AddCustomFeature("empty", 0), 1u);
    // Type 10 is accepted even though AddFeature refuses the unset type. It becomes a feature that
    // occupies no bytes.
    EXPECT_EQ(definition.AddFeature("beyond", 10), 2u);
    ASSERT_EQ(log.Count(), 5u);
    EXPECT_EQ(log.Entry(0).message, "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was custom, please use AddCustomFeature.");
    EXPECT_EQ(log.Entry(1).message, "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was out of range. See QuarnXRInputFeatureType.");
    EXPECT_EQ(log.Entry(2).message, "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed. The name was invalid.");
    EXPECT_EQ(log.Entry(3).message, "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed.  Size was too big, max size is 128 bytes.");
    EXPECT_EQ(log.Entry(4).message, "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed. The name was invalid.");
}

TEST(XRInputDeviceDefinition, UsagesNeedAValidTextAndAFeature)
{
    ScopedLogCapture log;
    QuarnXRInputDeviceDefinition definition;
    // A bad feature name stops the call before anything is added, so there is no feature left for
    // the usage to attach to.
    EXPECT_EQ(definition.AddFeatureWithUsage(nullptr, kXRFeatureBinary, "Trigger"), kXRInvalidFeatureIndex);
    EXPECT_TRUE(definition.features.empty());

    // A bad usage is refused like every other provider text; the feature stays.
    EXPECT_EQ(definition.AddFeatureWithUsage("f", kXRFeatureBinary, nullptr), 0u);
    EXPECT_EQ(definition.AddFeatureUsage(0, std::string(128, 'u').c_str()), kXRInvalidArguments);
    EXPECT_EQ(definition.AddFeatureUsage(0, nullptr), kXRInvalidArguments);
    // Only feature 0 exists, so index 1 is one past the end. The text is valid, which leaves the
    // index as the cause of refusal.
    EXPECT_EQ(definition.AddFeatureUsage(1, "Trigger"), kXRInvalidArguments);
    ASSERT_EQ(definition.features.size(), 1u);
    EXPECT_TRUE(definition.features[0].usages.empty());

    EXPECT_EQ(definition.AddFeatureUsage(0, "Trigger"), kXRSuccess);
    EXPECT_EQ(definition.AddFeatureUsage(0, "Trigger"), kXRSuccess); // duplicates are kept
    EXPECT_EQ(definition.features[0].usages.size(), 2u);
    EXPECT_EQ(log.Count(), 1u); // only the bad name
}

TEST(XRInputDeviceDefinition, UsageIdsAreXXH32WithTheUsageSeed)
{
    // The ids are written out as constants because they must stay the same from run to run; a
    // change to the hash or its seed would fail here.
    EXPECT_EQ(GetXRInputUsageId(""), 0x2a9a86b7u);
    EXPECT_EQ(GetXRInputUsageId("Trigger"), 0x91f5786bu);
    EXPECT_EQ(GetXRInputUsageId("DevicePosition"), 0xc6157fc3u);
    EXPECT_EQ(GetXRInputUsageId("CenterEyeAngularAcceleration"), 0xd9c221d7u);
}

TEST(XRInputDeviceDefinition, CopiesAreDeep)
{
    QuarnXRInputDeviceDefinition definition;
    definition.SetName("one");
    definition.AddFeatureWithUsage("f", kXRFeatureBinary, "Trigger");
    QuarnXRInputDeviceDefinition copy = definition;
    definition.SetName("two");
    // Changing a usage inside a feature tests the deepest level: if the copy shared either list,
    // "changed" would show up in it.
    definition.features[0].usages[0].name = "changed";
    EXPECT_STREQ(copy.name.c_str(), "one");
    EXPECT_STREQ(copy.features[0].usages[0].name.c_str(), "Trigger");
}

TEST(XRInputDeviceState, LayoutOffsetsAndSizes)
{
    struct Case
    {
        std::initializer_list<std::pair<uint32_t, uint32_t>> features;
        std::vector<uint32_t> offsets;
        uint32_t size;
    };
    // In the first case a binary takes byte 0, the axis moves up to 4, the custom feature fills 8
    // to 10, the next binary fits at 11 and the rotation covers 12 to 27, giving 28. In the third,
    // a 2-byte custom feature is followed by one at 4, so custom data starts on a multiple of 4.
    // In the fourth, type 10 gets offset 1 but no space, and the hand, bone and eyes take 104, 32
    // and 76 bytes.
    const Case cases[] = {
        {{{kXRFeatureBinary, 0}, {kXRFeatureAxis1D, 0}, {kXRFeatureCustom, 3}, {kXRFeatureBinary, 0}, {kXRFeatureRotation, 0}}, {0, 4, 8, 11, 12}, 28},
        {{{kXRFeatureBinary, 0}, {kXRFeatureBinary, 0}}, {0, 1}, 2},
        {{{kXRFeatureCustom, 2}, {kXRFeatureCustom, 4}}, {0, 4}, 8},
        {{{kXRFeatureBinary, 0}, {10, 0}, {kXRFeatureHand, 0}, {kXRFeatureBone, 0}, {kXRFeatureEyes, 0}}, {0, 1, 4, 108, 140}, 216},
        {{}, {}, 0},
    };
    for (const Case& c : cases)
    {
        XRInputDevice device(DefinitionOf(c.features));
        // This has to stop the test on a mismatch, because the loop below reads that many offsets.
        ASSERT_EQ(device.state.featureCount, c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(device.state.featureOffsets[i], c.offsets[i]) << "feature " << i;
        EXPECT_EQ(device.state.bufferSize, c.size);
        // The second state has the same layout size as the first.
        EXPECT_EQ(device.stateAtTime.bufferSize, c.size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(device.state.buffer) % 16, 0u);
        // A new device reads as all zeros before anything is written.
        for (uint32_t b = 0; b < c.size; ++b)
            ASSERT_EQ(device.state.buffer[b], 0);
    }
}

TEST(XRInputDeviceState, WritersCheckTheSlotNotTheType)
{
    // Binary, Discrete, Rotation, type 10 (no bytes), Custom(3).
    XRInputDevice device(DefinitionOf({{kXRFeatureBinary, 0}, {kXRFeatureDiscrete, 0}, {kXRFeatureRotation, 0}, {10, 0}, {kXRFeatureCustom, 3}}));
    XRInputDeviceState* state = &device.state;
    using S = XRInputDeviceState;

    // Two floats need 8 bytes and the rotation slot has 16, so the write is accepted. It fills the
    // first half and leaves the third float at zero.
    EXPECT_EQ(S::SetAxis2DValue(state, 2, 1.0f, 2.0f), kXRSuccess);
    float written[4];
    std::memcpy(written, state->buffer + state->featureOffsets[2], sizeof(written));
    EXPECT_EQ(written[0], 1.0f);
    EXPECT_EQ(written[1], 2.0f);
    EXPECT_EQ(written[2], 0.0f);

    const uint8_t record[kXRHandRecordSize] = {};
    struct Case
    {
        const char* what;
        int32_t result;
        int32_t expected;
    };
    // The writes run in order while this array is being built, and the loop afterwards only
    // compares results. Typed writers need enough room: an axis3D's 12 bytes fit a 16-byte
    // rotation, a bone's 32 do not. Custom writes need the exact size, so 2 bytes into a 3-byte
    // slot fail with a different code, while 0 bytes match type 10.
    const Case cases[] = {
        {"null state", S::SetBinaryValue(nullptr, 0, true), kXRInvalidArguments},
        {"index past the features", S::SetBinaryValue(state, 5, true), kXRInvalidArguments},
        {"axis1D into a discrete slot", S::SetAxis1DValue(state, 1, 0.5f), kXRSuccess},
        {"axis2D into a 4-byte slot", S::SetAxis2DValue(state, 1, 0, 0), kXRInvalidArguments},
        {"binary into type 10", S::SetBinaryValue(state, 3, true), kXRInvalidArguments},
        {"discrete into type 10", S::SetDiscreteValue(state, 3, 1), kXRInvalidArguments},
        {"custom 0 into type 10", S::SetCustomValue(state, 3, nullptr, 0), kXRSuccess},
        {"custom of the wrong size", S::SetCustomValue(state, 4, record, 2), kXRFailure},
        {"custom of the slot's size", S::SetCustomValue(state, 4, record, 3), kXRSuccess},
        {"bone into a rotation slot", S::SetBoneValue(state, 2, record), kXRInvalidArguments},
        {"axis3D into a rotation slot", S::SetAxis3DValue(state, 2, 1, 2, 3), kXRSuccess},
        {"negative timestamp", S::SetStateTimestamp(state, -1), kXRInvalidArguments},
        {"timestamp", S::SetStateTimestamp(state, 42), kXRSuccess},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // The negative timestamp was refused and 42 was stored after it.
    EXPECT_EQ(state->timestamp, 42u);
}

TEST(XRInputDeviceState, ReadersNeedTheirOwnType)
{
    QuarnXRInputDeviceDefinition definition;
    definition.AddFeatureWithUsage("trigger", kXRFeatureBinary, "Trigger");
    definition.AddFeatureWithUsage("count", kXRFeatureDiscrete, "Count");
    // Reuses the usage of feature 0 on purpose, for the lookup by usage below.
    definition.AddFeatureWithUsage("grip", kXRFeatureAxis1D, "Trigger");
    definition.AddFeature("stick", kXRFeatureAxis2D);
    definition.AddFeature("position", kXRFeatureAxis3D);
    definition.AddFeature("rotation", kXRFeatureRotation);
    XRInputDevice device(definition);
    using S = XRInputDeviceState;
    S::SetBinaryValue(&device.state, 0, true);
    S::SetDiscreteValue(&device.state, 1, 7);
    S::SetAxis1DValue(&device.state, 2, 0.25f);
    S::SetAxis2DValue(&device.state, 3, 1, 2);
    S::SetAxis3DValue(&device.state, 4, 1, 2, 3);
    S::SetRotationValue(&device.state, 5, 0, 0, 0, 1);

    // The outputs start with values that differ from the stored ones, so a reader that returned
    // true without writing would be caught.
    bool binary = false;
    uint32_t discrete = 0;
    float axis = 0;
    Vector2f stick;
    Vector3f position;
    Quaternionf rotation;
    EXPECT_TRUE(TryGetBinary(device, 0, binary) && binary);
    EXPECT_TRUE(TryGetDiscrete(device, 1, discrete) && discrete == 7u);
    EXPECT_TRUE(TryGetAxis1D(device, 2, axis) && axis == 0.25f);
    EXPECT_TRUE(TryGetAxis2D(device, 3, stick) && stick.y == 2.0f);
    EXPECT_TRUE(TryGetAxis3D(device, 4, position) && position.z == 3.0f);
    EXPECT_TRUE(TryGetRotation(device, 5, rotation) && rotation.w == 1.0f);
    EXPECT_FALSE(TryGetAxis1D(device, 1, axis)); // a Discrete slot is 4 bytes too
    // Six features have indices 0 to 5, so 6 is the first one out of range.
    EXPECT_FALSE(TryGetBinary(device, 6, binary));

    EXPECT_EQ(GetFeatureIndexByUsage(device, "Trigger"), 0); // the first of two
    EXPECT_EQ(GetFeatureIndexByUsage(device, "Count"), 1);
    EXPECT_EQ(GetFeatureIndexByUsage(device, "Missing"), -1);
    EXPECT_EQ(GetFeatureType(device, 3), static_cast<uint32_t>(kXRFeatureAxis2D));
    EXPECT_EQ(GetFeatureType(device, 6), static_cast<uint32_t>(kXRFeatureTypeNotSet));
    // A custom feature's size belongs to its definition, so the type alone yields 0. Type 10 also
    // yields 0, as it has no storage.
    EXPECT_EQ(GetFeatureTypeSize(kXRFeatureCustom), 0u);
    EXPECT_EQ(GetFeatureTypeSize(kXRFeatureEyes), 76u);
    EXPECT_EQ(GetFeatureTypeSize(10), 0u);
}
