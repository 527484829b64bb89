// The device plug-in records, the definition registry, the plug-in interface
// table and the requested device names.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/VR/ScriptBindings/VRBindings.h"
#include "Modules/VR/VRDeviceRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Builds a zeroed definition. Copying at most size - 1 bytes leaves the last byte zero, so the
// name is terminated whatever its length. The tag goes into libraryCount, where it tells apart two
// definitions whose names differ in case alone.
VRDeviceDefinition MakeDefinition(const char* name, int32_t tag = 0)
{
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.libraryCount = tag;
    return definition;
}

dynamic_array<core::string> Names(const std::vector<const char*>& names)
{
    dynamic_array<core::string> list;
    for (const char* name : names)
        list.push_back(core::string(name));
    return list;
}

// Converts to standard strings, which the test framework can compare and print as a vector.
std::vector<std::string> Plain(const dynamic_array<core::string>& names)
{
    std::vector<std::string> out;
    for (const core::string& name : names)
        out.emplace_back(name.c_str());
    return out;
}

// Fixture that empties the definition registry on both sides of a test. The build list is handed
// over by pointer, so it lives in the fixture and TearDown withdraws it before the member is
// destroyed.
class VRDeviceRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearVRDeviceDefinitions(); }
    void TearDown() override
    {
        ClearVRDeviceDefinitions();
        SetVRBuildDevicesForTests(nullptr);
        ResetCommandLineForTests();
    }
    void SetBuild(const std::vector<const char*>& names)
    {
        m_Build = Names(names);
        SetVRBuildDevicesForTests(&m_Build);
    }
    dynamic_array<core::string> m_Build;
};

// A device that counts rebuild requests. It has a set of kinds if no requested bit lies outside
// its own: with 0x5, mask 0x4 leaves nothing over and passes, while 0x2 leaves 0x2 and fails.
struct FakeDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    void RequestEyeTextureRebuild() override { ++rebuilds; }
    bool HasXRKinds(uint32_t mask) const override { return (mask & ~kinds) == 0; }
    bool GetEnabled() const override { return enabled; }
    int rebuilds = 0;
    uint32_t kinds = 0x5;
    bool enabled = true;
};
} // namespace

