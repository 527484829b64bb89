// QuarnEngine.Networking.PeerConnection with its handler table, received
// message and player slots.
#include <algorithm>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNArguments.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/networking/DictionaryDescription.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
// The barrier call is also the assignment: nothing else here writes the slot. References kept in
// managed objects or arrays go through it, since a plain assignment would leave the collector
// unaware of the new reference.
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// Allocates by the class registered for T and runs no constructor, so each New below sets by hand
// what its object needs.
template <class T>
T* NewObject()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Read through this pointer by both NetworkTime and the receive loop, so replacing it changes both
// together.
float (*gTime)() = &QuarnEngine::TimeTime;

// The platform on which platform-specific protocols may be asked for.
constexpr int32_t kPlatformWithSpecificProtocols = 25;
// QoS types whose channels carry fragmented messages of up to 128 fragments.
constexpr int32_t kFragmentsPerMessage = 128;
// A message starts with two 16-bit values: the payload size, which leaves out these four bytes,
// and then the type. A 5-byte payload of type 32 therefore takes 9 bytes and begins 05 00 20 00.
constexpr int32_t kHeaderSize = 4;

// Initialize uses this to size the channel buffers. Type 4 also counts as reliable in
// IsReliableQoS, while type 1 is neither reliable nor sequenced.
bool IsFragmentedQoS(int32_t qos)
{
    return qos == 1 || qos == 4;
}

// Received and sent messages are logged up to this byte of the payload.
constexpr int32_t kLoggedBytesEnd = 152;

// Covers the half-open range from begin to end and gives an empty text when begin is not below
// end. The array length is not known here, so callers must clamp end first. The byte 0x2F becomes
// "2F".
std::string HexBytes(const uint8_t* bytes, int32_t begin, int32_t end)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int32_t i = begin; i < end; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Overwrites a message object that the connection keeps for reuse. A handler that holds on to the
// message after returning will see the contents of a later one.
void Fill(ReceivedMessage* message, int16_t type, PeerConnection* connection, MessageReader* reader, int32_t channelId)
{
    message->msgType = type;
    Store(&message->conn, connection);
    Store(&message->reader, reader);
    message->channelId = channelId;
}
} // namespace

float QuarnEngine::Networking::NetworkTime()
{
    return gTime();
}

// The pointer is never left null, because gTime is called without a check.
void QuarnEngine::Networking::PeerConnectionSetTimeForTests(float (*clock)())
{
    gTime = clock ? clock : &QuarnEngine::TimeTime;
}

// ---- MessageHandlerTable

MessageHandlerTable* MessageHandlerTable::New()
{
    auto* table = NewObject<MessageHandlerTable>();
    // Find uses the list without a null check, so a table must not exist without one.
    Store(&table->m_Handlers, NewObject<List<MessageHandlerEntry*>>());
    return table;
}

// A linear scan that returns the first match, or -1. Both adding methods look here first, which
// keeps at most one entry per type. The index holds only until the list next changes.
int32_t MessageHandlerTable::Find(int16_t type)
{
    for (int32_t i = 0; i < m_Handlers->get_Count(); ++i)
    {
        if (m_Handlers->get_Item(i)->m_Type == type)
            return i;
    }
    return -1;
}

void MessageHandlerTable::SetHandler(int16_t type, MessageHandler* handler)
{
    // Types below 32 are refused here but accepted by AddHandlerIfAbsent, so the package's own
    // handlers have to be registered through that method.
    if (!handler || type < kFirstUserType)
    {
        NetworkLogError("SetHandler: cannot register handler for message type " + std::to_string(type));
        return;
    }
    const int32_t index = Find(type);
    if (index >= 0)
    {
        NetworkLogDebug("SetHandler: replacing handler for message type " + std::to_string(type));
        // The old entry is removed and a new one appended, so a replaced type moves to the end of
        // the list. Lookup goes by type, so the position does not matter to it.
        m_Handlers->RemoveAt(index);
    }
    NetworkLogDebug("SetHandler: message type " + std::to_string(type) + " handled by " +
                    KavexMethodGetName(CorlibDelegateGetMethod(handler)));
    auto* entry = NewObject<MessageHandlerEntry>();
    entry->m_Type = type;
    Store(&entry->m_Handler, handler);
    m_Handlers->Add(entry);
}

