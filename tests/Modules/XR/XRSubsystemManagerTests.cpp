// The XR registry: discovery of plug-in manifests, adoption of descriptors,
// lifecycle providers, instances and the legacy VR subsystems.
#include <dlfcn.h>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Modules/XR/XRPluginRecord.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRTestSupport.h"

namespace XRTests
{
namespace
{
// Manifest members without the enclosing braces, so each test can splice its own arrays behind
// them. The library name must equal the name in kTestPluginClass for the fake platform loader to
// answer, and "Test" is the plug-in name that provider registrations have to use.
const std::string kPluginHeader = R"("name": "Test", "version": "1.0", "libraryName": "TestXRPlugin")";

TEST_F(XRManagerTest, WithoutTheFolderDiscoveryPrintsTheRootOnceAdoptsNothingAndRegistersEveryKindsTableFirst)
{
    // The fixture has already created this folder, so it is removed to reach the case of a missing
    // root.
    std::filesystem::remove_all(m_Root);
    ScopedConsoleCapture console;
    Manager().InitializeSubsystems();
    // Compared as a whole, so an extra message, such as one about the missing folder, fails the
    // test as well.
    EXPECT_EQ(console.Text(), "[XR] Discovering subsystems at path " + m_Root + "\n");
    EXPECT_TRUE(Manager().GetPlugins().empty());
    EXPECT_TRUE(Manager().GetNativeDescriptors().empty());
    EXPECT_EQ(LogCount("event xrSubsystemInfo"), 0u);
    // Script code is still told that the reload has completed, as the last logged step, even when
    // nothing was found.
    EXPECT_EQ(gLog.back(), "script SubsystemManager.Internal_ReloadSubsystemsCompleted");
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    // The twelve kinds' tables have to be found with no plug-in present, because a plug-in's entry
    // may look its table up as soon as it is loaded.
    for (const PluginInterfaceGUID& guid :
         {kXRExampleSubsystemGUID, kXRInputSubsystemGUID, kXRCameraSubsystemGUID, kXRDisplaySubsystemGUID, kXRDepthSubsystemGUID,
          kXRMeshingSubsystemGUID, kXRPlaneSubsystemGUID, kXRRaycastSubsystemGUID, kXRReferencePointSubsystemGUID,
          kXRSessionSubsystemGUID, kXRExperienceSubsystemGUID, kXRGestureSubsystemGUID})
        EXPECT_NE(registry->FindInterface(&guid), nullptr) << std::hex << guid.high;
}

TEST_F(XRManagerTest, AManifestWithoutANameGivesOneMessageAndNoRecord)
{
    // The display entry is well formed, so its absence from the descriptors comes from the missing
    // name alone. The last check shows that the arrays are not even matched once the header is
    // refused.
    const std::string path = WriteManifest("a", R"({"version": "1", "displays": [{"id": "d"}]})");
    const std::string console = Discover();
    EXPECT_EQ(CountOf(console, "[XR] Failed to parse json header for " + path + " (did you forget to include name field?)\n"), 1u);
    EXPECT_TRUE(Manager().GetPlugins().empty());
    EXPECT_TRUE(Manager().GetNativeDescriptors().empty());
    EXPECT_EQ(CountOf(console, "descriptors matched"), 0u);
}

TEST_F(XRManagerTest, PropertiesKeepIntegersDoublesStringsAndBoolsAndEverythingElseAsAnEmptyString)
{
    // The object has seven members but six distinct keys. The value of "f", 3000000000, is above
    // 2147483647, the largest signed 32-bit integer.
    WriteManifest("a", "{" + kPluginHeader + R"(, "properties": {"a": 1, "b": 2.5, "c": "s", "d": true, "e": null, "f": 3000000000, "a": 7}})");
    Discover();
    ASSERT_EQ(Manager().GetPlugins().size(), 1u);
    const auto& properties = Manager().GetPlugins()[0]->properties;
    ASSERT_EQ(properties.size(), 6u);
    auto at = [&](const char* key) -> const XRPluginProperty& { return properties.at(core::string(key)); };
    EXPECT_EQ(at("a").kind, XRPluginProperty::kInteger);
    EXPECT_EQ(at("a").value.integer, 7) << "a repeated key keeps its last value";
    EXPECT_EQ(at("b").kind, XRPluginProperty::kDouble);
    EXPECT_EQ(at("b").value.number, 2.5);
    EXPECT_EQ(at("c").kind, XRPluginProperty::kString);
    EXPECT_EQ(at("c").text, "s");
    EXPECT_EQ(at("d").kind, XRPluginProperty::kBool);
    EXPECT_TRUE(at("d").value.boolean);
    // Both a null and an integer out of range keep their key but become an empty string, so a
    // reader has to check the kind and not just whether the key exists.
    for (const char* key : {"e", "f"})
    {
        EXPECT_EQ(at(key).kind, XRPluginProperty::kString) << key;
        EXPECT_EQ(at(key).text, "") << key;
    }
}

TEST_F(XRManagerTest, WithoutALibraryNameOnlyDescriptorsWithFullManagedInfoAreAdopted)
{
    // Three degrees of managed info: "full" has both name and version, "half" lacks the version
    // and "none" lacks the object. Only the first can do without a native library.
    const std::string path = WriteManifest("a", R"({"name": "Managed", "version": "2",
        "inputs": [{"id": "full", "managedInfo": {"supportName": "S", "supportVersion": "1"}},
                   {"id": "half", "managedInfo": {"supportName": "S"}}, {"id": "none"}],
        "sessions": []})");
    const std::string console = Discover();
    EXPECT_EQ(CountOf(console, "[XR] No library name supplied for plugin 'Managed' - we're assuming this plugin is meant only for managed providers. "
                               "Native providers can't work without the \"libraryName\" field!\n"),
              1u);
    // The count is of array entries before the managed info is checked, so it says 3 although one
    // descriptor is adopted.
    EXPECT_EQ(CountOf(console, "[XR] 3 'inputs' descriptors matched in " + path + "\n"), 1u);
    for (const char* id : {"half", "none"})
        EXPECT_EQ(CountOf(console, std::string("[XR] Subsystem descriptor for '") + id +
                                       "' in plugin 'Managed' doesn't have valid \"managedInfo\" data and the plugin lists no \"libraryName\", so "
                                       "this provider won't be available!\n"),
                  1u)
            << id;
    ASSERT_EQ(Manager().GetNativeDescriptors().size(), 1u);
    EXPECT_EQ(Native(0)->GetId(), "full");
    EXPECT_EQ(CountOf(console, "[XR] No descriptors matched for  sessions in " + path + ".\n"), 1u) << "two blanks, an empty array";
    // Twelve kinds less the one with entries, inputs, gives 11. The empty sessions array is
    // counted together with the arrays that are absent.
    EXPECT_EQ(CountOf(console, "[XR] No descriptors matched for  "), 11u);
    EXPECT_EQ(LogCount("event xrSubsystemInfo"), 1u);
    // One more entry is logged after the analytics record, so the record is read from the second
    // last place. A manifest without a library reports an empty library name.
    EXPECT_EQ(gLog[gLog.size() - 2], R"(event xrSubsystemInfo {"id":"full","plugin_name":"Managed","version":"2","library_name":""})");
}

TEST_F(XRManagerTest, ADisplayDescriptorSetsHasDisplayDescriptorAndARediscoveryWithoutOneClearsIt)
{
    WriteManifest("a", "{" + kPluginHeader + R"(, "displays": [{"id": "d"}]})");
    Discover();
    EXPECT_TRUE(Manager().HasDisplayDescriptor());
    // Same folder, so this overwrites the first manifest; the second discovery sees a single file
    // with no display in it.
    WriteManifest("a", "{" + kPluginHeader + R"(, "inputs": [{"id": "i"}]})");
    Discover();
    EXPECT_FALSE(Manager().HasDisplayDescriptor());
    ASSERT_EQ(Manager().GetNativeDescriptors().size(), 1u);
    EXPECT_EQ(Native(0)->GetId(), "i") << "nothing survives a rediscovery";
}

// ---- Lifecycle providers ------------------------------------------------------------------

TEST_F(XRManagerTest, RegisterLifecycleProviderChecksNameLengthsAndTheFourFunctions)
{
    // 127 characters is the longest name accepted and 128 the shortest refused. The same limit
    // holds for the plug-in name and for the id, and the manifest uses the long name so that the
    // accepted call has a descriptor to match.
    const std::string name127(127, 'n');
    WriteManifest("a", R"({"name": ")" + name127 + R"(", "libraryName": "TestXRPlugin", "inputs": [{"id": "i"}]})");
    Discover();
    ScopedConsoleCapture console;
    EXPECT_EQ(RegisterLifecycleProvider(name127.c_str(), "i", &kLoggedProvider), 0);
    EXPECT_EQ(Native(0)->GetLifecycleProvider().Start, &LoggedStart);

    const std::string name128(128, 'n');
    EXPECT_EQ(RegisterLifecycleProvider(name128.c_str(), "i", &kLoggedProvider), 2);
    EXPECT_EQ(RegisterLifecycleProvider("n", name128.c_str(), &kLoggedProvider), 2);
    // One missing function is enough to refuse the whole provider, with the same code and message
    // as a null provider. That is why the message is counted twice below.
    QuarnLifecycleProvider noStop = kLoggedProvider;
    noStop.Stop = nullptr;
    EXPECT_EQ(RegisterLifecycleProvider(name127.c_str(), "i", &noStop), 2);
    EXPECT_EQ(RegisterLifecycleProvider(name127.c_str(), "i", nullptr), 2);
    EXPECT_EQ(CountOf(console.Text(), "[XR] pluginName or id longer than kQuarnXRStringSize.\n"), 2u);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Invalid QuarnLifecycleProvider.\n"), 2u);
    // Result 1 means well-formed arguments that match no descriptor, as against 2 for arguments
    // refused outright.
    EXPECT_EQ(RegisterLifecycleProvider("Other", "i", &kLoggedProvider), 1);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Other failed to register Provider for i (json name or id doesn't match?)\n"), 1u);
}

// The support plug-in's own descriptor lands in the managed list and the three that refer to it in
// the native list. Registering for "core" passes the provider on to native descriptors whose
// support name and version both match: x and z ask for version 3 and get it, y asks for version 4
// and stays without one.
TEST_F(XRManagerTest, ASupportPluginsProviderFillsEveryNativeDescriptorNamingItAndWithoutOneReturnsOne)
{
    WriteManifest("a", R"({"name": "Support", "version": "3", "libraryName": "TestXRPlugin", "supportsManagedProviders": "true",
        "inputs": [{"id": "core"}]})");
    WriteManifest("b", "{" + kPluginHeader + R"(, "inputs": [{"id": "x", "managedInfo": {"supportName": "Support", "supportVersion": "3"}},
        {"id": "y", "managedInfo": {"supportName": "Support", "supportVersion": "4"}},
        {"id": "z", "managedInfo": {"supportName": "Support", "supportVersion": "3"}}]})");
    Discover();
    ASSERT_EQ(Manager().GetManagedDescriptors().size(), 1u);
    ASSERT_EQ(Manager().GetNativeDescriptors().size(), 3u);
    ScopedConsoleCapture console;
    EXPECT_EQ(RegisterLifecycleProvider("Support", "core", &kLoggedProvider), 0);
    EXPECT_EQ(console.Text(), "[XR] 'Support' successfully registered lifecycle provider for '2' matching managed providers\n");
    EXPECT_EQ(Native(0)->GetLifecycleProvider().Initialize, &LoggedInitialize);
    EXPECT_EQ(Native(1)->GetLifecycleProvider().Initialize, nullptr);
    EXPECT_EQ(Native(2)->GetLifecycleProvider().Initialize, &LoggedInitialize);

    // Rewriting "b" removes the reference to Support. Registration then has no native descriptor
    // to fill, returns 1 and leaves x without a provider.
    WriteManifest("b", "{" + kPluginHeader + R"(, "inputs": [{"id": "x"}]})");
    Discover();
    EXPECT_EQ(RegisterLifecycleProvider("Support", "core", &kLoggedProvider), 1);
    EXPECT_EQ(Native(0)->GetLifecycleProvider().Initialize, nullptr) << "nothing changed";
}

