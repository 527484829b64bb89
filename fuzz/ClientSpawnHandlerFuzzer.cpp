// Arbitrary server messages through the client's object handlers, one after
// another, so that owners wait, phases open and close and destroys follow
// spawns. Each message is a handler byte, a length byte and that many bytes
// of body. A handler either acts on what it read or raises; no read goes
// past its message. Beside the object handlers stand a lobby manager's seat
// ready state (43) and refused add-player (45) handlers, over its seats.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
namespace Net = QuarnEngine::Networking;
using Scene = Net::ClientObjectScene;

struct FuzzStep : KavexObject
{
    static void Run(void* body) { (*static_cast<const std::function<void()>*>(body))(); }
};
} // namespace

KX_CLASS("QuarnNetworkingFuzz.dll", "NetworkingFuzz", "ClientFuzzStep", FuzzStep, KavexObject)
    KX_STATIC(Run)
KX_END()

namespace
{
// Kept by the lobby handlers; a global, so the collector sees it.
Net::NetworkLobbyManager* gLobby = nullptr;

void LobbySeatReadyState(Net::ReceivedMessage* message)
{
    gLobby->HandleSeatReadyState(message);
}

void LobbyAddPlayerFailed(Net::ReceivedMessage* message)
{
    gLobby->HandleAddPlayerFailed(message);
}

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    Net::LogFilter::set_currentLogLevel(6);
    gLobby = static_cast<Net::NetworkLobbyManager*>(KavexObjectNew(gKavexClassSlot<Net::NetworkLobbyManager>));
    gLobby->ctor();
    gLobby->EnsureSeats();
    return true;
}

bool Step(const std::function<void()>& body)
{
    static KavexMethod* const run = FindKavexMethod(gKavexClassSlot<FuzzStep>, "Run");
    const void* target = &body;
    void* arguments[1] = {&target};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(run, nullptr, arguments, &exception);
    return exception == nullptr;
}

using Handler = void (*)(Net::ReceivedMessage*);
const Handler kHandlers[] = {
    Scene::OnSpawnObject,      Scene::OnSpawnSceneObject, Scene::OnSpawnPhase,      Scene::OnDestroyObject,
    Scene::OnLocalDestroyObject, Scene::OnLocalHideObject, Scene::OnLocalSpawnObject, Scene::OnLocalSpawnSceneObject,
    Scene::OnStateUpdate,      Scene::OnPlayerOwner,      Scene::OnListUpdate,      Scene::OnAuthorityChange,
    Scene::OnClientCall,       Scene::OnEventCall,        LobbySeatReadyState,     LobbyAddPlayerFailed,
};
constexpr size_t kHandlerCount = sizeof(kHandlers) / sizeof(kHandlers[0]);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    Scene::Objects()->ClearObjects();
    Scene::pendingOwners()->Clear();
    Scene::s_IsSpawnFinished = true;
    auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
    KavexGCWriteBarrier(&message->conn, Net::PeerConnection::New());
    size_t at = 0;
    while (at + 2 <= size)
    {
        const Handler handler = kHandlers[data[at] % kHandlerCount];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        auto* bytes = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
        if (length)
            memcpy(bytes->Data(), data + at + 2, length);
        at += 2 + length;
        Net::MessageReader* reader = Net::MessageReader::New(bytes);
        KavexGCWriteBarrier(&message->reader, reader);
        Step([&] { handler(message); });
        if (reader->get_Position() > length)
            __builtin_trap();
    }
    return 0;
}
