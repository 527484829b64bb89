/*
 * Gives the tests a network manager whose hooks write a line of text to one shared list, so that a
 * test can compare which hooks ran and in what order. The class table at the end registers those
 * hooks as overrides under a scripting class name, and the fixture makes managers by that name, so
 * calls reach them as they would reach a game's subclass. The fixture resets the manager's statics
 * before and after each test. A separate scope turns play mode on, in which destroys wait until
 * the test runs them.
 */
#include "tests/managed/networking/NetworkManagerTestSupport.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace NetworkingTests
{
// The list is static and so shared by all recording managers; with two of them alive their entries
// would mix.
std::vector<std::string> RecordingNetworkManager::s_Calls;

namespace
{
// A null connection becomes "none", so a hook called without one is recorded and does not crash
// the test.
std::string ConnectionText(Net::PeerConnection* connection)
{
    return connection ? std::to_string(connection->m_ConnectionId) : "none";
}

// The overrides, each recording its call before the default runs.
struct RecordingHooks : RecordingNetworkManager
{
    // Recording first keeps the list in call order: a hook set off by the default appears after
    // the one that led to it.
    void OnServerPeerConnected(Net::PeerConnection* connection)
    {
        Record("server connected " + ConnectionText(connection));
        OwnOnServerPeerConnected(connection);
    }
    // The bytes are counted before the default runs and can read any of them. A null reader is
    // recorded as -1, which keeps it apart from an empty one with 0.
    void OnServerAddPlayerRequestWithExtra(Net::PeerConnection* connection, int16_t id, Net::MessageReader* extra)
    {
        Record("add player " + std::to_string(id) + " with " + std::to_string(extra ? extra->Remaining() : -1) + " bytes");
        OwnOnServerAddPlayerRequestWithExtra(connection, id, extra);
    }
    void OnServerAddPlayerRequest(Net::PeerConnection* connection, int16_t id)
    {
        Record("add player " + std::to_string(id));
        OwnOnServerAddPlayerRequest(connection, id);
    }
    // Unlike the hooks around it, this one only records and does not call the default.
    void OnServerSceneLoaded(KavexString* sceneName) { Record("server scene " + CorlibStringToUTF8(sceneName)); }
    void OnClientConnected(Net::PeerConnection* connection)
    {
        Record("client connected " + ConnectionText(connection));
        OwnOnClientConnected(connection);
    }
    void OnClientSceneLoaded(Net::PeerConnection* connection)
    {
        Record("client scene " + ConnectionText(connection));
        OwnOnClientSceneLoaded(connection);
    }
    // The start and stop hooks record only, so a test that uses this class does not run the
    // manager's defaults for them.
    void OnHostStarting() { Record("host starting"); }
    void OnServerStarting() { Record("server starting"); }
    void OnClientStarted(Net::NetworkClientCore*) { Record("client started"); }
    void OnServerStopping() { Record("server stopping"); }
    void OnClientStopping() { Record("client stopping"); }
    void OnHostStopping() { Record("host stopping"); }
    // The default must run after recording because it is what stores the list in the manager.
    void OnMatchListReceived(bool success, KavexString* info, Net::MatchSummaryList* matches)
    {
        Record(std::string("match list ") + (success ? "succeeded" : "failed"));
        OwnOnMatchListReceived(success, info, matches);
    }
};
} // namespace

// The manager types are set up before a manager is put in its slot. The delayed-call manager is
// what holds the destroys back until a pass is run.
ScopedPlayMode::ScopedPlayMode()
{
    InitGameManagerTypes();
    SetIsWorldPlaying(true);
    SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>());
}

// Play mode is switched off whatever it was before, so these scopes must not be nested: the inner
// one would end play mode for the outer one.
ScopedPlayMode::~ScopedPlayMode()
{
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    SetIsWorldPlaying(false);
}

// Runs the frame pass only, which is where the delayed destroys are waiting; until it is called, a
// destroyed object still counts as alive.
void ScopedPlayMode::RunDestroys()
{
    RunDelayedCallPass(kDelayedFramePass);
}

