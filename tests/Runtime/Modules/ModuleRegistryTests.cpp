#include <gtest/gtest.h>
#include <string>
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
int gPhase3Calls = 0;
ModuleRegistry* gPhase3Registry = nullptr;

void CountPhase3(ModuleRegistry& registry)
{
    ++gPhase3Calls;
    gPhase3Registry = &registry;
}

class ModuleRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetModuleRegistryForTests();
        gPhase3Calls = 0;
        gPhase3Registry = nullptr;
    }
    void TearDown() override { ResetModuleRegistryForTests(); }
};

TEST_F(ModuleRegistryTest, InitializingTwiceRegistersOnceAndFiresPhase3WithTheRegistry)
{
    ModuleRegistry& registry = GetModuleRegistry();
    EXPECT_EQ(&registry, &GetModuleRegistry());
    registry.m_Phase3.Register(&CountPhase3);
    InitializeModules(registry);
    const size_t descriptors = registry.GetDescriptors().size();
    const uint32_t startups = registry.m_Phase0.GetCount();
    EXPECT_GE(descriptors, 1u);
    EXPECT_TRUE(registry.IsDone());

    InitializeModules(registry);
    EXPECT_EQ(registry.GetDescriptors().size(), descriptors);
    EXPECT_EQ(registry.m_Phase0.GetCount(), startups);
    EXPECT_EQ(gPhase3Calls, 1);
    EXPECT_EQ(gPhase3Registry, &registry);
}

TEST_F(ModuleRegistryTest, JobModuleRunsBetweenPhase0AndPhase2)
{
    ModuleRegistry& registry = GetModuleRegistry();
    InitializeModules(registry);
    ASSERT_FALSE(registry.GetDescriptors().empty());
    const ModuleDescriptor* jobs = registry.GetDescriptors()[0];
    EXPECT_EQ(jobs->pairs, nullptr);
    EXPECT_EQ(jobs->pairCount, 0u);

    EXPECT_FALSE(IsJobModuleRunning());
    registry.m_Phase1.Invoke();
    EXPECT_FALSE(IsJobModuleRunning());
    registry.m_Phase0.Invoke();
    EXPECT_TRUE(IsJobModuleRunning());
    registry.m_Phase2.Invoke();
    EXPECT_FALSE(IsJobModuleRunning());
}

class RecordingAnalytics : public IAnalytics
{
public:
    void SendEvent(const char* eventName, const char* parameters) override { sent += std::string(eventName) + "|" + parameters; }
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
    SetIAnalytics(nullptr);
    SendAnalyticsEvent("again", "{}");
    EXPECT_EQ(analytics.sent, "levelStart|{}");

    EXPECT_EQ(GetIVRDevice(), nullptr);
    EXPECT_EQ(GetUnregisteredModuleInterface(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    int token = 0;
    SetIVRDevice(reinterpret_cast<IVRDevice*>(&token));
    EXPECT_EQ(GetIVRDevice(), reinterpret_cast<IVRDevice*>(&token));
    ResetModuleInterfacesForTests();
    EXPECT_EQ(GetIVRDevice(), nullptr);
}
} // namespace
