/*
 * Turns a test's C++ function into a managed handler delegate and builds message bytes to feed to
 * the code under test. HandlerCalling stores the function in a static list and gives a new managed
 * object its index; the delegate calls that object, which looks the function up and runs it.
 * Entries are never removed, so an index stays valid for the whole run.
 */
#include "tests/managed/networking/HandlerTestSupport.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
std::vector<NetworkingTests::HandlerBody> gBodies;

struct FunctionHandler : KavexObject
{
    // An index and not a pointer, because gBodies moves its elements when it grows.
    int32_t m_Index;
    void Call(QuarnEngine::Networking::ReceivedMessage* message) { gBodies[size_t(m_Index)](message); }
};
} // namespace

KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "FunctionHandler", FunctionHandler, KavexObject)
    KX_METHOD(Call)
KX_END()

namespace NetworkingTests
{
Net::MessageHandler* HandlerCalling(HandlerBody body)
{
    gBodies.push_back(std::move(body));
    auto* target = static_cast<FunctionHandler*>(KavexObjectNew(gKavexClassSlot<FunctionHandler>));
    target->m_Index = int32_t(gBodies.size() - 1);
    void* iterator = nullptr;
    // Takes the first method the class lists, which is right only as long as Call is the single
    // one registered.
    KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<FunctionHandler>, &iterator);
    return static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, target, method));
}

std::vector<uint8_t> Framed(int16_t type, const std::function<void(Net::MessageWriter*)>& body)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->BeginMessage(type);
    body(writer);
    writer->EndMessage();
    Net::ByteArray* bytes = writer->CopyBytes();
    return std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->Length());
}

Net::ByteArray* ArrayOf(const std::vector<uint8_t>& bytes, size_t spare)
{
    // The spare bytes keep the 0xEE fill, so reading past the message gives a conspicuous value
    // and not zeros.
    Net::ByteArray* array = Bytes(bytes.size() + spare, 0xEE);
    if (!bytes.empty())
        memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}
} // namespace NetworkingTests
