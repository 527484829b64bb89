// QuarnEngine.Networking.NetworkDiscovery: initialisation, broadcasting and
// listening, the receive loop and the join of a heard game.
#include "managed/networking/NetworkDiscovery.h"
#include <cstring>
#include <string>
#include <vector>
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/DictionaryDescription.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

namespace
{
// Announces a game on the local network or listens for such announcements, through the transport's
// broadcast calls. Initialize prepares the payload bytes, receive buffer, result map and topology,
// then starts the role the flags ask for. Both roles share one host id, so a running instance
// refuses another start. When listening, Update drains the host, stores each accepted payload
// under its sender's address and calls the overridable hook; JoinHeardGame turns a stored result
// into a client launch. StopBroadcast drops the buffer and the results, so listening again needs a
// new Initialize.
std::string DiscoveryText(const KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

void LockMulticast(bool locked)
{
    // A function static: the call site is built at the first call and reused afterwards.
    static const KavexInternalCallSite<void(bool)> site(&gKavexClassSlot<NetworkTransport>, "SetMulticastLock", 1);
    site(locked);
}

// Goes from the component to its game object and marks that, so the object's other components
// survive a scene load with it.
void KeepAcrossSceneLoads(QuarnEngine::Component* component)
{
    static const KavexInternalCallSite<QuarnEngine::GameObject*(QuarnEngine::Component*)> gameObject(
        &gKavexClassSlot<QuarnEngine::Component>, "get_gameObject", 0);
    static const KavexInternalCallSite<void(QuarnEngine::Object*)> keep(&gKavexClassSlot<QuarnEngine::Object>, "DontDestroyOnLoad", 1);
    if (QuarnEngine::GameObject* owner = gameObject(component))
        keep(owner);
}

ByteArray* NewDiscoveryBytes(size_t length)
{
    return static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
}

// Splits at the separator, keeping empty parts.
std::vector<std::u16string> SplitPayload(const KavexString* text, char16_t separator)
{
    // Starting with one part gives one part more than there are separators: "a::b" becomes "a", ""
    // and "b", and an empty text gives a single empty part.
    std::vector<std::u16string> parts(1);
    for (int32_t i = 0; i < text->m_Length; ++i)
    {
        if (text->m_Chars[i] == separator)
            parts.emplace_back();
        else
            parts.back().push_back(text->m_Chars[i]);
    }
    return parts;
}

// A decimal port text; false for anything else.
bool ParsePort(const std::u16string& text, int32_t& port)
{
    // Ten digits are enough to write INT32_MAX, 2147483647, and keep value far within int64_t, so
    // the loop below cannot overflow.
    if (text.empty() || text.size() > 10)
        return false;
    int64_t value = 0;
    for (char16_t c : text)
    {
        // Signs and spaces are refused as well, so "-1" is no port.
        if (c < u'0' || c > u'9')
            return false;
        // "7777" builds up as 7, 77, 777, 7777.
        value = value * 10 + (c - u'0');
    }
    // 2147483648 passes the digit limit and is stopped here. The caller's port is written on
    // success only.
    if (value > INT32_MAX)
        return false;
    port = int32_t(value);
    return true;
}

} // namespace

void NetworkDiscovery::ctor()
{
    m_DiscoveryPort = kDefaultPort;
    m_DiscoveryKey = kDefaultKey;
    m_DiscoveryVersion = 1;
    m_DiscoverySubVersion = 1;
    m_DiscoveryInterval = 1000;
    KavexGCWriteBarrier(&m_DiscoveryData, KavexStringNew(kDefaultPayload));
    m_DrawGui = true;
    // The mark for having no host. With 0 here, both start methods would take the instance for a
    // running one and refuse.
    m_HostId = -1;
}

NetworkDiscovery* NetworkDiscovery::New()
{
    // Allocation alone does not run the constructor, so it is called by hand; the defaults, with
    // -1 for the host, come from there.
    auto* discovery = static_cast<NetworkDiscovery*>(KavexObjectNew(gKavexClassSlot<NetworkDiscovery>));
    discovery->ctor();
    return discovery;
}

// Keeps the text and its bytes in step. The length is not checked here but in Initialize, which
// also builds the bytes anew.
void NetworkDiscovery::set_broadcastData(KavexString* value)
{
    KavexGCWriteBarrier(&m_DiscoveryData, value);
    KavexGCWriteBarrier(&m_PayloadOut, StringToBytes(value));
    if (m_UseNetworkManager)
        NetworkLogWarning("NetworkDiscovery: the payload is replaced by the network manager's address and port");
}

// The low byte goes first: "A" (0x41) becomes 41 00, and the euro sign (0x20AC) becomes AC 20.
// Null gives an empty array rather than null.
ByteArray* NetworkDiscovery::StringToBytes(KavexString* text)
{
    const int32_t length = text ? text->m_Length : 0;
    ByteArray* bytes = NewDiscoveryBytes(size_t(length) * 2);
    for (int32_t i = 0; i < length; ++i)
    {
        (*bytes)[uintptr_t(i) * 2] = uint8_t(text->m_Chars[i] & 0xFF);
        (*bytes)[uintptr_t(i) * 2 + 1] = uint8_t(text->m_Chars[i] >> 8);
    }
    return bytes;
}

// Reverses StringToBytes: AC 20 becomes 0xAC | (0x20 << 8) = 0x20AC. Null gives an empty text.
// JoinHeardGame tests for an odd length itself, so that a foreign payload does not raise from
// there.
KavexString* NetworkDiscovery::BytesToString(ByteArray* bytes)
{
    const uintptr_t length = bytes ? bytes->Length() : 0;
    if (length % 2 != 0)
        CorlibRaise("ArgumentException", "The bytes of a discovery text must come in pairs");
    std::u16string text(length / 2, u'\0');
    for (uintptr_t i = 0; i < text.size(); ++i)
        text[i] = char16_t((*bytes)[i * 2] | ((*bytes)[i * 2 + 1] << 8));
    return KavexStringNewUTF16(text.data(), int32_t(text.size()));
}

bool NetworkDiscovery::Initialize()
{
    // 1023 characters pass and 1024 are refused. A null text passes too and becomes an empty
    // payload.
    if (m_DiscoveryData && m_DiscoveryData->m_Length > kMaxPayloadCharacters)
    {
        NetworkLogError("NetworkDiscovery: the payload must be shorter than " + std::to_string(kMaxPayloadCharacters + 1) + " characters");
        return false;
    }
    TransportLayer* layer = NetworkManager::transport();
    // The transport is the one the network manager hands out to clients too, so it may already be
    // running.
    if (!layer->Operations().IsStarted(layer))
        layer->Operations().Init(layer);
    // The manager's address and port are read at this moment; a later change to them is not
    // announced until Initialize runs again. Without a manager instance the component's own text
    // stays.
    if (m_UseNetworkManager && NetworkManager::s_Instance)
    {
        NetworkManager* manager = NetworkManager::s_Instance;
        const std::string payload = std::string(kManagerTag) + char(kSeparator) + DiscoveryText(manager->m_HostAddress) + char(kSeparator) +
                                    std::to_string(manager->m_Port);
        KavexGCWriteBarrier(&m_DiscoveryData, CorlibStringFromUTF8(payload));
        NetworkLogInfo("NetworkDiscovery: broadcasting " + payload);
    }
    // Has to follow the replacement above, so that the bytes sent match m_DiscoveryData.
    KavexGCWriteBarrier(&m_PayloadOut, StringToBytes(m_DiscoveryData));
    // A buffer that is not null is what StartAsClient and Update take as the sign of being
    // initialised.
    KavexGCWriteBarrier(&m_BroadcastInBuffer, NewDiscoveryBytes(kBufferSize));
    KavexGCWriteBarrier(&m_HeardBroadcasts, static_cast<BroadcastResultMap*>(KavexObjectNew(gKavexClassSlot<BroadcastResultMap>)));
    // Both start methods pass this topology to AddHost, so it is built before they are called
    // below.
    ConnectionConfig* config = ConnectionConfig::New();
    config->AddChannel(QosType(0));
    KavexGCWriteBarrier(&m_DiscoveryTopology, HostTopology::New(config, 1));
    // At this point the flags are requests. If both are set and the server starts, StartAsClient
    // finds a host and refuses with a warning. The results of the starts are not passed on: true
    // means prepared, and get_running tells whether a role is active.
    if (m_AsServer)
        StartAsServer();
    if (m_AsClient)
        StartAsClient();
    return true;
}

bool NetworkDiscovery::StartAsClient()
{
    if (m_HostId != -1 || m_Running)
    {
        NetworkLogWarning("NetworkDiscovery: StartAsClient while discovery is already running");
        return false;
    }
    if (!m_BroadcastInBuffer)
    {
        NetworkLogError("NetworkDiscovery: StartAsClient before Initialize");
        return false;
    }
    TransportLayer* layer = NetworkManager::transport();
    // A listener must sit on the port the broadcasts go to. StartAsServer passes 0 here and names
    // the discovery port as the target of its broadcast instead.
    m_HostId = layer->Operations().AddHost(layer, m_DiscoveryTopology, m_DiscoveryPort, nullptr);
    // The -1 is already stored in m_HostId, so the instance still counts as stopped and a later
    // start can try again.
    if (m_HostId == -1)
    {
        NetworkLogError("NetworkDiscovery: no host on the discovery port " + std::to_string(m_DiscoveryPort));
        return false;
    }
    LockMulticast(true);
    uint8_t error = 0;
    // The same three settings that a server instance hands to StartBroadcastDiscovery.
    layer->Operations().SetBroadcastCredentials(layer, m_HostId, m_DiscoveryKey, m_DiscoveryVersion, m_DiscoverySubVersion, error);
    m_Running = true;
    // Set here too because a script may call this method directly, and OnDestroy needs the flag to
    // remove the host.
    m_AsClient = true;
    NetworkLogDebug("NetworkDiscovery: listening on port " + std::to_string(m_DiscoveryPort));
    return true;
}

bool NetworkDiscovery::StartAsServer()
{
    if (m_HostId != -1 || m_Running)
    {
        NetworkLogWarning("NetworkDiscovery: StartAsServer while discovery is already running");
        return false;
    }
    TransportLayer* layer = NetworkManager::transport();
    m_HostId = layer->Operations().AddHost(layer, m_DiscoveryTopology, 0, nullptr);
    if (m_HostId == -1)
    {
        NetworkLogError("NetworkDiscovery: no host to broadcast from");
        return false;
    }
    LockMulticast(true);
    uint8_t error = 0;
    // Without payload bytes the broadcast is started with size 0.
    const int32_t size = m_PayloadOut ? int32_t(m_PayloadOut->Length()) : 0;
    if (layer->Operations().StartBroadcastDiscovery(layer, m_HostId, m_DiscoveryPort, m_DiscoveryKey, m_DiscoveryVersion, m_DiscoverySubVersion,
                                                    m_PayloadOut, size, m_DiscoveryInterval, error))
    {
        m_Running = true;
        m_AsServer = true;
        NetworkLogDebug("NetworkDiscovery: broadcasting to port " + std::to_string(m_DiscoveryPort));
        // Lets the broadcast outlast a scene change. StartAsClient does not do this, so a listener
        // goes with its scene unless something else keeps it.
        KeepAcrossSceneLoads(this);
        return true;
    }
    // Removed where it was made: a game's own transport layer knows the host,
    // the transport beneath it may not.
    layer->Operations().RemoveHost(layer, m_HostId);
    // Without this the next start would be refused as already running.
    m_HostId = -1;
    NetworkLogError("NetworkDiscovery: broadcasting failed with error " + std::to_string(error));
    return false;
}

void NetworkDiscovery::StopBroadcast()
{
    if (m_HostId == -1)
    {
        NetworkLogError("NetworkDiscovery: StopBroadcast without a host");
        return;
    }
    if (!m_Running)
    {
        QuarnEngine::DebugLogWarning(KavexStringNew("NetworkDiscovery: StopBroadcast while not running"), nullptr);
        return;
    }
    TransportLayer* layer = NetworkManager::transport();
    // The broadcast is stopped while its host still exists. A listener has none to stop.
    if (m_AsServer)
        layer->Operations().StopBroadcastDiscovery(layer);
    layer->Operations().RemoveHost(layer, m_HostId);
    LockMulticast(false);
    m_HostId = -1;
    // Clearing the role flags also withdraws the request: a later Initialize starts neither role
    // unless a flag is set again.
    m_Running = m_AsServer = m_AsClient = false;
    // Makes StartAsClient ask for a new Initialize. m_PayloadOut and m_DiscoveryTopology are kept.
    KavexGCWriteBarrier(&m_BroadcastInBuffer, static_cast<ByteArray*>(nullptr));
    // get_broadcastsReceived returns null from here until the next Initialize, so results still
    // needed must be taken before stopping.
    KavexGCWriteBarrier(&m_HeardBroadcasts, static_cast<BroadcastResultMap*>(nullptr));
    NetworkLogDebug("NetworkDiscovery: stopped");
}

void NetworkDiscovery::Update()
{
    // A server instance reads no events here, and without a buffer there is nothing to read into.
    if (m_HostId == -1 || m_AsServer || !m_BroadcastInBuffer)
        return;
    TransportLayer* layer = NetworkManager::transport();
    // Has no event limit, unlike the client's poll: it runs until the receive call returns 3 or
    // the hook stops discovery.
    for (;;)
    {
        int32_t connection = 0;
        int32_t channel = 0;
        int32_t size = 0;
        uint8_t error = 0;
        const int32_t event = layer->Operations().ReceiveFromHost(layer, m_HostId, connection, channel, m_BroadcastInBuffer, kBufferSize, size, error);
        if (event == 3)
            return;
        if (event != kBroadcastEvent)
            continue;
        // The payload is fetched by a call of its own into the same buffer, and size and error now
        // describe that call.
        layer->Operations().GetBroadcastConnectionMessage(layer, m_HostId, m_BroadcastInBuffer, kBufferSize, size, error);
        // A payload longer than the buffer arrives as an error with its
        // whole size; it is skipped rather than read past the buffer.
        if (error != 0 || size < 0 || size > kBufferSize)
        {
            NetworkLogWarning("NetworkDiscovery: skipped a broadcast of " + std::to_string(size) + " bytes (error " + std::to_string(error) + ")");
            continue;
        }
        KavexString* address = nullptr;
        int32_t port = 0;
        layer->Operations().GetBroadcastConnectionInfo(layer, m_HostId, address, port, error);
        // The address becomes a dictionary key, which must not be null. Senders without an address
        // therefore share one entry.
        if (!address)
            address = KavexStringNew("");
        BroadcastResult result{};
        KavexGCWriteBarrier(&result.serverAddress, address);
        // A copy of the payload's own size, because the next broadcast overwrites the shared
        // buffer. The text "A:B" is kept as 6 bytes; size 0 gives an empty array.
        ByteArray* payload = NewDiscoveryBytes(size_t(size));
        if (size > 0)
            memcpy(payload->Data(), m_BroadcastInBuffer->Data(), size_t(size));
        KavexGCWriteBarrier(&result.broadcastData, payload);
        // A server repeats its broadcast, so the newest payload replaces the one under the same
        // address. It is stored before the hook runs, which can thus find it in the map.
        m_HeardBroadcasts->set_Item(address, result);
        OnBroadcastHeard(address, BytesToString(m_BroadcastInBuffer));
        // The hook may have stopped discovery.
        if (m_HostId == -1 || !m_BroadcastInBuffer)
            return;
    }
}

void NetworkDiscovery::OnBroadcastHeard(KavexString* fromAddress, KavexString* data)
{
    // The class is compared exactly. An instance of a subclass takes the call by name below, where
    // its override can be found; OwnOnBroadcastHeard is registered under that same name at the
    // end.
    if (KavexObjectGetClass(this) == gKavexClassSlot<NetworkDiscovery>)
        return OwnOnBroadcastHeard(fromAddress, data);
    // In the order of the parameters; the 2 passed below is their number.
    void* arguments[] = {fromAddress, data};
    CallOverride(this, gKavexClassSlot<NetworkDiscovery>, "OnBroadcastHeard", 2, arguments);
}

void NetworkDiscovery::OnDestroy()
{
    TransportLayer* layer = NetworkManager::transport();
    // At exit the transport may have shut down first; its hosts are gone then.
    if (!layer->Operations().IsStarted(layer))
        return;
    // After StopBroadcast m_Running is false, and none of the remaining steps applies.
    if (m_AsServer && m_Running && m_HostId != -1)
    {
        layer->Operations().StopBroadcastDiscovery(layer);
        layer->Operations().RemoveHost(layer, m_HostId);
    }
    if (m_AsClient && m_Running && m_HostId != -1)
        layer->Operations().RemoveHost(layer, m_HostId);
    if (m_Running)
        LockMulticast(false);
}

void NetworkDiscovery::JoinHeardGame(const BroadcastResult& result)
{
    if (!m_UseNetworkManager)
        return;
    // An odd number of bytes is no text of ours: never a join.
    if (!result.broadcastData || result.broadcastData->Length() % 2 != 0)
        return;
    KavexString* text = BytesToString(result.broadcastData);
    // "NetworkManager:host:7777" gives the three parts tag, address and port. The default payload
    // "QuarnGame" gives one part and is left alone.
    const std::vector<std::u16string> parts = SplitPayload(text, kSeparator);
    // The tag is plain ASCII, so widening it char by char gives the same text in UTF-16.
    const std::string tag = kManagerTag;
    if (parts.size() != 3 || parts[0] != std::u16string(tag.begin(), tag.end()))
        return;
    NetworkManager* manager = NetworkManager::s_Instance;
    // A manager that already has a client keeps it; its address and port are not touched.
    if (!manager || manager->client)
        return;
    int32_t port = 0;
    // Parsed before anything is written, so a bad port leaves the manager with its old address and
    // port.
    if (!ParsePort(parts[2], port))
    {
        NetworkLogWarning("NetworkDiscovery: the heard game's port is not a number");
        return;
    }
    KavexGCWriteBarrier(&manager->m_HostAddress, KavexStringNewUTF16(parts[1].data(), int32_t(parts[1].size())));
    manager->m_Port = port;
    manager->LaunchClient();
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "BroadcastResult", BroadcastResult, System::ValueType)
    KX_FIELD(serverAddress)
    KX_FIELD(broadcastData)
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", BroadcastResultMap, KavexObject)
    DescribeDictionary(kx);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkDiscovery", NetworkDiscovery, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // The fields are registered as private; scripts reach the settings and state through the get_
    // and set_ methods registered below. The order follows the struct.
    kx.Field("m_DiscoveryPort", &Self::m_DiscoveryPort, kKavexFieldPrivate);
    kx.Field("m_DiscoveryKey", &Self::m_DiscoveryKey, kKavexFieldPrivate);
    kx.Field("m_DiscoveryVersion", &Self::m_DiscoveryVersion, kKavexFieldPrivate);
    kx.Field("m_DiscoverySubVersion", &Self::m_DiscoverySubVersion, kKavexFieldPrivate);
    kx.Field("m_DiscoveryInterval", &Self::m_DiscoveryInterval, kKavexFieldPrivate);
    kx.Field("m_UseNetworkManager", &Self::m_UseNetworkManager, kKavexFieldPrivate);
    kx.Field("m_DiscoveryData", &Self::m_DiscoveryData, kKavexFieldPrivate);
    kx.Field("m_DrawGui", &Self::m_DrawGui, kKavexFieldPrivate);
    kx.Field("m_GuiOffsetX", &Self::m_GuiOffsetX, kKavexFieldPrivate);
    kx.Field("m_GuiOffsetY", &Self::m_GuiOffsetY, kKavexFieldPrivate);
    kx.Field("m_HostId", &Self::m_HostId, kKavexFieldPrivate);
    kx.Field("m_Running", &Self::m_Running, kKavexFieldPrivate);
    kx.Field("m_AsServer", &Self::m_AsServer, kKavexFieldPrivate);
    kx.Field("m_AsClient", &Self::m_AsClient, kKavexFieldPrivate);
    kx.Field("m_PayloadOut", &Self::m_PayloadOut, kKavexFieldPrivate);
    kx.Field("m_BroadcastInBuffer", &Self::m_BroadcastInBuffer, kKavexFieldPrivate);
    kx.Field("m_DiscoveryTopology", &Self::m_DiscoveryTopology, kKavexFieldPrivate);
    kx.Field("m_HeardBroadcasts", &Self::m_HeardBroadcasts, kKavexFieldPrivate);
    // Registered under the runtime's name for constructors, which differs from the member's name
    // and so is spelled out.
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_broadcastPort)
    KX_METHOD(set_broadcastPort)
    KX_METHOD(get_broadcastKey)
    KX_METHOD(set_broadcastKey)
    KX_METHOD(get_broadcastVersion)
    KX_METHOD(set_broadcastVersion)
    KX_METHOD(get_broadcastSubVersion)
    KX_METHOD(set_broadcastSubVersion)
    KX_METHOD(get_broadcastInterval)
    KX_METHOD(set_broadcastInterval)
    KX_METHOD(get_useNetworkManager)
    KX_METHOD(set_useNetworkManager)
    KX_METHOD(get_broadcastData)
    KX_METHOD(set_broadcastData)
    KX_METHOD(get_showGUI)
    KX_METHOD(set_showGUI)
    KX_METHOD(get_offsetX)
    KX_METHOD(set_offsetX)
    KX_METHOD(get_offsetY)
    KX_METHOD(set_offsetY)
    KX_METHOD(get_hostId)
    KX_METHOD(set_hostId)
    KX_METHOD(get_running)
    KX_METHOD(set_running)
    KX_METHOD(get_isServer)
    KX_METHOD(set_isServer)
    KX_METHOD(get_isClient)
    KX_METHOD(set_isClient)
    KX_METHOD(get_broadcastsReceived)
    KX_METHOD(Initialize)
    KX_METHOD(StartAsServer)
    KX_METHOD(StartAsClient)
    KX_METHOD(StopBroadcast)
    KX_METHOD(Update)
    KX_METHOD(OnDestroy)
    KX_METHOD(OnGUI)
    kx.Method<&Self::OwnOnBroadcastHeard>("OnBroadcastHeard", kKavexMethodPublic | kKavexMethodVirtual);
    KX_STATIC(StringToBytes)
    KX_STATIC(BytesToString)
KX_END()
