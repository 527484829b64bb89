// The module's start publishes its interface, hooks, manager and display
// states; its stop takes them all back, and does nothing without a start.
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Kavex/KavexGUIHooks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Platform/Kavex/KavexApi.h"

namespace IMGUIModuleTests
{
using namespace IMGUI;

// True when the interface, the manager, the player loop hook and the script hooks are in place
// together. False therefore means that one or more is missing, not that they are all gone.
bool IsRunning()
{
    const KavexGUIHooks* hooks = GetKavexGUIHooks();
    return GetIMGUIModule() && GetGUIManager() && GetPlayerLoopSystemTable().hooks.perDisplayGUI && hooks && hooks->callOnGUI &&
           hooks->registerBehaviour;
}

TEST(IMGUIModule, StartPublishesEverythingAndStopTakesItBack)
{
    // The module is process-wide, so the test insists on a stopped one before it tries a stop
    // without a start.
    ASSERT_FALSE(IsRunning());
    IMGUIModuleShutdown();
    EXPECT_FALSE(IsRunning());

    IMGUIModuleStartup();
    ASSERT_TRUE(IsRunning());
    ScriptingClassPtr styleClass = GetIMGUIModule()->GetGUIStyleClass();
    ASSERT_NE(styleClass, nullptr) << "the managed style class is published";
    EXPECT_STREQ(KavexClassGetName(styleClass), "GUIStyle");
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
    {
        const GUIState* state = GetGUIStateForDisplay(d);
        ASSERT_NE(state, nullptr);
        // Each display has its own state with an event of its own that carries the display's
        // index.
        EXPECT_TRUE(state->ownsCurrentEvent);
        EXPECT_EQ(state->currentEvent->displayIndex, d);
    }
    EXPECT_EQ(GetIMGUIModule()->GetGUITargetDisplays(nullptr), 1u);

    // Between a domain's unload and the next manager's readiness the shared state is suspended,
    // while the module keeps running.
    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    EXPECT_TRUE(GetSharedGUIState().suspended);
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    EXPECT_FALSE(GetSharedGUIState().suspended);

    IMGUIModuleShutdown();
    EXPECT_FALSE(IsRunning());
    EXPECT_EQ(GetGUIStateForDisplay(0), nullptr);
    // The hook table itself stays published after the stop, so a block may still be freed late.
    ASSERT_NE(GetKavexGUIHooks(), nullptr);
    EXPECT_NE(GetKavexGUIHooks()->destroyBlock, nullptr) << "blocks made while running are still freed";
}
} // namespace IMGUIModuleTests
