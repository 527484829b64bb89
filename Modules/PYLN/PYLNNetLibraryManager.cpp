/*
 * Builds and tears down the transport's shared parts, and checks what scripts pass before it
 * reaches a host. A script call names its host by id; CheckHost turns the id into the live object
 * through the host table, and the call is forwarded with its numbers narrowed to the host's own
 * types. A host leaves in steps: its removal is begun and posted to the workers, then the thread
 * and worker holds on its slot are released. Under reactor model 2 the network thread object
 * exists but is never started, so every call to it is skipped. Broadcast discovery shares one
 * state object with that thread and passes it back and forth through its run state.
 */
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include <netinet/in.h>
#include <new>
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetworkThread.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNNetLibraryManager";

// Constructs the object in place in memory labelled kMemNetwork, so it has to be destroyed with
// DeleteTransportObject; a plain delete would hand the memory to a different allocator. The cast
// to Args&& forwards each argument as std::forward would.
template <class T, class... Args>
T* NewTransportObject(Args&&... arguments)
{
    return new (AllocateMemory(sizeof(T), alignof(T), kMemNetwork, 0, kSourceFile, __LINE__)) T(static_cast<Args&&>(arguments)...);
}

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
template <class T>
void DeleteTransportObject(T*& object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemNetwork);
    object = nullptr;
}
} // namespace

void PYLNReceiveStatistics::Reset(uint32_t now)
{
    m_Received.store(0, std::memory_order_relaxed);
    m_Dropped.store(0, std::memory_order_relaxed);
    m_ReceivedAtMeasurement.store(0, std::memory_order_relaxed);
    m_DroppedAtMeasurement.store(0, std::memory_order_relaxed);
    m_OverflowDropRate.store(0, std::memory_order_relaxed);
    // Stored last and with release: a reader that loads this time with acquire also sees the
    // counters zeroed above.
    m_MeasurementTime.store(now, std::memory_order_release);
}

// The order matters: the worker set and the network thread get a reference to this manager, so the
// buses, the allocators and the host table they can reach through it are made first, and the
// thread is started only when all of them exist.
PYLNNetLibraryManager::PYLNNetLibraryManager(const GlobalConfig* config) : m_Config(ValidateGlobalConfig(config))
{
    // A model above 2 falls back to 0, so 3 runs with a network thread just as 0 does, and the
    // rest of the code only has to compare with 2.
    m_ReactorModel = m_Config.m_ReactorModel > 2 ? 0 : m_Config.m_ReactorModel;
    const uint32_t packetSize = m_Config.m_MaxPacketSize;
    m_ReceivedMessagesBus = NewTransportObject<PYLNMessageBus>("ReceivedMessagesBus", packetSize, m_Config.m_ReactorMaximumReceivedMessages);
    m_SentMessagesBus = NewTransportObject<PYLNMessageBus>("SentMessagesBus", packetSize, m_Config.m_ReactorMaximumSentMessages);
    m_SentPacketBus = NewTransportObject<PYLNMessageBus>("SentPacketBus", packetSize, m_Config.m_ReactorMaximumSentMessages);
    // With a packet size of 1500 the first argument is 1500 * 128 + 176 = 192176: room for 128
    // full packets and one packet header.
    m_FragmentAllocator = NewTransportObject<ThreadsafeLinearAllocator>(int32_t(packetSize * 128 + kPYLNPacketHeaderSize), 32, 4, true,
                                                                         "Received fragmented message allocator");
    // Zero means no limit to the buses, but the allocator below needs a finite number of events,
    // so 65535 takes its place.
    const uint32_t events = m_Config.m_ReactorMaximumSentMessages ? m_Config.m_ReactorMaximumSentMessages : 65535u;
    m_WorkerEventsAllocator = NewTransportObject<ThreadsafeLinearAllocator>(int32_t(events * kPYLNEventSize), 16, 4, true, "Worker events allocator");
    // The release store publishes the buses and allocators made above to a thread that reads the
    // flag with acquire. It is taken back below if the network thread cannot start.
    m_Initialized.store(true, std::memory_order_release);

    const uint32_t now = PYLNGetTime();
    m_HostTable = NewTransportObject<PYLNHostTable>(uint8_t(m_Config.m_MaxHosts), uint32_t(m_Config.m_ThreadPoolSize));
    m_WorkerSet = NewTransportObject<PYLNWorkerSet>(*this, now);
    m_NetworkThread = NewTransportObject<PYLNNetworkThread>(*this);
    // Done before Start, while no network thread of this manager can be running alongside the
    // reset.
    m_ReceiveStatistics.Reset(now);
    // Without its thread nothing would move: the transport stays unstarted.
    if (m_ReactorModel != 2 && !m_NetworkThread->Start())
    {
        // The objects built so far stay allocated after a failed start. The destructor frees them
        // as usual, and it calls Stop on this thread object as well.
        LogThreadStartFailure("The network transport cannot start", m_NetworkThread->GetStartError(), kSourceFile, __LINE__);
        m_Initialized.store(false, std::memory_order_release);
    }
    m_BroadcastAddressCount = ::GetBroadcastAddresses(m_BroadcastAddresses);
}