void MessageHandlerTable::AddHandlerIfAbsent(int16_t type, MessageHandler* handler)
{
    if (!handler)
    {
        NetworkLogError("AddHandlerIfAbsent: no handler for message type " + std::to_string(type));
        return;
    }
    NetworkLogDebug("AddHandlerIfAbsent: message type " + std::to_string(type) + " handled by " +
                    KavexMethodGetName(CorlibDelegateGetMethod(handler)));
    // The first registration wins: an existing handler stays in place and the new one is dropped
    // without an error.
    if (Find(type) >= 0)
        return;
    auto* entry = NewObject<MessageHandlerEntry>();
    entry->m_Type = type;
    Store(&entry->m_Handler, handler);
    m_Handlers->Add(entry);
}

// Removing a type that was never registered does nothing. A handler may remove itself while it
// runs, since the dispatching methods hold the handler itself and not its index.
void MessageHandlerTable::RemoveHandler(int16_t type)
{
    const int32_t index = Find(type);
    if (index >= 0)
        m_Handlers->RemoveAt(index);
}

// Both adding methods refuse a null handler, so for entries made by them a null result means that
// the type is not registered.
MessageHandler* MessageHandlerTable::FindHandler(int16_t type)
{
    const int32_t index = Find(type);
    return index >= 0 ? m_Handlers->get_Item(index)->m_Handler : nullptr;
}

// Calls the handler through the runtime's invoke, which hands an exception back in a variable
// instead of letting it unwind through the caller. The receive loop depends on this to go on with
// the next message.
bool MessageHandler::InvokeLogged(ReceivedMessage* message)
{
    // Looked up once, on the first call. The name and the count of one parameter must match the
    // registration of Invoke at the end of the file.
    static KavexMethod* const invoke = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<MessageHandler>, "Invoke", 1);
    void* arguments[] = {message};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(invoke, this, arguments, &exception);
    if (!exception)
        return true;
    NetworkLogError("The handler of message type " + std::to_string(message->msgType) + " raised an exception");
    QuarnEngine::DebugLogException(static_cast<KavexException*>(exception));
    return false;
}

// ---- PlayerSlot

PlayerSlot* PlayerSlot::New(int16_t id)
{
    auto* slot = NewObject<PlayerSlot>();
    slot->m_PlayerControllerId = id;
    return slot;
}

// ---- MessageTypeStats

MessageTypeStats* MessageTypeStats::New()
{
    return NewObject<MessageTypeStats>();
}

// Takes a separate snapshot, so later changes to the source's counts do not show in the copy. The
// source must not be null.
MessageTypeStats* MessageTypeStats::New(const MessageTypeStats* other)
{
    auto* stats = NewObject<MessageTypeStats>();
    stats->m_MessageType = other->m_MessageType;
    stats->m_Count = other->m_Count;
    stats->m_ByteCount = other->m_ByteCount;
    return stats;
}

// Gives the type's label followed by its counts, for example "label: count=3 bytes=120".
std::string MessageTypeStats::Describe() const
{
    return CorlibStringToUTF8(MessageTypeNames::TypeLabel(m_MessageType)) + ": count=" + std::to_string(m_Count) +
           " bytes=" + std::to_string(m_ByteCount);
}

KavexString* MessageTypeStats::ToString()
{
    return CorlibStringFromUTF8(Describe());
}

// ---- PeerConnection

PeerConnection* PeerConnection::New()
{
    auto* connection = NewObject<PeerConnection>();
    Construct(connection);
    return connection;
}

// Fills an object that is already allocated, so a subclass can allocate its own class and still
// get this state. m_Channels is not made here: until Initialize runs, ChannelCount is 0, the loops
// over channels do nothing and CheckChannel refuses sends.
void PeerConnection::Construct(PeerConnection* connection)
{
    // A host id of -1 means not connected; IsConnected and Disconnect both test for it.
    connection->m_HostId = -1;
    connection->m_ConnectionId = -1;
    Store(&connection->m_PlayerHandles, NewObject<List<PlayerSlot*>>());
    Store(&connection->m_ReceiveMessage, NewObject<ReceivedMessage>());
    Store(&connection->m_DispatchMessage, NewObject<ReceivedMessage>());
    Store(&connection->m_Writer, MessageWriter::New());
    Store(&connection->m_HandlerTable, MessageHandlerTable::New());
    Store(&connection->m_Address, KavexStringNew(""));
    Store(&connection->m_VisibleObjects, NewObject<System::Collections::Generic::Dictionary<KavexObject*, int32_t>>());
    Store(&connection->m_MessageTypeStats, NewObject<MessageTypeStatsMap>());
}

