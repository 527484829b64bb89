// Scripted behaviours with OnGUI under the running module: they register
// instead of being reported stripped, their OnGUI runs inside the GUI
// brackets, a suspended GUI runs none, and an exception is either taken by
// the managed GUI or logged with the behaviour.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Runtime/Kavex/KavexBehaviourTestsFixture.h"
#include "tests/Support/LogCapture.h"

namespace ScriptedOnGUITests
{
using namespace KavexBehaviourTesting;

// The scripts and the replaced begin and end callbacks all append to gGUICalls, so a single
// ordered list shows whether each OnGUI ran between its brackets. Send pushes one event through
// the GUI manager and returns the type the event ended up with, which tells whether a script used
// it. The fixture installs the callbacks after the module has started and removes them before it
// shuts down.
std::vector<std::string> gGUICalls;
// The answer of the endGUIFromException callback: true means the managed GUI took the exception,
// false leaves it to be logged.
bool gAcceptException = false;

struct DrawingGUIScript : QuarnEngine::KavexBehaviour
{
    void OnGUI()
    {
        IMGUI::GUIState& state = IMGUI::GetGUIState();
        // Recorded before the type is overwritten below, so the list shows what the script
        // received and not what it left behind.
        gGUICalls.push_back("OnGUI:" + std::to_string(state.currentEvent->type));
        if (state.currentEvent->type == IMGUI::kEventMouseDown)
            state.currentEvent->type = IMGUI::kEventUsed;
    }
};

struct ThrowingGUIScript : QuarnEngine::KavexBehaviour
{
    void OnGUI()
    {
        gGUICalls.push_back("throw");
        Scripting::RaiseManagedException(Scripting::CreateArgumentException("from OnGUI"));
    }
};

class ScriptedOnGUITest : public KavexBehaviourTest
{
protected:
    void SetUp() override
    {
        KavexBehaviourTest::SetUp();
        IMGUIModuleStartup();
        IMGUI::GUIScriptCalls calls;
        calls.beginGUI = [](int32_t, int32_t, int32_t layoutType) { gGUICalls.push_back("begin:" + std::to_string(layoutType)); };
        calls.endGUI = [](int32_t) { gGUICalls.push_back("end"); };
        // Adds no entry of its own, so a round that ended through an exception appears as a
        // "begin" without an "end".
        calls.endGUIFromException = [](ScriptingObjectPtr) { return gAcceptException; };
        IMGUI::SetGUIScriptCalls(&calls);
        gGUICalls.clear();
        gAcceptException = false;
    }
    void TearDown() override
    {
        IMGUI::SetGUIScriptCalls(nullptr);
        IMGUIModuleShutdown();
        KavexBehaviourTest::TearDown();
    }
    int64_t Send(int64_t type)
    {
        InputEvent event(0);
        event.type = type;
        // Cleared for each event, so a test sees only the calls caused by the event it has just
        // sent.
        gGUICalls.clear();
        IMGUI::GetGUIManager()->DoGUIEvent(event, type == IMGUI::kEventRepaint ? IMGUI::GUIManager::Mode::kRepaint
                                                                                 : IMGUI::GUIManager::Mode::kInput);
        return event.type;
    }
};

TEST_F(ScriptedOnGUITest, RegisteredBehavioursRunOnGUIInsideTheBrackets)
{
    {
        ScopedConsoleCapture console;
        Make("DrawingGUIScript");
        EXPECT_EQ(console.Text().find("IMGUI module is stripped"), std::string::npos);
    }
    Frame();
    EXPECT_EQ(Send(IMGUI::kEventRepaint), IMGUI::kEventRepaint);
    // One event reaches OnGUI in two bracketed rounds, first as type 8 and then with the type that
    // was sent.
    EXPECT_EQ(gGUICalls, (Calls{"begin:1", "OnGUI:8", "end", "begin:1", "OnGUI:7", "end"}));
    EXPECT_EQ(Send(IMGUI::kEventMouseDown), IMGUI::kEventUsed);

    IMGUI::GetSharedGUIState().suspended = true;
    // The type comes back unchanged because no script ran to use the event, and the empty list
    // below shows that the brackets were skipped too.
    EXPECT_EQ(Send(IMGUI::kEventMouseDown), IMGUI::kEventMouseDown);
    EXPECT_TRUE(gGUICalls.empty());
    IMGUI::GetSharedGUIState().suspended = false;
}

TEST_F(ScriptedOnGUITest, AnExceptionIsTakenByTheGUIOrLoggedAndLaterBehavioursStillRun)
{
    Make("ThrowingGUIScript");
    Make("DrawingGUIScript");
    Frame();
    for (bool accepted : {true, false})
    {
        gAcceptException = accepted;
        ScopedLogCapture log;
        EXPECT_EQ(Send(IMGUI::kEventMouseDown), IMGUI::kEventUsed) << accepted;
        // The throwing script has no "end" in either round, yet the second script still gets its
        // complete bracket both times and uses the event in the second round.
        EXPECT_EQ(gGUICalls, (Calls{"begin:1", "throw", "begin:1", "OnGUI:8", "end", "begin:1", "throw", "begin:1", "OnGUI:0", "end"}))
            << accepted;
        // The script throws once per round, so a refused exception is logged twice for one event
        // and an accepted one not at all.
        EXPECT_EQ(log.CountContaining("from OnGUI"), accepted ? 0u : 2u) << accepted;
    }
}
} // namespace ScriptedOnGUITests

using namespace ScriptedOnGUITests;

// The struct names are written unqualified, which depends on the using directive above. The quoted
// names are the ones the tests pass to Make.
KX_CLASS(KavexTests::kImage, "KavexTests", "DrawingGUIScript", DrawingGUIScript, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnGUI)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "ThrowingGUIScript", ThrowingGUIScript, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnGUI)
KX_END()