// ---- Instances ----------------------------------------------------------------------------

class XRInstanceTest : public XRManagerTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it makes the folder and registry that the manifest and
        // discovery below need.
        XRManagerTest::SetUp();
        WriteManifest("a", "{" + kPluginHeader + R"(, "inputs": [{"id": "first"}, {"id": "second"}]})");
        Discover();
        ASSERT_EQ(Manager().GetNativeDescriptors().size(), 2u);
        // Providers belong to the descriptors that discovery has just made, so they can only be
        // registered after it.
        for (const char* id : {"first", "second"})
            ASSERT_EQ(RegisterLifecycleProvider("Test", id, &kLoggedProvider), 0);
        // Drops the entries of discovery, so the counts in the tests start from zero.
        gLog.clear();
    }
};

TEST_F(XRInstanceTest, CreatingTwiceGivesOneInstanceInitialisedOnce)
{
    ScopedConsoleCapture console;
    XRSubsystem* instance = Manager().CreateSubsystem(Native(0));
    ASSERT_NE(instance, nullptr);
    // The second request for the same descriptor returns the existing pointer, without another
    // provider initialisation, library load or script notification.
    EXPECT_EQ(Manager().CreateSubsystem(Native(0)), instance);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Subsystem first already instantiated, returning reference\n"), 1u);
    EXPECT_EQ(LogCount("initialize"), 1u);
    EXPECT_EQ(gPluginLoads, 1) << "a loaded library counts as loaded";
    EXPECT_EQ(Manager().GetInstances().size(), 1u);
    EXPECT_EQ(LogCount("script Internal_SubsystemInstances.Internal_InitializeManagedInstance"), 1u);
}