// Sets the ids only. IsConnected already answers true for a host id other than -1, but sending on
// this class's own path still needs the channels that Initialize makes.
PeerConnection* PeerConnection::New(int32_t hostId, int32_t connectionId)
{
    PeerConnection* connection = New();
    connection->m_HostId = hostId;
    connection->m_ConnectionId = connectionId;
    return connection;
}

// Binds the connection to its address and ids, then builds one queue for each channel in the
// topology's default configuration. The position in that list becomes the channel id used by
// sends, receives and settings.
void PeerConnection::Initialize(KavexString* address, int32_t hostId, int32_t connectionId, HostTopology* topology)
{
    Store(&m_Writer, MessageWriter::New());
    Store(&m_Address, address);
    m_HostId = hostId;
    m_ConnectionId = connectionId;
    // The code after this reads the topology straight away, so it relies on the raise not
    // returning.
    if (!topology || !topology->m_DefConfig)
        PYLNRaiseArgumentNull("topology");
    ConnectionConfig* config = topology->m_DefConfig;
    if (config->m_UsePlatformSpecificProtocols && PYLNModulePlatform() != kPlatformWithSpecificProtocols)
        PYLNRaiseOutOfRange("Platform specific protocols are not supported on this platform");
    const int32_t count = config->m_Channels->get_Count();
    // A fresh array replaces any earlier one, so settings made on former queues, such as the flush
    // delay, do not carry over.
    Store(&m_Channels, static_cast<KavexArrayOf<ChannelQueue*>*>(KavexArrayNew(gKavexClassSlot<ChannelQueue>, uintptr_t(count))));
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t qos = config->m_Channels->get_Item(i)->m_Qos;
        // A fragmented channel must have room for a whole message of 128 fragments, while other
        // channels need only one packet. With a fragment size of 500, the buffer is 500 * 128 =
        // 64000 bytes.
        const int32_t bufferSize = IsFragmentedQoS(qos) ? int32_t(config->m_FragmentSize) * kFragmentsPerMessage : int32_t(config->m_PacketSize);
        KavexGCWriteBarrier(&(*m_Channels)[uintptr_t(i)],
                            ChannelQueue::New(this, bufferSize, uint8_t(i), IsReliableQoS(qos), IsSequencedQoS(qos)));
    }
}

// The address, the ready flag and the scene's ready connection are reset even if there was never a
// host. The transport call and the observer cleanup happen only with a real host id.
void PeerConnection::Disconnect()
{
    Store(&m_Address, KavexStringNew(""));
    m_IsReady = false;
    ClientObjectScene::ForgetReadyConnection(this);
    if (m_HostId == -1)
        return;
    uint8_t error = 0;
    TransportLayer* layer = NetworkManager::transport();
    layer->Operations().Disconnect(layer, m_HostId, m_ConnectionId, error);
    StopObservingAll();
}

void PeerConnection::Dispose()
{
    // A second call finds m_Channels and m_OwnedObjects already null, so it does no further work.
    if (!m_Disposed && m_Channels)
    {
        for (uintptr_t i = 0; i < m_Channels->Length(); ++i)
            (*m_Channels)[i]->Dispose();
    }
    // Dropped only after each queue has been disposed. From here on ChannelCount is 0 and
    // CheckChannel answers false with a warning instead of reaching a disposed queue.
    Store<KavexArrayOf<ChannelQueue*>>(&m_Channels, nullptr);
    if (m_OwnedObjects)
    {
        // The objects this peer had authority over lose their owner.
        for (int32_t i = 0; i < m_OwnedObjects->get_Count(); ++i)
        {
            // The set stores the id's bits as a signed number, and the cast brings the unsigned id
            // back: 4294967294 is stored as -2 and read as 4294967294 again.
            KavexObject* gameObject = ServerCore().findObjectById(uint32_t((*m_OwnedObjects->m_Keys)[uintptr_t(i)]));
            // The set holds ids and not references, so an object may be gone by now and is then
            // skipped.
            if (!NetworkObjectAlive(gameObject))
                continue;
            if (NetworkIdentity* owned = QuarnEngine::GetComponent<NetworkIdentity>(static_cast<QuarnEngine::GameObject*>(gameObject)))
                owned->ClearAuthorityOwner();
        }
    }
    Store<System::Collections::Generic::Dictionary<int32_t, int32_t>>(&m_OwnedObjects, nullptr);
    m_Disposed = true;
}

