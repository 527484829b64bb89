// The player's pause, focus, low-memory and quit notices over the object
// model with the managers they consult.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
// A script's quit-request handler that refuses, and its delegate class.
struct PlayerQuitRefuser : KavexObject
{
    // The player takes a false answer as "do not quit", and the quit test relies on this whenever
    // the quit is not forced.
    static bool Refuse() { return false; }
};
struct PlayerQuitRequestHandler : System::MulticastDelegate {};

// Counts the video-texture shutdown walks the player asks for.
struct ShutdownCountingAudio : IAudio
{
    // Only counts. The quit test expects 0 after a refused quit and 1 after a forced one.
    void ShutdownVideoTextures() override { ++shutdowns; }
    int shutdowns = 0;
};
} // namespace

// SetPlayerQuitRefused reaches both classes through gKavexClassSlot and looks the method up by the
// string "Refuse", so the method name registered here and that string have to stay equal.
KX_CLASS("PlayerTests.dll", "PlayerTests", "PlayerQuitRefuser", PlayerQuitRefuser, KavexObject)
    KX_STATIC(Refuse)
KX_END()

KX_CLASS("PlayerTests.dll", "PlayerTests", "PlayerQuitRequestHandler", PlayerQuitRequestHandler, System::MulticastDelegate)
KX_END()

namespace
{
// Application.quitRequestHandler: a refusing script, or none.
void SetPlayerQuitRefused(bool refused)
{
    // Writes straight into the static field's storage. The value belongs to the scripting class
    // and not to the fixture, so it lasts beyond a test until it is written again; TearDown
    // therefore sets it back to null.
    KavexClass* application = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "Application");
    auto* field = static_cast<System::Delegate**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(application, "quitRequestHandler")));
    *field = refused ? CorlibDelegateCreate(gKavexClassSlot<PlayerQuitRequestHandler>, nullptr,
                                            FindKavexMethod(gKavexClassSlot<PlayerQuitRefuser>, "Refuse"))
                     : nullptr;
}

// One log for message handlers and global callbacks alike, in the order they ran. It is global
// because the callbacks are plain functions or captureless lambdas that get no pointer to the
// fixture.
std::vector<std::string> gPlayerMessages;
Type gPlayerListenerType;

class PlayerListener : public Component
{
public:
    PlayerListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // The static and the virtual getter return the address of the same Type. The handlers are
    // registered under that address too, so all three must agree for a message to reach the
    // listener.
    static const Type* GetClassType() { return &gPlayerListenerType; }
    const Type* GetType() const override { return &gPlayerListenerType; }
};

// Adds the value only when the message carries a parameter type: focus gives "focus true" or
// "focus false", while quit has no parameter and gives just "quit".
void RecordPlayerMessage(const char* name, MessageData& data)
{
    gPlayerMessages.push_back(std::string(name) + (data.type ? (data.value ? " true" : " false") : ""));
}

void RegisterPlayerListenerHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    const Type* boolean = GetMessageParameterType(kMessageParameterBool);
    handler.RegisterMessageCallback(&gPlayerListenerType, kOnApplicationFocus,
                                    [](Object*, int32_t, MessageData& d) { RecordPlayerMessage("focus", d); }, boolean);
    handler.RegisterMessageCallback(&gPlayerListenerType, kOnApplicationQuit,
                                    [](Object*, int32_t, MessageData& d) { RecordPlayerMessage("quit", d); }, nullptr);
}

// A named function and not a lambda, because TearDown has to hand the same pointer to Unregister.
void RecordPauseChanged(bool paused)
{
    gPlayerMessages.push_back(paused ? "pause changed true" : "pause changed false");
}

void RecordLowMemory()
{
    gPlayerMessages.push_back("low memory");
}

class PlayerTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gPlayerListenerType, Component::GetClassType(), "PlayerListener", "", 5791, 64, false);
        desc.init.factory = &ProduceObjectOfClass<PlayerListener>;
        // The message handlers are hooked up as part of the type's own class initialisation, so
        // SetUp does not call this function itself.
        desc.initializeClass = &RegisterPlayerListenerHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        // The quit request asks the scripts' Application class.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        TransformTest::SetUp();
        gPlayerMessages.clear();
        // The player's state is global, so pause, focus and quit flags set by an earlier test
        // would otherwise decide the first checks of the next one.
        ResetPlayerStateForTests();
        // A playing graph whose playable counts the director's pause notices.
        m_Graph = std::make_unique<TestPlayableGraph>();
        // The graph owns the playable and this is only a borrowed pointer; it must not be used
        // once TearDown has reset m_Graph.
        m_Listener = (*m_Graph)->CreatePlayable<RecordingPlayable>();
        (*m_Graph)->CreateOutput<RecordingOutput>(kPlayableDataAny)->SetSourcePlayable(m_Listener);
        (*m_Graph)->Play();
        GetDirectorManager().DrainCommands();
        CreateScreenManager();
        Make("Listener")->GetGameObject().AddComponentInternal(NewRegisteredObject<PlayerListener>());
        // The second listener sits on an inactive game object and writes to the same log. If a
        // notice reached it as well, the log would hold "quit" twice where the tests expect it
        // once.
        Make("Asleep", nullptr, false)->GetGameObject().AddComponentInternal(NewRegisteredObject<PlayerListener>());
        // The pause and quit paths look at these managers. Both tests later empty one of the slots
        // to see what happens without it, so each test needs its own set.
        SetManagerAtIndex(kManagerBuildSettings, NewRegisteredObject<BuildSettings>());
        SetManagerAtIndex(kManagerPlayerSettings, NewRegisteredObject<PlayerSettings>());
        SetManagerAtIndex(kManagerInputManager, NewRegisteredObject<InputManager>());
        GlobalCallbacks::Get().playerPauseChanged.Register(&RecordPauseChanged);
        GlobalCallbacks::Get().lowMemory.Register(&RecordLowMemory);
    }
    void TearDown() override
    {
        // The callback lists are global and outlive the fixture; a callback left in them would go
        // on writing to the log during other tests.
        GlobalCallbacks::Get().playerPauseChanged.Unregister(&RecordPauseChanged);
        GlobalCallbacks::Get().lowMemory.Unregister(&RecordLowMemory);
        for (int32_t index : {kManagerBuildSettings, kManagerPlayerSettings, kManagerInputManager})
            SetManagerAtIndex(index, nullptr);
        SetPlayerQuitRefused(false);
        DestroyScreenManager();
        ResetPlayerStateForTests();
        // The graph goes before the base TearDown takes down the object model it was built on.
        m_Graph.reset();
        TransformTest::TearDown();
    }
    int DirectorNotices() const { return static_cast<int>(m_Listener->m_Pauses.size()); }

    std::unique_ptr<TestPlayableGraph> m_Graph;
    RecordingPlayable* m_Listener = nullptr;
};

// In the table 0 is running, 1 pausing and 2 paused. A repeated state and a step back from paused
// to pausing are both ignored; the callback fires on reaching paused and on resuming, whereas the
// director also hears of pausing.
TEST_F(PlayerTest, PauseChangesFollowTheirRules)
{
    struct Step
    {
        int32_t state;
        int32_t expectedState;
        std::vector<std::string> fired;
        // A running total for the case, since m_Pauses is cleared per case and not per step.
        // Pausing and then paused gives 1 and then 2, though only the second step fires the
        // callback.
        int directorNotices;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pause then pause again: the second changes nothing", {{2, 2, {"pause changed true"}, 1}, {2, 2, {}, 1}}},
        {"pausing while paused is refused", {{2, 2, {"pause changed true"}, 1}, {1, 2, {}, 1}}},
        {"pausing from running tells the director but fires nothing", {{1, 1, {}, 1}, {2, 2, {"pause changed true"}, 2}}},
        {"resume fires with false", {{2, 2, {"pause changed true"}, 1}, {0, 0, {"pause changed false"}, 2}}},
    };
    for (const Case& c : cases)
    {
        ResetPlayerStateForTests();
        m_Listener->m_Pauses.clear();
        for (const Step& step : c.steps)
        {
            // Cleared before every step, so that fired lists just what this one step caused.
            gPlayerMessages.clear();
            SetPlayerPause(step.state, true);
            EXPECT_EQ(GetPlayerPause(), step.expectedState) << c.name;
            EXPECT_EQ(gPlayerMessages, step.fired) << c.name;
            EXPECT_EQ(DirectorNotices(), step.directorNotices) << c.name;
        }
    }

    // Paused hides the cursor and takes away the running reason to lock it.
    ResetPlayerStateForTests();
    SetPlayerPause(kPlayerPaused, false);
    EXPECT_FALSE(GetScreenManager().GetCursorVisible());
    // Only the bit with value 2 is compared, because the same mask carries other reasons, such as
    // the 16 that follows focus.
    EXPECT_EQ(GetScreenManager().GetCursorLockAllowedBits() & 2, 0);
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(GetScreenManager().GetCursorLockAllowedBits() & 2, 2);
    EXPECT_FALSE(GetDirectorManager().IsApplicationPaused());
    EXPECT_EQ(m_Listener->m_Pauses.back(), false);

    // Without build settings nothing happens.
    SetManagerAtIndex(kManagerBuildSettings, nullptr);
    // The request for paused is dropped as a whole: the state stays at running, where the lines
    // above left it.
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}

