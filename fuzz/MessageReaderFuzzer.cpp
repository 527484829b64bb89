// Arbitrary bytes read as a message: the first byte counts the reads, the
// next bytes pick them (byte, u16, packed number, text, sized block, raw
// block with a signed count, a fragment into a channel queue's collection),
// the rest is the message. Every read either
// returns a value from inside the bytes or raises; none reads past them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
namespace Net = QuarnEngine::Networking;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterAllInternalCalls();
    return EnsureKavexTestDomain() != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size == 0)
        return 0;
    static KavexMethod* const fragment = FindKavexMethod(gKavexClassSlot<Net::ChannelQueue>, "HandleFragment");
    KavexClass* readerClass = gKavexClassSlot<Net::MessageReader>;
    static KavexMethod* const reads[] = {FindKavexMethod(readerClass, "ReadU8"),   FindKavexMethod(readerClass, "ReadU16"),
                                         FindKavexMethod(readerClass, "ReadVarUInt32"), FindKavexMethod(readerClass, "ReadText"),
                                         FindKavexMethod(readerClass, "ReadSizedBytes"), FindKavexMethod(readerClass, "ReadRawBytes")};
    const size_t script = std::min<size_t>(data[0] % 33, size - 1);
    const uint8_t* ops = data + 1;
    const size_t payload = size - 1 - script;
    auto* bytes = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, payload));
    if (payload)
        memcpy(bytes->Data(), ops + script, payload);
    Net::MessageReader* reader = Net::MessageReader::New(bytes);
    Net::ChannelQueue* queue = Net::ChannelQueue::New(Net::PeerConnection::New(-1, -1), 1500, 0, true, true);
    for (size_t i = 0; i < script; ++i)
    {
        const uint8_t op = ops[i] % 7;
        int32_t count = int32_t(int8_t(ops[i])) * 64;
        void* arguments[1] = {&count};
        if (op == 6)
            arguments[0] = reader;
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(op == 6 ? fragment : reads[op], op == 6 ? static_cast<void*>(queue) : reader, arguments, &exception);
        if (reader->get_Position() > payload)
            __builtin_trap();
        if (exception)
            break;
    }
    if (queue->m_FragmentBuffer->get_CurrentPosition() > payload)
        __builtin_trap();
    queue->Dispose();
    return 0;
}