// The thread is stopped before anything it may use goes away, and the rest is destroyed roughly in
// reverse order of creation. The buses go last because each packet points to its bus and returns
// there when its last reference is dropped, so they must outlive whatever may still hold packets.
PYLNNetLibraryManager::~PYLNNetLibraryManager()
{
    if (m_ReactorModel != 2)
        m_NetworkThread->Stop();
    DeleteTransportObject(m_NetworkThread);
    DeleteTransportObject(m_WorkerSet);
    DeleteTransportObject(m_HostTable);
    if (m_Broadcast)
    {
        // The packet is raw memory from AllocateMemory with no destructor to run, so it is freed
        // directly. This has to come after the thread is gone, since the thread was given the
        // state that points to it.
        if (m_Broadcast->m_Packet)
            FreeMemory(m_Broadcast->m_Packet, kMemNetwork);
        DeleteTransportObject(m_Broadcast->m_Socket);
        DeleteTransportObject(m_Broadcast);
    }
    m_Initialized.store(false, std::memory_order_release);
    DeleteTransportObject(m_WorkerEventsAllocator);
    DeleteTransportObject(m_FragmentAllocator);
    DeleteTransportObject(m_SentPacketBus);
    DeleteTransportObject(m_SentMessagesBus);
    DeleteTransportObject(m_ReceivedMessagesBus);
}

bool PYLNNetLibraryManager::HasWork() const
{
    return m_HostTable->GetLiveHostCount() > 0;
}

int32_t PYLNNetLibraryManager::InsertHost(IPYLNHost* host)
{
    const int32_t hostId = m_HostTable->Insert(host);
    // The thread is woken only after the host is in the table, so that it finds the host when it
    // looks. This undoes the GoIdle of AfterRelease. A negative id means the table took no host.
    if (hostId >= 0 && m_ReactorModel != 2)
        m_NetworkThread->Wake();
    return hostId;
}

bool PYLNNetLibraryManager::BeginHostRemoval(int32_t hostId)
{
    // Held over both steps, so that the slot's change of state and the message to the workers are
    // one step to others who take the mutex. StartBroadcastDiscovery can arrive here through
    // CheckHost with the mutex already locked, so it must be one its owner can lock again.
    Mutex::AutoLock lock(m_HostTable->GetMutex());
    uint8_t generation = 0;
    if (!m_HostTable->BeginRemoval(hostId, &generation))
        return false;
    // The generation goes along with the id because a slot number alone does not tell one occupant
    // of the slot from the next.
    m_WorkerSet->PostHostRemoved(hostId, generation);
    return true;
}

void PYLNNetLibraryManager::MarkHostFailed(int32_t hostId)
{
    m_HostTable->MarkFailed(hostId);
}

void PYLNNetLibraryManager::ReleaseThreadHold(int32_t hostId)
{
    AfterRelease(m_HostTable->ReleaseThreadHold(hostId));
}

void PYLNNetLibraryManager::ReleaseWorkerHold(int32_t hostId, uint32_t worker)
{
    AfterRelease(m_HostTable->ReleaseWorkerHold(hostId, worker));
}

