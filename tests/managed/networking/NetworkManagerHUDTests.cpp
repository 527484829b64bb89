// The network manager's panel: where its controls go in each state, what
// its buttons and keys start and stop, and the match-making service choice.
#include <ostream>
#include <string>
#include <vector>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkGUIControls.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerHUD.h"
#include "managed/networking/ReplicationServer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

namespace NetworkingTests
{
namespace
{
using HUD = Net::NetworkManagerHUD;

// One control the panel drew.
struct Drawn
{
    // One of "label", "box", "button" or "field". The lambdas in Recorder::kControls and the
    // helpers below must spell it alike, since equality compares it as text.
    std::string kind;
    float x, y, width, height;
    // Exact float comparison works because the coordinates used here are small whole numbers,
    // which a float holds without rounding, even after the offset test adds 35 and 70.
    bool operator==(const Drawn& other) const
    {
        return kind == other.kind && x == other.x && y == other.y && width == other.width && height == other.height;
    }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Drawn.
// Without it a failed comparison would print raw bytes instead of positions.
void PrintTo(const Drawn& drawn, std::ostream* out)
{
    *out << drawn.kind << " (" << drawn.x << ", " << drawn.y << ") " << drawn.width << "x" << drawn.height;
}

// The helpers fix the height, 20 here and 25 for a box, so a change of height in the panel fails
// the layout tests as well.
Drawn Button(float x, float y, float width = 200) { return {"button", x, y, width, 20}; }
Drawn Label(float x, float y, float width = 200) { return {"label", x, y, width, 20}; }
Drawn Field(float x, float y, float width) { return {"field", x, y, width, 20}; }
Drawn Box(float x, float y, float width) { return {"box", x, y, width, 25}; }

// Records every control; the button at the pressed position answers true,
// and text fields answer the edit when one is set.
struct Recorder
{
    // Static because the lambdas in kControls capture nothing and have no object to reach. The
    // state therefore outlives a test, and SetUp has to reset it.
    static std::vector<Drawn> drawn;
    // The position of the button that answers true. At -1 nothing is pressed, since no control in
    // the expected layouts lies at a negative coordinate.
    static float pressX, pressY;
    static KavexString* edit;