TEST_F(XRInstanceTest, AFailedInitialisationOrAMissingProviderLeavesNoInstance)
{
    ScopedConsoleCapture console;
    // The provider's own code is passed on into the message, so 5 here has to appear as 5 there.
    gInitializeResult = 5;
    EXPECT_EQ(Manager().CreateSubsystem(Native(0)), nullptr);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Failed to initialize subsystem first [error: 5]\n"), 1u);
    // A value-initialised provider has null functions. Creation must notice this and report error
    // 1 instead of calling through the null pointer.
    Native(1)->SetLifecycleProvider(QuarnLifecycleProvider{});
    EXPECT_EQ(Manager().CreateSubsystem(Native(1)), nullptr);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Failed to initialize subsystem second [error: 1]\n"), 1u);
    EXPECT_TRUE(Manager().GetInstances().empty());
}

TEST_F(XRInstanceTest, StartStopAndShutdownFollowTheRunningFlagAndReportToAnalytics)
{
    XRSubsystem* instance = Manager().CreateSubsystem(Native(0));
    ASSERT_NE(instance, nullptr);
    gLog.clear();
    // A failing start returns the provider's code and leaves the instance not running, yet the
    // analytics record is still sent after the provider call.
    gStartResult = 3;
    EXPECT_EQ(instance->Start(), 3);
    EXPECT_FALSE(instance->IsRunning());
    EXPECT_EQ(gLog, (std::vector<std::string>{"start", R"(event xrSubsystemStart {"subsystem":"first"})"}));
    gStartResult = 0;
    EXPECT_EQ(instance->Start(), 0);
    EXPECT_TRUE(instance->IsRunning());
    gLog.clear();
    EXPECT_EQ(instance->Start(), 0) << "running already";
    EXPECT_TRUE(gLog.empty()) << "no provider call and no record";
    // Shutting down a running instance stops it first: provider stop, analytics record, then
    // provider shutdown. The exact comparison fixes that order.
    instance->Shutdown();
    EXPECT_EQ(gLog, (std::vector<std::string>{"stop", R"(event xrSubsystemStop {"subsystem":"first"})", "shutdown"}));
    gLog.clear();
    // Shutdown is not guarded by the running flag. A second call reaches the provider again and
    // leaves out only the stop and its record.
    instance->Shutdown();
    EXPECT_EQ(gLog, (std::vector<std::string>{"shutdown"})) << "a stopped instance only shuts down";
}