// The thread goes idle only when a release reports true and no live host is left: with two live
// hosts, letting go of one keeps it running.
void PYLNNetLibraryManager::AfterRelease(bool released)
{
    if (released && !HasWork() && m_ReactorModel != 2)
        m_NetworkThread->GoIdle();
}

// ---- The operations scripts call

namespace
{
void SetError(NetworkError* error, NetworkError value)
{
    if (error)
        *error = value;
}
} // namespace

// Writes error only on failure, and gives WrongHost for every cause; the log tells the causes
// apart. On success error is left for the caller or the host to fill.
PYLNVirtualUserHost* PYLNNetLibraryManager::CheckHost(int32_t hostId, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId);
    if (!host)
        SetError(error, NetworkError::WrongHost);
    return host;
}

// Checks the range of the connection id, not whether such a connection exists. Without the check,
// 65537 would be cut to 1 and the call would act on connection 1.
PYLNVirtualUserHost* PYLNNetLibraryManager::CheckConnection(int32_t hostId, int32_t connectionId, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    // The hosts' connection ids are 16-bit: a wider id would wrap onto another.
    if (host && (connectionId < 0 || connectionId > 0xFFFF))
    {
        SetError(error, NetworkError::WrongConnection);
        return nullptr;
    }
    return host;
}

// More than a lookup: naming a host that is marked failed also begins its removal.
PYLNVirtualUserHost* PYLNNetLibraryManager::CheckHost(int32_t hostId)
{
    // Tested first, because the web socket id is a reserved value and not an index into the host
    // table.
    if (hostId == kWebSocketHostId)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "web socket host doesn't exist");
        return nullptr;
    }
    const int32_t slots = m_HostTable->GetSlotsInUse();
    if (hostId < 0 || hostId >= slots)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "host id out of bound id {%d} max id should be greater than 0 and less than {%d}", hostId,
                slots);
        return nullptr;
    }
    switch (m_HostTable->GetState(hostId))
    {
        case kPYLNHostSlotActive:
            // State and host are read in two steps; if the second read gives null, control leaves
            // the switch and reports the host as deleted. The downcast is unchecked, so InsertHost
            // must be given nothing but PYLNHost objects.
            if (IPYLNHost* host = m_HostTable->GetActiveHost(hostId))
                return &static_cast<PYLNHost*>(host)->GetOwner();
            break;
        case kPYLNHostSlotFailed:
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "host id {%d} invoked wrong io operation and will be deleted", hostId);
            // MarkHostFailed only sets the state. The removal is begun here, by a script call that
            // names the host, and that call fails.
            RemoveHost(hostId);
            return nullptr;
        default:
            break;
    }
    PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "host id {%d} has been already deleted", hostId);
    return nullptr;
}

bool PYLNNetLibraryManager::PacketSizesFit(const HostTopology& topology) const
{
    const uint16_t maximum = m_Config.m_MaxPacketSize;
    // Collected over all configs instead of returning at the first misfit, so that one attempt
    // logs every size that is too large. A size equal to the maximum fits.
    bool fit = true;
    const uint16_t defaultSize = topology.m_DefaultConfig.m_ProtocolRequired.m_PacketSize;
    if (defaultSize > maximum)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__,
                "Topology default config PacketSize {%d} is greater than global config MaxPacketSize {%d} and will be decreased to {%d}", defaultSize,
                maximum, maximum);
        fit = false;
    }
    for (uint32_t i = 0; i < topology.GetSpecialConnectionConfigCount(); ++i)
    {
        const uint16_t size = topology.GetSpecialConnectionConfig(i).m_ProtocolRequired.m_PacketSize;
        if (size <= maximum)
            continue;
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__,
                "Topology exception config {%d} PacketSize {%d} is greater than global config MaxPacketSize {%d} and will be decreased to {%d}", int(i),
                size, maximum, maximum);
        fit = false;
    }
    return fit;
}

