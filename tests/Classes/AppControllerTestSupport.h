/*
 * Supplies the player and the fixture for the controller tests. The service table's entries write
 * their names into one global journal or answer from its fields, so a test steers the player by
 * setting fields and checks it by taking the calls. SetUp installs the table, the exit hook and
 * the throwing assertion handler before it resets the process-wide state. TearDown destroys the
 * device and resets again while they are still installed, and removes them last.
 */
#pragma once
// The application controller over a recording player: the engine entry
// functions run for real, the player's services answer from a journal, the
// kit's assertions throw, and every process-wide flag starts clean.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "Classes/QuarnAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProcessExit.h"

struct ControllerPlayerJournal
{
    // Entries stay in call order until TakeCalls empties the list, so a test can compare whole
    // sequences.
    std::vector<std::string> calls;
    int32_t pause = kPlayerRunning;
    int32_t targetFrameRate = -1;
    bool customBackground = false;
};
// The services are lambdas without captures, so their state has to be reachable at namespace
// scope. Being inline, it is one object for all the test sources that include this header.
inline ControllerPlayerJournal gControllerPlayer;

inline PlayerServices MakeControllerTestPlayer()
{
    // Starts from the regular table, so a service that is not replaced below keeps the entry
    // MakePlayerServices gave it.
    PlayerServices services = MakePlayerServices();
    services.initializeRuntime = [] {};
    services.cleanupRuntime = [] { gControllerPlayer.calls.push_back("cleanupRuntime"); };
    services.startScripting = [](const char*) {
        gControllerPlayer.calls.push_back("startScripting");
        return true;
    };
    services.initEngineNoGraphics = [](const core::string&, const core::string&) {
        gControllerPlayer.calls.push_back("initEngineNoGraphics");
        return true;
    };
    // Journalled first and then really run, so the tests get a real device and the entry is there
    // even if making it fails.
    services.initializeGfxDevice = []() -> GfxDevice* {
        gControllerPlayer.calls.push_back("initializeGfxDevice");
        return InitializeGfxDevice();
    };
    services.destroyGfxDevice = [] {
        gControllerPlayer.calls.push_back("destroyGfxDevice");
        DestroyGfxDevice();
    };
    services.initEngineGraphics = [] {
        gControllerPlayer.calls.push_back("initEngineGraphics");
        return true;
    };
    services.loadFirstScene = [](bool) -> AsyncOperation* {
        gControllerPlayer.calls.push_back("loadFirstScene");
        return nullptr;
    };
    // Not journalled, like the splash frame and the runtime's initialisation, so these calls do
    // not disturb a test that expects exactly {"loop"}.
    services.updatePreloading = [] {};
    services.loop = [] { gControllerPlayer.calls.push_back("loop"); };
    services.renderSplashFrame = [](bool) {};
    services.cleanup = [](bool) {
        gControllerPlayer.calls.push_back("cleanup");
        return true;
    };
    services.getPause = [] { return gControllerPlayer.pause; };
    // The state is stored as well as journalled, so getPause answers with what was last set.
    services.setPause = [](int32_t state, bool) {
        gControllerPlayer.calls.push_back("setPause " + std::to_string(state));
        gControllerPlayer.pause = state;
    };
    services.setFocus = [](bool focus, bool) { gControllerPlayer.calls.push_back(focus ? "setFocus 1" : "setFocus 0"); };
    services.lowMemory = [] { gControllerPlayer.calls.push_back("lowMemory"); };
    services.setAbsoluteURL = [](const char* url) { gControllerPlayer.calls.push_back(std::string("setAbsoluteURL ") + url); };
    services.getTargetFrameRate = [] { return gControllerPlayer.targetFrameRate; };
    services.isQuitRequested = [] { return false; };
    services.isStopRequested = [] { return false; };
    services.getPlayerSettings = [](PlayerSettingsForPlatform& out) {
        // The settings are reset to their defaults first, so only the background behaviour can
        // vary between tests.
        out = PlayerSettingsForPlatform();
        out.iosUseCustomAppBackgroundBehavior = gControllerPlayer.customBackground;
        return true;
    };
    return services;
}

class AppControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh journal comes first, because the entries installed below write into it.
        gControllerPlayer = ControllerPlayerJournal();
        m_Services = MakeControllerTestPlayer();
        // The table is a member so that its address stays valid until TearDown passes null.
        SetPlayerServicesForTests(&m_Services);
        // An exit becomes a journal entry such as "exit 0", and the test process goes on.
        SetProcessExitHook([](int32_t status) { gControllerPlayer.calls.push_back("exit " + std::to_string(status)); });
        m_PreviousAssertionHandler = SetShellAssertionHandler([](const char* text) { throw std::logic_error(text); });
        ResetEverything();
    }

    void TearDown() override
    {
        // Called directly and not through the table, so it leaves no journal entry.
        DestroyGfxDevice();
        ResetEverything();
        SetShellAssertionHandler(m_PreviousAssertionHandler);
        ResetProcessExitHookForTests();
        SetPlayerServicesForTests(nullptr);
    }

    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        // The swap leaves the journal empty, so each call returns only what happened since the one
        // before.
        calls.swap(gControllerPlayer.calls);
        return calls;
    }

private:
    static void ResetEverything()
    {
        ResetEngineEntryForTests();
        ResetAppControllerForTests();
        KeyboardDelegate::DestroyForTests();
        ResetShellRunLoopForTests();
        ResetShellNotificationsForTests();
        ResetShellClockForTests();
        ShellScreen::ResetForTests();
        ShellDisplayLink::ResetForTests();
        ResetProcessorCountForTests();
        // No context can be made until a test sets a factory of its own.
        SetShellGLContextFactory(nullptr);
    }

    PlayerServices m_Services{};
    ShellAssertionHandler m_PreviousAssertionHandler = nullptr;
};
