/*
 * Gives tests of the analytics core service a fixture that builds its surroundings and a service
 * subclass that records what it does. SetUp prepares folder, clock and connect settings before it
 * creates the service, and TearDown undoes this with the service first. Events pass through the
 * QueueEvent override, which keeps their text and may hand them on to the real service. Jobs meant
 * for the main thread collect in a locked list until the test calls RunJobs, so the test's thread
 * plays the main thread and decides when they happen.
 */
#pragma once
// A core service over test connect settings (switches on), a fake start-up
// clock and a library folder of its own; its pending list is open to tests.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CoreServiceTestSupport
{
using namespace QuarnEngine::Analytics;


// The pending list is where events wait while no dispatcher service runs.
struct TestAnalytics : QuarnAnalytics
{
    // Shutdown has to run here and not in the base destructor: by then this class's overrides and
    // its lists would be gone, and virtual calls would no longer reach them.
    ~TestAnalytics() override { Shutdown(); }
    std::vector<std::string> PendingTypes()
    {
        std::vector<std::string> types;
        for (DispatchEventData* record : m_Pending)
            types.push_back(record->GetType().c_str());
        return types;
    }
    std::string PendingJSON(size_t index) { return m_Pending[index]->GetJSON().c_str(); }
    uint32_t PendingKind(size_t index) { return m_Pending[index]->GetKind(); }
    void ApplyConnectForTests(const char* text)
    {
        // Fills the connect configuration straight from text, without a file or request. The
        // service acts on it when ApplyAnalyticsConfig is called.
        JSONRead reader(text, 0);
        ReadConfigValue(reader, m_ConnectConfig, "connect");
    }
    void SetVersion(uint32_t version) { m_EventVersion = version; }
    void SetAppliedForTests(bool applied) { m_Applied.store(applied); }
    // Every event the service queues, by name, with its JSON text. Without
    // forwarding nothing reaches the producer, so nothing is uploaded.
    uint32_t QueueEvent(BaseAnalyticsEvent& event, bool deliverNow, uint32_t ownVersion = 0) override
    {
        core::string json;
        // An entry is the event's name, a blank and the JSON. An own version of 0 means none was
        // given, and the text then uses 1.
        WriteEventJson(event, json, ownVersion != 0 ? ownVersion : 1, "analytics");
        queued.push_back(std::string(event.GetName().c_str()) + " " + json.c_str());
        return forward ? QuarnAnalytics::QueueEvent(event, deliverNow, ownVersion) : 0;
    }
    // When off, QueueEvent records the event and returns 0, so the pending list stays as it was.
    bool forward = true;

    // Main-thread jobs wait here until the test runs them.
    void ScheduleMainThread(void (*job)(BaseQuarnAnalytics&)) override
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        jobs.push_back(job);
    }
    size_t JobCount()
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        return jobs.size();
    }
    void RunJobs()
    {
        std::vector<void (*)(BaseQuarnAnalytics&)> taken;
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            // The jobs are taken out under the lock and run without it. A job that schedules
            // another would otherwise lock the same mutex twice; the new job waits for the next
            // RunJobs.
            taken.swap(jobs);
        }
        for (auto job : taken)
            job(*this);
    }
    std::string RequestBody() const { return m_RequestBody.c_str(); }
    void PostConfigRequestAgain() { PostConfigRequest(); }
    std::mutex jobsMutex;
    std::vector<void (*)(BaseQuarnAnalytics&)> jobs;
    std::vector<std::string> QueuedNames() const
    {
        std::vector<std::string> names;
        // Cuts each entry at its first blank, which separates the name from the JSON.
        for (const std::string& entry : queued)
            names.push_back(entry.substr(0, entry.find(' ')));
        return names;
    }
    std::vector<std::string> queued;
    void SetEnabled(bool enabled) { SetEnabledFlag(enabled); }
};

class CoreServiceTest : public ObjectModelTest
{
public:
    // Static because the clock source is a plain function pointer and cannot reach a fixture
    // object.
    static inline double gNow = 10.0;
    static double FakeNow() { return gNow; }

protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/quarn-coreservice-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        SetPlatformLibraryFolder(m_Folder.c_str());
        ResetPlatformPathsForTests();
        m_PreviousClock = GetTimeSinceStartupSource();
        gNow = 10.0;
        SetTimeSinceStartupSource(&FakeNow);
        m_Settings = NewRegisteredObject<QuarnConnectSettings>();
        m_Settings->m_Enabled = true;
        m_Settings->GetAnalyticsSettings().SetEnabled(true);
        SetManagerAtIndex(kManagerQuarnConnectSettings, m_Settings);
        m_Service = new TestAnalytics();
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so a test may delete the service itself if it sets
        // m_Service to null.
        delete m_Service;
        SetManagerAtIndex(kManagerQuarnConnectSettings, nullptr);
        // Null after DropConnectSettings, which has already destroyed the object.
        if (m_Settings != nullptr)
            DestroySingleObject(m_Settings);
        SetTimeSinceStartupSource(m_PreviousClock);
        SetPlatformLibraryFolder(nullptr);
        ResetPlatformPathsForTests();
        std::filesystem::remove_all(m_Folder);
        ObjectModelTest::TearDown();
    }
    void DropConnectSettings()
    {
        SetManagerAtIndex(kManagerQuarnConnectSettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
    }

    std::string m_Folder;
    TimeSinceStartupSource m_PreviousClock = nullptr;
    QuarnConnectSettings* m_Settings = nullptr;
    TestAnalytics* m_Service = nullptr;

    // Connect settings in test mode with loopback URLs.
    void UseTestModeSettings()
    {
        m_Settings->m_ConfigUrl = "http://127.0.0.1:9/config";
        m_Settings->m_EventUrl = "http://127.0.0.1:9/events";
        m_Settings->m_TestMode = true;
    }
    // The fixture's service through a started session and its first configuration cycle.
    void StartRunningServiceKeeping()
    {
        m_Service->OnSessionStateChanged(1, 3, 0, 1, 5);
        // Waits at most about 5 seconds (500 rounds of 10 ms). The jobs have to be run inside the
        // loop, since the service moves on to running through them.
        for (int i = 0; i < 500 && m_Service->GetState() != kRunning; ++i)
        {
            m_Service->RunJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(m_Service->GetState(), kRunning);
    }
    // A fresh recording service through a started session and an applied configuration.
    void StartRunningService(uint64_t sessionId)
    {
        // The old service is gone before the new one starts. Both use the same folder, so the new
        // one finds the values the old one saved, as after a relaunch.
        delete m_Service;
        m_Service = new TestAnalytics();
        // Switched off before the session starts, so the start-up events are recorded but not
        // queued.
        m_Service->forward = false;
        m_Service->OnSessionStateChanged(1, sessionId, 0, 1, 5);
        // Applies the configuration directly instead of waiting for the worker's job, which makes
        // the start immediate.
        m_Service->ApplyAnalyticsConfig();
    }
};

} // namespace CoreServiceTestSupport