// Keeps the table itself and not a copy, so connections given the same table share its handlers,
// and SetHandler or ClearHandler on one affects them all. It must not be null, as lookups use it
// unchecked.
void PeerConnection::UseHandlerTable(MessageHandlerTable* table)
{
    Store(&m_HandlerTable, table);
}

bool PeerConnection::HasHandlerFor(int16_t type)
{
    return m_HandlerTable->Contains(type);
}

// Calls a handler directly, outside the receive loop. An unregistered type gives a quiet false,
// and this path uses Invoke, so it does not catch or log what the handler raises.
bool PeerConnection::DispatchToHandler(int16_t type, MessageReader* reader, int32_t channelId)
{
    if (!m_HandlerTable->Contains(type))
        return false;
    // This is a different object from m_ReceiveMessage on purpose of nesting: a handler called by
    // the receive loop may dispatch again, as OnFragment does through HandleFragment, and the
    // outer handler's message must stay intact.
    Fill(m_DispatchMessage, type, this, reader, channelId);
    if (MessageHandler* handler = m_HandlerTable->FindHandler(type))
    {
        handler->Invoke(m_DispatchMessage);
        return true;
    }
    // Reached only when an entry exists but its handler is null, which neither adding method lets
    // in.
    NetworkLogError("PeerConnection: no handler for message type " + std::to_string(type));
    return false;
}

// Passes the caller's message on as it is, so its conn may name another connection, and neither of
// the two reusable messages is touched. An unknown type returns false without a log entry.
bool PeerConnection::DispatchToHandler(ReceivedMessage* message)
{
    MessageHandler* handler = m_HandlerTable->FindHandler(message->msgType);
    if (!handler)
        return false;
    handler->Invoke(message);
    return true;
}

// Has the shape of a message handler and is static, so it finds its connection through the
// message, where Fill has put it.
void PeerConnection::OnFragment(ReceivedMessage* message)
{
    message->conn->HandleFragment(message->reader, message->channelId);
}

// Hands the fragment to its channel's queue and goes on only when the queue reports a complete
// message. The assembled message is then dispatched as if it had arrived in one piece.
void PeerConnection::HandleFragment(MessageReader* reader, int32_t channelId)
{
    if (channelId < 0 || channelId >= ChannelCount())
        return;
    ChannelQueue* channel = (*m_Channels)[uintptr_t(channelId)];
    if (!channel->HandleFragment(reader) || !channel->m_FragmentBuffer)
        return;
    NetworkBuffer* collected = channel->m_FragmentBuffer;
    MessageReader* whole = MessageReader::New(collected->m_Bytes);
    // The collected bytes begin with a normal header. The size has to be read to step over it,
    // then the type, which leaves the reader at the payload that the handler expects.
    whole->ReadU16();
    const int16_t type = whole->ReadI16();
    DispatchToHandler(type, whole, channelId);
}

// Keeps each player at the list index equal to its controller id, padding with empty entries.
// Setting id 2 on an empty list adds entries 0, 1 and 2 and then replaces the last. The id must
// not be negative, since it serves as the index.
void PeerConnection::SetPlayerHandle(PlayerSlot* slot)
{
    while (m_PlayerHandles->get_Count() <= slot->m_PlayerControllerId)
        m_PlayerHandles->Add(PlayerSlot::New());
    m_PlayerHandles->set_Item(slot->m_PlayerControllerId, slot);
}

void PeerConnection::RemovePlayerHandle(int16_t id)
{
    // The id comparison makes a padding entry, whose id is -1, count as not found.
    if (id >= 0 && id < m_PlayerHandles->get_Count() && m_PlayerHandles->get_Item(id)->m_PlayerControllerId == id)
    {
        // An empty entry takes the place instead of the list shrinking. Removing index 1 of three
        // would otherwise move player 2 to index 1 and break the match between index and id.
        m_PlayerHandles->set_Item(id, PlayerSlot::New());
        return;
    }
    NetworkLogError("RemovePlayerHandle player " + std::to_string(id) + " not found");
}

