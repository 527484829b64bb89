#pragma once
// The component that finds games on the local network: a server instance
// broadcasts a short payload through the transport's broadcast discovery, a
// client instance listens on the broadcast port and keeps the newest payload
// heard from each sender address, reporting each through an overridable
// hook. Its optional GUI starts and stops discovery and, working with the
// network manager, joins a heard game with one button.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct HostTopology;

struct BroadcastResult
{
    KavexString* serverAddress;
    // Exactly the payload received.
    ByteArray* broadcastData;
};
using BroadcastResultMap = System::Collections::Generic::Dictionary<KavexString*, BroadcastResult>;

struct NetworkDiscovery : KavexBehaviour
{
    int32_t m_DiscoveryPort;
    int32_t m_DiscoveryKey;
    int32_t m_DiscoveryVersion;
    int32_t m_DiscoverySubVersion;
    int32_t m_DiscoveryInterval;
    bool m_UseNetworkManager;
    KavexString* m_DiscoveryData;
    bool m_DrawGui;
    int32_t m_GuiOffsetX;
    int32_t m_GuiOffsetY;
    int32_t m_HostId;
    bool m_Running;
    bool m_AsServer;
    bool m_AsClient;
    ByteArray* m_PayloadOut;
    // Null until initialised and again after stopping.
    ByteArray* m_BroadcastInBuffer;
    HostTopology* m_DiscoveryTopology;
    BroadcastResultMap* m_HeardBroadcasts;

    static constexpr int32_t kBufferSize = 1024;
    static constexpr int32_t kMaxPayloadCharacters = 1023;
    static constexpr int32_t kDefaultPort = 47777;
    static constexpr int32_t kDefaultKey = 2225;
    static constexpr int32_t kBroadcastEvent = 4;
    static constexpr int32_t kWebPlatform = 17;
    static constexpr const char* kDefaultPayload = "QuarnGame";
    // A payload made from the network manager: tag, host address and port,
    // joined by the separator.
    static constexpr const char* kManagerTag = "NetworkManager";
    static constexpr char16_t kSeparator = u':';
    static constexpr float kGuiLeft = 10.0f;
    static constexpr float kGuiTop = 40.0f;
    static constexpr float kControlWidth = 200.0f;
    static constexpr float kControlHeight = 20.0f;
    static constexpr float kRowStep = 24.0f;
    static constexpr float kFirstHeardRow = 68.0f;

    static NetworkDiscovery* New();
    // The constructor: the defaults of the fields; a subclass's runs it first.
    void ctor();

    // Settings.
    int32_t get_broadcastPort() { return m_DiscoveryPort; }
    void set_broadcastPort(int32_t value) { m_DiscoveryPort = value; }
    int32_t get_broadcastKey() { return m_DiscoveryKey; }
    void set_broadcastKey(int32_t value) { m_DiscoveryKey = value; }
    int32_t get_broadcastVersion() { return m_DiscoveryVersion; }
    void set_broadcastVersion(int32_t value) { m_DiscoveryVersion = value; }
    int32_t get_broadcastSubVersion() { return m_DiscoverySubVersion; }
    void set_broadcastSubVersion(int32_t value) { m_DiscoverySubVersion = value; }
    int32_t get_broadcastInterval() { return m_DiscoveryInterval; }
    void set_broadcastInterval(int32_t value) { m_DiscoveryInterval = value; }
    bool get_useNetworkManager() { return m_UseNetworkManager; }
    void set_useNetworkManager(bool value) { m_UseNetworkManager = value; }
    KavexString* get_broadcastData() { return m_DiscoveryData; }
    // Also stores the bytes; warns when the manager's payload will replace it.
    void set_broadcastData(KavexString* value);
    bool get_showGUI() { return m_DrawGui; }
    void set_showGUI(bool value) { m_DrawGui = value; }
    int32_t get_offsetX() { return m_GuiOffsetX; }
    void set_offsetX(int32_t value) { m_GuiOffsetX = value; }
    int32_t get_offsetY() { return m_GuiOffsetY; }
    void set_offsetY(int32_t value) { m_GuiOffsetY = value; }
    int32_t get_hostId() { return m_HostId; }
    void set_hostId(int32_t value) { m_HostId = value; }
    bool get_running() { return m_Running; }
    void set_running(bool value) { m_Running = value; }
    bool get_isServer() { return m_AsServer; }
    void set_isServer(bool value) { m_AsServer = value; }
    bool get_isClient() { return m_AsClient; }
    void set_isClient(bool value) { m_AsClient = value; }
    BroadcastResultMap* get_broadcastsReceived() { return m_HeardBroadcasts; }

    bool Initialize();
    bool StartAsServer();
    bool StartAsClient();
    void StopBroadcast();

    // Component messages.
    void Update();
    void OnDestroy();
    void OnGUI();

    // Virtual; empty here.
    void OnBroadcastHeard(KavexString* fromAddress, KavexString* data);
    void OwnOnBroadcastHeard(KavexString*, KavexString*) {}

    // What the join button of a heard game does: with the manager's payload
    // (tag, address, port) and a manager without a client, point the manager
    // there and launch its client. Anything else is left alone.
    void JoinHeardGame(const BroadcastResult& result);

    // UTF-16 little-endian, two bytes a character; an odd length raises an
    // argument error.
    static ByteArray* StringToBytes(KavexString* text);
    static KavexString* BytesToString(ByteArray* bytes);
};
} // namespace QuarnEngine::Networking