// The base fixture is set up first, then the manager's statics are cleared, so a test or a derived
// SetUp that makes a manager finds no instance and no last address.
void NetworkManagerTest::SetUp()
{
    ReplicationServerTest::SetUp();
    Net::NetworkManager::s_Instance = nullptr;
    Net::NetworkManager::s_LastAddress = nullptr;
    Net::NetworkManager::s_CurrentSceneName = nullptr;
    Net::NetworkManager::s_SceneLoad = nullptr;
    Net::NetworkManager::s_PendingReadyConnection = nullptr;
    Net::NetworkManager::s_FrameUpdater = nullptr;
    Net::NetworkManager::ClearStartPoints();
    RecordingNetworkManager::s_Calls.clear();
}

// The statics are cleared before the base teardown, so nothing run by it can find a manager of the
// finished test through them. A derived fixture must do its own cleaning first and call this last,
// as it can no longer reach the instance afterwards.
void NetworkManagerTest::TearDown()
{
    Net::NetworkManager::ClearStartPoints();
    Net::NetworkManager::s_Instance = nullptr;
    Net::NetworkManager::s_LastAddress = nullptr;
    Net::NetworkManager::s_CurrentSceneName = nullptr;
    Net::NetworkManager::s_SceneLoad = nullptr;
    Net::NetworkManager::s_PendingReadyConnection = nullptr;
    Net::NetworkManager::s_FrameUpdater = nullptr;
    RecordingNetworkManager::s_Calls.clear();
    ReplicationServerTest::TearDown();
}

// Made as a component on an object of its own and found by its scripting name, so it wakes as in a
// game, which a manager made by New and used directly need not do.
Net::NetworkManager* NetworkManagerTest::NewManager(const char* name)
{
    return static_cast<Net::NetworkManager*>(NewComponent(name, kNetworkingImage, "QuarnEngine.Networking", "NetworkManager"));
}

// The result is typed as the base manager, yet its hooks reach the overrides, since they are found
// through the registered class and not through the C++ type.
Net::NetworkManager* NetworkManagerTest::NewRecordingManager(const char* name)
{
    return static_cast<Net::NetworkManager*>(NewComponent(name, kNetworkingTestsImage, "NetworkingTests", "RecordingNetworkManager"));
}
} // namespace NetworkingTests

using NetworkingTests::RecordingHooks;

// The names given here must match the base manager's hooks exactly, because an override is matched
// by name and parameters; a misspelt one would leave the default running and the call unrecorded.
KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "RecordingNetworkManager", RecordingHooks, Net::NetworkManager)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::OnServerPeerConnected>("OnServerPeerConnected", kVirtual);
    // Both forms are registered under one name and are told apart by their parameters, three here
    // and two in the next. Their C++ names differ so that taking the address of each is not
    // ambiguous.
    kx.Method<&Self::OnServerAddPlayerRequestWithExtra>("OnServerAddPlayerRequest", kVirtual);
    kx.Method<&Self::OnServerAddPlayerRequest>("OnServerAddPlayerRequest", kVirtual);
    kx.Method<&Self::OnServerSceneLoaded>("OnServerSceneLoaded", kVirtual);
    kx.Method<&Self::OnClientConnected>("OnClientConnected", kVirtual);
    kx.Method<&Self::OnClientSceneLoaded>("OnClientSceneLoaded", kVirtual);
    kx.Method<&Self::OnHostStarting>("OnHostStarting", kVirtual);
    kx.Method<&Self::OnServerStarting>("OnServerStarting", kVirtual);
    kx.Method<&Self::OnClientStarted>("OnClientStarted", kVirtual);
    kx.Method<&Self::OnServerStopping>("OnServerStopping", kVirtual);
    kx.Method<&Self::OnClientStopping>("OnClientStopping", kVirtual);
    kx.Method<&Self::OnHostStopping>("OnHostStopping", kVirtual);
    // Its three parameters are what the callback lookup in the match tests asks for, so the count
    // there and this signature must change together.
    kx.Method<&Self::OnMatchListReceived>("OnMatchListReceived", kVirtual);
KX_END()