int32_t PYLNNetLibraryManager::AddHost(const HostTopology& topology, const char* address, int32_t port, int32_t, int32_t)
{
    // Held from the capacity check to the insertion, so that two threads adding hosts cannot both
    // count on the same last slot.
    Mutex::AutoLock lock(m_HostTable->GetMutex());
    if (int32_t(topology.m_MaxDefaultConnections) + int32_t(topology.GetSpecialConnectionConfigCount()) == 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "maximum hosts connections cannot be 0");
        return -1;
    }
    if (m_HostTable->GetLiveHostCount() >= m_HostTable->GetCapacity())
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "maximum hosts cannot exceed {%d}", m_HostTable->GetCapacity());
        return -1;
    }
    // The sizes are refused rather than lowered: a lowered size would change
    // the checksum peers compare, so nobody could connect with the topology.
    if (!PacketSizesFit(topology))
        return -1;
    PYLNVirtualUserHost* host = PYLNVirtualUserHost::Create(*this, topology);
    if (!host->Initialise(address, uint16_t(port)))
    {
        // Until InsertHost succeeds nobody else knows the host, so each failure from here on has
        // to delete it.
        PYLNVirtualUserHost::Delete(host);
        return -1;
    }
    const int32_t hostId = InsertHost(host->GetHost());
    // The live count checked above does not settle this: Insert makes its own decision and can
    // still refuse.
    if (hostId < 0)
    {
        PYLNVirtualUserHost::Delete(host);
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "maximum hosts {%d} has been already reached", m_HostTable->GetCapacity());
        return -1;
    }
    // The id is the slot the table chose, so it can be set only after the insertion.
    host->SetHostId(hostId);
    return hostId;
}

int32_t PYLNNetLibraryManager::AddWsHost(const HostTopology&, const char*, int32_t)
{
    Mutex::AutoLock lock(m_HostTable->GetMutex());
    PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "web socket server has not been supported for this platform");
    return -1;
}

bool PYLNNetLibraryManager::RemoveHost(int32_t hostId)
{
    if (BeginHostRemoval(hostId))
        return true;
    PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "host id {%d} out of bound or host has been already removed", hostId);
    return false;
}

int32_t PYLNNetLibraryManager::Connect(int32_t hostId, const char* address, int32_t port, int32_t specialConnectionId, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return 0;
    return host->Connect(address, uint16_t(port), uint16_t(specialConnectionId), error);
}

int32_t PYLNNetLibraryManager::ConnectWithSimulator(int32_t, const char*, int32_t, int32_t, NetworkError*, const ConnectionSimulatorConfig*)
{
    PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "network simulation allowed only for editor or developer build or in debug mode only");
    return 0;
}

// A negative length is passed on as 0; converted directly, -1 would become 4294967295 bytes.
int32_t PYLNNetLibraryManager::ConnectSockAddr(int32_t hostId, const void* address, int32_t length, int32_t specialConnectionId,
                                               NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return 0;
    // The host checks the family and the length against the record's kind.
    return host->ConnectSockAddr(address, length < 0 ? 0u : uint32_t(length), uint16_t(specialConnectionId), error);
}

bool PYLNNetLibraryManager::Disconnect(int32_t hostId, int32_t connectionId, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckConnection(hostId, connectionId, error);
    if (!host)
        return false;
    return host->Disconnect(uint16_t(connectionId), error);
}

bool PYLNNetLibraryManager::Send(int32_t hostId, int32_t connectionId, int32_t channelId, const void* data, int32_t size, NetworkError* error)
{
    // Negative sizes are refused here too, which is what makes the later conversion to uint32_t
    // keep its value. The size is checked before the host, so a bad size never triggers the
    // removal of a failed host.
    if (size > kMaxMessageSize || size < 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Max message size cannot be greater than %d", kMaxMessageSize);
        SetError(error, NetworkError::MessageTooLong);
        return false;
    }
    if (size == 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Cannot send message of 0 bytes length");
        SetError(error, NetworkError::BadMessage);
        return false;
    }
    PYLNVirtualUserHost* host = CheckConnection(hostId, connectionId, error);
    if (!host)
        return false;
    // A wider id would wrap onto another channel.
    if (channelId < 0 || channelId > 0xFF)
    {
        SetError(error, NetworkError::WrongChannel);
        return false;
    }
    if (!host->Send(uint16_t(connectionId), uint8_t(channelId), data, uint32_t(size), error))
        return false;
    // The message is already with the host at this point and this call asks for it to go out now.
    // The result is that of the request, so false can also follow a message the host accepted.
    return host->RequestSendNow(uint16_t(connectionId), error);
}