// Both descriptors come from one manifest and share its plug-in record, so the library has to stay
// loaded for as long as either instance needs it.
TEST_F(XRInstanceTest, TwoInstancesOnOneLibraryKeepItLoadedUntilTheLastIsDestroyed)
{
    XRSubsystem* first = Manager().CreateSubsystem(Native(0));
    XRSubsystem* second = Manager().CreateSubsystem(Native(1));
    ASSERT_TRUE(first && second);
    // A reference into the plug-in's record, not a copy, so IsLoaded shows the state after each
    // destruction.
    const XRLibrary& library = Manager().GetPlugins()[0]->library;
    Manager().DestroySubsystem(first);
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(Manager().GetInstances().size(), 1u);
    Manager().DestroySubsystem(second);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(Manager().GetInstances().empty());
    // A null instance is accepted; the test passes here if the call returns.
    Manager().DestroySubsystem(nullptr);
}

TEST(XRManagedProviderContext, TheIdFieldHoldsTheFirst127CharactersAndANul)
{
    // Static because the lambda below becomes a plain function pointer and so cannot capture
    // locals.
    static std::string seenId;
    static std::string seenPath;
    static void* seenUserData = nullptr;
    struct Probe : XRSubsystemDescriptor
    {
        XRSubsystem* CreateInstance() const override { return nullptr; }
        XRJsonObject* CreateJsonObject(const char*) const override { return nullptr; }
        const char* GetManagedClass() const override { return ""; }
        void RegisterProviderInterface() const override {}
        const char* GetJsonArrayName() const override { return "probes"; }
    };
    struct Instance : XRSubsystem
    {
        int32_t Initialize() override { return BaseInitialize(); }
        int32_t Start() override { return BaseStart(); }
        void Stop() override { BaseStop(); }
        void Shutdown() override { BaseShutdown(); }
        const char* GetManagedClass() const override { return ""; }
    };
    // The id is 200 characters long, well past the context's field, so it has to be cut.
    const std::string text = R"({"probes": 0, "id": ")" + std::string(200, 'x') + R"(", "managedInfo": {"supportName": "S"}})";
    JSONRead reader(text.c_str(), 0);
    Probe descriptor;
    descriptor.ReadFields(reader);
    XRPluginRecord plugin;
    plugin.manifestPath = "/m/QuarnSubsystemsManifest.json";
    descriptor.SetPlugin(&plugin);
    int marker = 0;
    // The lambda receives a context as its user data, and the provider's own pointer, &marker,
    // travels inside it. The other functions may stay null because the test calls only Initialize.
    descriptor.SetLifecycleProvider(QuarnLifecycleProvider{&marker,
                                                           [](void*, void* userData) -> int32_t {
                                                               const auto* context = static_cast<const XRManagedProviderContext*>(userData);
                                                               // Copies the whole array by its size instead of
                                                               // stopping at the NUL, so the comparison covers the
                                                               // last byte too: 127 characters and the terminator
                                                               // make 128.
                                                               seenId.assign(context->id, sizeof(context->id));
                                                               seenPath = context->manifestPath;
                                                               seenUserData = context->userData;
                                                               return 0;
                                                           },
                                                           nullptr, nullptr, nullptr});
    Instance instance;
    instance.SetDescriptor(&descriptor);
    EXPECT_EQ(instance.Initialize(), 0);
    EXPECT_EQ(seenId, std::string(127, 'x') + '\0');
    EXPECT_EQ(seenPath, "/m/QuarnSubsystemsManifest.json");
    EXPECT_EQ(seenUserData, &marker);
}

