// The example kind (its three interface versions and its prints) and the plug-in trace.
#include <cstdarg>
#include "Modules/XR/Subsystems/Example/XRExampleSubsystem.h"
#include "Modules/XR/Tracing/XRTrace.h"
#include "Modules/XR/XRPluginRecord.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Modules/XR/XRKindTestSupport.h"
#include "tests/Modules/XR/XRTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace XRTests
{
namespace
{
// Checks that providers written for older interface versions work through the current one, and
// that prints and traces reach the console in their exact form. The fixture adds nothing to
// XRKindTest; the provider functions below leave what they received in globals for the tests to
// compare. Printed text is read through a scoped console capture, traced messages through a
// console hook. The last test takes the whole path instead: a plug-in library is copied beside a
// manifest, then found, started and destroyed through the manager.
class XRExampleTest : public XRKindTest<XRExampleSubsystemDescriptor, XRExampleSubsystem>
{
};

XRExampleArgumentsV1 gSeenV1{};
uint64_t gSeenWide = 0;
// Returns the int behind userData, so a result of 7 shows that the adapters handed the original
// pointer through.
int32_t OldFirst(void*, void* userData, const XRExampleArgumentsV1* arguments)
{
    gSeenV1 = *arguments;
    return *static_cast<int*>(userData);
}
// Adds 1 so that its result, 8 for a user value of 7, cannot be mistaken for OldFirst's.
int32_t SecondVersionSecond(void*, void* userData, uint64_t value)
{
    gSeenWide = value;
    return *static_cast<int*>(userData) + 1;
}

TEST_F(XRExampleTest, AFirstVersionProviderIsAdaptedInTwoStepsAndANullFunctionKeepsTheDefault)
{
    const auto& legacy1 = KindTable<IQuarnXRExampleLegacy1>(kXRExampleSubsystemLegacyGUIDs[0]);
    const auto& legacy2 = KindTable<IQuarnXRExampleLegacy2>(kXRExampleSubsystemLegacyGUIDs[1]);
    const auto& current = KindTable<IQuarnXRExample>(kXRExampleSubsystemGUID);
    // Functions that did not change between versions are the same pointers in the old and current
    // tables.
    EXPECT_EQ(legacy1.PrintExampleFlag, current.PrintExampleFlag);
    EXPECT_EQ(legacy2.RegisterLifecycleProvider, current.RegisterLifecycleProvider);

    int user = 7;
    const QuarnXRExampleProviderV1 first{&user, &OldFirst, nullptr};
    EXPECT_EQ(legacy1.RegisterExampleProvider(m_Instance, &first), 0);
    // A first-version provider becomes a second-version one and then a current one; the instance
    // owns a record for each step.
    EXPECT_EQ(m_Instance->GetOwnedRecordCount(), 2u);
    const QuarnXRExampleProvider& provider = m_Instance->GetProvider();
    const XRExampleArguments arguments{1, 99, 1234};
    // The provider's own userData must be passed, not &user: after adaptation it need not be the
    // pointer that was registered.
    EXPECT_EQ(provider.First(m_Instance, provider.userData, &arguments), 7);
    EXPECT_EQ(gSeenV1.flag, 1);
    EXPECT_EQ(gSeenV1.value, 99);
    EXPECT_EQ(provider.Second(m_Instance, provider.userData, 5), 0) << "the current default";

    const QuarnXRExampleProviderV2 second{&user, nullptr, &SecondVersionSecond};
    EXPECT_EQ(legacy2.RegisterExampleProvider(m_Instance, &second), 0);
    // One step from the second version adds one record to the two already there, so registering
    // again does not release the earlier ones.
    EXPECT_EQ(m_Instance->GetOwnedRecordCount(), 3u);
    EXPECT_EQ(m_Instance->GetProvider().Second(m_Instance, m_Instance->GetProvider().userData, 77), 8);
    EXPECT_EQ(gSeenWide, 77u);

    EXPECT_EQ(current.RegisterExampleProvider(m_Instance, nullptr), 2);
    EXPECT_EQ(current.RegisterExampleProvider(nullptr, &m_Instance->GetProvider()), 2);
    EXPECT_EQ(legacy1.RegisterExampleProvider(nullptr, &first), 2);
    // None of the three refused registrations left a record behind.
    EXPECT_EQ(m_Instance->GetOwnedRecordCount(), 3u);
}

TEST_F(XRExampleTest, ThePrintsShowTheFreshValuesAndThePluginNameAndRefuseNulls)
{
    const auto& table = KindTable<IQuarnXRExample>(kXRExampleSubsystemGUID);
    XRPluginRecord plugin;
    plugin.name = "TestXRPlugin";
    m_Descriptor.SetPlugin(&plugin);
    {
        ScopedConsoleCapture console;
        EXPECT_EQ(table.PrintExampleState(m_Instance, "tag"), 0);
        EXPECT_EQ(console.Text(), "[tag] name: TestXRPlugin\ntheBool:0\ntheFloat:0.000000\ntheString:(null)\ntheDouble:0.000000\n\n");
    }
    {
        ScopedConsoleCapture console;
        const uint8_t flag = 1;
        EXPECT_EQ(table.PrintExampleFlag(m_Instance, &flag), 0);
        EXPECT_EQ(table.PrintExampleFlag(m_Instance, nullptr), 2);
        EXPECT_EQ(table.PrintExampleFlag(nullptr, &flag), 2);
        EXPECT_EQ(table.PrintExampleState(m_Instance, nullptr), 2);
        EXPECT_EQ(table.PrintExampleState(nullptr, "tag"), 2);
        EXPECT_EQ(KindTable<IQuarnXRExampleLegacy1>(kXRExampleSubsystemLegacyGUIDs[0]).PrintExampleState(nullptr, "tag"), 2);
        // Of the six calls above only the first succeeds, so its output alone may appear; a
        // refused call prints nothing.
        EXPECT_EQ(console.Text(), "name: TestXRPlugin\ntheBool:1\n\n");
    }
    // The record is local to this test while the descriptor belongs to the fixture, so the pointer
    // has to be cleared before the record goes away.
    m_Descriptor.SetPlugin(nullptr);
}

// ---- Trace ----

std::vector<std::pair<int32_t, std::string>> gHooked;
// Formats at once, because the argument list is valid only during the call. The buffer is larger
// than the longest expected message, so any cut seen in the test was made by the trace.
int RecordConsoleHook(int32_t level, const char* format, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, args);
    gHooked.emplace_back(level, text);
    return 0;
}

TEST(XRTrace, MessagesReachTheHookAtTheirLevelAfterThePrefixCutTo1023Characters)
{
    // Called for its effect, before the lookup, so that the trace table is there to be found.
    GetXRTrace();
    const void* table = GetPluginInterfaces()->FindInterface(&kXRTraceGUID);
    ASSERT_NE(table, nullptr);
    const auto& trace = *static_cast<const IQuarnXRTrace*>(table);
    gHooked.clear();
    SetConsolePrintHook(&RecordConsoleHook);
    const std::string longText(2000, 'x');
    trace.Trace(2, "%s", longText.c_str());
    trace.Trace(5, "plain text without directives");
    trace.Trace(3, "value %d", 42);
    trace.Trace(3, nullptr);
    // Removed before the assertions: a failing ASSERT leaves the test at once and would otherwise
    // leave the hook installed for later tests.
    SetConsolePrintHook(nullptr);
    // Four calls but three messages: the null format is dropped.
    ASSERT_EQ(gHooked.size(), 3u);
    EXPECT_EQ(gHooked[0].first, 2);
    // The limit applies to the message without its prefix, so the whole line is 5 + 1023 = 1028
    // characters.
    EXPECT_EQ(gHooked[0].second, "[XR] " + longText.substr(0, 1023));
    EXPECT_EQ(gHooked[1].second, "[XR] plain text without directives");
    EXPECT_EQ(gHooked[2].first, 3);
    EXPECT_EQ(gHooked[2].second, "[XR] value 42");
}
} // namespace
} // namespace XRTests

