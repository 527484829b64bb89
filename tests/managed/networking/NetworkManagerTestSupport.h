#pragma once
// Network managers for the tests: a game's subclass that records its hooks,
// and a fixture that starts and ends each test without a manager instance,
// scene state or start points.
#include <string>
#include <vector>
#include "managed/networking/NetworkManager.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

namespace NetworkingTests
{
// Records every hook it overrides ("server connected 0", "add player 0
// with 2 bytes", ...), then runs the manager's default.
struct RecordingNetworkManager : Net::NetworkManager
{
    static std::vector<std::string> s_Calls;
    static void Record(const std::string& call) { s_Calls.push_back(call); }
    void ctor() { Construct(this); }
};

// The world playing with a delayed-call manager, so that destroys are
// deferred to the frame's pass as in a game.
class ScopedPlayMode
{
public:
    ScopedPlayMode();
    ~ScopedPlayMode();
    // Runs the frame's pass of destroys that fell due.
    static void RunDestroys();
};

class NetworkManagerTest : public ReplicationServerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A plain manager on its own game object (the instance once it woke).
    Net::NetworkManager* NewManager(const char* name = "manager");
    // The recording subclass on its own game object.
    Net::NetworkManager* NewRecordingManager(const char* name = "recording manager");
    static std::string Text(KavexString* text) { return text ? CorlibStringToUTF8(text) : std::string("<null>"); }
};
} // namespace NetworkingTests
