// A host's intake and its worker's handling of arbitrary datagrams that come
// from the address of a connected peer: user packets into the connected
// record (parser, acknowledgement field, channels, reassembly), system
// packets (requests, disconnects, pings) and relay answers. Byte 0 chooses
// what the datagram claims to be; the connection id and the peer's session
// are written in for user and system packets so that the checks in front
// let it through. The hosts are connected once; when a datagram closes the
// connection, the next input connects them again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
struct Pair
{
    PYLNNetLibraryManager* library = nullptr;
    PYLNVirtualUserHost* a = nullptr;
    PYLNVirtualUserHost* b = nullptr;
    uint16_t atB = 0;
    uint32_t now = 0;
};

PYLNVirtualUserHost* AddHost(PYLNNetLibraryManager& library)
{
    ConnectionConfig config;
    for (uint8_t qos = 0; qos < kQosTypeCount; ++qos)
        config.AddChannel(qos);
    const uint8_t group[] = {0, 1};
    config.MakeChannelsSharedOrder(group, 2);
    HostTopology topology(config, 2);
    PYLNVirtualUserHost* host = PYLNVirtualUserHost::Create(library, topology);
    if (!host->Initialise("127.0.0.1", 0))
    {
        PYLNVirtualUserHost::Delete(host);
        return nullptr;
    }
    host->SetHostId(library.InsertHost(host->GetHost()));
    return host;
}

void Pump(Pair& pair, uint32_t steps)
{
    for (uint32_t i = 0; i < steps; ++i, ++pair.now)
    {
        pair.a->GetHost()->DrainSocket(pair.now);
        pair.b->GetHost()->DrainSocket(pair.now);
        pair.library->GetWorkerSet().ProcessReceivedPackets();
        pair.library->GetWorkerSet().Tick(pair.now);
    }
}

// Takes every event b has for the user, so that the pools never fill.
void Drain(PYLNVirtualUserHost& host, uint16_t* connected)
{
    char buffer[2048];
    for (;;)
    {
        uint16_t connection = 0;
        uint8_t channel = 0;
        uint32_t size = 0;
        NetworkError error = NetworkError::Ok;
        const NetworkEventType type = host.Receive(&connection, &channel, buffer, sizeof(buffer), &size, &error);
        if (type == NetworkEventType::NoEvent && error == NetworkError::Ok)
            return;
        if (type == NetworkEventType::ConnectEvent && connected)
            *connected = connection;
        if (error == NetworkError::MessageTooLong)
            return;
    }
}

bool Connect(Pair& pair)
{
    PYLNManager::Cleanup();
    GlobalConfig config;
    config.m_ReactorModel = 2;
    PYLNManager::InitializeClassWithConfig(&config);
    pair.library = &PYLNManager::GetInstance()->GetLibraryManager();
    pair.now = PYLNGetTime();
    pair.a = AddHost(*pair.library);
    pair.b = AddHost(*pair.library);
    if (!pair.a || !pair.b)
        return false;
    NetworkError error = NetworkError::Ok;
    if (!pair.a->Connect("127.0.0.1", pair.b->GetHost()->GetPort(), 0, &error))
        return false;
    pair.atB = 0;
    for (int i = 0; i < 50 && pair.atB == 0; ++i)
    {
        Pump(pair, 1);
        Drain(*pair.a, nullptr);
        Drain(*pair.b, &pair.atB);
    }
    return pair.atB != 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Pair pair;
    if (size < 1 || !SilenceConsole())
        return 0;
    if (!pair.b || pair.b->GetConnection(pair.atB).m_State.load() != kSlotConnectedReported)
    {
        if (!Connect(pair))
            return 0;
    }
    PYLNConnection& connection = pair.b->GetConnection(pair.atB);
    PYLNPacket* packet = pair.library->GetReceivedMessagesBus().Take();
    if (!packet)
        return 0;
    const size_t length = size - 1 < packet->m_Capacity ? size - 1 : packet->m_Capacity;
    memcpy(packet->Data(), data + 1, length);
    packet->m_Length = uint16_t(length);
    // The peer's session as b knows it: from the first user event's record.
    const uint16_t peerSession = connection.GetRemoteSessionForTest();
    if (data[0] % 3 == 0 && length >= 6)
    {
        PYLNPacketFormat::WriteU16BE(packet->Data(), pair.atB);
        PYLNPacketFormat::WriteU16BE(packet->Data() + 4, peerSession);
    }
    else if (data[0] % 3 == 1 && length >= 11)
    {
        PYLNPacketFormat::WriteU16BE(packet->Data(), 0);
        PYLNPacketFormat::WriteU16BE(packet->Data() + 5, peerSession);
        PYLNPacketFormat::WriteU16BE(packet->Data() + 9, pair.atB);
    }
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_port = htons(pair.a->GetHost()->GetPort());
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    memcpy(packet->m_Address, &from, sizeof(from));
    packet->m_AddressLength = sizeof(from);
    if (!pair.b->GetHost()->HandleDatagram(packet, pair.now))
        PYLNMessageBus::Release(packet);
    pair.library->GetWorkerSet().ProcessReceivedPackets();
    pair.library->GetWorkerSet().Tick(++pair.now);
    Drain(*pair.b, nullptr);
    return 0;
}