    // Keeps the kind and rectangle and leaves the text out, so the tests pin down the layout and
    // not the wording.
    static void Record(const char* kind, QuarnEngine::Rect position)
    {
        drawn.push_back({kind, position.m_X, position.m_Y, position.m_Width, position.m_Height});
    }
    // The entries are matched by position: label, box, button, field. Label and box have the same
    // signature, so swapping them would still compile and merely record the wrong kind.
    static constexpr Net::NetworkGUIControls kControls = {
        [](QuarnEngine::Rect position, KavexString*) { Record("label", position); },
        [](QuarnEngine::Rect position, KavexString*) { Record("box", position); },
        [](QuarnEngine::Rect position, KavexString*) {
            // Recorded before the answer is given, so a pressed button is in the list too.
            Record("button", position);
            // Only the top left corner identifies a button; its width is not compared. Pressing
            // (10, 64) on the idle panel hits the client button and not the field at (110, 64).
            return position.m_X == pressX && position.m_Y == pressY;
        },
        [](QuarnEngine::Rect position, KavexString* text) {
            Record("field", position);
            // While an edit is set, every field drawn in the event answers it. Otherwise a field
            // hands back the text it was given, which stands for a user who typed nothing.
            return edit ? edit : text;
        },
    };
};
std::vector<Drawn> Recorder::drawn;
float Recorder::pressX = -1, Recorder::pressY = -1;
KavexString* Recorder::edit = nullptr;

// What a coroutine of the match service was started for.
int32_t gMatchRequests = 0;

class NetworkManagerHUDTest : public ReplicationServerTest
{
protected:
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        // The match service is a component of the transport module's assembly.
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                               {"QuarnEngine.CoreModule.dll", 2},
                                               {QuarnEngine::kAnimationModuleImage, 2},
                                               {kPYLNModuleImage, 2},
                                               {kNetworkingImage, 0},
                                               {kNetworkingTestsImage, 0}});
        // Done here as well as in TearDown, so that the manager created below starts without an
        // instance, address or scene name from an earlier test.
        ResetManagerStatics();
        // Removing the match service is the engine's deferred destroy.
        SetIsWorldPlaying(true);
        Recorder::drawn.clear();
        Recorder::pressX = Recorder::pressY = -1;
        Recorder::edit = nullptr;
        // The table is handed over by address; being a static constant, it outlives each test that
        // draws with it.
        Net::NetworkSetGUIControlsForTests(&Recorder::kControls);
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        gMatchRequests = 0;
        // Counts the request and starts nothing, so no reply arrives and matchList stays as the
        // test left it. That is why ListTwoMatches fills the list by hand.
        Net::MatchmakerSetCoroutineStarterForTests([](Net::MatchmakerClient*, KavexObject*) -> KavexObject* {
            ++gMatchRequests;
            return nullptr;
        });
        // The manager has to exist before the panel is added, because the panel looks for it on
        // its own game object when it awakes.
        m_Network = static_cast<Net::NetworkManager*>(NewComponent("manager", kNetworkingImage, "QuarnEngine.Networking", "NetworkManager"));
        m_HUD = AddHUD(Net::NetworkGameObjectOf(m_Network));
    }
    void TearDown() override
    {
        // Runs first, while the world still counts as playing, because removing the service is a
        // deferred destroy. Tests that did not start a service, or have stopped it, skip this.
        if (m_Network->matchService)
            m_Network->StopMatchService();
        Net::MatchmakerSetCoroutineStarterForTests(nullptr);
        // Takes back the platform set by the web platform test, so the following tests see the
        // usual panel.
        Net::PYLNModuleSetPlatformForTests(-1);
        SetManagerAtIndex(kManagerInputManager, nullptr);
        Net::NetworkSetGUIControlsForTests(nullptr);
        ResetManagerStatics();
        SetIsWorldPlaying(false);
        ReplicationServerTest::TearDown();
    }
    static void ResetManagerStatics()
    {
        Net::NetworkManager::s_Instance = nullptr;
        Net::NetworkManager::s_LastAddress = nullptr;
        Net::NetworkManager::s_CurrentSceneName = nullptr;
        Net::NetworkManager::s_SceneLoad = nullptr;
        Net::NetworkManager::ClearStartPoints();
    }
    // Adds the panel through the engine's own add-component call, so it awakes as a real component
    // would. A warning about a missing manager is thus logged during this call.
    static HUD* AddHUD(KavexObject* gameObject)
    {
        static const KavexInternalCallSite<QuarnEngine::Component*(QuarnEngine::GameObject*, KavexTypeObject*)> addComponent(
            &gKavexClassSlot<QuarnEngine::GameObject>, "Internal_AddComponentWithType", 1);
        return static_cast<HUD*>(addComponent(static_cast<QuarnEngine::GameObject*>(gameObject),
                                              reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<HUD>))));
    }

    // One GUI event of the panel: what it drew.
    std::vector<Drawn> Draw()
    {
        // Clearing first limits the result to a single event. The list is returned as a copy, so a
        // test can keep one layout and compare it with a later one.
        Recorder::drawn.clear();
        m_HUD->OnGUI();
        return Recorder::drawn;
    }
    // One GUI event with the button at (x, y) pressed.
    void Press(float x, float y)
    {
        // The press lasts for one event and is then set back to -1, so a following Draw shows the
        // new state without pressing whatever has moved to the same place.
        Recorder::pressX = x;
        Recorder::pressY = y;
        Draw();
        Recorder::pressX = Recorder::pressY = -1;
    }
    // One frame with the key pressed in it.
    void PressKey(int32_t key, HUD* hud = nullptr)
    {
        // The order makes one complete key press: down, seen by Update, up, end of frame. Ending
        // the frame keeps this key from counting in the next PressKey, which matters where a test
        // presses several keys in a row.
        m_Input->SetKeyState(key, true);
        (hud ? hud : m_HUD)->Update();
        m_Input->SetKeyState(key, false);
        m_Input->EndFrame();
    }
    // A client whose connection is made and connected, or still connecting.
    void GiveClient(bool connected)
    {
        Net::PeerConnection* connection = ReadyConnection(1);
        // The ready mark is taken off so that a test can watch the panel's ready button do its
        // work.
        connection->m_IsReady = false;
        Net::NetworkClientCore* client = Net::NetworkClientCore::New(connection);
        if (!connected)
            client->m_State = int32_t(Net::ClientState::Connecting);
        // The store goes through the write barrier because native code is putting a managed
        // reference into a managed object, and the collector has to learn of it.
        KavexGCWriteBarrier(&m_Network->client, client);
    }
    // A match-making service with two listed matches.
    void ListTwoMatches()
    {
        // The service has to run as well, since the list belongs to the match-making part of the
        // panel.
        m_Network->StartMatchService();
        auto* list = static_cast<Net::MatchSummaryList*>(KavexObjectNew(gKavexClassSlot<Net::MatchSummaryList>));
        for (const char* name : {"first", "second"})
        {
            auto* summary = static_cast<Net::MatchSummary*>(KavexObjectNew(gKavexClassSlot<Net::MatchSummary>));
            summary->name = KavexStringNew(name);
            // The count is read before the match is added, so "first" gets 10 and "second" gets
            // 11.
            summary->networkId = list->get_Count() + 10;
            list->Add(summary);
        }
        KavexGCWriteBarrier(&m_Network->matchList, list);
    }
    // A null string becomes "<null>", so an unset field fails a comparison with a readable message
    // instead of being dereferenced.
    static std::string Text(KavexString* text) { return text ? CorlibStringToUTF8(text) : std::string("<null>"); }

    InputManager* m_Input = nullptr;
    Net::NetworkManager* m_Network = nullptr;
    HUD* m_HUD = nullptr;
};