// Padding entries are passed over, so asking for id -1 finds nothing. On a miss the output is set
// to null, so the caller never keeps an old value.
bool PeerConnection::GetPlayerHandle(int16_t id, PlayerSlot*& slot)
{
    for (int32_t i = 0; i < m_PlayerHandles->get_Count(); ++i)
    {
        PlayerSlot* candidate = m_PlayerHandles->get_Item(i);
        if (candidate->IsValid() && candidate->m_PlayerControllerId == id)
        {
            slot = candidate;
            return true;
        }
    }
    slot = nullptr;
    return false;
}

bool PeerConnection::SetChannelSetting(int32_t channelId, int32_t option, int32_t value)
{
    if (channelId < 0 || channelId >= ChannelCount())
        return false;
    return (*m_Channels)[uintptr_t(channelId)]->SetOption(option, value);
}

void PeerConnection::FlushAllChannels()
{
    for (int32_t i = 0; i < ChannelCount(); ++i)
        (*m_Channels)[uintptr_t(i)]->CheckInternalBuffer();
}

// Reaches only the queues that exist now, so it has to be called again after Initialize.
void PeerConnection::SetFlushDelay(float seconds)
{
    for (int32_t i = 0; i < ChannelCount(); ++i)
        (*m_Channels)[uintptr_t(i)]->m_MaxDelay = seconds;
}

// Tests for exactly this class. An object of a subclass answers false even if that subclass
// overrides nothing, and its calls then go through CallOverride.
bool PeerConnection::IsPlainConnection() const
{
    return KavexObjectGetClass(this) == gKavexClassSlot<PeerConnection>;
}

// This and the next three methods share one pattern: a plain connection takes the direct call to
// the Own form, and a subclass is dispatched by method name and parameter count. Callers should
// use these and not the Own forms, or a subclass's replacement is bypassed.
bool PeerConnection::SendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId)
{
    if (IsPlainConnection())
        return OwnSendRecordOnChannel(type, message, channelId);
    // Values are passed by their address and object references as they are. The order must follow
    // the method's parameters.
    void* arguments[] = {&type, message, &channelId};
    return OverrideAnswer(CallOverride(this, gKavexClassSlot<PeerConnection>, "SendRecordOnChannel", 3, arguments));
}

bool PeerConnection::SendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId)
{
    if (IsPlainConnection())
        return OwnSendRawBytes(bytes, count, channelId);
    void* arguments[] = {bytes, &count, &channelId};
    return OverrideAnswer(CallOverride(this, gKavexClassSlot<PeerConnection>, "SendRawBytes", 3, arguments));
}

bool PeerConnection::SendWriterContent(MessageWriter* writer, int32_t channelId)
{
    if (IsPlainConnection())
        return OwnSendWriterContent(writer, channelId);
    void* arguments[] = {writer, &channelId};
    return OverrideAnswer(CallOverride(this, gKavexClassSlot<PeerConnection>, "SendWriterContent", 2, arguments));
}

void PeerConnection::TransportReceive(ByteArray* bytes, int32_t count, int32_t channelId)
{
    if (IsPlainConnection())
        return OwnTransportReceive(bytes, count, channelId);
    void* arguments[] = {bytes, &count, &channelId};
    CallOverride(this, gKavexClassSlot<PeerConnection>, "TransportReceive", 3, arguments);
}

// Each record is framed in the connection's single writer. A record's WriteTo must therefore not
// send on the same connection, because that would write into the unfinished message.
bool PeerConnection::OwnSendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId)
{
    m_Writer->BeginMessage(type);
    message->WriteTo(m_Writer);
    m_Writer->EndMessage();
    // Goes through the overridable method, as OwnSendWriterContent does in turn, so a subclass
    // that replaces only SendRawBytes still receives records sent this way.
    return SendWriterContent(m_Writer, channelId);
}

bool PeerConnection::OwnSendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId)
{
    // Logging comes before the channel check, so a send that is then refused appears in the log
    // too.
    if (m_LogNetworkMessages)
        LogSend(bytes, count);
    if (!CheckChannel(channelId))
        return false;
    return (*m_Channels)[uintptr_t(channelId)]->SendRawBytes(bytes, count);
}

bool PeerConnection::OwnSendWriterContent(MessageWriter* writer, int32_t channelId)
{
    // The backing array can be longer than what was written; the position marks how many bytes
    // belong to the message.
    return SendRawBytes(writer->get_BackingArray(), int32_t(writer->get_Position()), channelId);
}