// Polls the hosts in turn, starting after the one that delivered last, so a busy host cannot keep
// the others from being heard. With 4 slots and a rotation of 3 the order is 3, 0, 1, 2; an event
// from host 1 makes the next call start at 2.
NetworkEventType PYLNNetLibraryManager::PopData(int32_t* hostId, int32_t* connectionId, int32_t* channelId, void* buffer, int32_t bufferSize,
                                                int32_t* receivedSize, NetworkError* error)
{
    const uint32_t slots = m_HostTable->GetSlotsInUse();
    if (slots == 0)
        return NetworkEventType::NoEvent;
    // The rotation was wrapped against the slot count of an earlier call, so it can lie outside
    // the range if fewer slots are in use now.
    if (m_ReceiveRotation >= slots)
        m_ReceiveRotation = 0;
    for (uint32_t visited = 0; visited < slots; ++visited)
    {
        const int32_t id = int32_t((m_ReceiveRotation + visited) % slots);
        IPYLNHost* table = m_HostTable->GetActiveHost(id);
        if (!table)
            continue;
        PYLNVirtualUserHost& host = static_cast<PYLNHost*>(table)->GetOwner();
        uint16_t connection = 0;
        uint8_t channel = 0;
        uint32_t received = 0;
        NetworkError result = NetworkError::Ok;
        const NetworkEventType type =
            host.Receive(&connection, &channel, buffer, bufferSize < 0 ? 0u : uint32_t(bufferSize), &received, &result);
        // The out parameters, the error and the rotation change only when there is an event; a
        // poll that finds nothing leaves them as they were.
        if (type == NetworkEventType::NoEvent)
            continue;
        *hostId = id;
        *connectionId = connection;
        *channelId = channel;
        *receivedSize = int32_t(received);
        SetError(error, result);
        m_ReceiveRotation = uint32_t(id) + 1 >= slots ? 0 : uint32_t(id) + 1;
        return type;
    }
    return NetworkEventType::NoEvent;
}

// Reads one host only and leaves the rotation of PopData alone, so the two can be mixed. Without
// an event the out parameters keep their values; error is written when the host is refused.
NetworkEventType PYLNNetLibraryManager::PopDataFromHost(int32_t hostId, int32_t* connectionId, int32_t* channelId, void* buffer,
                                                        int32_t bufferSize, int32_t* receivedSize, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return NetworkEventType::NoEvent;
    uint16_t connection = 0;
    uint8_t channel = 0;
    uint32_t received = 0;
    NetworkError result = NetworkError::Ok;
    const NetworkEventType type = host->Receive(&connection, &channel, buffer, bufferSize < 0 ? 0u : uint32_t(bufferSize), &received, &result);
    if (type == NetworkEventType::NoEvent)
        return type;
    *connectionId = connection;
    *channelId = channel;
    *receivedSize = int32_t(received);
    SetError(error, result);
    return type;
}

int32_t PYLNNetLibraryManager::GetCurrentRTT(int32_t hostId, int32_t connectionId, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckConnection(hostId, connectionId, error);
    if (!host)
        return 0;
    return int32_t(host->GetCurrentRtt(uint16_t(connectionId), error));
}

void PYLNNetLibraryManager::GetConnectionInfo(int32_t hostId, int32_t connectionId, char* host, uint32_t hostSize, int32_t* port,
                                              uint64_t* networkId, uint16_t* nodeId, NetworkError* error)
{
    // Tested ahead of CheckConnection, which would report WrongHost for this id instead of
    // WrongOperation.
    if (hostId == kWebSocketHostId)
    {
        SetError(error, NetworkError::WrongOperation);
        return;
    }
    PYLNVirtualUserHost* user = CheckConnection(hostId, connectionId, error);
    if (!user)
        return;
    user->GetConnectionInfo(uint16_t(connectionId), host, hostSize, port, networkId, nodeId, error);
}

