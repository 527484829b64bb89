#pragma once
// The performance-reporting manager over the analytics core singleton, with
// the core fixture's connect settings and fake clock. Sent events wait in
// the core service's pending list (no dispatcher runs), where tests read them.
#include <string>
#include <vector>
#include "Modules/PerformanceReporting/PerformanceReportingManager.h"
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Modules/QuarnAnalytics/CoreStats/CoreServiceTestSupport.h"

namespace PerformanceReportingTestSupport
{
using namespace QuarnEngine::Analytics;

// Reaches the core service's records of the cloud thread and its pending list.
struct CoreRecords : QuarnAnalytics
{
    static constexpr auto kPending = &CoreRecords::m_Pending;
    static constexpr auto kCloudConnect = &CoreRecords::m_CloudConnectConfig;
    static constexpr auto kConnect = &CoreRecords::m_ConnectConfig;
};

class PerformanceReportingTest : public CoreServiceTestSupport::CoreServiceTest
{
protected:
    void SetUp() override
    {
        CoreServiceTest::SetUp();
        m_PreviousTarget = GetTargetFrameRate();
        SetTargetFrameRate(-1);
        CreateQuarnAnalytics();
        PerformanceReportingManager::Create();
    }
    void TearDown() override
    {
        PerformanceReportingManager::Destroy();
        DestroyQuarnAnalytics();
        SetTargetFrameRate(m_PreviousTarget);
        CoreServiceTest::TearDown();
    }
    QuarnAnalytics& Core() { return *GetQuarnAnalytics(); }
    PerformanceReportingManager& Reporting() { return *GetPerformanceReportingManager(); }
    PerformanceAnalytics& Analytics() { return Reporting().GetAnalytics(); }

    // A document through the store, as the cloud thread applies it: the
    // "connect" section first into the cloud thread's record.
    void ApplyRemote(const char* text)
    {
        {
            JSONRead reader(text, 0);
            ReadConfigValue(reader, Core().*CoreRecords::kCloudConnect, "connect");
        }
        {
            JSONRead reader(text, 0);
            ReadConfigValue(reader, Core().*CoreRecords::kConnect, "connect");
        }
        Core().GetRemoteSettingsStore()->ApplyConfiguration(core::string(text), true, true, 200);
    }
    // Reporting active, with the events' remote switches given.
    void StartWith(bool sceneLoading, bool renderingInfo)
    {
        std::string text = R"({"connect":{"events":{"limits":{)";
        text += std::string(R"("perf.sceneLoadingTime.v1":{"enabled":)") + (sceneLoading ? "true" : "false") + "},";
        text += std::string(R"("perf.renderingInfo.v3":{"enabled":)") + (renderingInfo ? "true" : "false") + "}}}}}";
        Analytics().Start();
        ApplyRemote(text.c_str());
    }
    std::vector<std::string> PendingTypes()
    {
        std::vector<std::string> types;
        for (DispatchEventData* record : Core().*CoreRecords::kPending)
            types.push_back(record->GetType().c_str());
        return types;
    }
    std::string PendingJSON(size_t index) { return (Core().*CoreRecords::kPending)[index]->GetJSON().c_str(); }

    int32_t m_PreviousTarget = -1;
};
} // namespace PerformanceReportingTestSupport