// Separates two cases: a connection without channels gets a warning, while a wrong id on an
// existing set gets an error. With two channels, ids 0 and 1 pass.
bool PeerConnection::CheckChannel(int32_t channelId)
{
    if (!m_Channels)
    {
        NetworkLogWarning("PeerConnection: no channels yet for channel " + std::to_string(channelId));
        return false;
    }
    if (channelId >= 0 && channelId < ChannelCount())
        return true;
    NetworkLogError("PeerConnection: channel " + std::to_string(channelId) + " is not one of the " + std::to_string(ChannelCount()) +
                    " channels");
    return false;
}

// Goes straight to the transport, with no channel check or queueing here. The transport reports
// its own code through error.
bool PeerConnection::PassToTransport(ByteArray* bytes, int32_t count, int32_t channelId, uint8_t& error)
{
    TransportLayer* layer = NetworkManager::transport();
    return layer->Operations().Send(layer, m_HostId, m_ConnectionId, channelId, bytes, count, error);
}

void PeerConnection::OwnTransportReceive(ByteArray* bytes, int32_t count, int32_t channelId)
{
    DispatchFromReader(MessageReader::New(bytes), count, channelId);
}

// Splits one received block into its messages and runs a handler for each, in order. With 11
// bytes, a first message with 3 payload bytes uses 7; the 4 left are just enough for a header, so
// a second message of size 0 is still dispatched, with an empty payload.
void PeerConnection::DispatchFromReader(MessageReader* reader, int32_t receivedSize, int32_t channelId)
{
    // The sizes come from the wire: a received size past the buffer, a
    // header cut short or a payload longer than what is left drops the rest
    // of the data, as an unknown type does.
    if (receivedSize < 0 || receivedSize > reader->get_Length())
    {
        NetworkLogError("PeerConnection: received size " + std::to_string(receivedSize) + " is larger than the buffer of " +
                        std::to_string(reader->get_Length()) + " bytes, connection " + std::to_string(m_ConnectionId));
        return;
    }
    // Each round consumes at least the four header bytes, so the loop always ends.
    while (int64_t(reader->get_Position()) < receivedSize)
    {
        const int32_t left = receivedSize - int32_t(reader->get_Position());
        if (left < kHeaderSize)
        {
            NetworkLogError("PeerConnection: message header cut short, connection " + std::to_string(m_ConnectionId));
            return;
        }
        const uint16_t size = reader->ReadU16();
        const int16_t type = reader->ReadI16();
        // The size counts the payload alone, so the header is taken off first: with 10 bytes left,
        // a size of 6 passes and 7 is rejected.
        if (int32_t(size) > left - kHeaderSize)
        {
            NetworkLogError("PeerConnection: message of type " + std::to_string(type) + " claims " + std::to_string(size) +
                            " bytes, more than received, connection " + std::to_string(m_ConnectionId));
            return;
        }
        // The handler gets a reader of its own over just the payload. The outer reader has already
        // moved past it, so a handler that reads too little or too much cannot shift the start of
        // the next message.
        MessageReader* payload = MessageReader::New(reader->ReadRawBytes(size));
        if (m_LogNetworkMessages)
            QuarnEngine::DebugLog(CorlibStringFromUTF8(
                "ConnectionRecv con:" + std::to_string(m_ConnectionId) + " bytes:" + std::to_string(size) + " msgId:" +
                std::to_string(type) + " " + HexBytes(payload->m_Buffer->m_Bytes->Data(), 0, std::min<int32_t>(size, kLoggedBytesEnd))));
        // Looked up anew for each message, so a handler that registers handlers or switches the
        // table affects the messages that follow in the same block.
        MessageHandler* handler = m_HandlerTable->FindHandler(type);
        if (!handler)
        {
            NetworkLogError("Unknown message ID " + std::to_string(type) + " connId:" + std::to_string(m_ConnectionId));
            return;
        }
        Fill(m_ReceiveMessage, type, this, payload, channelId);
        // The result is ignored: after a handler raises, the remaining messages are still
        // processed.
        handler->InvokeLogged(m_ReceiveMessage);
        // Set after the handler, even one that raised. Data dropped by the checks above does not
        // renew the time.
        m_LastMessageTime = gTime();
    }
}