bool PYLNNetLibraryManager::StartBroadcastDiscovery(int32_t hostId, int32_t port, int32_t key, int32_t version, int32_t subversion,
                                                    const void* data, int32_t size, int32_t interval, NetworkError* error)
{
    Mutex::AutoLock lock(m_HostTable->GetMutex());
    // Ok is written up front and each failure below overwrites it, so the success path has no
    // error to set.
    SetError(error, NetworkError::Ok);
    // Without data the size is ignored, even a negative one, and an empty message is broadcast.
    if (!data)
        size = 0;
    if (port < 1 || port > 65534 || key < 0 || version < 0 || subversion < 0 || size < 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__,
                "check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, version, subversion < 0xFFFFFFFF");
        SetError(error, NetworkError::WrongOperation);
        return false;
    }
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return false;
    m_BroadcastAddressCount = ::GetBroadcastAddresses(m_BroadcastAddresses);
    if (m_BroadcastAddressCount <= 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "By some reason host doesn't have broadcast addreses");
        SetError(error, NetworkError::WrongOperation);
        return false;
    }
    // The overhead is subtracted from the maximum, not added to size, where a size near the
    // int32_t limit would overflow. A size that passes gives a packet no longer than the maximum
    // packet size.
    if (size > int32_t(m_Config.m_MaxPacketSize) - kBroadcastOverhead)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Broadcast message is too long to be sent");
        SetError(error, NetworkError::MessageTooLong);
        return false;
    }
    // The state goes from running to stop requested to stopped. Acquire makes sure that whatever
    // the other side did before publishing the stop is visible here, because the old packet is
    // freed further down.
    if (m_Broadcast && m_Broadcast->m_RunState.load(std::memory_order_acquire) != kPYLNBroadcastStopped)
    {
        // A stop that the network thread has not taken yet counts as running:
        // the thread may still be sending the old packet.
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Broadcast discovery has been already running. Stop discovery first before repeat this call");
        SetError(error, NetworkError::WrongOperation);
        return false;
    }
    // State and socket are made on the first start and reused by later ones until the destructor.
    // They are assigned to m_Broadcast only once the socket is open and allowed to broadcast, so a
    // failure leaves nothing half-made and the next call can try again.
    if (!m_Broadcast)
    {
        PYLNBroadcastState* state = NewTransportObject<PYLNBroadcastState>();
        state->m_Socket = NewTransportObject<UdpSocket>();
        if (!state->m_Socket->IsValid())
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Cannot open broadcasting socket");
            DeleteTransportObject(state->m_Socket);
            DeleteTransportObject(state);
            SetError(error, NetworkError::NoResources);
            return false;
        }
        if (!state->m_Socket->SetBroadcast())
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Cannot set broadcast option for socket");
            DeleteTransportObject(state->m_Socket);
            DeleteTransportObject(state);
            SetError(error, NetworkError::NoResources);
            return false;
        }
        m_Broadcast = state;
        if (m_ReactorModel != 2)
            m_NetworkThread->SetBroadcast(state, m_BroadcastAddresses, m_BroadcastAddressCount);
    }
    PYLNBroadcastState& state = *m_Broadcast;
    // Kept in network byte order, as socket addresses need it: port 47777 (0xBAA1) is stored as
    // the bytes BA, A1.
    state.m_Port = htons(uint16_t(port));
    state.m_LastSendTime = PYLNGetTime();
    state.m_Interval = uint32_t(interval < 0 ? 0 : interval);
    state.m_PacketLength = uint16_t(size + kBroadcastOverhead);
    // The packet of the previous run was kept until now; it may be freed because the check above
    // found that run stopped.
    if (state.m_Packet)
        FreeMemory(state.m_Packet, kMemNetwork);
    state.m_Packet = static_cast<uint8_t*>(AllocateMemory(state.m_PacketLength, 1, kMemNetwork, 0, kSourceFile, __LINE__));
    PYLNPacketFormat::BroadcastCredentials credentials;
    credentials.key = uint32_t(key);
    credentials.version = uint32_t(version);
    credentials.subversion = uint32_t(subversion);
    PYLNPacketFormat::WriteBroadcastDiscovery(state.m_Packet, state.m_PacketLength, host->GetHost()->GetPort(), credentials,
                                              static_cast<const uint8_t*>(data), uint32_t(size));
    // Has to be the last write: the release store publishes the port, the interval and the packet
    // together, and a thread that sees the running state with acquire sees them complete. Waking
    // the thread comes after it for the same reason.
    state.m_RunState.store(kPYLNBroadcastRunning, std::memory_order_release);
    if (m_ReactorModel != 2)
        m_NetworkThread->Wake();
    return true;
}

