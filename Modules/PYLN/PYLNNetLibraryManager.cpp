#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include <new>
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetworkThread.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNNetLibraryManager";

template <class T, class... Args>
T* NewTransportObject(Args&&... arguments)
{
    return new (AllocateMemory(sizeof(T), alignof(T), kMemNetwork, 0, kSourceFile, __LINE__)) T(static_cast<Args&&>(arguments)...);
}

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
    m_MeasurementTime.store(now, std::memory_order_release);
}

PYLNNetLibraryManager::PYLNNetLibraryManager(const GlobalConfig* config) : m_Config(ValidateGlobalConfig(config))
{
    m_ReactorModel = m_Config.m_ReactorModel > 2 ? 0 : m_Config.m_ReactorModel;
    const uint32_t packetSize = m_Config.m_MaxPacketSize;
    m_ReceivedMessagesBus = NewTransportObject<PYLNMessageBus>("ReceivedMessagesBus", packetSize, m_Config.m_ReactorMaximumReceivedMessages);
    m_SentMessagesBus = NewTransportObject<PYLNMessageBus>("SentMessagesBus", packetSize, m_Config.m_ReactorMaximumSentMessages);
    m_SentPacketBus = NewTransportObject<PYLNMessageBus>("SentPacketBus", packetSize, m_Config.m_ReactorMaximumSentMessages);
    m_FragmentAllocator = NewTransportObject<ThreadsafeLinearAllocator>(int32_t(packetSize * 128 + kPYLNPacketHeaderSize), 32, 4, true,
                                                                         "Received fragmented message allocator");
    const uint32_t events = m_Config.m_ReactorMaximumSentMessages ? m_Config.m_ReactorMaximumSentMessages : 65535u;
    m_WorkerEventsAllocator = NewTransportObject<ThreadsafeLinearAllocator>(int32_t(events * kPYLNEventSize), 16, 4, true, "Worker events allocator");
    m_Initialized.store(true, std::memory_order_release);

    const uint32_t now = PYLNGetTime();
    m_HostTable = NewTransportObject<PYLNHostTable>(uint8_t(m_Config.m_MaxHosts), uint32_t(m_Config.m_ThreadPoolSize));
    m_WorkerSet = NewTransportObject<PYLNWorkerSet>(*this, now);
    m_NetworkThread = NewTransportObject<PYLNNetworkThread>(*this);
    m_ReceiveStatistics.Reset(now);
    if (m_ReactorModel != 2)
        m_NetworkThread->Start();
    m_BroadcastAddressCount = ::GetBroadcastAddresses(m_BroadcastAddresses);
}

PYLNNetLibraryManager::~PYLNNetLibraryManager()
{
    if (m_ReactorModel != 2)
        m_NetworkThread->Stop();
    DeleteTransportObject(m_NetworkThread);
    DeleteTransportObject(m_WorkerSet);
    DeleteTransportObject(m_HostTable);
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
    if (hostId >= 0 && m_ReactorModel != 2)
        m_NetworkThread->Wake();
    return hostId;
}

bool PYLNNetLibraryManager::BeginHostRemoval(int32_t hostId)
{
    Mutex::AutoLock lock(m_HostTable->GetMutex());
    uint8_t generation = 0;
    if (!m_HostTable->BeginRemoval(hostId, &generation))
        return false;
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

void PYLNNetLibraryManager::AfterRelease(bool released)
{
    if (released && !HasWork() && m_ReactorModel != 2)
        m_NetworkThread->GoIdle();
}