TEST_F(NetworkManagerHUDTest, OnAwakeTheHUDFindsTheManagerOfItsGameObjectAndShowsItsPanelAtOffsetZero)
{
    EXPECT_EQ(m_HUD->targetManager, m_Network);
    EXPECT_TRUE(m_HUD->showPanel);
    EXPECT_EQ(m_HUD->panelOffsetX, 0);
    EXPECT_EQ(m_HUD->panelOffsetY, 0);
}

TEST_F(NetworkManagerHUDTest, WithoutAManagerTheHUDWarnsOnceDrawsNothingAndIgnoresTheKeys)
{
    // A start position is used merely to get a game object that carries no network manager.
    KavexObject* alone = NewComponent("alone", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    ScopedLogCapture capture;
    HUD* hud = AddHUD(Net::NetworkGameObjectOf(alone));
    EXPECT_EQ(capture.Count(), 1u);
    // OnGUI is called directly here because Draw works on m_HUD, so the clearing that Draw would
    // do is done by hand.
    Recorder::drawn.clear();
    hud->OnGUI();
    PressKey(HUD::kServerKey, hud);
    EXPECT_TRUE(Recorder::drawn.empty());
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
}

TEST_F(NetworkManagerHUDTest, AtOffsetZeroWithNothingRunningThePanelHasHostClientAddressServerAndMatchMakingAndTheFieldEditsTheAddress)
{
    // Rows are 24 apart from 40 on, with the client button and the address field sharing the row
    // at 64. Match-making follows after a wider gap of 34, at 122.
    const std::vector<Drawn> expected = {Button(10, 40), Button(10, 64, 105), Field(110, 64, 95), Button(10, 88), Button(10, 122)};
    EXPECT_EQ(Draw(), expected);

    Recorder::edit = KavexStringNew("10.1.2.3");
    Draw();
    EXPECT_EQ(Text(m_Network->m_HostAddress), "10.1.2.3") << "the field edits the manager's address";
}

TEST_F(NetworkManagerHUDTest, APanelOffsetMovesEveryRectangle)
{
    // The idle panel, and the match-making block with the service choice open.
    for (bool matchMaking : {false, true})
    {
        if (matchMaking)
        {
            // The service stays on after this, so the idle panel has to be the first pass of the
            // loop.
            m_Network->StartMatchService();
            m_HUD->m_ShowServerChoice = true;
        }
        // The second pass begins with the offsets of the first, so they are set back before the
        // reference layout is drawn.
        m_HUD->panelOffsetX = 0;
        m_HUD->panelOffsetY = 0;
        const std::vector<Drawn> atZero = Draw();
        m_HUD->panelOffsetX = 35;
        m_HUD->panelOffsetY = 70;
        const std::vector<Drawn> moved = Draw();
        ASSERT_EQ(moved.size(), atZero.size());
        // Keeps two empty lists from passing as equal; the idle panel has exactly five controls.
        ASSERT_GE(atZero.size(), 5u);
        for (size_t i = 0; i < atZero.size(); ++i)
        {
            Drawn shifted = atZero[i];
            // The idle host button at (10, 40), for example, has to turn up at (45, 110).
            shifted.x += 35;
            shifted.y += 70;
            EXPECT_EQ(moved[i], shifted) << "control " << i << (matchMaking ? " of the match-making panel" : " of the idle panel");
        }
    }
}

TEST_F(NetworkManagerHUDTest, OnTheWebPlatformNoticesReplaceServerAndMatchMakingAndOnlyTheClientKeyWorks)
{
    Net::PYLNModuleSetPlatformForTests(HUD::kWebPlatform);
    // Without a host button the client row moves up from 64 to 40, and the two boxes take the
    // places below it.
    const std::vector<Drawn> expected = {Button(10, 40, 105), Field(110, 40, 95), Box(10, 64, 200), Box(5, 98, 220)};
    EXPECT_EQ(Draw(), expected);

    PressKey(HUD::kServerKey);
    PressKey(HUD::kHostKey);
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
    EXPECT_EQ(m_Network->client, nullptr);
    PressKey(HUD::kClientKey);
    EXPECT_NE(m_Network->client, nullptr);
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
}

TEST_F(NetworkManagerHUDTest, KeysAndButtonsLaunchServerHostAndClient)
{
    struct Case
    {
        const char* what;
        int32_t key;
        // The button's row on the idle panel, where all three buttons start at x 10.
        float buttonY;
        bool server;
        bool client;
    };
    const Case cases[] = {
        {"server", HUD::kServerKey, 88, true, false},
        {"host", HUD::kHostKey, 40, true, true},
        {"client", HUD::kClientKey, 64, false, true},
    };
    for (const Case& test : cases)
    {
        for (bool byKey : {true, false})
        {
            if (byKey)
                PressKey(test.key);
            else
                Press(10, test.buttonY);
            EXPECT_EQ(Net::ReplicationServer::get_Active(), test.server) << test.what << (byKey ? " key" : " button");
            EXPECT_EQ(m_Network->client != nullptr, test.client) << test.what << (byKey ? " key" : " button");
            // Used for all three launches, also when just a server or just a client runs. The
            // assertions then stop the test if anything is left, because the panel would no longer
            // be idle and the next button position would mean something else.
            m_Network->ShutdownHost();
            ASSERT_FALSE(Net::ReplicationServer::get_Active());
            ASSERT_EQ(m_Network->client, nullptr);
        }
    }
}

TEST_F(NetworkManagerHUDTest, WhileConnectingOnlyProgressAndCancelAreShownNoKeyLaunchesAndCancelStopsTheClient)
{
    GiveClient(false);
    const std::vector<Drawn> expected = {Label(10, 40), Button(10, 64)};
    EXPECT_EQ(Draw(), expected);
    // Kept so that the check below compares identity: a second launch that replaced the client
    // would show, even if the new one were connecting too.
    Net::NetworkClientCore* connecting = m_Network->client;
    PressKey(HUD::kClientKey);
    PressKey(HUD::kHostKey);
    EXPECT_EQ(m_Network->client, connecting) << "no second launch while one connects";
    EXPECT_FALSE(Net::ReplicationServer::get_Active());

    // On the idle panel this position is the client button; while connecting it is cancel.
    Press(10, 64);
    EXPECT_EQ(m_Network->client, nullptr) << "cancel stops the client";
}

TEST_F(NetworkManagerHUDTest, TheStopKeyNeedsAnActiveServerAndStopsTheHostWhenConnected)
{
    struct Case
    {
        bool server;
        bool connected;
        bool serverAfter;
        bool clientAfter;
    };
    // A connected client alone ignores the key, a server alone stops, and with both running both
    // stop.
    const Case cases[] = {
        {false, true, false, true},
        {true, false, false, false},
        {true, true, false, false},
    };
    for (const Case& test : cases)
    {
        if (test.server)
            ListenWithoutHost();
        if (test.connected)
            GiveClient(true);
        PressKey(HUD::kStopKey);
        EXPECT_EQ(Net::ReplicationServer::get_Active(), test.serverAfter) << "server " << test.server << " connected " << test.connected;
        EXPECT_EQ(m_Network->client != nullptr, test.clientAfter) << "server " << test.server << " connected " << test.connected;
        // Needed above all after the first case, whose client is still there.
        m_Network->ShutdownHost();
    }
}

TEST_F(NetworkManagerHUDTest, AConnectedHostShowsItsStatusReadyAndStopReadyMarksTheConnectionAndStopEndsBoth)
{
    ListenWithoutHost();
    GiveClient(true);
    const std::vector<Drawn> expected = {Label(10, 40, 300), Label(10, 64, 300), Button(10, 88), Button(10, 112)};
    EXPECT_EQ(Draw(), expected);

    Press(10, 88);
    EXPECT_TRUE(Net::ClientObjectScene::get_ready());
    EXPECT_EQ(Net::ClientObjectScene::ReadyConnection(), m_Network->client->m_Connection);
    // Stop moves up from 112 to 88 into the place of the ready button, so the same press that
    // marked the client ready now ends the host.
    const std::vector<Drawn> ready = {Label(10, 40, 300), Label(10, 64, 300), Button(10, 88)};
    EXPECT_EQ(Draw(), ready) << "the ready button goes once the client is ready";

    Press(10, 88);
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
    EXPECT_EQ(m_Network->client, nullptr);
}

TEST_F(NetworkManagerHUDTest, TheServiceChoiceOffersThreeHostsTheLocalOneIsLocalhostOnPort1337WithoutTLSAndTheRemoteOnesSecure)
{
    Press(10, 122);
    ASSERT_NE(m_Network->matchService, nullptr);
    const std::vector<Drawn> service = {Button(10, 50),  Label(10, 74, 100),  Field(110, 74, 100), Button(10, 108),
                                        Button(10, 132), Label(10, 156, 300), Button(10, 180)};
    EXPECT_EQ(Draw(), service);

    Press(10, 132);
    EXPECT_TRUE(m_HUD->m_ShowServerChoice);
    // Opening the choice inserts three rows of 24 at 156, 180 and 204. The status label and the
    // last button move down by 72, from 156 to 228 and from 180 to 252.
    const std::vector<Drawn> choice = {Button(10, 50),      Label(10, 74, 100),    Field(110, 74, 100),   Button(10, 108),
                                       Button(10, 132),     Button(10, 156, 100),  Button(10, 180, 100),  Button(10, 204, 100),
                                       Label(10, 228, 300), Button(10, 252)};
    EXPECT_EQ(Draw(), choice);

    Press(10, 156);
    EXPECT_FALSE(m_HUD->m_ShowServerChoice);
    EXPECT_EQ(Text(m_Network->m_MatchServiceHost), "localhost");
    EXPECT_EQ(m_Network->m_MatchServicePort, 1337);
    EXPECT_EQ(Text(m_Network->matchService->m_BaseUri), "http://localhost:1337");

    // The remote ones: the manager's default host first, both secure on 443
    // and on reserved domains.
    for (float y : {180.0f, 204.0f})
    {
        // Each pick closes the choice, so it has to be opened again before the next host can be
        // pressed.
        Press(10, 132);
        Press(10, y);
        ASSERT_NE(m_Network->matchService, nullptr);
        const std::string host = Text(m_Network->m_MatchServiceHost);
        EXPECT_EQ(m_Network->m_MatchServicePort, 443) << y;
        EXPECT_EQ(Text(m_Network->matchService->m_BaseUri), "https://" + host + ":443") << y;
        // The 8 is the length of ".invalid", so this compares the end of the host name.
        EXPECT_EQ(host.substr(host.size() - 8), ".invalid") << y;
        if (y == 180.0f)
        {
            EXPECT_EQ(host, Net::NetworkManager::kDefaultMatchServiceHost);
        }
    }
}

TEST_F(NetworkManagerHUDTest, CreateAndFindAskTheServiceAndStopEndsIt)
{
    Press(10, 122);
    Press(10, 50);
    EXPECT_EQ(gMatchRequests, 1) << "create";
    // The request has no reply, so no list appears and the stop button is still at 180 for the
    // next press.
    Press(10, 108);
    EXPECT_EQ(gMatchRequests, 2) << "find";
    Press(10, 180);
    EXPECT_EQ(m_Network->matchService, nullptr);
    EXPECT_EQ(Draw().back(), Button(10, 122)) << "back to the start of match-making";
}

TEST_F(NetworkManagerHUDTest, AMatchListGivesAJoinButtonEachThatTakesItsNameAndAsksToJoinAndBackForgetsTheList)
{
    ListTwoMatches();
    // The join buttons are at 50 and 74 and back is at 98. The three controls after them keep
    // their spacing from the service layout but sit 10 higher.
    const std::vector<Drawn> expected = {Button(10, 50), Button(10, 74), Button(10, 98), Button(10, 122), Label(10, 146, 300),
                                         Button(10, 170)};
    EXPECT_EQ(Draw(), expected);

    Press(10, 74);
    EXPECT_EQ(Text(m_Network->roomName), "second");
    // Listing the matches by hand made no request, so the one counted is the join.
    EXPECT_EQ(gMatchRequests, 1);
    EXPECT_NE(m_Network->matchList, nullptr);

    Press(10, 98);
    EXPECT_EQ(m_Network->matchList, nullptr);
}

TEST_F(NetworkManagerHUDTest, AHiddenPanelDrawsNothingAndIgnoresTheKeys)
{
    m_HUD->showPanel = false;
    EXPECT_TRUE(Draw().empty());
    PressKey(HUD::kHostKey);
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
}
} // namespace
} // namespace NetworkingTests