void PYLNNetLibraryManager::StopBroadcastDiscovery()
{
    if (!m_Broadcast)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Broadcasting socket doesn't exist");
        return;
    }
    uint32_t running = kPYLNBroadcastRunning;
    // Only a running broadcast is changed. A plain store would turn an already stopped one back
    // into a pending stop, and the next start would be refused. The call does not wait, so a start
    // right after it can still be refused.
    m_Broadcast->m_RunState.compare_exchange_strong(running, kPYLNBroadcastStopRequested, std::memory_order_acq_rel);
}

void PYLNNetLibraryManager::SetBroadcastCredentials(int32_t hostId, int32_t key, int32_t version, int32_t subversion, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return;
    // The host's method reports no error, so success is written here.
    SetError(error, NetworkError::Ok);
    host->SetBroadcastCredentials(uint32_t(key), uint32_t(version), uint32_t(subversion));
}

void PYLNNetLibraryManager::GetBroadcastConnectionInfo(int32_t hostId, char* host, uint32_t hostSize, int32_t* port, NetworkError* error)
{
    PYLNVirtualUserHost* user = CheckHost(hostId, error);
    if (!user)
        return;
    user->GetBroadcastSender(host, hostSize, port, error);
}

void PYLNNetLibraryManager::GetBroadcastConnectionMessage(int32_t hostId, void* buffer, int32_t bufferSize, int32_t* receivedSize,
                                                          NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return;
    // Starts at zero so that the caller gets 0 if the host writes no count. When the host is
    // refused, *receivedSize is not touched.
    uint32_t received = 0;
    host->GetBroadcastMessage(buffer, bufferSize < 0 ? 0u : uint32_t(uint16_t(bufferSize)), &received, error);
    *receivedSize = int32_t(received);
}

void PYLNNetLibraryManager::ConnectAsNetworkHost(int32_t hostId, const char* address, int32_t port, uint64_t networkId, uint64_t sourceId,
                                                 uint16_t nodeId, NetworkError* error)
{
    // Uses the lookup without an error parameter because a refused host is reported here as
    // WrongChannel, not as the WrongHost the other one writes.
    PYLNVirtualUserHost* host = CheckHost(hostId);
    if (!host)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Host doesn't exist");
        SetError(error, NetworkError::WrongChannel);
        return;
    }
    host->ConnectAsNetworkHost(address, uint16_t(port), networkId, sourceId, nodeId, error);
}

NetworkEventType PYLNNetLibraryManager::PopRelayHostData(int32_t hostId, NetworkError* error)
{
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    // A refused host reads as a disconnect here, where PopDataFromHost answers NoEvent, so the
    // caller has to look at error to tell it from a real disconnect.
    if (!host)
        return NetworkEventType::DisconnectEvent;
    SetError(error, NetworkError::Ok);
    return host->PopRelayEvent();
}

int32_t PYLNNetLibraryManager::ConnectToNetworkPeer(int32_t hostId, const char* address, int32_t port, int32_t specialConnectionId,
                                                    int32_t relaySlotId, uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                                    int32_t bytesPerSecond, float bucketFactor, NetworkError* error)
{
    // A refused host gives 0, as it does in Connect and ConnectSockAddr, with WrongHost in error.
    PYLNVirtualUserHost* host = CheckHost(hostId, error);
    if (!host)
        return 0;
    return host->ConnectToNetworkPeer(address, uint16_t(port), uint16_t(specialConnectionId), uint16_t(relaySlotId), networkId, sourceId, nodeId,
                                      uint32_t(bytesPerSecond), bucketFactor, error);
}
