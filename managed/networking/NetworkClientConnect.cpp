// QuarnEngine.Networking.NetworkClientCore: opening the local host and
// connecting by address, end point or relay, with the host-name lookup, and
// moving a connected client to another server.
#include <arpa/inet.h>
#include <sys/socket.h>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/HostNameLookup.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

namespace
{
// Takes a client from a target, given as an address, an end point or a relay match, to a
// PeerConnection held in m_Connection. A local host must be open first, since the transport's
// connect calls take its id. An address passes through ResolveAddress, which either settles
// m_RemoteAddress at once or starts a lookup whose outcome TakeNameLookup collects; FinishConnect
// can then connect. Platform end points and relays connect without that detour. m_State carries
// the progress from one step to the next.
constexpr QosType kClientReliableSequenced = QosType(5);
constexpr QosType kClientUnreliable = QosType(0);
constexpr int32_t kClientMaxConnections = 8;

std::string ClientText(const KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

// A null text matches nothing, not even an empty expected string, although ClientText turns null
// into one.
bool ClientTextIs(const KavexString* text, const char* expected)
{
    return text && ClientText(text) == expected;
}

// Gives the runtime class as Namespace.Name, or the bare name without a namespace, in the form
// that ConnectEndPointSteps compares with its type constants.
std::string ClientTypeName(const KavexObject* object)
{
    const KavexClass* klass = KavexObjectGetClass(object);
    const std::string nameSpace = KavexClassGetNamespace(klass);
    return nameSpace.empty() ? std::string(KavexClassGetName(klass)) : nameSpace + "." + KavexClassGetName(klass);
}

// The numeric text of the end point's address ("" when it has none).
std::string EndPointAddressText(const System::Net::IPEndPoint* endPoint)
{
    const System::Net::IPAddress* address = endPoint->m_Address;
    if (!address || !address->m_Bytes)
        return std::string();
    const bool v6 = address->m_Family == System::Net::kAddressFamilyInterNetworkV6;
    // inet_ntop reads 16 or 4 bytes by the family alone and cannot see the array's length, so a
    // mismatch is turned away first.
    if (address->m_Bytes->Length() != (v6 ? 16u : 4u))
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    return inet_ntop(v6 ? AF_INET6 : AF_INET, address->m_Bytes->Data(), text, sizeof text) ? std::string(text) : std::string();
}

std::string DescribeRaised(KavexObject* exception)
{
    const auto* managed = static_cast<const KavexException*>(exception);
    return ClientTypeName(exception) + (managed->m_Message ? ": " + ClientText(managed->m_Message) : std::string());
}
} // namespace

bool NetworkClientCore::IsHexAddress(KavexString* text)
{
    if (!text)
        return false;
    bool colon = false;
    for (int32_t i = 0; i < text->m_Length; ++i)
    {
        const char16_t c = text->m_Chars[i];
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (c == u':')
            colon = true;
        else if (!hex)
            return false;
    }
    return colon;
}

void NetworkClientCore::OpenLocalHost(bool usePlatformProtocols)
{
    SetClientsActive(true);
    RegisterCoreHandlers(false);
    // An existing topology is kept, so usePlatformProtocols counts only when this call builds one.
    // LeaveServer uses the same topology again for its new host.
    if (!m_Topology)
    {
        ConnectionConfig* config = ConnectionConfig::New();
        config->AddChannel(kClientReliableSequenced);
        config->AddChannel(kClientUnreliable);
        if (usePlatformProtocols)
            config->set_UsePlatformSpecificProtocols(true);
        KavexGCWriteBarrier(&m_Topology, HostTopology::New(config, kClientMaxConnections));
    }
    TransportLayer* layer = NetworkManager::transport();
    if (m_SimulateNetwork)
    {
        const int32_t third = m_SimLatency / 3;
        // A latency of 60 gives a third of 20 and delays from 19 to 180. A latency of 6 gives 2,
        // and the minimum is held at 1.
        const int32_t minimum = third < 3 ? 1 : third - 1;
        const int32_t maximum = m_SimLatency * 3;
        NetworkLogDebug("Simulated host delays " + std::to_string(minimum) + " to " + std::to_string(maximum));
        m_HostId = layer->Operations().AddSimulatedHost(layer, m_Topology, minimum, maximum, m_LocalPort);
        return;
    }
    m_HostId = layer->Operations().AddHost(layer, m_Topology, m_LocalPort, nullptr);
}

void NetworkClientCore::ConnectTo(KavexString* address, int32_t port)
{
    OpenLocalHost(false);
    NetworkLogDebug("Client connecting to " + ClientText(address) + ":" + std::to_string(port));
    // Stored before resolving, because a lookup may end after this call has returned, and
    // FinishConnect takes the port from here.
    m_RemotePort = port;
    ResolveAddress(address, true);
}

void NetworkClientCore::ConnectSimulated(KavexString* address, int32_t port, int32_t latency, float packetLoss)
{
    // These fields must be set before ConnectTo, as OpenLocalHost chooses the simulated host by
    // them. FinishConnect reads them again for the connection itself.
    m_SimulateNetwork = true;
    m_SimLatency = latency;
    m_SimPacketLoss = packetLoss;
    ConnectTo(address, port);
}

// Ends in NameResolved when the address is usable at once, or in ResolvingName while a lookup
// runs. An IPv4 literal has no shortcut of its own unless it equals kLoopbackAddress.
void NetworkClientCore::ResolveAddress(KavexString* address, bool allowIPv6Literal)
{
    if (PYLNModulePlatform() == kWebPlatform)
    {
        KavexGCWriteBarrier(&m_RemoteAddress, address);
        m_State = int32_t(ClientState::NameResolved);
        return;
    }
    if (ClientTextIs(address, kLoopbackAddress) || ClientTextIs(address, kLocalHostName))
    {
        KavexGCWriteBarrier(&m_RemoteAddress, KavexStringNew(kLoopbackAddress));
        m_State = int32_t(ClientState::NameResolved);
        return;
    }
    if (allowIPv6Literal && IsHexAddress(address))
    {
        KavexGCWriteBarrier(&m_RemoteAddress, address);
        m_State = int32_t(ClientState::NameResolved);
        return;
    }
    NetworkLogDebug("Client looking up the host name " + ClientText(address));
    KavexGCWriteBarrier(&m_PendingHostName, address);
    m_State = int32_t(ClientState::ResolvingName);
    // The earlier lookup is given up before its handle is overwritten, so that its outcome is not
    // taken for the new name's.
    AbandonNameLookup(m_NameLookup);
    m_NameLookup = StartNameLookup(ClientText(address));
}

void NetworkClientCore::TakeNameLookup()
{
    NameLookupOutcome outcome;
    // Without an outcome the state stays as it is, so this can be called again until the lookup
    // ends.
    if (!TakeNameLookupOutcome(m_NameLookup, outcome))
        return;
    // Tested before the address list, so that a failed lookup is reported with its code and not as
    // a name without addresses.
    if (outcome.socketError != 0)
    {
        NetworkLogError("Looking up " + ClientText(m_PendingHostName) + " failed with socket error " + std::to_string(outcome.socketError));
        NetworkLogDebug("The lookup's error: " + outcome.errorText);
        m_State = int32_t(ClientState::Failed);
        return;
    }
    if (outcome.addresses.empty())
    {
        NetworkLogError("The host name " + ClientText(m_PendingHostName) + " has no address");
        m_State = int32_t(ClientState::Failed);
        return;
    }
    // The first address is used and the others are dropped.
    KavexGCWriteBarrier(&m_RemoteAddress, KavexStringNew(outcome.addresses.front().c_str()));
    m_State = int32_t(ClientState::NameResolved);
    NetworkLogDebug("The host name " + ClientText(m_PendingHostName) + " is " + outcome.addresses.front());
}

void NetworkClientCore::FinishConnect()
{
    TransportLayer* layer = NetworkManager::transport();
    uint8_t error = 0;
    if (m_SimulateNetwork)
    {
        // A third of the latency but at least 1: 60 gives 20, and 2 gives 1.
        const int32_t delay = m_SimLatency < 3 ? 1 : m_SimLatency / 3;
        NetworkLogDebug("Simulated connection delays " + std::to_string(delay) + " and " + std::to_string(m_SimLatency));
        ConnectionSimulatorConfig* simulator = ConnectionSimulatorConfig::New(delay, m_SimLatency, delay, m_SimLatency, m_SimPacketLoss);
        m_PeerId = layer->Operations().ConnectWithSimulator(layer, m_HostId, m_RemoteAddress, m_RemotePort, 0, error, simulator);
    }
    else
        m_PeerId = layer->Operations().Connect(layer, m_HostId, m_RemoteAddress, m_RemotePort, 0, error);
    // Failures of the connect arrive as events.
    MakeConnection(m_RemoteAddress);
}

// Builds an object of the class in m_ConnectionType, which may be a subclass of PeerConnection.
// m_PeerId must be stored before the call, as Initialize receives it. m_Connection is set last, so
// on failure it keeps its former value and the result is null.
PeerConnection* NetworkClientCore::MakeConnection(KavexString* address)
{
    KavexClass* klass = m_ConnectionType ? KavexClassFromSystemType(m_ConnectionType) : nullptr;
    KavexClass* base = gKavexClassSlot<PeerConnection>;
    // The static_cast below does not check the class, so an unrelated type has to be stopped here.
    if (!klass || (klass != base && !KavexClassIsSubclassOf(klass, base, false)))
    {
        NetworkLogError("The client's connection type is not a PeerConnection");
        m_State = int32_t(ClientState::Failed);
        return nullptr;
    }
    auto* connection = static_cast<PeerConnection*>(KavexObjectNew(klass));
    // Comes before the managed constructor, which then finds the PeerConnection part already set
    // up.
    PeerConnection::Construct(connection);
    KavexObject* exception = nullptr;
    KavexRuntimeObjectInit(connection, &exception);
    if (exception)
    {
        NetworkLogError("Making the client's connection raised " + DescribeRaised(exception));
        m_State = int32_t(ClientState::Failed);
        return nullptr;
    }
    connection->UseHandlerTable(m_Handlers);
    connection->Initialize(address, m_HostId, m_PeerId, m_Topology);
    KavexGCWriteBarrier(&m_Connection, connection);
    return connection;
}

void NetworkClientCore::ConnectToEndPoint(System::Net::EndPoint* endPoint)
{
    TransportLayer* layer = NetworkManager::transport();
    // A null end point has no protocols to ask about; the steps below refuse it.
    const bool usePlatformProtocols = endPoint && layer->Operations().EndPointUsesPlatformProtocols(layer, endPoint);
    // The transport had to be asked first, because its answer goes into the topology that may be
    // built here.
    OpenLocalHost(usePlatformProtocols);
    NetworkLogDebug("Client connecting to an end point");
    ConnectEndPointSteps(endPoint);
}

// Expects the caller to have opened a host. True means that nothing has failed so far, not that
// the server has answered.
bool NetworkClientCore::ConnectEndPointSteps(System::Net::EndPoint* endPoint)
{
    if (!endPoint)
    {
        NetworkLogError("Connecting to a null end point");
        m_State = int32_t(ClientState::Failed);
        return false;
    }
    const int32_t family = endPoint->get_AddressFamily();
    if (family != System::Net::kAddressFamilyInterNetwork && family != System::Net::kAddressFamilyInterNetworkV6)
    {
        NetworkLogError("The end point's address family " + std::to_string(family) + " is neither IPv4 nor IPv6");
        m_State = int32_t(ClientState::Failed);
        return false;
    }
    const std::string type = ClientTypeName(endPoint);
    // The exact class name is compared, so a subclass of IPEndPoint does not match. The match is
    // what permits the cast below.
    if (type == kIPEndPointType)
    {
        auto* ipEndPoint = static_cast<System::Net::IPEndPoint*>(endPoint);
        ConnectTo(KavexStringNew(EndPointAddressText(ipEndPoint).c_str()), ipEndPoint->m_Port);
        // ConnectTo returns nothing, so the result is read from the state; a lookup still running
        // counts as success.
        return m_State != int32_t(ClientState::Failed);
    }
    if (type != kPlatformEndPointType && type != kPlatformSecureEndPointType)
    {
        NetworkLogError("End points of the type " + type + " are not supported");
        m_State = int32_t(ClientState::Failed);
        return false;
    }
    KavexGCWriteBarrier(&m_RemoteEndPoint, endPoint);
    m_State = int32_t(ClientState::Connecting);
    TransportLayer* layer = NetworkManager::transport();
    uint8_t error = 0;
    int32_t peerId = 0;
    // The call may raise. The id goes to a local first, so m_PeerId keeps its value in that case.
    if (KavexObject* exception = RunCatchingManaged([&] { peerId = layer->Operations().ConnectEndPoint(layer, m_HostId, endPoint, 0, error); }))
    {
        NetworkLogError("Connecting to the end point raised " + DescribeRaised(exception));
        m_State = int32_t(ClientState::Failed);
        return false;
    }
    m_PeerId = peerId;
    if (m_PeerId == 0)
    {
        NetworkLogError("Connecting to the end point failed with error " + std::to_string(error));
        m_State = int32_t(ClientState::Failed);
        return false;
    }
    return MakeConnection(m_RemoteAddress) != nullptr;
}

void NetworkClientCore::ConnectThroughRelay(MatchConnectionInfo* info)
{
    OpenLocalHost(false);
    OpenRelayConnection(info);
}

void NetworkClientCore::OpenRelayConnection(MatchConnectionInfo* info)
{
    if (!info)
    {
        NetworkLogError("Connecting through a relay without match information");
        m_State = int32_t(ClientState::Failed);
        return;
    }
    // Set before polling, so PollNetwork already runs with the new state.
    m_State = int32_t(ClientState::Connecting);
    PollNetwork();
    TransportLayer* layer = NetworkManager::transport();
    uint8_t error = 0;
    m_PeerId = layer->Operations().ConnectToNetworkPeer(layer, m_HostId, info->address, info->port, 0, 0, info->networkId,
                                                        MatchmakerIdentity::GetDeviceSourceId(), info->nodeId, error);
    MakeConnection(info->address);
    if (error != 0)
        QuarnEngine::DebugLogError(KavexStringNew(("Connecting through the relay failed with error " + std::to_string(error)).c_str()));
}

namespace
{
// The checks and the drop of the old connection that both switches share.
bool LeaveServer(NetworkClientCore* client, const std::string& target)
{
    // Both refusals come before anything is changed, so false leaves the old connection in place.
    if (!NetworkClientCore::clientsActive())
    {
        NetworkLogError("Switching server while the client side is not active");
        return false;
    }
    if (!client->m_Connection)
    {
        NetworkLogError("Switching server without a connection");
        return false;
    }
    NetworkLogInfo("Client switching to " + target);
    // The scene lets go of the connection and the local players while the connection is still
    // whole; Disconnect and Dispose follow.
    ClientObjectScene::ForgetReadyConnection(client->m_Connection);
    ClientObjectScene::ForgetLocalPlayers();
    client->m_Connection->Disconnect();
    // Nothing keeps the old connection: its channels go with it.
    client->m_Connection->Dispose();
    // The disposed connection must not stay reachable from the client. The field is null until
    // MakeConnection sets it again.
    KavexGCWriteBarrier(&client->m_Connection, static_cast<PeerConnection*>(nullptr));
    // The old host is left as it is; the new server gets a host of its own.
    TransportLayer* layer = NetworkManager::transport();
    client->m_HostId = layer->Operations().AddHost(layer, client->m_Topology, client->m_LocalPort, nullptr);
    return true;
}
} // namespace

// True means that the old server was left and the new address is resolved or being looked up; the
// connect itself comes later.
bool NetworkClientCore::SwitchToHost(KavexString* address, int32_t port)
{
    if (!LeaveServer(this, ClientText(address) + ":" + std::to_string(port)))
        return false;
    m_RemotePort = port;
    // With false, an IPv6 literal gets no shortcut of its own and may go through the name lookup.
    ResolveAddress(address, false);
    return true;
}

// False has two meanings: the switch was refused and the old connection stands, or the old
// connection is gone and the steps towards the new end point failed.
bool NetworkClientCore::SwitchToEndPoint(System::Net::EndPoint* endPoint)
{
    if (!LeaveServer(this, "an end point"))
        return false;
    return ConnectEndPointSteps(endPoint);
}