// ---- A plug-in through the legacy VR path ----

namespace XRTests
{
namespace
{
TEST_F(XRManagerTest, AnExamplePluginStartedForLegacyVRTracesAndPrintsItsState)
{
    std::filesystem::create_directories(m_Root + "/testxr");
    // The manifest names the library without the "lib" prefix and ".so" suffix that the file
    // carries on disk.
    std::filesystem::copy_file(QUARN_XR_EXAMPLE_PLUGIN, m_Root + "/testxr/libXRExamplePlugin.so");
    WriteManifest("testxr", R"({"name": "TestXR", "libraryName": "XRExamplePlugin",
        "examples": [{"id": "testxr-example", "overrideLegacyVR": true}]})");
    {
        // Keeps the output of initialization out of the capture that is examined below.
        ScopedConsoleCapture quiet;
        Manager().InitializeSubsystems();
    }
    GetXRTrace();
    ScopedConsoleCapture console;
    ASSERT_EQ(Manager().CreateLegacyVRSubsystems("testxr", 3), 1u) << console.Text();
    ASSERT_EQ(Manager().GetLegacyVRInstances().size(), 1u);
    EXPECT_TRUE(Manager().StartLegacyVRSubsystems());
    EXPECT_NE(console.Text().find("[XR] testxr-example started"), std::string::npos) << console.Text();
    // The print carries the tag "testxr" and the name from the manifest, which shows that the
    // plug-in's record reached the descriptor.
    EXPECT_NE(console.Text().find("[testxr] name: TestXR\ntheBool:0\ntheFloat:0.000000\ntheString:(null)\ntheDouble:0.000000\n\n"), std::string::npos)
        << console.Text();
    Manager().DestroyLegacyVRSubsystems();
}
} // namespace
} // namespace XRTests
