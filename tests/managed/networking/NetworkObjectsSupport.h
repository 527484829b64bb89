#pragma once
// Networked game objects for the tests: a scripting manager whose assemblies
// list "QuarnEngine.Networking.dll", game objects with a NetworkIdentity and
// test behaviours, and a server core and client side the tests script.
#include <string>
#include <vector>
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

class GameObject;
class KavexManager;

namespace NetworkingTests
{
inline constexpr const char kNetworkingTestsImage[] = "QuarnNetworkingTests.dll";

// A behaviour whose state is one u32 on its channel; it records its hooks.
struct StateBehaviour : Net::NetworkedBehaviour
{
    int32_t m_Channel;
    uint32_t m_Value;
    uint32_t m_ReadValue;
    int32_t m_Reads;
    bool m_Throws;
    bool m_Refuses;
    KavexString* m_Tag;

    bool WriteState(Net::MessageWriter* writer, bool initialState);
    void ReadState(Net::MessageReader* reader, bool initialState);
    int32_t GetSendChannel() { return m_Channel; }
    void OnServerSideStart();
    void OnAuthorityGained();
    void OnAuthorityLost();
    void OnLocalVisibilityChanged(bool visible);
    bool AcceptsObserver(Net::PeerConnection*) { return !m_Refuses; }
};
// A subclass, for the calls' class checks.
struct DerivedStateBehaviour : StateBehaviour {};

// What the test behaviours did, in order ("start a", "gained a", ...).
std::vector<std::string>& BehaviourLog();

// A server core the test scripts: active, its connections, the objects by
// id, and what it was asked to send, show and hide.
struct ScriptedServer
{
    struct Sent
    {
        KavexObject* gameObject;
        int32_t channel;
        std::vector<uint8_t> bytes;
    };
    static bool active;
    static bool localClient;
    static int32_t channelCount;
    static std::vector<Sent> sent;
    static std::vector<std::pair<uint32_t, KavexObject*>> objects;
    static int32_t shown;
    static int32_t hidden;
    static Net::ConnectionList* connections;
    static void Install();
};

class NetworkObjectsTest : public ObjectModelTest
{
public:
    static Net::NetworkedBehaviour* BehaviourAt(Net::NetworkIdentity* identity, int32_t index);

protected:
    void SetUp() override;
    void TearDown() override;

    // A game object carrying a NetworkIdentity, then the behaviours named (a
    // class of the test assembly each), in order.
    Net::NetworkIdentity* NewNetworked(const char* name, std::initializer_list<const char*> behaviours = {});
    // A game object with one StateBehaviour and no identity.
    Net::NetworkedBehaviour* NewWithoutIdentity(const char* name);
    // An active game object carrying one script component of the class.
    KavexObject* NewComponent(const char* name, const char* image, const char* nameSpace, const char* className);
    // A connection that is ready, with its channels, over the recording transport.
    static Net::PeerConnection* ReadyConnection(int32_t connectionId, std::initializer_list<int32_t> qosTypes = {3, 0, 3});

    KavexManager* m_Manager = nullptr;

private:
    // The game object's script components, the identity first when asked for.
    std::vector<KavexObject*> NewScripted(const char* name, bool withIdentity, std::initializer_list<const char*> behaviours);
    ::GameObject* NewGameObject(const char* name);
    KavexObject* AddScript(::GameObject* gameObject, const char* image, const char* nameSpace, const char* className);

protected:
    float m_Time = 100.0f;
    static float* s_Time;
};
} // namespace NetworkingTests
