#pragma once
// The XR tests' fixture: a fresh registry with the twelve kinds over a
// temporary subsystems folder, the console, the analytics records and the
// script notifications recorded in one log, and a plug-in class "TestXRPlugin"
// that the platform layer loads.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRScriptNotifications.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Platform/Absent/VRIntegrations.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Support/LogCapture.h"

namespace XRTests
{
inline std::vector<std::string> gLog;
inline int gPluginLoads = 0;
inline bool gPluginLoadSucceeds = true;

struct RecordingAnalytics : IAnalytics
{
    uint32_t SendEventWithParamsV1(const core::string& eventName, const char* parameters) override
    {
        gLog.push_back(std::string("event ") + eventName.c_str() + " " + parameters);
        return 1;
    }
};

inline void RecordNotification(const char* className, const char* methodName, void*, const char*)
{
    gLog.push_back(std::string("script ") + className + "." + methodName);
}

inline bool TestPluginPerform(const char* selector, void*, void*)
{
    if (std::string(selector) != "loadPlugin")
        return false;
    ++gPluginLoads;
    return gPluginLoadSucceeds;
}

inline const VRIntegrationClass kTestPluginClass{"TestXRPlugin", nullptr, &TestPluginPerform};

// The lifecycle provider the tests register: each call is logged; Initialize and Start answer as set.
inline int32_t gInitializeResult = 0;
inline int32_t gStartResult = 0;
inline void* gLastUserData = nullptr;

inline int32_t LoggedInitialize(void*, void* userData)
{
    gLog.push_back("initialize");
    gLastUserData = userData;
    return gInitializeResult;
}
inline int32_t LoggedStart(void*, void*)
{
    gLog.push_back("start");
    return gStartResult;
}
inline void LoggedStop(void*, void*)
{
    gLog.push_back("stop");
}
inline void LoggedShutdown(void*, void*)
{
    gLog.push_back("shutdown");
}
inline const QuarnLifecycleProvider kLoggedProvider{nullptr, &LoggedInitialize, &LoggedStart, &LoggedStop, &LoggedShutdown};

// A fresh registry over a temporary subsystems folder (its path), with the
// analytics records and script notifications going to the log; and its end.
inline std::string BeginXRTestRegistry(IAnalytics& analytics)
{
    char pattern[] = "/tmp/quarn-xr-XXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "/tmp/quarn-xr";
    gLog.clear();
    gPluginLoads = 0;
    gPluginLoadSucceeds = true;
    gInitializeResult = 0;
    gStartResult = 0;
    gLastUserData = nullptr;
    SetIAnalytics(&analytics);
    SetXRScriptNotificationRecorderForTests(&RecordNotification);
    RegisterVRIntegrationClassForTests(&kTestPluginClass);
    XRSubsystemManager::SetSubsystemsFolderForTests(root.c_str());
    DestroyXRSubsystemManager();
    RegisterXRSubsystemPrototypes(GetXRSubsystemManager());
    return root;
}
inline void EndXRTestRegistry(const std::string& root)
{
    DestroyXRSubsystemManager();
    XRSubsystemManager::SetSubsystemsFolderForTests(nullptr);
    RegisterVRIntegrationClassForTests(nullptr);
    SetXRScriptNotificationRecorderForTests(nullptr);
    SetIAnalytics(nullptr);
    std::filesystem::remove_all(root);
}

class XRManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Root = BeginXRTestRegistry(m_Analytics); }
    void TearDown() override { EndXRTestRegistry(m_Root); }

    // Writes <root>/<folder>/QuarnSubsystemsManifest.json; its path.
    std::string WriteManifest(const std::string& folder, const std::string& text)
    {
        std::filesystem::create_directories(m_Root + "/" + folder);
        const std::string path = m_Root + "/" + folder + "/QuarnSubsystemsManifest.json";
        std::ofstream(path) << text;
        return path;
    }

    // Discovery with the console captured.
    std::string Discover()
    {
        ScopedConsoleCapture console;
        Manager().DiscoverPlugins();
        return console.Text();
    }

    XRSubsystemManager& Manager() { return GetXRSubsystemManager(); }

    XRSubsystemDescriptor* Native(size_t index)
    {
        const auto& descriptors = Manager().GetNativeDescriptors();
        return index < descriptors.size() ? descriptors[index] : nullptr;
    }

    static size_t CountOf(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    static size_t LogCount(const std::string& prefix)
    {
        size_t count = 0;
        for (const std::string& line : gLog)
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    std::string m_Root;
    RecordingAnalytics m_Analytics;
    // The registry's prints outside the captures of a test stay out of the test output.
    ScopedConsoleCapture m_Quiet;
};
// One frame of the display's lists in the player loop's order.
inline void RunXRDisplayFrame()
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdateLate.Invoke();
    if (lists.graphicsFencePassed.GetCount() != 0)
        lists.WaitForGraphicsFence();
    lists.frameStarted.Invoke();
    lists.frameComplete.Invoke();
    lists.postPresent.Invoke();
}

} // namespace XRTests