void PeerConnection::LogSend(ByteArray* bytes, int32_t count)
{
    // The framing is read back from the bytes themselves; nothing past the
    // count or the array is read, whatever the header claims.
    const int32_t available = bytes ? std::min<int32_t>(count, int32_t(bytes->Length())) : 0;
    // Null bytes count as 0 available, so they end here as well, before the array is touched.
    if (available < kHeaderSize)
    {
        QuarnEngine::DebugLog(CorlibStringFromUTF8("ConnectionSend con:" + std::to_string(m_ConnectionId) + " bytes:" +
                                                   std::to_string(count) + " (no message header)"));
        return;
    }
    const uint8_t* data = bytes->Data();
    // The low byte comes first: 2C 01 is 44 + 256 = 300.
    const int32_t size = data[0] | (data[1] << 8);
    const int32_t type = data[2] | (data[3] << 8);
    // The limit counts from the start of the packet, header included. A size of 300 in a 304-byte
    // send gives min(304, 152, 304) = 152, so 148 payload bytes are shown, whereas the receive log
    // shows up to 152.
    const int32_t end = std::min({kHeaderSize + size, kLoggedBytesEnd, available});
    QuarnEngine::DebugLog(CorlibStringFromUTF8("ConnectionSend con:" + std::to_string(m_ConnectionId) + " bytes:" + std::to_string(size) +
                                               " msgId:" + std::to_string(type) + " " + HexBytes(data, kHeaderSize, end)));
}

void PeerConnection::GetSentStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond)
{
    // The outputs are overwritten, not added to, so a caller summing several connections must keep
    // its own totals. Without channels they all stay 0.
    messages = bufferedMessages = bytes = lastBufferedPerSecond = 0;
    for (int32_t i = 0; i < ChannelCount(); ++i)
    {
        const ChannelQueue* channel = (*m_Channels)[uintptr_t(i)];
        messages += channel->m_MessagesSent;
        bufferedMessages += channel->m_BufferedMessagesSent;
        bytes += channel->m_BytesSent;
        lastBufferedPerSecond += channel->m_BufferedLastSecond;
    }
}

void PeerConnection::GetReceivedStats(int32_t& messages, int32_t& bytes)
{
    messages = bytes = 0;
    for (int32_t i = 0; i < ChannelCount(); ++i)
    {
        const ChannelQueue* channel = (*m_Channels)[uintptr_t(i)];
        messages += channel->m_MessagesReceived;
        bytes += channel->m_BytesReceived;
    }
}

void PeerConnection::AddVisibleObject(NetworkIdentity* identity)
{
    // Adding an object twice keeps one entry, but the show call below runs each time.
    m_VisibleObjects->set_Item(identity, 0);
    ServerCore().showForConnection(identity, this);
}

void PeerConnection::RemoveVisibleObject(NetworkIdentity* identity, bool isDestroyed)
{
    m_VisibleObjects->Remove(identity);
    // For a destroyed object only the entry in the set is dropped; no hide is issued.
    if (!isDestroyed)
        ServerCore().hideForConnection(identity, this);
}

// The set is walked by index and cleared only at the end, so RemoveObserverInternal must not
// remove entries from it, or the walk would skip some.
void PeerConnection::StopObservingAll()
{
    for (int32_t i = 0; i < m_VisibleObjects->get_Count(); ++i)
        static_cast<NetworkIdentity*>((*m_VisibleObjects->m_Keys)[uintptr_t(i)])->RemoveObserverInternal(this);
    m_VisibleObjects->Clear();
}

void PeerConnection::AddOwned(NetworkIdentity* identity)
{
    // Also covers use after Dispose, which sets the field to null.
    if (!m_OwnedObjects)
        Store(&m_OwnedObjects, NewObject<System::Collections::Generic::Dictionary<int32_t, int32_t>>());
    m_OwnedObjects->set_Item(int32_t(identity->m_ObjectId.Value()), 0);
}

void PeerConnection::RemoveOwned(NetworkIdentity* identity)
{
    if (m_OwnedObjects)
        m_OwnedObjects->Remove(int32_t(identity->m_ObjectId.Value()));
}

// Reads for example "hostId: 0 connectionId: 3 isReady: True channel count: 2".
std::string PeerConnection::Describe() const
{
    return "hostId: " + std::to_string(m_HostId) + " connectionId: " + std::to_string(m_ConnectionId) +
           " isReady: " + (m_IsReady ? "True" : "False") + " channel count: " + std::to_string(ChannelCount());
}

KavexString* PeerConnection::ToString()
{
    return CorlibStringFromUTF8(Describe());
}

// ---- registration