// ---- Libraries ----------------------------------------------------------------------------

TEST_F(XRManagerTest, ALibraryIsOpenedOnlyFromTheManifestsFolderByAPlainName)
{
    // The real library lies only in "probe". The "up" manifest climbs out of its folder towards it
    // and the "sub" manifest goes through a subfolder; both names contain a slash and must be
    // refused.
    std::filesystem::create_directories(m_Root + "/probe");
    std::filesystem::copy_file(QUARN_XR_PROBE_PLUGIN, m_Root + "/probe/libXRProbePlugin.so");
    WriteManifest("probe", R"({"name": "Probe", "libraryName": "XRProbePlugin", "displays": [{"id": "probe-display"}]})");
    WriteManifest("up", R"({"name": "Up", "libraryName": "../probe/XRProbePlugin", "displays": [{"id": "u"}]})");
    WriteManifest("sub", R"({"name": "Sub", "libraryName": "probe/XRProbePlugin", "displays": [{"id": "s"}]})");
    {
        // The plug-in's entry looks the display kind's table up, so the tables go in before discovery.
        ScopedConsoleCapture quiet;
        Manager().InitializeSubsystems();
    }
    ASSERT_EQ(Manager().GetNativeDescriptors().size(), 3u);
    ScopedConsoleCapture console;
    XRSubsystem* instance = Manager().CreateSubsystem(Native(0));
    ASSERT_NE(instance, nullptr) << console.Text();
    // With RTLD_NOLOAD, dlopen gives a handle only if the library is already in the process, so
    // this proves that creating the instance loaded this very file. The handle adds a reference,
    // which the dlclose below gives back.
    void* library = dlopen((m_Root + "/probe/libXRProbePlugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(dlsym(library, "gProbeLoads")), 1) << "the entry is called once";
    EXPECT_EQ(*static_cast<int32_t*>(dlsym(library, "gProbeRegisterResult")), 0);
    EXPECT_EQ(*static_cast<int32_t*>(dlsym(library, "gProbeInitializes")), 1);
    dlclose(library);
    // The two refused descriptors may come in either order, since each message is then counted by
    // its own name.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(Manager().CreateSubsystem(Native(i)), nullptr);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Unable to load plugin ../probe/XRProbePlugin for subsystem u\n"), 1u);
    EXPECT_EQ(CountOf(console.Text(), "[XR] Unable to load plugin probe/XRProbePlugin for subsystem s\n"), 1u);
}

TEST(XRPlainLibraryNames, OnlyNamesWithoutSlashesOrDotDotArePlain)
{
    for (const char* name : {"x", "libx", "x.so", "a.b"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    // Two dots in a row are refused anywhere, so "x..y" fails although it has no slash, while the
    // single dot in "a.b" is fine. An empty name and a null pointer are not plain either.
    for (const char* name : {"", "../x", "a/b", "/abs", "..", "x..y"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

// ---- Legacy VR ----------------------------------------------------------------------------

TEST_F(XRManagerTest, LegacyVRBacksEachRoleWithTheFirstMatchingOverridingDescriptor)
{
    // The plain display fits the pattern "display" but does not override, so it must be passed
    // over. The gesture gives the flag as the number 1, which has to count just as true does.
    WriteManifest("a", "{" + kPluginHeader + R"(, "displays": [{"id": "plain-display"}, {"id": "vr-display-1", "overrideLegacyVR": true},
        {"id": "vr-display-2", "overrideLegacyVR": true}], "gestures": [{"id": "vr-gesture", "overrideLegacyVR": 1}]})");
    Discover();
    for (XRSubsystemDescriptor* descriptor : Manager().GetNativeDescriptors())
        ASSERT_EQ(RegisterLifecycleProvider("Test", descriptor->GetId().c_str(), &kLoggedProvider), 0);
    // The second argument is a mask of the roles wanted and the result a mask of the roles backed.
    // Asking for none creates nothing.
    EXPECT_EQ(Manager().CreateLegacyVRSubsystems("vr", 0), 0u);
    EXPECT_TRUE(Manager().StartLegacyVRSubsystems()) << "an empty list starts";
    // Both roles are asked for with mask 3, but no gesture id fits "display", so only the display
    // bit, 2, comes back. Two overriding displays fit and the first one listed is taken.
    EXPECT_EQ(Manager().CreateLegacyVRSubsystems("display", 3), 2u) << "only the display role matches the pattern";
    ASSERT_EQ(Manager().GetLegacyVRInstances().size(), 1u);
    EXPECT_EQ(Manager().GetLegacyVRInstances()[0]->GetDescriptor()->GetId(), "vr-display-1");
    Manager().DestroyLegacyVRSubsystems();
    // The legacy instances are also in the manager's general list, and destroying them must clear
    // them from there.
    EXPECT_TRUE(Manager().GetInstances().empty());

    // Now both roles find a descriptor: display bit 2 and gesture bit 1 make 3, with one instance
    // for each.
    EXPECT_EQ(Manager().CreateLegacyVRSubsystems("vr", 3), 3u);
    ASSERT_EQ(Manager().GetLegacyVRInstances().size(), 2u);
    gStartResult = 1;
    gLog.clear();
    EXPECT_FALSE(Manager().StartLegacyVRSubsystems());
    // Two instances exist, so a count of one shows that the second was never tried. The analytics
    // lines begin with "event" and do not add to this count.
    EXPECT_EQ(LogCount("start"), 1u) << "stops at the first failure";
    Manager().DestroyLegacyVRSubsystems();

    // A role whose instance fails to initialise is left out of the result, so asking for bit 1
    // gives 0. The message names the library and not the descriptor.
    gInitializeResult = 4;
    ScopedConsoleCapture console;
    EXPECT_EQ(Manager().CreateLegacyVRSubsystems("vr", 1), 0u);
    EXPECT_EQ(CountOf(console.Text(), "VR Support: couldn't initialize TestXRPlugin\n"), 1u);
}

// ---- Life of the manager ------------------------------------------------------------------

TEST_F(XRManagerTest, TheEngineCleanUpListDestroysTheManagerAndALaterOneIsEmpty)
{
    WriteManifest("a", "{" + kPluginHeader + R"(, "inputs": [{"id": "i"}]})");
    // Hooks the manager into the engine's callback lists; the Invoke calls below rely on it.
    Manager().RegisterEngineCallbacks();
    Discover();
    ASSERT_EQ(RegisterLifecycleProvider("Test", "i", &kLoggedProvider), 0);
    ASSERT_NE(Manager().CreateSubsystem(Native(0)), nullptr);
    gLog.clear();
    GlobalCallbacks::Get().beforeEngineCleanup.Invoke();
    // The pointer form does not create a manager, so it can show that there is none.
    // GetXRSubsystemManager makes a new one on demand, which is why the checks after it find an
    // empty registry.
    EXPECT_EQ(GetXRSubsystemManagerPtr(), nullptr);
    EXPECT_EQ(LogCount("shutdown"), 1u) << "its instances are shut down first";
    EXPECT_TRUE(GetXRSubsystemManager().GetPrototypes().empty());
    EXPECT_TRUE(GetXRSubsystemManager().GetNativeDescriptors().empty());

    // The managed state's rebuild (engine list 2) destroys the instances.
    RegisterXRSubsystemPrototypes(Manager());
    // The new manager started without prototypes, so they had to be registered again before
    // discovery could match any descriptor array.
    Discover();
    ASSERT_EQ(RegisterLifecycleProvider("Test", "i", &kLoggedProvider), 0);
    ASSERT_NE(Manager().CreateSubsystem(Native(0)), nullptr);
    // The list reaches the new manager although this test called RegisterEngineCallbacks just
    // once, on the earlier one.
    GlobalCallbacks::Get().unfired2.Invoke();
    EXPECT_TRUE(Manager().GetInstances().empty());
    // The last entry is a descriptor notification, so script code is given the descriptors again
    // while the instances are gone.
    EXPECT_EQ(gLog.back(), "script Internal_SubsystemDescriptors.Internal_InitializeManagedDescriptor");
}
} // namespace
} // namespace XRTests
