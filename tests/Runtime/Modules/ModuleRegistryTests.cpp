/*
 * Checks how the runtime's modules are registered, started and shut down, and what their
 * descriptors carry. InitializeModules fills a registry with descriptors and parallel callback
 * lists, which the tests then inspect entry by entry or invoke to see the effects: the running
 * flag, the TLS table and the mouse events hook. Those effects are global state, so the fixture
 * resets them around each test. The last test covers the separate interface slots and the
 * forwarding of analytics events.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingTLS_Kavex.h"

namespace
{
int gAfterRegistrationCalls = 0;
// The registry the callback was last given, kept so the test can compare its address.
ModuleRegistry* gAfterRegistrationRegistry = nullptr;

void CountAfterRegistration(ModuleRegistry& registry)
{
    ++gAfterRegistrationCalls;
    gAfterRegistrationRegistry = &registry;
}

// Start-up and shutdown functions in the order InitializeModules registers them.
struct ModuleEntry
{
    const char* name;
    ModuleFunction startup;
    ModuleFunction shutdown;
    // A getter, called only when the test compares its result with the registry's entry.
    const ModuleDescriptor* (*descriptor)();
};

const ModuleEntry kListedModules[] = {
#define QUARN_MODULE_ENTRY(Name, ...) {#Name, &Name##ModuleStartup, &Name##ModuleShutdown, &GetModuleDescriptor_##Name},
    QUARN_MODULE_LIST(QUARN_MODULE_ENTRY)
#undef QUARN_MODULE_ENTRY
};

class ModuleRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after each test, because the registry, the TLS interface, the mouse events
    // hook and the two recorders all outlive a single test.
    static void Reset()
    {
        ResetModuleRegistryForTests();
        Scripting::SetTLSInterface(nullptr);
        ResetMouseEventsHookForTests();
        gAfterRegistrationCalls = 0;
        gAfterRegistrationRegistry = nullptr;
    }
};

TEST_F(ModuleRegistryTest, InitializingTwiceRegistersOnceAndFiresAfterRegistrationWithTheRegistry)
{
    ModuleRegistry& registry = GetModuleRegistry();
    EXPECT_EQ(&registry, &GetModuleRegistry());
    registry.afterRegistration.Register(&CountAfterRegistration);
    EXPECT_FALSE(registry.IsDone());
    InitializeModules(registry);
    EXPECT_TRUE(registry.IsDone());
    // TLS, the core runtime's entry and the 25 listed modules.
    EXPECT_EQ(kModuleListCount, 25);
    // 1 for TLS, 1 for the core runtime's entry and 25 listed modules make 27, in the descriptors
    // as in each callback list.
    EXPECT_EQ(registry.GetDescriptors().size(), 27u);
    EXPECT_EQ(registry.initialize.GetCount(), 27u);
    EXPECT_EQ(registry.reserved.GetCount(), 27u);
    EXPECT_EQ(registry.cleanup.GetCount(), 27u);

    // The registry is already done, so a second call must add no entries and must not fire
    // afterRegistration again.
    InitializeModules(registry);
    EXPECT_EQ(registry.GetDescriptors().size(), 27u);
    EXPECT_EQ(registry.initialize.GetCount(), 27u);
    EXPECT_EQ(gAfterRegistrationCalls, 1);
    EXPECT_EQ(gAfterRegistrationRegistry, &registry);
}

TEST_F(ModuleRegistryTest, StartupAndShutdownRunInRegistrationOrderWithTLSFirstAndTwice)
{
    ModuleRegistry& registry = GetModuleRegistry();
    InitializeModules(registry);
    // The array stores its functions under its own callback type; casting back gives a pointer
    // that can be compared with the module's function.
    auto function = [](const CallbackArray<>& array, uint32_t index) {
        return reinterpret_cast<ModuleFunction>(array.GetEntry(index).function);
    };
    EXPECT_EQ(function(registry.initialize, 0), &TLSModuleStartup);
    EXPECT_EQ(function(registry.cleanup, 0), &TLSModuleShutdown);
    const size_t listed = sizeof(kListedModules) / sizeof(kListedModules[0]);
    ASSERT_EQ(listed, 25u);
    EXPECT_STREQ(kListedModules[0].name, "Core");
    EXPECT_STREQ(kListedModules[listed - 1].name, "CrashReporting");
    for (size_t i = 0; i < listed; ++i)
    {
        // The first two entries are TLS and the core runtime's, so listed module i sits at i + 2:
        // Core at 2 and CrashReporting, listed at 24, at 26.
        EXPECT_EQ(function(registry.initialize, uint32_t(i + 2)), kListedModules[i].startup) << kListedModules[i].name;
        EXPECT_EQ(function(registry.cleanup, uint32_t(i + 2)), kListedModules[i].shutdown) << kListedModules[i].name;
        EXPECT_EQ(registry.GetDescriptors()[i + 2], kListedModules[i].descriptor()) << kListedModules[i].name;
    }
    // TLS's descriptor is present twice; the core runtime's entry has no pairs.
    EXPECT_EQ(registry.GetDescriptors()[0], GetModuleDescriptor_TLS());
    // Index 23 is listed module 21, where TLS turns up a second time.
    EXPECT_EQ(registry.GetDescriptors()[23], GetModuleDescriptor_TLS());
    EXPECT_EQ(registry.GetDescriptors()[1]->pairs, nullptr);
    EXPECT_EQ(registry.GetDescriptors()[1]->pairCount, 0u);
}

TEST_F(ModuleRegistryTest, FlagsRunEachModulesWorkOnceAndIgnoreUnstartedShutdowns)
{
    ModuleRegistry& registry = GetModuleRegistry();
    InitializeModules(registry);
    // A shutdown before any start-up does nothing.
    registry.cleanup.Invoke();
    EXPECT_FALSE(IsRuntimeModuleRunning());

    // Invoking the reserved list starts nothing; only the initialize list does.
    registry.reserved.Invoke();
    EXPECT_FALSE(IsRuntimeModuleRunning());
    registry.initialize.Invoke();
    EXPECT_TRUE(IsRuntimeModuleRunning());
    const TLSInterface* table = Scripting::GetTLSInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->invalidHandle, 1u);
    EXPECT_NE(table->TLSContextProcessHandshake, nullptr);
    EXPECT_EQ(GetMouseEventsHook(), &SendMouseEventsIfUsed);

    // TLS is registered twice and already started: nothing runs again.
    Scripting::SetTLSInterface(nullptr);
    SetMouseEventsHook(nullptr);
    registry.initialize.Invoke();
    EXPECT_EQ(Scripting::GetTLSInterface(), nullptr);
    EXPECT_EQ(GetMouseEventsHook(), nullptr);

    // Shutdown clears the started state, so the next initialize does the work again and installs
    // the same TLS table as before.
    registry.cleanup.Invoke();
    EXPECT_FALSE(IsRuntimeModuleRunning());
    registry.initialize.Invoke();
    EXPECT_EQ(Scripting::GetTLSInterface(), table);
    EXPECT_EQ(GetMouseEventsHook(), &SendMouseEventsIfUsed);
    registry.cleanup.Invoke();
}

TEST_F(ModuleRegistryTest, DescriptorsCarryTheirModulesPairsWithDuplicatesKept)
{
    struct Expected
    {
        const ModuleDescriptor* descriptor;
        uint64_t count;
        const char* firstClass;
        const char* firstRequired;
    };
    const Expected cases[] = {
        {GetModuleDescriptor_Core(), 14, "Camera", "Transform"},
        {GetModuleDescriptor_Audio(), 9, "AudioListener", "Transform"},
        {GetModuleDescriptor_ParticleSystem(), 3, "ParticleSystem", "Transform"},
        {GetModuleDescriptor_Physics(), 7, "Rigidbody", "Transform"},
        {GetModuleDescriptor_Physics2D(), 2, "Rigidbody2D", "Transform"},
        {GetModuleDescriptor_TextRendering(), 1, "GUIText", "Transform"},
        {GetModuleDescriptor_UI(), 1, "Canvas", "RectTransform"},
    };
    for (const Expected& c : cases)
    {
        // An assertion that stops the test, since pairs[0] is read next and must exist.
        ASSERT_EQ(c.descriptor->pairCount, c.count) << c.firstClass;
        EXPECT_STREQ(c.descriptor->pairs[0].className, c.firstClass);
        EXPECT_STREQ(c.descriptor->pairs[0].requiredClassName, c.firstRequired);
    }
    const ModuleDescriptor* particles = GetModuleDescriptor_ParticleSystem();
    // The same class appears in two pairs in a row; the descriptor must keep both and not merge
    // them.
    EXPECT_STREQ(particles->pairs[1].className, "ParticleSystemRenderer");
    EXPECT_STREQ(particles->pairs[2].className, "ParticleSystemRenderer");
    for (const ModuleDescriptor* empty : {GetModuleDescriptor_QuarnConnect(), GetModuleDescriptor_TLS(), GetModuleDescriptor_XR()})
    {
        EXPECT_EQ(empty->pairs, nullptr);
        EXPECT_EQ(empty->pairCount, 0u);
    }
}

// Appends each event as name|parameters to one string, so an unwanted extra event shows up as
// extra text.
class RecordingAnalytics : public IAnalytics
{
public:
    uint32_t SendEventWithParamsV1(const core::string& eventName, const char* parameters) override
    {
        sent += std::string(eventName.c_str()) + "|" + parameters;
        return 1;
    }
    std::string sent;
};

TEST(ModuleInterfacesTest, SlotsHoldWhatWasSetAndAnalyticsForwardsOnlyWhenSet)
{
    ResetModuleInterfacesForTests();
    SendAnalyticsEvent("levelStart", "{}"); // empty slot: nothing
    RecordingAnalytics analytics;
    SetIAnalytics(&analytics);
    SendAnalyticsEvent("levelStart", "{}");
    EXPECT_EQ(analytics.sent, "levelStart|{}");
    // Empties the slot again: the next event must go nowhere, and the slot must not keep pointing
    // at a local object.
    SetIAnalytics(nullptr);
    SendAnalyticsEvent("again", "{}");
    EXPECT_EQ(analytics.sent, "levelStart|{}");

    EXPECT_EQ(GetIVRDevice(), nullptr);
    EXPECT_EQ(GetUnregisteredModuleInterface(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    int token = 0;
    SetIVRDevice(reinterpret_cast<IVRDevice*>(&token));
    EXPECT_EQ(GetIVRDevice(), reinterpret_cast<IVRDevice*>(&token));
    // Clears the slot before token goes out of scope.
    ResetModuleInterfacesForTests();
    EXPECT_EQ(GetIVRDevice(), nullptr);
}
} // namespace