TEST_F(PlayerTest, FocusLowMemoryAndQuitNotices)
{
    struct Case
    {
        bool focus;
        bool force;
        std::vector<std::string> messages;
        bool focusAfter;
    };
    // The rows share one player state and are not reset in between, so their order matters. Focus
    // starts out true, the third row loses it, the fourth repeats the loss and sends nothing, and
    // the fifth gains it back.
    const Case cases[] = {
        {true, false, {}, true},                 // unchanged: only the cursor-lock permission
        {true, true, {"focus true"}, true},      // forced: sent again
        {false, false, {"focus false"}, false},  // lost: only active game objects hear it
        {false, false, {}, false},
        {true, false, {"focus true"}, true},
    };
    for (const Case& c : cases)
    {
        gPlayerMessages.clear();
        SetPlayerFocus(c.focus, c.force);
        EXPECT_EQ(gPlayerMessages, c.messages) << c.focus << c.force;
        EXPECT_EQ(GetPlayerFocus(), c.focusAfter);
        // This bit follows the requested focus in every row, including the unchanged ones that
        // send no message.
        EXPECT_EQ(GetScreenManager().GetCursorLockAllowedBits() & 16, c.focus ? 16 : 0);
    }

    gPlayerMessages.clear();
    PlayerLowMemory();
    EXPECT_EQ(gPlayerMessages, std::vector<std::string>{"low memory"});

    // A script that does not want to quit refuses a quit that is not
    // forced, after the message went out.
    // The video textures shut down only when the quit goes ahead.
    ShutdownCountingAudio audio;
    IAudio* previousAudio = GetIAudio();
    // The audio interface is a global pointer and this object lives on the stack, so the previous
    // one has to be put back before the test returns. The checks in between are EXPECTs, which do
    // not leave the test early.
    SetIAudio(&audio);
    SetPlayerQuitRefused(true);
    gPlayerMessages.clear();
    // The listeners are told before the script is asked, so "quit" is in the log although the
    // answer is no and neither flag is set.
    EXPECT_FALSE(NotifyPlayerQuit(false));
    EXPECT_EQ(audio.shutdowns, 0);
    EXPECT_EQ(gPlayerMessages, std::vector<std::string>{"quit"});
    EXPECT_FALSE(IsPlayerQuitRequested());
    EXPECT_FALSE(IsPlayerStopRequested());
    EXPECT_TRUE(GetScreenManager().GetCursorVisible());

    // Forced: the message, both flags with exit code 0, the cursor reset.
    gPlayerMessages.clear();
    EXPECT_TRUE(NotifyPlayerQuit(true));
    EXPECT_EQ(audio.shutdowns, 1);
    SetIAudio(previousAudio);
    EXPECT_EQ(gPlayerMessages, std::vector<std::string>{"quit"});
    EXPECT_TRUE(IsPlayerQuitRequested());
    EXPECT_TRUE(IsPlayerStopRequested());
    EXPECT_EQ(GetPlayerExitCode(), 0);
    EXPECT_FALSE(GetScreenManager().GetCursorVisible());
    EXPECT_EQ(GetScreenManager().GetCursorUpdateCount(), 1u);

    // Without player settings the quit is accepted untold.
    gPlayerMessages.clear();
    // The refusing handler is still installed here, so the accepted quit shows that without player
    // settings the script's answer does not count.
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_TRUE(gPlayerMessages.empty());

    // PlayerCleanup keeps the player running when the quit is refused.
    SetManagerAtIndex(kManagerPlayerSettings, NewRegisteredObject<PlayerSettings>());
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    // Nobody refuses: the quit goes ahead.
    SetPlayerQuitRefused(false);
    gPlayerMessages.clear();
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_EQ(gPlayerMessages, std::vector<std::string>{"quit"});
    EXPECT_TRUE(IsPlayerQuitRequested());
}
} // namespace
