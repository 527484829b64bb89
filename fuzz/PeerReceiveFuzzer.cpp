// Arbitrary received data through a connection's receive loop: the first
// byte is subtracted from the data's length to give the received size the
// transport reports (it may also claim more than the data holds); types 32
// to 47 have a handler that reads the payload; an odd first byte also turns
// on the connection's hexadecimal message log, on the receive path and on
// the send log of the same bytes. Sizes claimed by the data must never lead
// to a read past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
namespace Net = QuarnEngine::Networking;

struct FuzzHandlers : KavexObject
{
    static void OnMessage(Net::ReceivedMessage* message)
    {
        Net::MessageReader* reader = message->reader;
        while (reader->get_Position() < uint32_t(reader->get_Length()))
            reader->ReadU8();
    }
};
} // namespace

KX_CLASS("QuarnNetworkingFuzz.dll", "NetworkingFuzz", "FuzzHandlers", FuzzHandlers, KavexObject)
    KX_STATIC(OnMessage)
KX_END()

namespace
{
Net::PeerConnection* gConnection = nullptr;
KavexMethod* gReceive = nullptr;
uint32_t gConnectionHandle = 0;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    gConnection = Net::PeerConnection::New(-1, 7);
    gConnectionHandle = KavexGCHandleNew(gConnection, false);
    void* iterator = nullptr;
    KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<FuzzHandlers>, &iterator);
    gReceive = FindKavexMethod(gKavexClassSlot<Net::PeerConnection>, "TransportReceive");
    auto* handler = static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, nullptr, method));
    for (int16_t type = 32; type < 48; ++type)
        gConnection->m_HandlerTable->SetHandler(type, handler);
    Net::LogFilter::set_currentLogLevel(6);
    // No player loop runs here: the message time comes from a fixed clock.
    Net::PeerConnectionSetTimeForTests([] { return 0.0f; });
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size == 0 || size > 65536)
        return 0;
    const size_t length = size - 1;
    auto* bytes = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
    if (length)
        memcpy(bytes->Data(), data + 1, length);
    int32_t received = int32_t(length) - int32_t(int8_t(data[0]));
    int32_t channel = 0;
    void* arguments[3] = {bytes, &received, &channel};
    gConnection->m_LogNetworkMessages = (data[0] & 1) != 0;
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(gReceive, gConnection, arguments, &exception);
    if (gConnection->m_LogNetworkMessages)
        gConnection->LogSend(bytes, received);
    return 0;
}