namespace
{
// Adds a method but no data, so it can be registered on PeerConnection itself. The call goes to
// the dispatching TransportReceive, so a subclass's override is honoured under this name too.
struct PeerConnectionMembers : PeerConnection
{
    void TransportRecieve(ByteArray* bytes, int32_t count, int32_t channelId) { TransportReceive(bytes, count, channelId); }
};

void MarkTransportRecieveObsolete(KavexObject* attribute)
{
    KavexGCWriteBarrier(&static_cast<System::ObsoleteAttribute*>(attribute)->_message,
                        KavexStringNew("TransportRecieve has been deprecated. Use TransportReceive instead."));
}
} // namespace

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<MessageHandlerEntry*>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<PlayerSlot*>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", MessageTypeStatsMap, KavexObject)
    DescribeDictionary(kx);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageTypeStats", MessageTypeStats, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_MessageType", &Self::m_MessageType, kKavexFieldPrivate);
    kx.Field("m_Count", &Self::m_Count, kKavexFieldPrivate);
    kx.Field("m_ByteCount", &Self::m_ByteCount, kKavexFieldPrivate);
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReceivedMessage", ReceivedMessage, KavexObject)
    KX_FIELD(msgType)
    KX_FIELD(conn)
    KX_FIELD(reader)
    KX_FIELD(channelId)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageHandler", MessageHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // InvokeLogged finds the method by this name.
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageHandlerEntry", MessageHandlerEntry, KavexObject)
    kx.Field("m_Type", &Self::m_Type, kKavexFieldPrivate);
    kx.Field("m_Handler", &Self::m_Handler, kKavexFieldPrivate);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageHandlerTable", MessageHandlerTable, KavexObject)
    kx.Field("m_Handlers", &Self::m_Handlers, kKavexFieldPrivate);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PlayerSlot", PlayerSlot, KavexObject)
    kx.Field("m_PlayerControllerId", &Self::m_PlayerControllerId);
    kx.Field("m_Identity", &Self::m_Identity);
    kx.Field("m_GameObject", &Self::m_GameObject);
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PeerConnection", PeerConnection, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Channels", &Self::m_Channels, kKavexFieldPrivate);
    kx.Field("m_PlayerHandles", &Self::m_PlayerHandles, kKavexFieldPrivate);
    kx.Field("m_ReceiveMessage", &Self::m_ReceiveMessage, kKavexFieldPrivate);
    kx.Field("m_Writer", &Self::m_Writer, kKavexFieldPrivate);
    kx.Field("m_HandlerTable", &Self::m_HandlerTable, kKavexFieldPrivate);
    kx.Field("m_DispatchMessage", &Self::m_DispatchMessage, kKavexFieldPrivate);
    kx.Field("m_LastError", &Self::m_LastError);
    // From here several fields are registered under names that differ from their C++ members, so a
    // lookup by name needs "hostId" and not "m_HostId".
    kx.Field("hostId", &Self::m_HostId);
    kx.Field("connectionId", &Self::m_ConnectionId);
    kx.Field("isReady", &Self::m_IsReady);
    kx.Field("address", &Self::m_Address);
    kx.Field("lastMessageTime", &Self::m_LastMessageTime);
    kx.Field("m_VisibleObjects", &Self::m_VisibleObjects, kKavexFieldPrivate);
    kx.Field("m_OwnedObjects", &Self::m_OwnedObjects, kKavexFieldPrivate);
    kx.Field("logNetworkMessages", &Self::m_LogNetworkMessages);
    kx.Field("m_MessageTypeStats", &Self::m_MessageTypeStats, kKavexFieldPrivate);
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    // The Own forms are registered under the public names that CallOverride is given. Registering
    // the dispatching forms instead would make a subclass without an override loop: the call would
    // resolve to the dispatcher, which would look the name up again.
    kx.Method<&Self::OwnSendRecordOnChannel>("SendRecordOnChannel", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OwnSendRawBytes>("SendRawBytes", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OwnSendWriterContent>("SendWriterContent", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OwnTransportReceive>("TransportReceive", kKavexMethodPublic | kKavexMethodVirtual);
    KX_STATIC(OnFragment)
    kx.Method<&PeerConnectionMembers::TransportRecieve>("TransportRecieve");
    // Names no method of its own, so it belongs directly after the registration it marks.
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkTransportRecieveObsolete);
    KX_METHOD(Disconnect)
    KX_METHOD(Dispose)
KX_END()
