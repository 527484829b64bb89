// Arbitrary bytes read by the message reader's getters and by every message
// body. The first byte picks a body (0-22) or, above that, a script of
// getters: then the next bytes (as many as the first byte's low bits say)
// pick the getters and the rest is the message. Every read either returns a
// value from inside the bytes or raises; none reads past them, and a body
// that was read writes itself again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/networking/MessageBodies.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
namespace Net = QuarnEngine::Networking;

// Runs one step as a managed call, so what it raises ends the step only.
struct FuzzStep : KavexObject
{
    // The body arrives as an untyped pointer and is cast straight back, so only the address of a
    // live std::function may be passed, as Step does.
    static void Run(void* body) { (*static_cast<const std::function<void()>*>(body))(); }
};
} // namespace

// Registering Run under its name is what lets Step find it with FindKavexMethod.
KX_CLASS("QuarnNetworkingFuzz.dll", "NetworkingFuzz", "FuzzStep", FuzzStep, KavexObject)
    KX_STATIC(Run)
KX_END()

namespace
{
bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    // Internal calls are bound when the domain starts, so they are registered before it.
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    Net::LogFilter::set_currentLogLevel(6);
    return true;
}

// Returns true when the body ran to its end and false when it raised. The invoke hands the
// exception back through its last argument, so the caller carries on either way. The call is
// synchronous, so lambdas may capture locals by reference.
bool Step(const std::function<void()>& body)
{
    static KavexMethod* const run = FindKavexMethod(gKavexClassSlot<FuzzStep>, "Run");
    const void* target = &body;
    // The slot holds the address of the pointer, not the pointer itself; Run receives the pointer.
    void* arguments[1] = {&target};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(run, nullptr, arguments, &exception);
    return exception == nullptr;
}

// Gives every body type the same signature, so that the makers fit in one table.
template <class Body>
Net::NetworkMessageBase* Make()
{
    return Net::NewBody<Body>();
}

using Maker = Net::NetworkMessageBase* (*)();
// The position in this table is the first input byte that picks the body. Reordering or adding
// entries changes what existing inputs exercise. With 24 entries, bytes 0 to 23 pick a body and 24
// upwards run getters.
const Maker kBodies[] = {Make<Net::TextBody>,           Make<Net::IntegerBody>,          Make<Net::NoFieldsBody>,
                         Make<Net::ReadyBody>,          Make<Net::NotReadyBody>,         Make<Net::ErrorCodeBody>,
                         Make<Net::ShortValueBody>,     Make<Net::CountAndBytesBody>,    Make<Net::AuthorityChangeBody>,
                         Make<Net::PeerRecordBody>,     Make<Net::PeerListBody>,         Make<Net::PlayerReattachBody>,
                         Make<Net::SpawnAssetBody>,     Make<Net::SpawnSceneObjectBody>, Make<Net::SpawnFinishedBody>,
                         Make<Net::InstanceIdBody>,     Make<Net::OwnerBody>,            Make<Net::AuthorityBody>,
                         Make<Net::InstancePayloadFlagBody>, Make<Net::AnimatorStateBody>, Make<Net::AnimatorParametersBody>,
                         Make<Net::AnimatorTriggerBody>, Make<Net::ReadyStateBody>,      Make<Net::NameByteTableBody>};
constexpr size_t kBodyCount = sizeof(kBodies) / sizeof(kBodies[0]);

// The values read are dropped; what counts is whether the getter raises and where it leaves the
// reader.
void Read(Net::MessageReader* reader, uint8_t op)
{
    // Operation bytes wrap, so 25 and 51 both reach the default. A new case needs a larger modulus
    // too.
    switch (op % 26)
    {
    case 0: reader->ReadU8(); break;
    case 1: reader->ReadI8(); break;
    case 2: reader->ReadBool(); break;
    case 3: reader->ReadChar8(); break;
    case 4: reader->ReadU16(); break;
    case 5: reader->ReadU32(); break;
    case 6: reader->ReadU64(); break;
    case 7: reader->ReadFloat(); break;
    case 8: reader->ReadDouble(); break;
    case 9: reader->ReadVarUInt32(); break;
    case 10: reader->ReadVarUInt64(); break;
    case 11: reader->ReadInstanceId(); break;
    case 12: reader->ReadSceneObjectId(); break;
    case 13: reader->ReadText(); break;
    case 14: reader->ReadSizedBytes(); break;
    // The whole byte, taken as signed, sets the count, so negative counts are tried too: 15 asks
    // for 120 bytes, 249 for -56.
    case 15: reader->ReadRawBytes(int32_t(int8_t(op)) * 8); break;
    case 16: reader->ReadVector2(); break;
    case 17: reader->ReadVector3(); break;
    case 18: reader->ReadVector4(); break;
    case 19: reader->ReadColor(); break;
    case 20: reader->ReadColor32(); break;
    case 21: reader->ReadQuaternion(); break;
    case 22: reader->ReadRect(); break;
    case 23: reader->ReadPlane(); break;
    case 24: reader->ReadMatrix4x4(); break;
    default: reader->ReadGameObjectRef(); break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    // An empty input has no mode byte, and size - 1 below would wrap.
    if (!started || size == 0 || size > 65536)
        return 0;
    const uint8_t mode = data[0];
    // Capped at the bytes left after the mode, so payload can't wrap. For mode 37 and size 20, 37
    // & 31 gives 5 getters and 14 message bytes.
    const size_t script = mode < kBodyCount ? 0 : std::min<size_t>(mode & 0x1F, size - 1);
    const size_t payload = size - 1 - script;
    // The array is exactly as long as the message, so its end is the message's end.
    auto* bytes = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, payload));
    if (payload)
        memcpy(bytes->Data(), data + 1 + script, payload);
    Net::MessageReader* reader = Net::MessageReader::New(bytes);
    if (mode < kBodyCount)
    {
        Net::NetworkMessageBase* body = kBodies[mode]();
        // A body whose read raised may be half filled, so only a complete one is written.
        if (Step([&] { body->ReadFrom(reader); }))
            Step([&] { body->WriteTo(Net::MessageWriter::New()); });
    }
    else
    {
        for (size_t i = 0; i < script; ++i)
        {
            // The first getter that raises ends the script.
            if (!Step([&] { Read(reader, data[1 + i]); }))
                break;
        }
    }
    // Checked after a raise as well; a position equal to payload just means everything was
    // consumed.
    if (reader->get_Position() > payload)
        __builtin_trap();
    return 0;
}