TEST_F(VRDeviceRegistryTest, RequestedNamesFollowTheBuildListAndTheVrmodeOption)
{
    struct Case
    {
        std::vector<const char*> build;
        std::vector<const char*> arguments;
        std::vector<std::string> expected;
    };
    // An empty build list gives "None" whatever the option says. Otherwise the option's names,
    // split at commas, go before the build's list, and an empty option adds nothing.
    const std::vector<Case> cases = {
        {{}, {"player"}, {"None"}},
        {{}, {"player", "-vrmode", "cardboard"}, {"None"}},
        {{"cardboard"}, {"player", "-vrmode", "Vuforia"}, {"Vuforia", "cardboard"}},
        {{"cardboard", "None"}, {"player", "-vrmode", "a,b"}, {"a", "b", "cardboard", "None"}},
        {{"cardboard", "None"}, {"player", "-vrmode", ""}, {"cardboard", "None"}},
        {{"cardboard", "None"}, {"player"}, {"cardboard", "None"}},
    };
    for (const Case& c : cases)
    {
        SetBuild(c.build);
        SetupCommandLine(int(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(Plain(GetRequestedVRDeviceNames()), c.expected) << c.arguments.back();
        // Clears the arguments so that the next case does not inherit this -vrmode.
        ResetCommandLineForTests();
    }
}

TEST_F(VRDeviceRegistryTest, RegistryKeepsEnabledNamesOnlyAndTheLaterOfTwoSpellings)
{
    SetBuild({"cardboard", "Vuforia", "None"});
    // Absent from the build list, so its registration is ignored.
    const VRDeviceDefinition notInBuild = MakeDefinition("oculus");
    const VRDeviceDefinition first = MakeDefinition("Cardboard", 1);
    const VRDeviceDefinition vuforia = MakeDefinition("Vuforia");
    const VRDeviceDefinition second = MakeDefinition("CARDBOARD", 2);
    RegisterVRDeviceDefinition(&notInBuild);
    RegisterVRDeviceDefinition(&first);
    RegisterVRDeviceDefinition(&vuforia);
    RegisterVRDeviceDefinition(&second);
    // A null definition is ignored as well.
    RegisterVRDeviceDefinition(nullptr);

    const dynamic_array<VRDeviceDefinition>& registry = GetVRDeviceDefinitions();
    ASSERT_EQ(registry.size(), 2u);
    // CARDBOARD matches Cardboard apart from case, so the older record is removed and the newer
    // one appended. Vuforia thereby moves from position 1 to 0.
    EXPECT_STREQ(registry[0].name, "Vuforia");
    EXPECT_STREQ(registry[1].name, "CARDBOARD");
    EXPECT_EQ(registry[1].libraryCount, 2);
    // Lookup ignores case too, and returns the address of the registry's own element, not of a
    // copy.
    EXPECT_EQ(FindVRDeviceDefinition("cardBOARD"), &registry[1]);
    EXPECT_EQ(FindVRDeviceDefinition("vuforia"), &registry[0]);
    EXPECT_EQ(FindVRDeviceDefinition("oculus"), nullptr);
    EXPECT_EQ(FindVRDeviceDefinition(nullptr), nullptr);
}

TEST_F(VRDeviceRegistryTest, NamesWithoutANulAreReadBoundedAt63Bytes)
{
    // 63 characters is the longest name that is read, so this build entry matches the shortened
    // name below.
    const std::string longName(63, 'x');
    SetBuild({longName.c_str()});
    VRDeviceDefinition definition = MakeDefinition("");
    // Overwrites the terminator that MakeDefinition left. An unbounded read would run on beyond
    // the field, and the different letter in secondName would make that visible in the comparison.
    std::memset(definition.name, 'x', sizeof(definition.name));
    std::memset(definition.secondName, 'y', sizeof(definition.secondName));
    RegisterVRDeviceDefinition(&definition);

    ASSERT_EQ(GetVRDeviceDefinitions().size(), 1u);
    const VRDeviceDefinition& stored = GetVRDeviceDefinitions()[0];
    EXPECT_EQ(ReadVRName(stored.name), core::string(longName.c_str()));
    EXPECT_EQ(ReadVRName(stored.secondName).size(), 63u);
    // A plug-in's own record (the model name) is read without writing to it.
    VRPluginDevice device{};
    // The model name is filled to its last byte as well, and again 63 characters come back.
    std::memset(device.modelName, 'm', sizeof(device.modelName));
    EXPECT_EQ(ReadVRName(device.modelName).size(), 63u);
    std::strcpy(device.modelName, "Viewer");
    EXPECT_EQ(ReadVRName(device.modelName), core::string("Viewer"));
}

TEST_F(VRDeviceRegistryTest, PluginInterfaceIsPublishedAndActsOnTheCurrentDevice)
{
    SetBuild({"cardboard"});
    RegisterVRPluginInterface();
    VRPluginInterface* table = static_cast<VRPluginInterface*>(GetPluginInterfaces()->FindInterface(&kVRDeviceRegistrationGUID));
    // The entry published under the GUID is the very table that the getter returns.
    ASSERT_EQ(table, GetVRPluginInterface());

    // Without a device: nothing, false.
    ASSERT_EQ(GetIVRDevice(), nullptr);
    table->requestEyeTextureRebuild();
    // Mask 0 asks for nothing and a device would grant it, so false here comes from having no
    // device.
    EXPECT_FALSE(table->hasXRKinds(0));
    EXPECT_FALSE(VRBindings::XRSettings_Get_Enabled());

    const VRDeviceDefinition definition = MakeDefinition("cardboard");
    table->registerDeviceDefinition(&definition);
    EXPECT_NE(FindVRDeviceDefinition("cardboard"), nullptr);

    FakeDevice device;
    // From here the same table acts on this device, so the current device is looked up at each
    // call and not when the table is published.
    SetIVRDevice(&device);
    table->requestEyeTextureRebuild();
    EXPECT_EQ(device.rebuilds, 1);
    EXPECT_TRUE(table->hasXRKinds(0x4));
    EXPECT_FALSE(table->hasXRKinds(0x2));
    EXPECT_TRUE(VRBindings::XRSettings_Get_Enabled());
    // The device is a local, so it is withdrawn before it goes out of scope.
    SetIVRDevice(nullptr);
}
