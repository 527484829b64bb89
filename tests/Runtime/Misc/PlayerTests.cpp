// The player's lifecycle functions as they stand: pause states, focus
// changes, the frame's deferred platform events and the quit message.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/iPhonePlayer/DeferredPlayerEvents.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/Player.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
std::vector<std::string> gMessages;
Type gListenerType;

// Hears the application messages of its game object.
class Listener : public Component
{
public:
    Listener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gListenerType; }
    const Type* GetType() const override { return &gListenerType; }
};

void Record(const char* name, MessageData& data)
{
    gMessages.push_back(std::string(name) + (data.type ? (data.value ? " true" : " false") : ""));
}

void RegisterPlayerTestHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    const Type* boolean = GetMessageParameterType(kMessageParameterBool);
    handler.RegisterMessageCallback(&gListenerType, kOnApplicationPause, [](Object*, int32_t, MessageData& d) { Record("pause", d); }, boolean);
    handler.RegisterMessageCallback(&gListenerType, kOnApplicationFocus, [](Object*, int32_t, MessageData& d) { Record("focus", d); }, boolean);
    handler.RegisterMessageCallback(&gListenerType, kOnApplicationQuit, [](Object*, int32_t, MessageData& d) { Record("quit", d); }, nullptr);
}

class PlayerTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gListenerType, Component::GetClassType(), "PlayerListener", "", 5791, 64, false);
        desc.init.factory = &ProduceObjectOfClass<Listener>;
        desc.initializeClass = &RegisterPlayerTestHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        TransformTest::SetUp();
        gMessages.clear();
        ResetPlayerStateForTests();
        ResetDeferredPlayerEventsForTests();
        Make("Listener")->GetGameObject().AddComponentInternal(NewRegisteredObject<Listener>());
        Make("Asleep", nullptr, false)->GetGameObject().AddComponentInternal(NewRegisteredObject<Listener>());
    }
    void TearDown() override
    {
        ResetPlayerStateForTests();
        ResetDeferredPlayerEventsForTests();
        TransformTest::TearDown();
    }
};

TEST_F(PlayerTest, PauseStatesAndFocusChanges)
{
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerPause(kPlayerPausing, true); // not while paused
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    EXPECT_TRUE(GetPlayerFocus());
    SetPlayerFocus(true, false); // unchanged: nothing
    SetPlayerFocus(false, false);
    SetPlayerFocus(false, false);
    SetPlayerFocus(false, true); // forced
    EXPECT_FALSE(GetPlayerFocus());
    EXPECT_EQ(gMessages, (std::vector<std::string>{"focus false", "focus false"}));
}

TEST_F(PlayerTest, AFrameDeliversTheQueuedPauseThenResumeAndTheCleanupSaysQuit)
{
    QueueApplicationPauseEvent();
    QueueApplicationResumeEvent();
    PlayerLoop();
    PlayerLoop();
    EXPECT_FALSE(IsApplicationPauseQueued());
    EXPECT_FALSE(IsApplicationResumeQueued());
    EXPECT_EQ(gMessages, (std::vector<std::string>{"pause true", "pause false"}));

    gMessages.clear();
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(gMessages, std::vector<std::string>{"quit"}) << "only active game objects hear it";
    EXPECT_EQ(PlayerLoadFirstScene(false), nullptr);
    EXPECT_TRUE(PlayerInitEngineGraphics());
}
} // namespace
